/*
 * Merges the body of another Word file into the document being filled. appendLinkedFile gets the
 * bytes, a Source parses the parts of that file's package, and a Merge copies the body into the
 * caller's scratch node. A walk over the copy drops what cannot come along and gathers the
 * references to styles, lists and relationships; the merge steps after it bring over what those
 * point to and rewrite the references in place. The target's trees and its list of added entries
 * serve all linked files of one fill, so new names and ids are chosen against what earlier files
 * left there.
 */
#include "fill/ooxml/linkedfiles.h"

#include "fill/families.h"

#include "fill/ooxml/wordml.h"
#include "fill/package.h"
#include "fill/xml.h"

#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <cstring>
#include <vector>


namespace fill::ooxml {

namespace {

// A linked Word file read and parsed; what is broken here leaves the file out.
struct Source
{
    // Kept open after read(), because mergeRelationships takes the pictures from it later. The
    // Source therefore has to outlive the Merge that refers to it.
    std::unique_ptr<Package> package;
    QString main;
    pugi::xml_document types;
    pugi::xml_document document;
    // This one, styles and numbering stay empty documents when the file has no such part;
    // mergeStyles and mergeNumbering return early when there is no root element.
    pugi::xml_document rels;
    pugi::xml_document styles;
    pugi::xml_document numbering;

    // Finds the main part through the package's root relationships, not by a fixed path, and the
    // styles and lists through the main part's own. The content types, the root relationships and
    // the main part are read without asking whether they are there; the other parts only when the
    // package has them.
    void read(const QByteArray& bytes, const QString& path)
    {
        package = std::make_unique<Package>(bytes, path);
        pugi::xml_document root;
        xml::parse(types, package->read(QStringLiteral("[Content_Types].xml")),
                   QStringLiteral("[Content_Types].xml"), path);
        xml::parse(root, package->read(QStringLiteral("_rels/.rels")), QStringLiteral("_rels/.rels"), path);
        for (const Relationship& rel : relationships(root.document_element())) {
            if (shortType(rel.type) == QLatin1String("officeDocument"))
                main = resolveTarget(QString(), rel.target);
        }
        if (main.isEmpty())
            throw Unsupported(QStringLiteral("%1 names no main document part.").arg(path));
        xml::parse(document, package->read(main), main, path);
        requirePrefixes(document.document_element(), main, path);
        if (const auto r = package->tryRead(relsEntryOf(main)))
            xml::parse(rels, *r, relsEntryOf(main), path);
        for (const Relationship& rel : relationships(rels.document_element())) {
            const QString type = shortType(rel.type);
            // A target is relative to the part that owns the relationship: "styles.xml" named by
            // "word/document.xml" is the entry "word/styles.xml".
            const QString entry = resolveTarget(main, rel.target);
            if (rel.external || !package->contains(entry))
                continue;
            if (type == QLatin1String("styles"))
                xml::parse(styles, package->read(entry), entry, path);
            else if (type == QLatin1String("numbering"))
                xml::parse(numbering, package->read(entry), entry, path);
        }
    }
};

QString attr(const pugi::xml_node& n, const char* name)
{
    return QString::fromUtf8(n.attribute(name).value());
}

QByteArray serialized(const pugi::xml_node& n)
{
    return xml::write(n);
}

class Merge
{
public:
    Merge(Source& source, const QString& path, LinkTarget& target) : m_s(source), m_path(path), m_t(target) {}

    // Copies the body's children into scratch after whatever earlier files put there. Nodes are
    // copied rather than moved because they belong to another pugixml document. A failure in here
    // comes out as an exception, possibly after the target's parts have already been changed.
    void into(pugi::xml_node scratch)
    {
        const pugi::xml_node body = m_s.document.document_element().child("w:body");
        if (!body)
            unsupported(QStringLiteral("has no body"));
        // A wrapper for this file alone, so that the walk and the XPath queries do not touch
        // content of earlier files already in scratch. It is not a Word element and is removed
        // again at the end.
        pugi::xml_node fragment = scratch.append_child("dv:file");
        for (pugi::xml_node b = body.first_child(); b; b = b.next_sibling()) {
            // The body's last w:sectPr holds page setup for the whole file; the document keeps its
            // own.
            if (b.type() == pugi::node_element && !is(b, "w:sectPr"))
                fragment.append_copy(b);
        }
        // Done before the walk, so the mark uses up none of the document's bookmark ids.
        dropReturnMark(fragment);
        walk(fragment);
        mergeNamespaces();
        // Styles have to come before lists: a copied style can name a list itself, and mergeStyles
        // adds that reference to m_numRefs for mergeNumbering to handle.
        mergeStyles();
        mergeNumbering();
        mergeRelationships();
        // Each first child goes directly before the wrapper, hence behind the ones moved earlier,
        // which keeps the order: from a, b the scratch gets a, then b.
        while (pugi::xml_node b = fragment.first_child())
            scratch.insert_move_before(b, fragment);
        scratch.remove_child(fragment);
    }

private:
    [[noreturn]] void unsupported(const QString& what) const
    {
        throw Unsupported(QStringLiteral("The linked file %1 %2.").arg(m_path, what));
    }

