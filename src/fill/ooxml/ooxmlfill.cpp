/*
 * Loads a Word package as a template and fills it. The constructor parses the parts that matter
 * once, and fill() leaves these alone: it changes copies that a Work makes when a part is first
 * asked for. Text, tables and linked files go into their places first, then form fields, settings,
 * properties and the thumbnail are dealt with. At the end a new package is written, in which
 * copied parts are serialized, untouched entries are taken over from the old package and new
 * entries come last.
 */
#include "fill/families.h"

#include "fill/ooxml/linkedfiles.h"
#include "fill/ooxml/places.h"
#include "fill/ooxml/tables.h"
#include "fill/ooxml/wordforms.h"
#include "fill/ooxml/wordml.h"
#include "fill/xml.h"

#include <QHash>
#include <QSet>
#include <vector>

namespace fill {

namespace {

using namespace fill::ooxml;

// The main part's content type tells a template from a document. The constructor accepts exactly
// these two, and fill() turns the first into the second.
const QString kTemplateType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml");
const QString kDocumentType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
const QString kRelsType = QStringLiteral("application/vnd.openxmlformats-package.relationships+xml");

class OoxmlTemplate final : public Template
{
public:
    explicit OoxmlTemplate(std::shared_ptr<const Package> package);

    Family family() const override { return Family::Ooxml; }
    bool isTemplate() const override { return m_isTemplate; }
    QStringList bookmarks() const override { return m_bookmarks; }
    QByteArray fill(const Answers& answers, const DocumentInfo& info, const Options& options) const override;

private:
    struct Part
    {
        QString entry;
        pugi::xml_document doc;
        // The text around the document element, which the parser does not keep.
        QByteArray prologue;
        QByteArray epilogue;
    };
    class Work;

    int parse(const QString& entry, bool word);
    // Records the template in the settings' relationships; true when that part is new (in rels).
    bool attachTemplate(pugi::xml_node settings, const QString& url, Work& work,
                        pugi::xml_document& rels) const;
    int parseIfThere(const QString& entry, bool word);

