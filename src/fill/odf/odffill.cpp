// OpenDocument text templates filled without the office: read once, each fill works on copies of
// the parsed parts and writes a text document package (.odt).

#include "fill/families.h"
#include "fill/odf/odfdoc.h"
#include "fill/xml.h"

#include <QUrl>

namespace fill {

namespace odf {

namespace {

const QString kContent = QStringLiteral("content.xml");
const QString kStyles = QStringLiteral("styles.xml");
const QString kMeta = QStringLiteral("meta.xml");
const QString kSettings = QStringLiteral("settings.xml");
const QString kManifest = QStringLiteral("META-INF/manifest.xml");
// Each filled document gets this type, even when it was made from a template; the template type
// serves only to recognise the input.
const QByteArray kTextType = "application/vnd.oasis.opendocument.text";
const QByteArray kTemplateType = "application/vnd.oasis.opendocument.text-template";

// A prefix and the one URI it must stand for.
struct Namespace
{
    const char* prefix;
    const char* uri;
};

// The prefixes the engine reads and writes names with; a part that binds these names otherwise is
// refused rather than misread.
constexpr Namespace kNamespaces[] = {
    {"office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
    {"style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {"text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {"table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {"draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
    {"fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {"xlink", "http://www.w3.org/1999/xlink"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
    {"config", "urn:oasis:names:tc:opendocument:xmlns:config:1.0"},
    {"svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
    {"field", "urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0"},
    {"manifest", "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"},
    {"loext", "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0"},
};

// Lets a declaration pass only when its prefix and URI both match a table row or both miss it,
// tested against each row. Later code compares qualified names such as text:p as plain strings, so
// a renamed prefix would make it overlook elements.
void checkNamespaces(const xml_node& element, const QString& part, const QString& package)
{
    for (const pugi::xml_attribute& a : element.attributes()) {
        const char* name = a.name();
        if (std::strncmp(name, "xmlns", 5) != 0)
            continue;
        // A default declaration (plain xmlns) counts as the empty prefix, which is in no row; it
        // is therefore refused if it binds one of the table's URIs.
        const char* prefix = name[5] == ':' ? name + 6 : "";
        for (const Namespace& ns : kNamespaces) {
            const bool samePrefix = std::strcmp(prefix, ns.prefix) == 0;
            const bool sameUri = std::strcmp(a.value(), ns.uri) == 0;
            // With xmlns:text bound to a foreign URI the prefix alone matches; with xmlns:t bound
            // to the text URI the URI alone does. Both throw. An unknown prefix with an unknown
            // URI differs in no row and passes.
            if (samePrefix != sameUri) {
                throw Unsupported(QStringLiteral("The part %1 of %2 names its XML namespaces in a way the "
                                                 "engine does not read (%3=\"%4\").")
                                      .arg(part, package, QString::fromUtf8(name), QString::fromUtf8(a.value())));
            }
        }
    }
}

// Checks the whole tree, not just the root, because XML lets any element declare or rebind a
// prefix.
void checkNamespaces(const pugi::xml_document& doc, const QString& part, const QString& package)
{
    struct Walker : pugi::xml_tree_walker
    {
        const QString* part;
        const QString* package;
        bool for_each(xml_node& n) override
        {
            if (n.type() == pugi::node_element && n.first_attribute())
                checkNamespaces(n, *part, *package);
            // Returning false would end the traversal and leave the rest of the part unchecked.
            return true;
        }
    } w;
    w.part = &part;
    w.package = &package;
    xml_node root = doc.root();
    root.traverse(w);
}

// Prefixes the fill may write, declared where the part lacks them.
void declareNamespaces(xml_node root)
{
    for (const Namespace& ns : kNamespaces) {
        const std::string name = std::string("xmlns:") + ns.prefix;
        // The manifest prefix belongs to the manifest part alone, and this runs for content and
        // styles. A declaration already on the root can stay, since loading has checked its URI.
        if (!root.attribute(name.c_str()) && std::strcmp(ns.prefix, "manifest") != 0)
            root.append_attribute(name.c_str()) = ns.uri;
    }
}

// Reads, parses and checks one part into doc. A failed read becomes Unsupported, so the caller can
// turn to the office.
void parsePart(pugi::xml_document& doc, const Package& package, const QString& part)
{
    QByteArray bytes;
    try {
        bytes = package.read(part);
    } catch (const PackageError& e) {
        throw Unsupported(e.message());
    }
    xml::parse(doc, bytes, part, package.name());
    checkNamespaces(doc, part, package.name());
}

// Cuts the text after the milliseconds, as in 2024-03-05T14:07:09.123, which has 23 characters; a
// trailing Z or offset is dropped, so the time is written without a zone.
QString isoNow(const QDateTime& when)
{
    return when.toString(Qt::ISODateWithMs).left(23);
}

// Does the parsing and all checks of the package once, in the constructor, and afterwards only
// hands the result out. Each fill copies what it edits, so the parsed parts stay as loaded.
class OdfTemplate : public Template
{
public:
    explicit OdfTemplate(std::shared_ptr<const Package> package)
    {
        m_parsed.package = std::move(package);
        const Package& p = *m_parsed.package;
        QByteArray type;
        try {
            // Trimmed so that a line break after the type does not make the comparison fail.
            type = p.read(QStringLiteral("mimetype")).trimmed();
        } catch (const PackageError& e) {
            throw Unsupported(e.message());
        }
        if (type != kTextType && type != kTemplateType) {
            throw Unsupported(QStringLiteral("%1 is no OpenDocument text (its type is %2).")
                                  .arg(p.name(), QString::fromUtf8(type)));
        }
        m_parsed.isTemplate = type == kTemplateType;
        if (!p.contains(kManifest))
            throw Unsupported(QStringLiteral("%1 has no list of its parts (%2).").arg(p.name(), kManifest));
        parsePart(m_parsed.manifest, p, kManifest);
        // One encrypted entry anywhere in the list is enough to refuse the package. This comes
        // before content.xml is parsed, as an encrypted part would fail there as malformed XML
        // with a less helpful message.
        if (m_parsed.manifest.find_node([](const xml_node& n) { return named(n, "manifest:encryption-data"); }))
            throw Unsupported(QStringLiteral("%1 is encrypted.").arg(p.name()));
        parsePart(m_parsed.content, p, kContent);
        // pugixml answers child() on a null node with another null node, so a missing office:body
        // also ends up in the check below.
        const xml_node body = m_parsed.content.document_element().child("office:body").child("office:text");
        if (!body)
            throw Unsupported(QStringLiteral("The part %1 of %2 holds no text body.").arg(kContent, p.name()));
        // The office would record the fill as changes of its own.
        if (std::strcmp(body.attribute("text:track-changes").value(), "true") == 0)
            throw Unsupported(QStringLiteral("%1 records changes.").arg(p.name()));
        // The assignment in the condition is meant: the flag records whether the part exists, and
        // run() later leaves an absent part alone or makes one itself. The same goes for the next
        // two parts.
        if ((m_parsed.hasStyles = p.contains(kStyles)))
            parsePart(m_parsed.styles, p, kStyles);
        if ((m_parsed.hasMeta = p.contains(kMeta)))
            parsePart(m_parsed.meta, p, kMeta);
        if ((m_parsed.hasSettings = p.contains(kSettings)))
            parsePart(m_parsed.settings, p, kSettings);
        m_bookmarks = Fill::bodyBookmarks(m_parsed.content);
    }

    Family family() const override { return Family::Odf; }
    bool isTemplate() const override { return m_parsed.isTemplate; }
    QStringList bookmarks() const override { return m_bookmarks; }

    QByteArray fill(const Answers& answers, const DocumentInfo& info, const Options& options) const override
    {
        // A Fill serves one call: it carries the edited copies and the files added along the way.
        Fill f(m_parsed, options);
        return f.run(answers, info);
    }

private:
    Parsed m_parsed;
    QStringList m_bookmarks;
};

} // namespace

// Keeps references to parsed and options, so both must outlive the Fill. Content and styles are
// deep copies, free to be edited; without a styles.xml that document stays empty.
Fill::Fill(const Parsed& parsed, const Options& options)
    : m_parsed(parsed)
    , m_options(options)
{
    m_content.name = kContent;
    m_content.doc.reset(parsed.content);
    m_styles.name = kStyles;
    if (parsed.hasStyles)
        m_styles.doc.reset(parsed.styles);
    for (const QString& entry : parsed.package->entries())
        m_entryNames.insert(entry);
}

// Tells the parts apart by the document a node hangs in. Whatever is not in the styles document, a
// null node included, counts as content.
Part* Fill::partOf(xml_node node)
{
    return node.root() == m_styles.doc.root() ? &m_styles : &m_content;
}

// Applies the answers in a fixed order (bookmarks, tables, links, form fields), then writes the
// package entry by entry. To be called once per Fill, since it edits the copies and moves the
// added files' bytes out at the end.
QByteArray Fill::run(const Answers& answers, const DocumentInfo& info)
{
    indexMarks();
    for (const Answers::Value& v : answers.bookmarks)
        fillBookmarkItem(v.name, v.text, false);
    for (const Answers::Value& v : answers.tables)
        fillBookmarkItem(v.name, v.text, true);
    for (const Answers::Files& l : answers.links)
        fillLinkItem(l.name, l.paths);
    // The host asks for the fields' values whenever the document has any, so their date formats
    // are checked then; only where the form is open to change.
    collectFormFields();
    // Without form fields in the document, the form field answers are ignored.
    if (!m_fields.empty()) {
        if (!info.protectForm)
            convertDateFormats();
        for (const Answers::FormField& f : answers.formFields)
            fillFormField(f);
    }

    // Entries are copied from a package of this fill's own.
    const Package package(m_parsed.package->bytes(), m_parsed.package->name());
    PackageWriter out;
    // OpenDocument wants this entry first and uncompressed, so that the type can be read at a
    // fixed place in the file.
    out.add(QStringLiteral("mimetype"), kTextType, PackageWriter::Method::Store);

    // The settings: protection for form fields only as the template asks.
    Part settings;
    settings.name = kSettings;
    if (m_parsed.hasSettings)
        settings.doc.reset(m_parsed.settings);
    {
        xml_node root = settings.root();
        // A missing settings part is made only to switch protection on; without it there is
        // nothing to switch off.
        if (!root && info.protectForm) {
            settings.doc.load_string(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-settings "
                "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" office:version=\"1.3\">"
                "<office:settings/></office:document-settings>",
                xml::kParseFlags);
            // Loading replaced the document's tree, so the root has to be fetched again.
            root = settings.root();
            settings.changed = true;
        }
        if (root) {
            xml_node sets = root.child("office:settings");
            // Adding this element does not set changed by itself; if nothing else changes, the
            // original entry is copied and the addition is dropped.
            if (!sets)
                sets = root.append_child("office:settings");
            xml_node config = sets.find_child_by_attribute("config:config-item-set", "config:name",
                                                           "ooo:configuration-settings");
            // A set or item that is missing is created only for protection. An existing item is
            // brought to the wanted value either way, so "true" becomes "false" when the form is
            // open.
            if (!config && info.protectForm) {
                config = sets.append_child("config:config-item-set");
                config.append_attribute("config:name") = "ooo:configuration-settings";
            }
            if (config) {
                xml_node item = config.find_child_by_attribute("config:config-item", "config:name", "ProtectForm");
                const char* wanted = info.protectForm ? "true" : "false";
                if (!item && info.protectForm) {
                    item = config.append_child("config:config-item");
                    item.append_attribute("config:name") = "ProtectForm";
                    item.append_attribute("config:type") = "boolean";
                }
                // A newly made item has empty text, differs from "true" and so is filled and
                // marked here as well.
                if (item && std::strcmp(item.text().get(), wanted) != 0) {
                    item.text().set(wanted);
                    settings.changed = true;
                }
            }
        }
    }

    // What the document tells about itself.
    Part meta;
    meta.name = kMeta;
    // Without a meta.xml neither the template nor the creation date is recorded; no such part is
    // made.
    if (m_parsed.hasMeta) {
        meta.doc.reset(m_parsed.meta);
        xml_node m = meta.root().child("office:meta");
        if (!m)
            m = meta.root().append_child("office:meta");
        if (!info.templateUrl.isEmpty()) {
            xml_node t = m.child("meta:template");
            if (!t)
                t = m.append_child("meta:template");
            setAttr(t, "xlink:type", QStringLiteral("simple"));
            setAttr(t, "xlink:actuate", QStringLiteral("onRequest"));
            QString title = info.templateUrl.section(QLatin1Char('/'), -1);
            title = title.left(title.lastIndexOf(QLatin1Char('.')) < 0 ? title.size() : title.lastIndexOf(QLatin1Char('.')));
            setAttr(t, "xlink:title", QUrl::fromPercentEncoding(title.toUtf8()));
            setAttr(t, "xlink:href", info.templateUrl);
            meta.changed = true;
        }
        if (info.created.isValid()) {
            xml_node c = m.child("meta:creation-date");
            if (!c)
                c = m.append_child("meta:creation-date");
            c.text().set(isoNow(info.created).toUtf8().constData());
            // A new document: no one has changed, printed or edited it yet, and the office's own
            // profile names no author.
            for (const char* gone :
                 {"dc:date", "meta:print-date", "meta:printed-by", "dc:creator", "meta:initial-creator"})
                m.remove_child(gone);
            // The counters are reset only where the package has them; a missing one is not added.
            if (xml_node cycles = m.child("meta:editing-cycles"))
                cycles.text().set("1");
            if (xml_node duration = m.child("meta:editing-duration"))
                duration.text().set("PT0S");
            meta.changed = true;
        }
    }

    // The list of parts: a text document, without the template's preview picture.
    Part manifest;
    manifest.name = kManifest;
    manifest.doc.reset(m_parsed.manifest);
    {
        xml_node root = manifest.root();
        for (xml_node e = root.first_child(); e;) {
            // Fetched before the entry may be removed, since a removed node no longer leads to its
            // sibling.
            const xml_node next = e.next_sibling();
            if (named(e, "manifest:file-entry")) {
                const char* path = e.attribute("manifest:full-path").value();
                if (std::strcmp(path, "/") == 0) {
                    e.attribute("manifest:media-type").set_value(kTextType.constData());
                    // The entry "/" stands for the package itself. Its type changes only when a
                    // template becomes a document; the second operand keeps a change noted by an
                    // earlier entry.
                    manifest.changed = m_parsed.isTemplate || manifest.changed;
                } else if (std::strncmp(path, "Thumbnails/", 11) == 0) {
                    // Must match the copy loop below, which leaves the same entries out; otherwise
                    // the list would name parts the package lacks.
                    root.remove_child(e);
                    manifest.changed = true;
                }
            }
            e = next;
        }
        for (const AddedEntry& a : m_added) {
            xml_node e = root.append_child("manifest:file-entry");
            setAttr(e, "manifest:full-path", a.path);
            setAttr(e, "manifest:media-type", a.mediaType);
            manifest.changed = true;
        }
    }

    // An edit reaches the output only if its part is marked changed; otherwise the original entry
    // is copied as it was. Missing prefixes are declared just before writing, and only in content
    // and styles.
    const auto put = [&](const QString& entry, Part& part) {
        if (part.changed) {
            if (&part == &m_content || &part == &m_styles)
                declareNamespaces(part.root());
            out.add(entry, xml::write(part.doc));
        }
        else
            out.copy(package, entry);
    };
    // Keeps the entries in the package's order, except for the type, already written, and the
    // manifest, which has to wait until every added part is listed.
    for (const QString& entry : package.entries()) {
        if (entry == QLatin1String("mimetype") || entry.startsWith(QLatin1String("Thumbnails/")))
            continue;
        if (entry == kContent)
            put(entry, m_content);
        else if (entry == kStyles)
            put(entry, m_styles);
        else if (entry == kMeta)
            put(entry, meta);
        else if (entry == kSettings)
            put(entry, settings);
        else if (entry == kManifest)
            continue;
        else
            out.copy(package, entry);
    }
    // The loop above goes by the entries of the original package, so a newly made settings.xml is
    // written and listed here.
    if (!m_parsed.hasSettings && settings.changed) {
        out.add(kSettings, xml::write(settings.doc));
        xml_node e = manifest.root().append_child("manifest:file-entry");
        e.append_attribute("manifest:full-path") = "settings.xml";
        e.append_attribute("manifest:media-type") = "text/xml";
        manifest.changed = true;
    }
    // Stored without compression. The bytes are moved, so m_added holds no usable contents
    // afterwards; its paths and types are already in the manifest.
    for (AddedEntry& a : m_added)
        out.add(a.path, std::move(a.bytes), PackageWriter::Method::Store);
    // Comes last because the settings part may have added an entry just before. Copying an
    // unchanged manifest works because loading refuses a package without one.
    put(kManifest, manifest);
    return out.finish();
}

} // namespace odf

// The constructor does the whole reading, so a package that cannot be filled throws Unsupported
// here and no half-read template is returned.
std::shared_ptr<const Template> loadOdf(std::shared_ptr<const Package> package)
{
    return std::make_shared<const odf::OdfTemplate>(std::move(package));
}

} // namespace fill