    // Word's mark of the last edit belongs to the document, not to a file in it.
    static void dropReturnMark(pugi::xml_node fragment)
    {
        for (const pugi::xpath_node& start : fragment.select_nodes(".//w:bookmarkStart[@w:name='_GoBack']")) {
            const pugi::xml_node n = start.node();
            // Only the id ties an end to its start, since w:bookmarkEnd carries no name.
            const std::string id = n.attribute("w:id").value();
            for (const pugi::xpath_node& end : fragment.select_nodes(".//w:bookmarkEnd")) {
                if (id == end.node().attribute("w:id").value())
                    end.node().parent().remove_child(end.node());
            }
            n.parent().remove_child(n);
        }
    }

    // Ids and references of the copied content, made fit for the document.
    void walk(pugi::xml_node fragment)
    {
        // Old id to new id, for this file only. With ids.next at 7, the file's bookmarks 0 and 3
        // become 7 and 8, and the start and end of 0 both get 7. The next file starts with an
        // empty map, so its own 0 gets another number.
        QHash<QByteArray, long long> bookmarkIds;
        std::vector<pugi::xml_node> stack{fragment};
        while (!stack.empty()) {
            pugi::xml_node n = stack.back();
            stack.pop_back();
            for (pugi::xml_node c = n.first_child(); c;) {
                // Taken before c may be removed, since a removed node has no sibling to go on to.
                pugi::xml_node next = c.next_sibling();
                if (c.type() != pugi::node_element) {
                    c = next;
                    continue;
                }
                // The text of notes lives in parts of its own, which are not merged, so such a
                // file is refused rather than brought in with references to nothing.
                if (is(c, "w:footnoteReference") || is(c, "w:endnoteReference"))
                    unsupported(QStringLiteral("has notes"));
                if (is(c, "w:commentRangeStart") || is(c, "w:commentRangeEnd") ||
                    is(c, "w:commentReference") || is(c, "w:sectPr")) {
                    // Comments are dropped with their anchors. A w:sectPr found here is a section
                    // break inside a paragraph; its header and footer references would otherwise
                    // end up in mergeRelationships, which refuses parts of those types.
                    n.remove_child(c);
                    c = next;
                    continue;
                }
                if (is(c, "w:bookmarkStart") || is(c, "w:bookmarkEnd")) {
                    const QByteArray old = c.attribute("w:id").value();
                    auto it = bookmarkIds.find(old);
                    if (it == bookmarkIds.end())
                        it = bookmarkIds.insert(old, m_t.ids.next++);
                    c.attribute("w:id").set_value(it.value());
                }
                if (is(c, "w:p") || is(c, "w:tr")) {
                    // Word expects these ids to be unique in a document, and the same file may be
                    // linked twice. They are optional, so they are left off instead of being
                    // numbered anew.
                    c.remove_attribute("w14:paraId");
                    c.remove_attribute("w14:textId");
                }
                if (is(c, "w:pStyle") || is(c, "w:rStyle") || is(c, "w:tblStyle"))
                    m_styleRefs.push_back(c);
                if (is(c, "w:numId"))
                    m_numRefs.push_back(c);
                for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
                    // Catches r:id, r:embed, r:link and the like on whichever element they stand,
                    // so no list of elements has to be kept here.
                    if (std::strncmp(a.name(), "r:", 2) == 0)
                        m_relRefs.push_back(a);
                }
                if (c.first_child())
                    stack.push_back(c);
                c = next;
            }
        }
    }