    std::shared_ptr<const Package> m_package;
    // The template's package is read by one fill at a time.
    std::vector<std::unique_ptr<Part>> m_parts;
    // Indexes into m_parts, with -1 for a part the package lacks. After construction m_types,
    // m_rootRels and m_main are set, since parse() either returns an index or throws; the others
    // need a test before use.
    int m_types = -1;
    int m_rootRels = -1;
    int m_main = -1;
    int m_mainRels = -1;
    int m_styles = -1;
    int m_numbering = -1;
    int m_settings = -1;
    int m_settingsRels = -1;
    int m_core = -1;
    QString m_mainEntry;
    QString m_stylesEntry;
    QString m_numberingEntry;
    QString m_settingsEntry;
    // Entry of the preview picture, empty if there is none. It shows the unfilled template, so
    // fill() leaves it out of the result.
    QString m_thumbnail;
    // Parts with text, the document first.
    QList<int> m_stories;
    // The stories that hold form fields, named or not; only these are searched when fields are
    // set.
    QList<int> m_formStories;
    // The first story where a name, or its markers, is a bookmark.
    QHash<QByteArray, int> m_storyOf;
    // Answers for these names are passed over as bookmarks and tables, because Word puts a
    // bookmark of the same name around a form field.
    QSet<QString> m_formFieldNames;
    long long m_nextBookmarkId = 0;
    bool m_isTemplate = false;
    QStringList m_bookmarks;
    TableMeasure m_measure;
};

// Reads and parses one entry, stores it and returns its index. Package errors become Unsupported
// here, so a template that cannot be read and one that cannot be filled look alike to the caller.
// With word set, the root's prefixes are checked too, as the code finds elements by prefixed name.
int OoxmlTemplate::parse(const QString& entry, bool word)
{
    auto part = std::make_unique<Part>();
    part->entry = entry;
    QByteArray text;
    try {
        text = m_package->read(entry);
    } catch (const PackageError& e) {
        throw Unsupported(e.message());
    }
    xml::parse(part->doc, text, entry, m_package->name());
    if (!part->doc.document_element())
        throw Unsupported(QStringLiteral("The part %1 of %2 is empty.").arg(entry, m_package->name()));
    if (word)
        requirePrefixes(part->doc.document_element(), entry, m_package->name());
    const ptrdiff_t at = part->doc.document_element().offset_debug();
    // pugixml gives the offset of the element's name, so the search goes back from there to its
    // "<". What stands before that is the prologue, usually the XML declaration and a line break;
    // what follows the last ">" is the epilogue.
    const qsizetype open = at > 0 ? text.lastIndexOf('<', qsizetype(at)) : -1;
    const qsizetype close = text.lastIndexOf('>');
    if (open >= 0 && close > open) {
        part->prologue = text.left(open);
        part->epilogue = text.mid(close + 1);
    } else {
        // Without a usable offset the part gets a standard declaration and no epilogue.
        part->prologue =
            QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    }
    m_parts.push_back(std::move(part));
    return int(m_parts.size()) - 1;
}

int OoxmlTemplate::parseIfThere(const QString& entry, bool word)
{
    return m_package->contains(entry) ? parse(entry, word) : -1;
}

// Goes from the root relationships to the main part and from its relationships to the rest, then
// indexes the bookmarks and form fields of each story. Anything that makes the template unfit is
// thrown here, before a fill starts.
OoxmlTemplate::OoxmlTemplate(std::shared_ptr<const Package> package) : m_package(std::move(package))
{
    const QString& name = m_package->name();
    m_types = parse(QStringLiteral("[Content_Types].xml"), false);
    m_rootRels = parse(QStringLiteral("_rels/.rels"), false);
    for (const Relationship& rel : relationships(m_parts[m_rootRels]->doc.document_element())) {
        const QString type = shortType(rel.type);
        if (type == QLatin1String("officeDocument"))
            m_mainEntry = resolveTarget(QString(), rel.target);
        else if (rel.type.endsWith(QLatin1String("/metadata/thumbnail")))
            m_thumbnail = resolveTarget(QString(), rel.target);
        else if (rel.type.endsWith(QLatin1String("/metadata/core-properties")))
            m_core = parseIfThere(resolveTarget(QString(), rel.target), false);
    }
    if (m_mainEntry.isEmpty() || !m_package->contains(m_mainEntry))
        throw Unsupported(QStringLiteral("%1 names no main document part.").arg(name));
    const QString mainType = contentTypeOf(m_parts[m_types]->doc.document_element(), m_mainEntry);
    // Other main types, such as those of macro-enabled files, are refused, because fill() would
    // have no matching document type to set for them.
    if (mainType != kTemplateType && mainType != kDocumentType)
        throw Unsupported(QStringLiteral("%1 is a Word file of the type %2, which the engine does not fill.")
                              .arg(name, mainType));
    m_isTemplate = mainType == kTemplateType;
    m_main = parse(m_mainEntry, true);
    pugi::xml_node body = m_parts[m_main]->doc.document_element().child("w:body");
    if (!body)
        throw Unsupported(QStringLiteral("The part %1 of %2 has no body.").arg(m_mainEntry, name));
    m_stories.append(m_main);
    m_mainRels = parseIfThere(relsEntryOf(m_mainEntry), false);
    if (m_mainRels >= 0) {
        for (const Relationship& rel : relationships(m_parts[m_mainRels]->doc.document_element())) {
            // An external relationship leads out of the package, so there is no entry to parse.
            if (rel.external)
                continue;
            const QString type = shortType(rel.type);
            const QString entry = resolveTarget(m_mainEntry, rel.target);
            if (type == QLatin1String("header") || type == QLatin1String("footer") ||
                type == QLatin1String("footnotes") || type == QLatin1String("endnotes")) {
                if (m_package->contains(entry))
                    m_stories.append(parse(entry, true));
            } else if (type == QLatin1String("styles")) {
                m_stylesEntry = entry;
                m_styles = parseIfThere(entry, true);
            } else if (type == QLatin1String("numbering")) {
                m_numberingEntry = entry;
                m_numbering = parseIfThere(entry, true);
            } else if (type == QLatin1String("settings")) {
                m_settingsEntry = entry;
                m_settings = parseIfThere(entry, true);
                m_settingsRels = parseIfThere(relsEntryOf(entry), false);
            }
        }
    }
    for (const int s : std::as_const(m_stories)) {
        pugi::xml_node root = m_parts[s]->doc.document_element();
        // One counter for all stories, because bookmark ids must not repeat across them. If the
        // largest id found is 12, the next new bookmark gets 13.
        m_nextBookmarkId = std::max(m_nextBookmarkId, largestBookmarkId(root) + 1);
        bool hasFields = false;
        for (const pugi::xpath_node& found : root.select_nodes("//w:bookmarkStart|//w:ffData")) {
            pugi::xml_node n = found.node();
            if (is(n, "w:ffData")) {
                hasFields = true;
                const char* field = n.child("w:name").attribute("w:val").value();
                // A field without a name cannot be answered by name, yet it still makes this a
                // form story.
                if (*field)
                    m_formFieldNames.insert(QString::fromUtf8(field));
                continue;
            }
            QByteArray mark = n.attribute("w:name").value();
            // bookmarks() reports the document's own bookmarks only, although those of headers,
            // footers and notes can be filled as well.
            if (s == m_main)
                m_bookmarks.append(QString::fromUtf8(mark));
            // Looking up the old value with s as the fallback keeps the first story for a name
            // found in several; the document comes first in m_stories.
            m_storyOf.insert(mark, m_storyOf.value(mark, s));
            for (const char* suffix : {"_Start", "_End"}) {
                if (mark.endsWith(suffix)) {
                    // A place may also be marked by a pair of bookmarks: "Total_Start" is recorded
                    // under its own name and under "Total", so an answer for "Total" finds the
                    // story.
                    const QByteArray base = mark.chopped(qsizetype(std::strlen(suffix)));
                    m_storyOf.insert(base, m_storyOf.value(base, s));
                }
            }
        }
        if (hasFields)
            m_formStories.append(s);
    }
    m_measure = measureOf(m_parts[m_main]->doc.document_element(),
                          m_styles >= 0 ? m_parts[m_styles]->doc.document_element() : pugi::xml_node());
}

// One fill's copies of the parts it changes.
class OoxmlTemplate::Work
{
public:
    // Both vectors start with an empty pointer for each part of the template; m_parts does not
    // grow after construction, so its indexes fit them.
    explicit Work(const OoxmlTemplate& t) : m_t(t), m_copies(t.m_parts.size()), m_stories(t.m_parts.size())
    {
        ids.next = t.m_nextBookmarkId;
    }

