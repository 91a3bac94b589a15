// Linked files inserted between the markers of a link, as the office inserts a document at a text
// cursor: its first paragraph joins the text in front, its last the text behind, and what it
// needs comes along (styles, list styles, pictures).

#include "fill/families.h"
#include "fill/odf/odfdoc.h"
#include "fill/xml.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace fill::odf {

namespace {


// Copies the text of linked files into the document behind a link's start marker.
// putFilesBetweenMarkers takes the list from its end and calls insertFile for each file. That
// method loads the package and settles all clashing names (automatic styles, pictures, tables,
// identifiers) within the linked document before its text is copied. Style names met on the way
// gather in a set by which missing common styles are fetched. Only then is the marker's paragraph
// split, the blocks copied in and the edges joined, so the markers must already stand in the text.
bool isParagraph(const xml_node& n)
{
    return named(n, "text:p") || named(n, "text:h");
}

// Only body children of these kinds are inserted; others, such as declarations or tracked changes,
// stay behind.
bool isBlock(const xml_node& n)
{
    static const char* const blocks[] = {"text:p",
                                         "text:h",
                                         "text:list",
                                         "table:table",
                                         "text:section",
                                         "text:numbered-paragraph",
                                         "text:table-of-content",
                                         "text:alphabetical-index",
                                         "text:illustration-index",
                                         "text:table-index",
                                         "text:object-index",
                                         "text:user-index",
                                         "text:bibliography"};
    return isOneOf(n, blocks);
}

// Attributes that name an automatic or a common style.
bool isStyleReference(const char* name)
{
    // An attribute must be listed here to follow a renamed style. One left out would go on naming
    // the old name, which in the document belongs to another style.
    static const char* const refs[] = {"text:style-name",      "table:style-name",       "draw:style-name",
                                       "draw:text-style-name", "style:list-style-name",  "text:style-override",
                                       "text:cond-style-name", "style:data-style-name",  "style:parent-style-name",
                                       "table:default-cell-style-name", "style:next-style-name"};
    for (const char* r : refs) {
        if (std::strcmp(name, r) == 0)
            return true;
    }
    return false;
}

template<typename F>
void forEachElement(xml_node root, const F& f)
{
    struct Walker : pugi::xml_tree_walker
    {
        const F* f;
        bool for_each(xml_node& n) override
        {
            if (n.type() == pugi::node_element)
                (*f)(n);
            // Returning false would end the whole traversal, not just skip this element's
            // children.
            return true;
        }
    } w;
    w.f = &f;
    // The traversal visits descendants only, so the root is handed over separately, ahead of them.
    f(root);
    root.traverse(w);
}

// Used when the linked file's manifest gives no type for a picture; goes by the suffix, whatever
// its case.
QString mediaTypeOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (suffix == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (suffix == QLatin1String("svg"))
        return QStringLiteral("image/svg+xml");
    return QStringLiteral("application/octet-stream");
}

// Owns what is read of one linked file. The node handles used during the insertion point into
// these documents, so it must outlive them.
struct Linked
{
    std::unique_ptr<Package> package;
    pugi::xml_document content;
    pugi::xml_document styles;
    bool hasStyles = false;
};

} // namespace

void Fill::putFilesBetweenMarkers(const QString& name, const QStringList& files)
{
    // Each file goes in front of the ones inserted before it, separated from them by a paragraph
    // break, as the macros do it: so the last of the document's order goes first.
    bool inserted = false;
    // The flag turns true only after a file went in, so one that is left out causes no paragraph
    // break. For A and B, B goes in unseparated, then A in front of it with a break between.
    for (auto file = files.crbegin(); file != files.crend(); ++file) {
        if (insertFile(name, *file, inserted))
            inserted = true;
    }
}