    // Prefixes the copied content uses are declared on the document's element.
    void mergeNamespaces()
    {
        // Copied elements keep their prefixes, so a prefix must mean the same namespace in both
        // files. A missing declaration is added; one bound to something else stops the merge.
        pugi::xml_node from = m_s.document.document_element();
        pugi::xml_node to = m_t.document;
        QByteArrayList ignorable;
        for (pugi::xml_attribute a = from.first_attribute(); a; a = a.next_attribute()) {
            if (std::strncmp(a.name(), "xmlns:", 6) != 0)
                continue;
            pugi::xml_attribute there = to.attribute(a.name());
            if (!there) {
                to.append_attribute(a.name()).set_value(a.value());
            } else if (std::strcmp(there.value(), a.value()) != 0) {
                unsupported(QStringLiteral("names the namespace %1 by the prefix %2 of another")
                                .arg(QString::fromUtf8(a.value()), QString::fromUtf8(a.name() + 6)));
            }
        }
        const QByteArrayList theirs = QByteArray(from.attribute("mc:Ignorable").value()).split(' ');
        if (!from.attribute("mc:Ignorable"))
            return;
        pugi::xml_attribute mine = to.attribute("mc:Ignorable");
        // Prefixes named in mc:Ignorable must be declared, which the loop above has seen to. The
        // document's "w14 w15" and the file's "w14 wp14" become "w14 w15 wp14".
        QByteArrayList list = mine ? QByteArray(mine.value()).split(' ') : QByteArrayList();
        bool grown = false;
        for (const QByteArray& prefix : theirs) {
            if (!prefix.isEmpty() && !list.contains(prefix)) {
                list.append(prefix);
                grown = true;
            }
        }
        if (grown) {
            if (!mine)
                mine = to.append_attribute("mc:Ignorable");
            mine.set_value(list.join(' ').trimmed().constData());
        }
    }

    // Brings over the used styles and those they refer to. A style the document has in exactly the
    // same form is reused, a missing one is copied, and one that differs under the same id is
    // copied under a new id, so the document's own text keeps its look.
    void mergeStyles()
    {
        pugi::xml_node theirs = m_s.styles.document_element();
        if (!theirs || m_styleRefs.empty())
            return;
        QHash<QString, pugi::xml_node> byId;
        for (pugi::xml_node s : theirs.children("w:style"))
            byId.insert(attr(s, "w:styleId"), s);
        QHash<QString, pugi::xml_node> ours;
        QSet<QString> ourNames;
        for (pugi::xml_node s : m_t.styles.children("w:style")) {
            ours.insert(attr(s, "w:styleId"), s);
            ourNames.insert(attr(s.child("w:name"), "w:val"));
        }
        // The styles used and the ones they build on, in the order met.
        QStringList needed;
        QList<QString> queue;
        for (const pugi::xml_node& ref : m_styleRefs)
            queue.append(attr(ref, "w:val"));
        while (!queue.isEmpty()) {
            const QString id = queue.takeFirst();
            // The first test also ends circles, such as a style that names itself as w:next.
            if (needed.contains(id) || !byId.contains(id))
                continue;
            needed.append(id);
            const pugi::xml_node s = byId.value(id);
            for (const char* link : {"w:basedOn", "w:next", "w:link"}) {
                if (s.child(link))
                    queue.append(attr(s.child(link), "w:val"));
            }
        }
        QHash<QString, QString> renamed;
        QStringList copied;
        for (const QString& id : std::as_const(needed)) {
            const pugi::xml_node mine = ours.value(id);
            // The comparison is of the written XML, so any difference in attributes or child order
            // counts as another style.
            if (mine && serialized(mine) == serialized(byId.value(id)))
                continue;
            if (mine) {
                QString fresh;
                // A differing "Heading1" becomes "Heading11", or "Heading12" if that is in use.
                // The new id is put into ours at once, so no later style of this file can take it.
                for (int n = 1; fresh.isEmpty() || ours.contains(fresh); ++n)
                    fresh = id + QString::number(n);
                renamed.insert(id, fresh);
                ours.insert(fresh, pugi::xml_node());
            }
            copied.append(id);
        }
        const auto rename = [&renamed](pugi::xml_node ref) {
            const auto it = renamed.constFind(attr(ref, "w:val"));
            if (it != renamed.constEnd())
                ref.attribute("w:val").set_value(it.value().toUtf8().constData());
        };
        for (const pugi::xml_node& ref : m_styleRefs)
            rename(ref);
        for (const QString& id : std::as_const(copied)) {
            pugi::xml_node s = m_t.styles.append_copy(byId.value(id));
            // The document has its own default styles, and there may be only one for each style
            // type.
            s.remove_attribute("w:default");
            if (renamed.contains(id)) {
                s.attribute("w:styleId").set_value(renamed.value(id).toUtf8().constData());
                if (pugi::xml_node name = s.child("w:name")) {
                    QString label = attr(name, "w:val");
                    QString fresh;
                    // Word tells styles apart by name as well as by id, so a renamed style also
                    // needs a free name: "heading 1" turns into "heading 1 1".
                    for (int n = 1; fresh.isEmpty() || ourNames.contains(fresh); ++n)
                        fresh = label + QStringLiteral(" ") + QString::number(n);
                    ourNames.insert(fresh);
                    name.attribute("w:val").set_value(fresh.toUtf8().constData());
                }
            }
            for (const char* link : {"w:basedOn", "w:next", "w:link"}) {
                if (pugi::xml_node ref = s.child(link))
                    rename(ref);
            }
            if (pugi::xml_node num = s.child("w:pPr").child("w:numPr").child("w:numId"))
                m_numRefs.push_back(num);
        }
    }