    // Returns the root of this fill's copy of a part and makes the copy on first use. Asking is
    // enough to have the part serialized into the result, so parts that are only read should be
    // taken from m_parts instead.
    pugi::xml_node root(int part)
    {
        if (!m_copies[part]) {
            m_copies[part] = std::make_unique<pugi::xml_document>();
            m_copies[part]->reset(m_t.m_parts[part]->doc);
        }
        return m_copies[part]->document_element();
    }

    // A Story is made once per part and kept, so all answers for that part work on the same tree.
    // It takes its new bookmark ids from the counter shared by the whole fill.
    Story& story(int part)
    {
        if (!m_stories[part])
            m_stories[part] =
                std::make_unique<Story>(root(part), m_t.m_parts[part]->entry, m_t.m_package->name(), ids);
        return *m_stories[part];
    }

    // The story that has a place for name, if any.
    Story* storyWithPlace(const QString& name)
    {
        const QByteArray key = name.toUtf8();
        const auto it = m_t.m_storyOf.find(key);
        if (it == m_t.m_storyOf.end())
            return nullptr;
        Story& s = story(it.value());
        return s.hasPlace(key) ? &s : nullptr;
    }

    // Null for a part that was not asked for; fill() then copies its entry unchanged.
    const pugi::xml_document* copy(int part) const { return m_copies[part].get(); }