// Each return of false comes before the document is changed, so a file that is left out leaves no
// styles or pictures behind.
bool Fill::insertFile(const QString& name, const QString& path, bool separate)
{
    const std::optional<QByteArray> bytes = linkedFileBytes(path, Family::Odf, m_options);
    if (!bytes)
        return false;

    Linked linked;
    try {
        linked.package = std::make_unique<Package>(*bytes, path);
        // Looked for before content.xml is parsed, as encrypted bytes are no XML.
        if (linked.package->contains(QStringLiteral("META-INF/manifest.xml")) &&
            linked.package->read(QStringLiteral("META-INF/manifest.xml")).contains("encryption-data"))
            throw Unsupported(QStringLiteral("%1 is encrypted.").arg(path));
        xml::parse(linked.content, linked.package->read(QStringLiteral("content.xml")), QStringLiteral("content.xml"),
                   path);
    } catch (const dv::Error& e) {
        qCWarning(lcLinkedFiles).noquote() << "the linked file is left out:" << e.message();
        return false;
    }
    xml_node body = linked.content.document_element().child("office:body").child("office:text");
    if (!body) {
        qCWarning(lcLinkedFiles).noquote() << "the linked file" << path << "is left out: it holds no text";
        return false;
    }
    std::vector<xml_node> blocks;
    for (const xml_node& n : body.children()) {
        if (isBlock(n))
            blocks.push_back(n);
    }
    // An empty text counts as one empty paragraph, so blocks[0] exists further down.
    if (blocks.empty())
        blocks.push_back(body.append_child("text:p"));

    const xml_node startMarker = markerNode(name + QStringLiteral("_Start"));
    if (!startMarker)
        return false;
    // The marker may stand in a header or footer; the automatic styles must go to the part that
    // holds it.
    Part* part = partOf(startMarker);

    // Its automatic styles, renamed where their names are taken.
    QHash<QString, QString> renamed;
    xml_node ownAuto = part->automaticStyles();
    std::vector<xml_node> added;
    for (const xml_node& s : linked.content.document_element().child("office:automatic-styles").children()) {
        if (s.type() != pugi::node_element)
            continue;
        const QString styleName = attr(s, "style:name");
        xml_node copy = ownAuto.append_copy(s);
        // Kept for a later pass: a style may refer to one further down the list, so references are
        // changed once all new names are known.
        added.push_back(copy);
        if (styleName.isEmpty())
            continue;
        QSet<QString>& names = styleNames(part);
        if (names.contains(styleName)) {
            // The new name is built on the old one without its trailing digits: P12 gives the
            // prefix P, while a name of digits only gives S.
            QString prefix = styleName;
            while (!prefix.isEmpty() && prefix.back().isDigit())
                prefix.chop(1);
            const QString fresh = uniqueStyleName(part, prefix.isEmpty() ? QStringLiteral("S") : prefix);
            renamed.insert(styleName, fresh);
            setAttr(copy, "style:name", fresh);
        } else {
            // Reserves the name, so that the next linked file finds it taken.
            names.insert(styleName);
        }
    }
    // Fonts the styles name.
    if (xml_node fonts = linked.content.document_element().child("office:font-face-decls")) {
        xml_node own = m_content.root().child("office:font-face-decls");
        if (!own)
            own = m_content.root().insert_child_before("office:font-face-decls",
                                                       m_content.root().child("office:automatic-styles"));
        for (const xml_node& f : fonts.children("style:font-face")) {
            // Where both declare a font of one name, the document's declaration stays and serves
            // the inserted text too.
            if (!own.find_child_by_attribute("style:font-face", "style:name", f.attribute("style:name").value()))
                own.append_copy(f);
        }
    }

    // Common styles the inserted text needs, from the linked file's styles where the document
    // lacks them.
    QSet<QString> wanted;
    // Points a reference to the new name of a renamed style. Names that were not renamed go into
    // the set used to look for missing common styles.
    const auto rename = [&](xml_node n) {
        for (pugi::xml_attribute a : n.attributes()) {
            if (!isStyleReference(a.name()))
                continue;
            const QString v = QString::fromUtf8(a.value());
            const auto it = renamed.constFind(v);
            if (it != renamed.constEnd())
                a.set_value(it->toUtf8().constData());
            else if (!v.isEmpty())
                wanted.insert(v);
        }
    };
    // Pictures come along under names the document does not use yet.
    QHash<QString, QString> pictures;
    const auto takePicture = [&](xml_node n) {
        if (!named(n, "draw:image"))
            return;
        pugi::xml_attribute href = n.attribute("xlink:href");
        const QString from = QString::fromUtf8(href.value());
        // A colon marks an address outside the package, which stays a link as it is; so does a
        // path the package does not hold.
        if (from.isEmpty() || from.contains(QLatin1Char(':')) || !linked.package->contains(from))
            return;
        // A picture used several times in the file is stored once; later uses find its new name
        // here.
        QString to = pictures.value(from);
        if (to.isEmpty()) {
            to = from;
            // Each try starts from the original path, so numbers do not pile up: if Pictures/a.png
            // is taken, Pictures/a_1.png follows, then Pictures/a_2.png.
            for (int i = 1; m_entryNames.contains(to); ++i) {
                const QFileInfo fi(from);
                to = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('_') + QString::number(i) +
                     (fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix());
            }
            m_entryNames.insert(to);
            pictures.insert(from, to);
            QString type;
            if (const std::optional<QByteArray> m = linked.package->tryRead(QStringLiteral("META-INF/manifest.xml"))) {
                pugi::xml_document md;
                if (md.load_buffer(m->constData(), size_t(m->size()))) {
                    const QByteArray key = from.toUtf8();
                    type = attr(md.document_element().find_child_by_attribute("manifest:file-entry",
                                                                              "manifest:full-path", key.constData()),
                                "manifest:media-type");
                }
            }
            m_added.push_back({to, type.isEmpty() ? mediaTypeOf(from) : type, linked.package->read(from)});
        }
        href.set_value(to.toUtf8().constData());
    };
    // The document's table names are gathered once; the names given below are added to the set,
    // which keeps it current for the files that follow.
    if (!m_tableNamesKnown) {
        m_tableNamesKnown = true;
        forEachElement(m_content.root(), [&](const xml_node& n) {
            if (named(n, "table:table"))
                m_tableNames.insert(attr(n, "table:name"));
        });
    }
    // Identifiers of the file's own (lists continued by others) stay its own.
    const QString idPrefix = QStringLiteral("f%1").arg(++m_insertedFiles);
    // The changes are made in the linked document itself, so the copies made from it further down
    // carry them already.
    for (xml_node b : blocks) {
        forEachElement(b, [&](xml_node n) {
            rename(n);
            takePicture(n);
            if (named(n, "table:table")) {
                // Tables keep names of their own.
                QString t = attr(n, "table:name");
                // Unnamed tables get a name too. The counter runs on across files instead of
                // starting again.
                while (t.isEmpty() || m_tableNames.contains(t))
                    t = QStringLiteral("Table%1").arg(++m_tableCount);
                m_tableNames.insert(t);
                setAttr(n, "table:name", t);
            }
            // An identifier and the reference to it get the same prefix: with f2, list5 becomes
            // f2list5 in both places and the list is still continued.
            for (const char* id : {"xml:id", "text:continue-list"}) {
                if (pugi::xml_attribute a = n.attribute(id))
                    a.set_value((idPrefix + QString::fromUtf8(a.value())).toUtf8().constData());
            }
        });
    }
    // The copied automatic styles name parents and list styles as well, so this must run before
    // the search for missing styles.
    for (xml_node s : added)
        forEachElement(s, rename);
    // The linked file's styles are read only when the document lacks one of the names.
    bool missing = false;
    if (m_styles.root()) {
        const xml_node own = m_styles.root().child("office:styles");
        for (const QString& w : std::as_const(wanted)) {
            const QByteArray key = w.toUtf8();
            if (!own.find_child_by_attribute("style:name", key.constData())) {
                missing = true;
                break;
            }
        }
    }
    if (missing && linked.package->contains(QStringLiteral("styles.xml"))) {
        try {
            xml::parse(linked.styles, linked.package->read(QStringLiteral("styles.xml")), QStringLiteral("styles.xml"),
                       path);
            // Set only once parsing succeeded; otherwise the text still goes in, without the
            // file's common styles.
            linked.hasStyles = true;
        } catch (const dv::Error& e) {
            qCWarning(lcLinkedFiles).noquote() << "the linked file's styles are left out:" << e.message();
        }
    }
    if (m_styles.root() && linked.hasStyles) {
        const xml_node from = linked.styles.document_element().child("office:styles");
        xml_node own = m_styles.root().child("office:styles");
        if (!own)
            own = m_styles.root().insert_child_before("office:styles", m_styles.root().child("office:automatic-styles"));
        // Styles may name each other or themselves as the next style; without this set the loop
        // would not end.
        QSet<QString> done;
        QStringList todo(wanted.cbegin(), wanted.cend());
        while (!todo.isEmpty()) {
            const QString styleName = todo.takeLast();
            if (done.contains(styleName))
                continue;
            done.insert(styleName);
            const QByteArray key = styleName.toUtf8();
            // Goes on after a match, because styles of different families may share a name.
            for (const xml_node& s : from.children()) {
                if (std::strcmp(s.attribute("style:name").value(), key.constData()) != 0)
                    continue;
                bool present = false;
                // Element, name and family must all agree for a style to count as present. The
                // document's own definition then stays, and the styles the linked one refers to
                // are not followed.
                for (const xml_node& o : own.children(s.name())) {
                    if (std::strcmp(o.attribute("style:name").value(), key.constData()) == 0 &&
                        std::strcmp(o.attribute("style:family").value(), s.attribute("style:family").value()) == 0) {
                        present = true;
                        break;
                    }
                }
                if (present)
                    continue;
                own.append_copy(s);
                m_styles.changed = true;
                // A copied style brings along those it names: a heading whose parent is missing
                // queues the parent for a later round.
                for (const char* ref : {"style:parent-style-name", "style:list-style-name", "style:next-style-name"}) {
                    if (*s.attribute(ref).value())
                        todo.append(attr(s, ref));
                }
            }
        }
    }

    // In the text: the paragraph of the start marker split behind it (twice when this file goes in
    // front of others), the first paragraph joined to it, the last to what follows.
    const auto splitBehind = [&](xml_node node) {
        // The empty text node gives the split a place directly behind the marker even when nothing
        // follows it. It is removed again from whichever paragraph it ends up in.
        const xml_node tmp = node.parent().insert_child_after(pugi::node_pcdata, node);
        const xml_node fresh = splitParagraphBefore(tmp, part);
        tmp.parent().remove_child(tmp);
        return fresh;
    };
    const auto joinInto = [&](xml_node into, xml_node from) {
        for (xml_node c = from.first_child(); c;) {
            // Fetched before the move, after which c has its siblings in the other paragraph.
            const xml_node next = c.next_sibling();
            into.append_move(c);
            c = next;
        }
        // The parent must be read before the paragraph is removed, as the handle is of no use
        // afterwards. A list item emptied this way goes too, or a bare bullet would remain.
        xml_node up = from.parent();
        up.remove_child(from);
        if ((named(up, "text:list-item") || named(up, "text:list-header")) && !up.first_child())
            up.parent().remove_child(up);
    };
    // With B already behind the marker, this split moves B to a paragraph of its own. The next one
    // leaves an empty paragraph between, which takes the end of the new file, so B's paragraph is
    // not joined to it.
    if (separate)
        splitBehind(startMarker);
    xml_node paragraph = paragraphOf(startMarker);
    xml_node rest = splitBehind(startMarker);
    const size_t n = blocks.size();
    size_t i = 0;
    // All that followed the marker now stands in rest, so appended content lands directly behind
    // the marker. If the first block is a table or list, it goes behind the paragraph instead.
    if (isParagraph(blocks[0])) {
        for (const xml_node& c : blocks[0].children())
            paragraph.append_copy(c);
        // The paragraph takes the first inserted one's style, as the office's import sets it.
        if (const pugi::xml_attribute style = blocks[0].attribute("text:style-name"))
            setAttr(paragraph, "text:style-name", QString::fromUtf8(style.value()));
        i = 1;
    }
    xml_node after = paragraph;
    for (; i < n; ++i) {
        // The last paragraph takes in the text that stood behind the marker. With paragraph,
        // table, paragraph, the first has joined the marker's text, the table follows it and the
        // last continues into the old text.
        if (i == n - 1 && isParagraph(blocks[i])) {
            const xml_node last = rest.parent().insert_copy_before(blocks[i], rest);
            joinInto(last, rest);
            break;
        }
        // Moving the anchor along keeps the blocks in their order. When the last one is no
        // paragraph, rest remains as a paragraph behind it.
        after = after.parent().insert_copy_after(blocks[i], after);
    }
    // A file of one paragraph skips the loop, so the two halves are put together again: x inserted
    // between a and b gives axb in one paragraph.
    if (n == 1 && isParagraph(blocks[0]))
        joinInto(paragraph, rest);
    part->changed = true;
    // The file may bring form fields of its own.
    m_fieldsKnown = false;
    return true;
}

} // namespace fill::odf