    // Copies each w:num in use together with its w:abstractNum and gives both new numbers.
    // References to one list of the file share one copy, so its items go on counting together.
    void mergeNumbering()
    {
        if (m_numRefs.empty())
            return;
        pugi::xml_node theirs = m_s.numbering.document_element();
        if (!theirs)
            return;
        QHash<QString, pugi::xml_node> nums;
        QHash<QString, pugi::xml_node> abstracts;
        for (pugi::xml_node n : theirs.children("w:num"))
            nums.insert(attr(n, "w:numId"), n);
        for (pugi::xml_node a : theirs.children("w:abstractNum"))
            abstracts.insert(attr(a, "w:abstractNumId"), a);
        int nextNum = 1;
        int nextAbstract = 0;
        pugi::xml_node firstNum;
        pugi::xml_node lastNum;
        pugi::xml_node lastAbstract;
        // New numbers start above the largest in use: with w:num 1 to 3 and w:abstractNum 0 and 1,
        // the next are 4 and 2.
        for (pugi::xml_node n = m_t.numbering.first_child(); n; n = n.next_sibling()) {
            if (is(n, "w:num")) {
                nextNum = std::max(nextNum, n.attribute("w:numId").as_int() + 1);
                if (!firstNum)
                    firstNum = n;
                lastNum = n;
            } else if (is(n, "w:abstractNum")) {
                nextAbstract = std::max(nextAbstract, n.attribute("w:abstractNumId").as_int() + 1);
                lastAbstract = n;
            }
        }
        QHash<QString, QString> newNum;
        QHash<QString, QString> newAbstract;
        for (pugi::xml_node ref : m_numRefs) {
            const QString old = attr(ref, "w:val");
            // The value 0 means "no list" in Word and has to stay 0.
            if (old == QLatin1String("0") || !nums.contains(old))
                continue;
            if (!newNum.contains(old)) {
                const pugi::xml_node num = nums.value(old);
                const QString oldAbstract = attr(num.child("w:abstractNumId"), "w:val");
                if (!newAbstract.contains(oldAbstract)) {
                    const pugi::xml_node a = abstracts.value(oldAbstract);
                    if (!a)
                        unsupported(QStringLiteral("has a list without its definition"));
                    if (a.select_node(".//w:lvlPicBulletId"))
                        unsupported(QStringLiteral("has picture bullets"));
                    // All w:abstractNum elements must stand before the first w:num, so the copy
                    // goes behind the last definition, or before the first w:num where there is no
                    // definition.
                    pugi::xml_node copy = lastAbstract ? m_t.numbering.insert_copy_after(a, lastAbstract)
                                          : firstNum   ? m_t.numbering.insert_copy_before(a, firstNum)
                                                       : m_t.numbering.append_copy(a);
                    copy.attribute("w:abstractNumId").set_value(nextAbstract);
                    lastAbstract = copy;
                    newAbstract.insert(oldAbstract, QString::number(nextAbstract++));
                }
                // Without any w:num yet, lastAbstract is set at this point, because the definition
                // for this list was copied first.
                pugi::xml_node copy = lastNum ? m_t.numbering.insert_copy_after(num, lastNum)
                                              : m_t.numbering.insert_copy_after(num, lastAbstract);
                copy.attribute("w:numId").set_value(nextNum);
                copy.child("w:abstractNumId")
                    .attribute("w:val")
                    .set_value(newAbstract.value(oldAbstract).toUtf8().constData());
                lastNum = copy;
                newNum.insert(old, QString::number(nextNum++));
            }
            ref.attribute("w:val").set_value(newNum.value(old).toUtf8().constData());
        }
    }