    BookmarkIds ids;

private:
    const OoxmlTemplate& m_t;
    std::vector<std::unique_ptr<pugi::xml_document>> m_copies;
    // Declared after m_copies and so destroyed before it, while the nodes the stories work on
    // still exist.
    std::vector<std::unique_ptr<Story>> m_stories;
};

// Replaces any earlier template link in both the settings and their relationships. If the package
// has a relationships part for the settings, its copy in work is changed and newRels stays empty;
// otherwise newRels is built from scratch and the caller must write it as a new entry.
bool OoxmlTemplate::attachTemplate(pugi::xml_node settings, const QString& url, Work& work,
                                   pugi::xml_document& newRels) const
{
    pugi::xml_node rels;
    if (m_settingsRels >= 0) {
        rels = work.root(m_settingsRels);
    } else {
        pugi::xml_node decl = newRels.append_child(pugi::node_declaration);
        decl.append_attribute("version").set_value("1.0");
        decl.append_attribute("encoding").set_value("UTF-8");
        decl.append_attribute("standalone").set_value("yes");
        rels = newRels.append_child("Relationships");
        rels.append_attribute("xmlns").set_value(
            "http://schemas.openxmlformats.org/package/2006/relationships");
    }
    // The old element and its relationship go together, or one would be left pointing at nothing.
    while (pugi::xml_node attached = settings.child("w:attachedTemplate"))
        settings.remove_child(attached);
    for (pugi::xml_node rel = rels.first_child(); rel;) {
        pugi::xml_node next = rel.next_sibling();
        if (QByteArray(rel.attribute("Type").value()).endsWith("/attachedTemplate"))
            rels.remove_child(rel);
        rel = next;
    }
    const QString id =
        addRelationship(rels, QLatin1String(kRelTypeBase) + QStringLiteral("attachedTemplate"), url, true);
    // The r:id attribute added below needs this prefix, which settings without any relationship
    // may not declare.
    if (!settings.attribute("xmlns:r"))
        settings.append_attribute("xmlns:r").set_value(kRelNs);
    insertSetting(settings, "w:attachedTemplate").append_attribute("r:id").set_value(id.toUtf8().constData());
    return m_settingsRels < 0;
}

// The order of the steps matters: linked files come before form fields, since they can bring
// fields along, and all changes come before the parts are serialized. An answer whose name has no
// place is passed over without an error.
QByteArray OoxmlTemplate::fill(const Answers& answers, const DocumentInfo& info, const Options& options) const
{
    Work work(*this);
    const QString& name = m_package->name();

    for (const Answers::Value& v : answers.bookmarks) {
        if (m_formFieldNames.contains(v.name))
            continue;
        // Empty when no story knows the name, and also when the story found has no usable place
        // for it.
        Story* story = work.storyWithPlace(v.name);
        if (!story)
            continue;
        const QByteArray key = v.name.toUtf8();
        pugi::xml_node scratch = story->scratch();
        pugi::xml_node rPr = story->formatAt(key, scratch);
        QString text = xmlSafe(v.text);
        // Both "\r\n" and "\r" end a line, so "a\r\nb\rc" gives three paragraphs. An empty answer
        // splits into one empty line and gives one empty paragraph.
        text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
        for (const QString& line : text.split(QLatin1Char('\r')))
            appendTextRuns(scratch.append_child("w:p"), {}, line, rPr);
        story->fill(key, true);
    }

    for (const Answers::Value& v : answers.tables) {
        if (m_formFieldNames.contains(v.name))
            continue;
        Story* story = work.storyWithPlace(v.name);
        if (!story)
            continue;
        const QList<QStringList> rows = tableRows(v.text);
        pugi::xml_node scratch = story->scratch();
        // With no rows the scratch stays empty and the place is filled with nothing. Styles are
        // therefore required only when there really is a table.
        if (!rows.isEmpty()) {
            if (m_styles < 0)
                throw Unsupported(QStringLiteral("%1 has no styles for a table.").arg(name));
            ensureTableStyle(work.root(m_styles));
            scratch.append_child("w:p");
            appendTable(scratch, rows, m_measure);
            scratch.append_child("w:p");
        }
        story->fill(v.name.toUtf8(), false);
    }

    std::vector<NewEntry> added;
    pugi::xml_document newNumbering;
    if (!answers.links.isEmpty()) {
        // The relationships, styles and numbering stay unset until a link has a place in the
        // document, so a template without them fails only if they are needed.
        LinkTarget target{work.root(m_main),
                          pugi::xml_node(),
                          pugi::xml_node(),
                          pugi::xml_node(),
                          work.root(m_types),
                          work.ids,
                          added,
                          m_package->entries(),
                          options,
                          m_mainEntry};
        for (const Answers::Files& files : answers.links) {
            // Unlike text and tables, which are passed over here, linked files on a form field are
            // an error.
            if (m_formFieldNames.contains(files.name))
                throw Unsupported(QStringLiteral("%1: the linked files of %2 take the place of a form field.")
                                      .arg(name, files.name));
            const auto it = m_storyOf.find(files.name.toUtf8());
            if (it == m_storyOf.end())
                continue;
            // What linked files bring is tied to the relationships of the main part, and ids from
            // there mean nothing inside a header, a footer or a note.
            if (it.value() != m_main)
                throw Unsupported(
                    QStringLiteral("%1: the linked files of %2 would go into a header, a footer or a "
                                   "note.")
                        .arg(name, files.name));
            if (m_mainRels < 0 || m_styles < 0)
                throw Unsupported(
                    QStringLiteral("%1 has no relationships or styles for linked files.").arg(name));
            Story& story = work.story(m_main);
            const QByteArray key = files.name.toUtf8();
            // A link moves existing markers to its bookmark.
            if (story.hasBookmark(key))
                story.dropMarkers(key);
            if (!story.hasPlace(key))
                continue;
            target.rels = work.root(m_mainRels);
            target.styles = work.root(m_styles);
            if (m_numbering >= 0) {
                target.numbering = work.root(m_numbering);
            } else if (!target.numbering) {
                // Made once and kept in target for the links that follow, so their lists are
                // numbered on from each other. It lives outside the package until the step after
                // this loop.
                target.numbering = newNumbering.append_child("w:numbering");
                target.numbering.append_attribute("xmlns:w").set_value(kWordNs);
            }
            pugi::xml_node scratch = story.scratch();
            // All files of one answer are gathered in the same scratch, in the order given, and go
            // into the place together. If each of them is left out, the place is filled with
            // nothing.
            for (const QString& path : files.paths)
                appendLinkedFile(path, scratch, target);
            story.fill(key, false);
        }
        // Lists brought into a document that had none.
        if (m_numbering < 0 && target.numbering && target.numbering.first_child()) {
            const QString folder = m_mainEntry.left(m_mainEntry.lastIndexOf(QLatin1Char('/')) + 1);
            QString entry = folder + QStringLiteral("numbering.xml");
            // The usual name is tried first, then numbering1.xml, numbering2.xml and so on, until
            // the package has no such entry.
            for (int n = 1; m_package->contains(entry); ++n)
                entry = folder + QStringLiteral("numbering%1.xml").arg(n);
            // A part counts in a Word file only with both a relationship leading to it and a
            // content type, so the two are set along with the entry. The target is written
            // relative to the main part's folder.
            addRelationship(work.root(m_mainRels), QLatin1String(kRelTypeBase) + QStringLiteral("numbering"),
                            entry.mid(folder.size()), false);
            setOverride(work.root(m_types), entry,
                        QStringLiteral(
                            "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"));
            added.push_back({entry, QByteArrayLiteral(
                                        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n") +
                                        xml::write(target.numbering)});
        }
    }

    if (!answers.formFields.isEmpty()) {
        // Linked files may have brought fields into the document.
        if (!answers.links.isEmpty() && !m_formStories.contains(m_main))
            setFormFields(work.root(m_main), answers.formFields);
        // The document is in this list only if the template had fields of its own, so its fields
        // are set once in either case.
        for (const int s : m_formStories)
            setFormFields(work.root(s), answers.formFields);
    }

    // The document made from the template is a document.
    if (m_isTemplate)
        setOverride(work.root(m_types), m_mainEntry, kDocumentType);

    bool newSettingsRels = false;
    pugi::xml_document settingsRels;
    if (m_settings >= 0) {
        // Read from the shared parse, not through work.root(), so settings that need no change are
        // not copied and rewritten.
        const pugi::xml_node proto = m_parts[m_settings]->doc.document_element();
        const pugi::xml_node held = proto.child("w:documentProtection");
        // A template protected for forms stays so as it is; any other protection is lifted.
        const bool keepProtection = info.protectForm && held &&
                                    std::strcmp(held.attribute("w:edit").value(), "forms") == 0 &&
                                    !held.next_sibling("w:documentProtection");
        // With protectForm set, one "forms" protection is kept, with its password if it has one,
        // while "readOnly" is replaced by a plain "forms" one. Without protectForm any protection
        // is removed. With neither protection nor protectForm there is nothing to do.
        const bool protect = (held || info.protectForm) && !keepProtection;
        if (!info.templateUrl.isEmpty() || protect) {
            pugi::xml_node settings = work.root(m_settings);
            if (!info.templateUrl.isEmpty())
                newSettingsRels = attachTemplate(settings, info.templateUrl, work, settingsRels);
            if (protect) {
                while (pugi::xml_node old = settings.child("w:documentProtection"))
                    settings.remove_child(old);
                if (info.protectForm) {
                    pugi::xml_node protection = insertSetting(settings, "w:documentProtection");
                    protection.append_attribute("w:edit").set_value("forms");
                    protection.append_attribute("w:enforcement").set_value("1");
                }
            }
        }
    } else if (info.protectForm || !info.templateUrl.isEmpty()) {
        throw Unsupported(QStringLiteral("%1 has no settings part.").arg(name));
    }

    if (info.created.isValid() && m_core >= 0) {
        for (pugi::xml_node n : work.root(m_core).children()) {
            // Matched by the end of the name, so the prefix does not matter. The element keeps its
            // attributes and only its content is replaced, by the time in UTC: 10:00 at two hours
            // ahead is written as 08:00:00Z. A file without the element gets none.
            if (QByteArray(n.name()).endsWith(":created")) {
                const QByteArray stamp = info.created.toUTC().toString(Qt::ISODate).toUtf8();
                while (n.first_child())
                    n.remove_child(n.first_child());
                n.append_child(pugi::node_pcdata).set_value(stamp.constData());
            }
        }
    }

    // The picture has to go from three places: its content type here, its relationship below, and
    // the entry itself when the package is written. A relationship left behind would lead to a
    // missing part.
    if (!m_thumbnail.isEmpty()) {
        pugi::xml_node types = work.root(m_types);
        const QByteArray part = (QLatin1Char('/') + m_thumbnail).toUtf8();
        for (pugi::xml_node o : types.children("Override")) {
            if (QByteArray(o.attribute("PartName").value()).compare(part, Qt::CaseInsensitive) == 0) {
                types.remove_child(o);
                // The loop cannot go on from a node that has just been removed.
                break;
            }
        }
        pugi::xml_node rels = work.root(m_rootRels);
        for (pugi::xml_node rel = rels.first_child(); rel;) {
            pugi::xml_node next = rel.next_sibling();
            if (QByteArray(rel.attribute("Type").value()).endsWith("/metadata/thumbnail"))
                rels.remove_child(rel);
            rel = next;
        }
    }
    if (newSettingsRels) {
        // The new relationships part needs a content type too, which the "rels" extension
        // provides.
        ensureDefault(work.root(m_types), QStringLiteral("rels"), kRelsType);
        // This entry cannot clash with one in the package, because newSettingsRels is set only
        // when the package had no such part.
        added.push_back({relsEntryOf(m_settingsEntry), xml::write(settingsRels)});
    }

    // Parts by entry, written before the package is touched.
    QHash<QString, QByteArray> written;
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (const pugi::xml_document* doc = work.copy(int(i))) {
            const Part& part = *m_parts[i];
            // The declaration and the text around the root come from the template, the root from
            // this fill's copy.
            written.insert(part.entry, part.prologue + xml::write(doc->document_element()) + part.epilogue);
        }
    }
    try {
        // Entries are copied from a package of this fill's own: libzip reads one archive on one
        // thread at a time, and fills of one template run on many.
        const Package package(m_package->bytes(), m_package->name());
        PackageWriter writer;
        for (const QString& entry : package.entries()) {
            if (entry == m_thumbnail)
                continue;
            const auto it = written.constFind(entry);
            if (it != written.constEnd())
                writer.add(entry, it.value());
            else
                writer.copy(package, entry);
        }
        // The data is moved out, so added must not be used after this loop. Pictures marked as
        // stored go in without compression.
        for (NewEntry& e : added)
            writer.add(e.entry, std::move(e.data),
                       e.stored ? PackageWriter::Method::Store : PackageWriter::Method::Deflate);
        return writer.finish();
    } catch (const PackageError& e) {
        // A package error at this stage becomes a general error, not Unsupported, since the
        // template itself was accepted when it was loaded.
        throw dv::Error(e.message());
    }
}

} // namespace

// The whole parse happens in this call, so an unfit package throws here. The result is const and
// can be shared by several fills, each of which keeps its changes in its own Work.
std::shared_ptr<const Template> loadOoxml(std::shared_ptr<const Package> package)
{
    return std::make_shared<const OoxmlTemplate>(std::move(package));
}

} // namespace fill
