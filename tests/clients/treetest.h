/*
 * Turns a short text into a filled QTreeWidget and a tree back into text, so tests can state input
 * and expected result as strings. fill reads the text in one forward pass, recursing at each
 * parenthesis and giving each node a record and an image. outline walks down from the invisible
 * root and writes captions only, so images and keys are not part of a comparison. nodeAt picks a
 * single node by its path of captions.
 */
#pragma once

// Writing and reading trees as short outlines, for table-driven tree tests.
//   outline:  "Root(Folder(a,b),c)"      captions, children in parentheses
//   shape:    "Root/0#0(Folder/1#5(a/19#6))"   caption, /image, #key (a TTreeClientData record)

#include "trees/trees.h"

#include <QTreeWidget>

namespace treetest {

// shownOnly leaves out the children of collapsed nodes: the outline of what the view shows.
inline void outlineOf(const QTreeWidgetItem* item, QString& out, bool shownOnly = false)
{
    for (int i = 0; i < item->childCount(); ++i) {
        if (i > 0)
            out += u',';
        const QTreeWidgetItem* c = item->child(i);
        out += c->text(0);
        if (c->childCount() > 0 && (!shownOnly || c->isExpanded())) {
            out += u'(';
            outlineOf(c, out, shownOnly);
            out += u')';
        }
    }
}

inline QString outline(const QTreeWidget& tree, bool shownOnly = false)
{
    QString out;
    outlineOf(const_cast<QTreeWidget&>(tree).invisibleRootItem(), out, shownOnly);
    return out;
}

inline QString shownOutline(const QTreeWidget& tree)
{
    return outline(tree, true);
}

// Reads a shape by recursive descent, with m_pos as the position shared by all methods. The
// position is never reset, so a reader serves for one read(). Captions can't contain / # ( ) or a
// comma.
class ShapeReader
{
public:
    ShapeReader(QTreeWidget& tree, const QString& shape) : m_tree(tree), m_shape(shape) {}

    void read()
    {
        readList(m_tree.invisibleRootItem());
        // readList returns at a stray closing parenthesis, so "A)B" stops at position 1 of 3 and
        // is reported here.
        if (m_pos != m_shape.size())
            qFatal("tree shape: trailing text at %d in %s", int(m_pos), qPrintable(m_shape));
    }

private:
    void readList(QTreeWidgetItem* parent)
    {
        // An empty shape, or "()" after a caption, adds no nodes.
        if (m_pos >= m_shape.size() || m_shape[m_pos] == u')')
            return;
        while (true) {
            readNode(parent);
            if (m_pos < m_shape.size() && m_shape[m_pos] == u',') {
                ++m_pos;
                continue;
            }
            return;
        }
    }
    QString readToken()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_shape.size() && !QStringLiteral("/#(),").contains(m_shape[m_pos]))
            ++m_pos;
        return m_shape.mid(start, m_pos - start);
    }
    void readNode(QTreeWidgetItem* parent)
    {
        const QString caption = readToken();
        int image = -1;
        // The counter moves on for each node, even one with a key of its own: in "A#1,B" A gets 1
        // and B gets 1002. Small keys written in a shape thus stay clear of the automatic ones.
        qint32 key = ++m_autoKey + 1000;
        while (m_pos < m_shape.size() && (m_shape[m_pos] == u'/' || m_shape[m_pos] == u'#')) {
            const QChar mark = m_shape[m_pos++];
            // Text that isn't a number becomes 0 without an error.
            const int value = readToken().toInt();
            if (mark == u'/')
                image = value;
            else
                key = value;
        }
        dv::TTreeClientData d;
        d.ID = key;
        d.Name = caption;
        d.Client = image == 19 ? 1 : 0;
        auto* node = new dv::TreeNode(caption, dv::makeRecord(d));
        dv::setNodeImage(&m_tree, node, image);
        parent->addChild(node);
        if (m_pos < m_shape.size() && m_shape[m_pos] == u'(') {
            ++m_pos;
            readList(node);
            if (m_pos >= m_shape.size() || m_shape[m_pos] != u')')
                qFatal("tree shape: ) expected in %s", qPrintable(m_shape));
            ++m_pos;
        }
    }

    QTreeWidget& m_tree;
    const QString m_shape;
    qsizetype m_pos = 0;
    int m_autoKey = 0;
};

// Adds to what the tree already holds; nothing is cleared first.
inline void fill(QTreeWidget& tree, const QString& shape)
{
    ShapeReader(tree, shape).read();
}

// The node reached by captions separated by "/", from the top level.
inline QTreeWidgetItem* nodeAt(QTreeWidget& tree, const QString& path)
{
    QTreeWidgetItem* item = tree.invisibleRootItem();
    for (const QString& caption : path.split(u'/')) {
        QTreeWidgetItem* next = nullptr;
        // Among siblings with the same caption the first one is taken, and the path goes on below
        // it alone.
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (item->child(i)->text(0) == caption)
                next = item->child(i);
        if (!next)
            return nullptr;
        item = next;
    }
    return item;
}

} // namespace treetest