    // Gives each relationship in use a new id in the document. External targets such as web links
    // keep their address, pictures are copied as new entries, and other embedded parts are
    // refused. An id met again reuses its first result, so a picture shown twice is stored once.
    void mergeRelationships()
    {
        if (m_relRefs.empty())
            return;
        QHash<QString, Relationship> theirs;
        for (const Relationship& rel : relationships(m_s.rels.document_element()))
            theirs.insert(rel.id, rel);
        const QString folder = m_t.mainEntry.left(m_t.mainEntry.lastIndexOf(QLatin1Char('/')) + 1);
        QHash<QString, QString> newIds;
        for (pugi::xml_attribute a : m_relRefs) {
            const QString old = QString::fromUtf8(a.value());
            if (old.isEmpty())
                continue;
            if (!newIds.contains(old)) {
                if (!theirs.contains(old))
                    unsupported(QStringLiteral("refers to a relationship %1 it does not have").arg(old));
                const Relationship& rel = theirs.value(old);
                const QString type = shortType(rel.type);
                QString id;
                if (rel.external) {
                    id = addRelationship(m_t.rels, rel.type, rel.target, true);
                } else if (type == QLatin1String("image")) {
                    const QString entry = resolveTarget(m_s.main, rel.target);
                    const QByteArray data = m_s.package->read(entry);
                    const QString ext = QFileInfo(entry).suffix().toLower();
                    QString name;
                    for (int n = 1;
                         name.isEmpty() || m_t.entries.contains(folder + name) || taken(folder + name); ++n)
                        name = QStringLiteral("media/linked%1.%2").arg(n).arg(ext);
                    const QString contentType = contentTypeOf(m_s.types.document_element(), entry);
                    if (contentType.isEmpty())
                        unsupported(QStringLiteral("has a picture of no known type"));
                    ensureDefault(m_t.types, ext, contentType);
                    // These formats are compressed already, so deflating them again would cost
                    // time for little gain.
                    const bool packed = ext == QLatin1String("png") || ext == QLatin1String("jpeg") ||
                                        ext == QLatin1String("jpg") || ext == QLatin1String("gif");
                    m_t.added.push_back({folder + name, data, packed});
                    id = addRelationship(m_t.rels, rel.type, name, false);
                } else {
                    unsupported(QStringLiteral("brings a part of the type %1").arg(rel.type));
                }
                newIds.insert(old, id);
            }
            a.set_value(newIds.value(old).toUtf8().constData());
        }
    }

    bool taken(const QString& entry) const
    {
        for (const NewEntry& e : m_t.added) {
            if (e.entry == entry)
                return true;
        }
        return false;
    }

    Source& m_s;
    const QString& m_path;
    LinkTarget& m_t;
    // Handles into the copied content, filled by walk and rewritten by the merge steps; m_numRefs
    // also gets handles into copied styles.
    std::vector<pugi::xml_node> m_styleRefs;
    std::vector<pugi::xml_node> m_numRefs;
    std::vector<pugi::xml_attribute> m_relRefs;
};

} // namespace

// Errors raised while the file is read only leave it out, as nothing of the target has been
// changed by then. The merge runs outside the try block, so what it throws reaches the caller and
// ends the fill.
void appendLinkedFile(const QString& path, pugi::xml_node scratch, LinkTarget& target)
{
    const std::optional<QByteArray> bytes = linkedFileBytes(path, Family::Ooxml, target.options);
    if (!bytes)
        return;
    Source source;
    try {
        source.read(*bytes, path);
    } catch (const dv::Error& e) {
        qCWarning(lcLinkedFiles).noquote() << "The linked file" << path << "is left out:" << e.message();
        return;
    }
    Merge(source, path, target).into(scratch);
}

} // namespace fill::ooxml
