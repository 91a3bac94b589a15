#pragma once

// What the tests of a page on the real main window share: the window opened on the fixture's
// archive, its widgets and actions by name, commands run as the user runs them, tree nodes by
// caption, typing into editors, and the message boxes shown.
//
// A fixture derives from its archive first and from PageWindow second, so that the window goes
// before the archive it has open.

#include "../app/shelltest.h"
#include "trees/treemoves.h"
#include "trees/trees.h"

#include <QLineEdit>
#include <initializer_list>
#include <memory>

struct PageWindow
{
    std::unique_ptr<TMainWindow> window;

    // Opens the window for the program file (on that archive, when one is named) and shows it. A
    // failed start fails the test; callers check QTest::currentTestFailed() before going on.
    void openWindow(const QString& programFile, const QString& archivePath = QString())
    {
        window = std::make_unique<TMainWindow>(programFile);
        QVERIFY2(window->startError().isEmpty(), qPrintable(window->startError()));
        if (!archivePath.isNull())
            QCOMPARE(window->archivePath(), archivePath);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        dv::Ui::reset();
    }

    template <class W> W* child(const char* name) const
    {
        W* w = window->findChild<W*>(QLatin1String(name));
        if (!w)
            qFatal("the window has no %s", name);
        return w;
    }
    QAction* action(const char* name) const { return child<QAction>(name); }

    // The command as the user runs it: enabled state recomputed, then triggered. False when disabled.
    bool run(const char* name) const
    {
        window->updateActions();
        QAction* a = action(name);
        if (!a->isEnabled())
            return false;
        a->trigger();
        return true;
    }

    // The enabled actions whose names start with one of the prefixes.
    QStringList enabledStarting(std::initializer_list<const char*> prefixes) const
    {
        QStringList out;
        for (const QString& name : enabledActions(*window)) {
            for (const char* prefix : prefixes) {
                if (name.startsWith(QLatin1String(prefix))) {
                    out << name;
                    break;
                }
            }
        }
        return out;
    }

    // The first node of that caption anywhere in the tree; null when there is none.
    static QTreeWidgetItem* findNode(const QTreeWidget* tree, const QString& caption)
    {
        const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static QString selectedCaption(const QTreeWidget* tree)
    {
        QTreeWidgetItem* n = dv::treemoves::selectedNode(tree);
        return n ? n->text(0) : QStringLiteral("<none>");
    }
    // Makes the node of that caption current, as a click does; a caption the tree lacks stops the run.
    static void pickIn(QTreeWidget* tree, const QString& caption)
    {
        QTreeWidgetItem* n = findNode(tree, caption);
        if (!n)
            qFatal("no node %s", qPrintable(caption));
        tree->setCurrentItem(n);
    }

    // The tree as captions with their images: "Letters/1(Brief/2,Blank/2)".
    static void shapeOf(const QTreeWidgetItem* item, QString& out)
    {
        for (int i = 0; i < item->childCount(); ++i) {
            if (i > 0)
                out += u',';
            const QTreeWidgetItem* c = item->child(i);
            out += c->text(0) + u'/' + QString::number(dv::nodeImage(c));
            if (c->childCount() > 0) {
                out += u'(';
                shapeOf(c, out);
                out += u')';
            }
        }
    }
    static QString shapeOf(const QTreeWidget* tree)
    {
        QString out;
        shapeOf(tree->invisibleRootItem(), out);
        return out;
    }

    // Replaces an editor's text as a user does: select all, then type (or delete).
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }
    // A key with its text, as a keyboard layout delivers it; some have no Latin-1 key code.
    static void typeChar(QWidget* widget, QChar c)
    {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // The one message box shown since the last call; empty (and the test failed) when there were
    // none or more.
    static QString takeOneBoxText()
    {
        const QStringList texts = takeBoxTexts();
        if (texts.size() != 1) {
            QTest::qFail(
                qPrintable(QStringLiteral("%1 message boxes: %2").arg(texts.size()).arg(texts.join(u'|'))),
                __FILE__, __LINE__);
            return QString();
        }
        return texts.first();
    }
    // The texts of the message boxes shown since the last call.
    static QStringList takeBoxTexts()
    {
        QStringList texts;
        for (const dv::Ui::ShownBox& b : dv::Ui::takeShownBoxes())
            texts << b.text;
        return texts;
    }
};
