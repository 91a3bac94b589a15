/*
 * Small tools for the XML inside a Word package: relationships, content types, the order of
 * settings, and text as runs. They keep no state; each works on the root or parent node it is
 * given and edits that tree in place, so writing the part back is up to the caller.
 * requirePrefixes belongs before the code that handles document content, because elements there
 * are addressed by the literal prefix w:. For text, xmlSafe comes first and appendTextRuns second,
 * as the latter writes its characters unfiltered.
 */
#include "fill/ooxml/wordml.h"

#include "fill/fill.h"
#include "fill/xml.h"

#include <QSet>
#include <cstring>

namespace fill::ooxml {

void requirePrefixes(const pugi::xml_node& root, const QString& part, const QString& package)
{
    const pugi::xml_attribute w = root.attribute("xmlns:w");
    // The prefix must be declared on the root element itself and bound to the expected namespace.
    if (!w || std::strcmp(w.value(), kWordNs) != 0) {
        throw Unsupported(QStringLiteral("The part %1 of %2 names WordprocessingML by another prefix than w.")
                              .arg(part, package));
    }
    const pugi::xml_attribute r = root.attribute("xmlns:r");
    // Unlike w, the prefix r may be missing; it just must not stand for something else.
    if (r && std::strcmp(r.value(), kRelNs) != 0) {
        throw Unsupported(
            QStringLiteral("The part %1 of %2 uses the prefix r for another namespace.").arg(part, package));
    }
}

// "word/document.xml" gives "word/_rels/document.xml.rels". Without a slash lastIndexOf returns
// -1, so the folder is empty: "a.xml" gives "_rels/a.xml.rels".
QString relsEntryOf(const QString& entry)
{
    const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
    return entry.left(slash + 1) + QStringLiteral("_rels/") + entry.mid(slash + 1) + QStringLiteral(".rels");
}

// Resolves a target against the folder of the part that refers to it: from "word/document.xml",
// "../media/a.png" leads to "media/a.png" and "styles.xml" to "word/styles.xml". A leading slash
// means the package root. A ".." above the root is ignored. Meant for internal targets, since an
// external address would be taken apart as a path.
QString resolveTarget(const QString& partEntry, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = partEntry.split(QLatin1Char('/'));
    parts.removeLast();
    for (const QString& piece : target.split(QLatin1Char('/'))) {
        if (piece == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (piece != QLatin1String(".") && !piece.isEmpty())
            parts.append(piece);
    }
    return parts.join(QLatin1Char('/'));
}

// Targets are returned as written, so internal ones still need resolveTarget. A missing TargetMode
// means internal.
QList<Relationship> relationships(const pugi::xml_node& relsRoot)
{
    QList<Relationship> result;
    for (pugi::xml_node rel : relsRoot.children("Relationship")) {
        result.append({QString::fromUtf8(rel.attribute("Id").value()),
                       QString::fromUtf8(rel.attribute("Type").value()),
                       QString::fromUtf8(rel.attribute("Target").value()),
                       std::strcmp(rel.attribute("TargetMode").value(), "External") == 0});
    }
    return result;
}

// A type outside the common base gives an empty string.
QString shortType(const QString& type)
{
    return type.startsWith(QLatin1String(kRelTypeBase)) ? type.mid(qsizetype(std::strlen(kRelTypeBase)))
                                                        : QString();
}

// Returns the new relationship's identifier. Numbering starts one past the count of distinct
// identifiers and moves on while the number is taken: with rId1 and rId3 present it tries rId3,
// then uses rId4. An existing relationship to the same target is not reused.
QString addRelationship(pugi::xml_node relsRoot, const QString& type, const QString& target, bool external)
{
    QSet<QByteArray> used;
    for (pugi::xml_node rel : relsRoot.children("Relationship"))
        used.insert(rel.attribute("Id").value());
    int n = int(used.size()) + 1;
    QByteArray id;
    do {
        id = "rId" + QByteArray::number(n++);
    } while (used.contains(id));
    pugi::xml_node rel = relsRoot.append_child("Relationship");
    rel.append_attribute("Id").set_value(id.constData());
    rel.append_attribute("Type").set_value(type.toUtf8().constData());
    rel.append_attribute("Target").set_value(target.toUtf8().constData());
    if (external)
        rel.append_attribute("TargetMode").set_value("External");
    return QString::fromLatin1(id);
}

void setOverride(pugi::xml_node typesRoot, const QString& partName, const QString& type)
{
    // Part names in the content types start with a slash, entry names do not. They are compared
    // without regard to case, as the packaging standard demands.
    const QByteArray name = (QLatin1Char('/') + partName).toUtf8();
    for (pugi::xml_node o : typesRoot.children("Override")) {
        if (QByteArray(o.attribute("PartName").value()).compare(name, Qt::CaseInsensitive) == 0) {
            o.attribute("ContentType").set_value(type.toUtf8().constData());
            return;
        }
    }
    pugi::xml_node o = typesRoot.append_child("Override");
    o.append_attribute("PartName").set_value(name.constData());
    o.append_attribute("ContentType").set_value(type.toUtf8().constData());
}

void ensureDefault(pugi::xml_node typesRoot, const QString& extension, const QString& type)
{
    // The extension is given without its dot. A default already there stays, even when it names
    // another type.
    const QByteArray ext = extension.toUtf8();
    for (pugi::xml_node d : typesRoot.children("Default")) {
        if (QByteArray(d.attribute("Extension").value()).compare(ext, Qt::CaseInsensitive) == 0)
            return;
    }
    // Defaults stand before the overrides.
    pugi::xml_node d = typesRoot.first_child()
                           ? typesRoot.insert_child_before("Default", typesRoot.first_child())
                           : typesRoot.append_child("Default");
    d.append_attribute("Extension").set_value(ext.constData());
    d.append_attribute("ContentType").set_value(type.toUtf8().constData());
}

// An override for the part goes before the default of its extension. When neither exists the
// result is empty.
QString contentTypeOf(const pugi::xml_node& typesRoot, const QString& partName)
{
    const QByteArray name = (QLatin1Char('/') + partName).toUtf8();
    for (pugi::xml_node o : typesRoot.children("Override")) {
        if (QByteArray(o.attribute("PartName").value()).compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(o.attribute("ContentType").value());
    }
    // "word/media/image1.png" gives "png".
    const QByteArray ext = partName.mid(partName.lastIndexOf(QLatin1Char('.')) + 1).toUtf8();
    for (pugi::xml_node d : typesRoot.children("Default")) {
        if (QByteArray(d.attribute("Extension").value()).compare(ext, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(d.attribute("ContentType").value());
    }
    return {};
}

namespace {

// The children of w:settings up to the ones the engine writes, in the schema's order.
constexpr const char* kSettingsOrder[] = {
    "w:writeProtection",
    "w:view",
    "w:zoom",
    "w:removePersonalInformation",
    "w:removeDateAndTime",
    "w:doNotDisplayPageBoundaries",
    "w:displayBackgroundShape",
    "w:printPostScriptOverText",
    "w:printFractionalCharacterWidth",
    "w:printFormsData",
    "w:embedTrueTypeFonts",
    "w:embedSystemFonts",
    "w:saveSubsetFonts",
    "w:saveFormsData",
    "w:mirrorMargins",
    "w:alignBordersAndEdges",
    "w:bordersDoNotSurroundHeader",
    "w:bordersDoNotSurroundFooter",
    "w:gutterAtTop",
    "w:hideSpellingErrors",
    "w:hideGrammaticalErrors",
    "w:activeWritingStyle",
    "w:proofState",
    "w:formsDesign",
    "w:attachedTemplate",
    "w:linkStyles",
    "w:stylePaneFormatFilter",
    "w:stylePaneSortMethod",
    "w:documentType",
    "w:mailMerge",
    "w:revisionView",
    "w:trackRevisions",
    "w:doNotTrackMoves",
    "w:doNotTrackFormatting",
    "w:documentProtection",
};

// Names outside the list rank behind all listed ones.
int settingRank(const char* name)
{
    for (int i = 0; i < int(std::size(kSettingsOrder)); ++i) {
        if (std::strcmp(kSettingsOrder[i], name) == 0)
            return i;
    }
    return int(std::size(kSettingsOrder));
}

} // namespace

// Places the new element before the first one that ranks higher: w:documentProtection goes after
// w:zoom but before w:defaultTabStop, which is not listed. An unlisted name is appended at the
// end. No existing element is reused, so a caller that wants a setting once has to look for it
// first.
pugi::xml_node insertSetting(pugi::xml_node settings, const char* name)
{
    const int rank = settingRank(name);
    for (pugi::xml_node child = settings.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && settingRank(child.name()) > rank)
            return settings.insert_child_before(name, child);
    }
    return settings.append_child(name);
}

// Drops the characters XML cannot carry and keeps the rest in order.
QString xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (QChar::isHighSurrogate(c)) {
            // Pairs are handled before the single-unit test below, which sees one UTF-16 unit at a
            // time. A high half without its partner is left out.
            if (i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                out.append(QChar(c));
                out.append(QChar(p[++i]));
            }
            continue;
        }
        if (QChar::isLowSurrogate(c) || !xml::isXmlChar(c))
            continue;
        out.append(QChar(c));
    }
    return out;
}

// Writes the whole text as a single run, placed before the given node, or at the end of the parent
// when that node is null. A null rPr leaves the run without formatting. Empty text adds nothing.
void appendTextRuns(pugi::xml_node parent, pugi::xml_node before, const QString& text,
                    const pugi::xml_node& rPr)
{
    if (text.isEmpty())
        return;
    pugi::xml_node run = before ? parent.insert_child_before("w:r", before) : parent.append_child("w:r");
    if (rPr)
        run.append_copy(rPr);
    qsizetype from = 0;
    // Writes the text between the last tab or break and the given index. For "a", tab, "b" it is
    // called with 1 and then 3, with from at 0 and then 2. Two breaks in a row leave nothing
    // between them, and the early return avoids an empty w:t and a call of front() on an empty
    // string.
    const auto flush = [&](qsizetype to) {
        if (to <= from)
            return;
        pugi::xml_node t = run.append_child("w:t");
        const QString piece = text.mid(from, to - from);
        // Without this attribute Word drops spaces at the edges of the text.
        if (piece.front().isSpace() || piece.back().isSpace() || piece.contains(QLatin1String("  ")))
            t.append_attribute("xml:space").set_value("preserve");
        t.append_child(pugi::node_pcdata).set_value(piece.toUtf8().constData());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\t' || c == u'\n') {
            flush(i);
            run.append_child(c == u'\t' ? "w:tab" : "w:br");
            from = i + 1;
        }
    }
    flush(text.size());
}

} // namespace fill::ooxml
