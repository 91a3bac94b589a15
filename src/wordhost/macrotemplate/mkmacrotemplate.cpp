// Build tool: assembles the macro template, an ODF Writer template whose Standard Basic library
// holds the modules given, without an office. The parts are laid out as the office itself stores a
// document with Basic. Each module is named after its file; "@MACRO_TEMPLATE_VERSION@" in the
// sources becomes the version, which meta.xml carries as well.
//
//   mkmacrotemplate VERSION OUTPUT.ott MODULE.bas...

#include "wordhost/macrotemplate/odfzip.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <cstdio>

using macrotemplate::zip::Entry;

namespace {

// Used twice, as the content of the "mimetype" entry and as the media type of the root in the
// manifest; the two have to agree.
const char* const mimeType = "application/vnd.oasis.opendocument.text-template";
// The reader looks for this name through macrotemplate::versionPropertyName(), so both must change
// together.
const char* const versionProperty = "DorvalisMacroVersion";

// The ampersand goes first: replaced later, it would also hit the entities made here and turn
// "&lt;" into "&amp;lt;".
QString xmlEscaped(QString s)
{
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    s.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return s;
}

// Lists by hand what main() packs, apart from "mimetype" and the manifest itself. An entry added
// to the archive there needs its line here too.
QByteArray manifest(const QStringList& modules)
{
    QString entries;
    for (const QString& module : modules) {
        entries += QStringLiteral(" <manifest:file-entry manifest:full-path=\"Basic/Standard/%1.xml\" "
                                  "manifest:media-type=\"text/xml\"/>\n")
                       .arg(xmlEscaped(module));
    }
    // Both values go into one arg() call, which replaces in a single pass: a "%1" inside a module
    // name is left alone.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
               "manifest:version=\"1.3\">\n"
               " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
               "manifest:media-type=\"%1\"/>\n"
               "%2"
               " <manifest:file-entry manifest:full-path=\"Basic/Standard/script-lb.xml\" "
               "manifest:media-type=\"text/xml\"/>\n"
               " <manifest:file-entry manifest:full-path=\"Basic/script-lc.xml\" "
               "manifest:media-type=\"text/xml\"/>\n"
               " <manifest:file-entry manifest:full-path=\"meta.xml\" manifest:media-type=\"text/xml\"/>\n"
               " <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
               " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
               "</manifest:manifest>\n")
        .arg(QLatin1String(mimeType), entries)
        .toUtf8();
}

// An empty body: the template only carries the macros.
QByteArray content()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\">"
        "<office:body><office:text><text:p/></office:text></office:body></office:document-content>\n");
}

// Empty style groups are enough, as the body holds a single empty paragraph.
QByteArray styles()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" office:version=\"1.3\">"
        "<office:styles/><office:automatic-styles/><office:master-styles/></office:document-styles>\n");
}

// The version stands here as plain text so that versionFromMeta() can read it without running any
// Basic.
QByteArray meta(const QString& version)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
               "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.3\"><office:meta>"
               "<dc:title>Folvane macro template</dc:title>"
               "<meta:user-defined meta:name=\"%1\" meta:value-type=\"string\">%2</meta:user-defined>"
               "</office:meta></office:document-meta>\n")
        .arg(QLatin1String(versionProperty), xmlEscaped(version))
        .toUtf8();
}

// Names the one library, Standard; link="false" says that it is stored inside this document and
// not elsewhere. Its modules are listed by library().
QByteArray libraries()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE library:libraries PUBLIC \"-//OpenOffice.org//DTD OfficeDocument "
                             "1.0//EN\" \"libraries.dtd\">\n"
                             "<library:libraries xmlns:library=\"http://openoffice.org/2000/library\" "
                             "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
                             " <library:library library:name=\"Standard\" library:link=\"false\"/>\n"
                             "</library:libraries>\n");
}

// The index of the Standard library. Each name given here needs an entry
// Basic/Standard/<name>.xml, which main() adds from the same list of modules.
QByteArray library(const QStringList& modules)
{
    QString elements;
    for (const QString& module : modules)
        elements += QStringLiteral(" <library:element library:name=\"%1\"/>\n").arg(xmlEscaped(module));
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE library:library PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" "
               "\"library.dtd\">\n"
               "<library:library xmlns:library=\"http://openoffice.org/2000/library\" "
               "library:name=\"Standard\" library:readonly=\"false\" "
               "library:passwordprotected=\"false\">\n"
               "%1"
               "</library:library>\n")
        .arg(elements)
        .toUtf8();
}

// The Basic source becomes the text of the element, so its quotes, ampersands and comparison signs
// must be escaped: "If a < b" is stored as "If a &lt; b". Name and source go in by one arg() call,
// since a source that itself contains "%2" would be damaged by a second pass.
QByteArray moduleXml(const QString& module, const QString& source)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE script:module PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" "
               "\"module.dtd\">\n"
               "<script:module xmlns:script=\"http://openoffice.org/2000/script\" script:name=\"%1\" "
               "script:language=\"StarBasic\">%2</script:module>\n")
        .arg(xmlEscaped(module), xmlEscaped(source))
        .toUtf8();
}

// Gives the exit code as well, so that main() can report and leave in one statement; a non-zero
// code makes the build step fail.
int fail(const QString& message)
{
    std::fprintf(stderr, "mkmacrotemplate: %s\n", qPrintable(message));
    return 1;
}

} // namespace

// Reads and converts all modules before the output is opened, so a bad argument or source ends the
// tool without touching an existing template.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Four is the program name, the version, the output and at least one module.
    if (args.size() < 4)
        return fail(QStringLiteral("usage: mkmacrotemplate VERSION OUTPUT.ott MODULE.bas..."));
    const QString& version = args[1];
    const QString& outputPath = args[2];

    QStringList modules;
    QList<Entry> moduleEntries;
    // Becomes true as soon as one module holds the placeholder; the others need not have it.
    bool versioned = false;
    for (const QString& sourcePath : args.mid(3)) {
        QFile sourceFile(sourcePath);
        if (!sourceFile.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(sourcePath, sourceFile.errorString()));
        QString source = QString::fromUtf8(sourceFile.readAll());
        // The office's Basic keeps lines ending in LF; a checkout with CR LF must not change a module.
        source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // Looked up before the replacement below, which removes the placeholder.
        versioned = versioned || source.contains(QLatin1String("@MACRO_TEMPLATE_VERSION@"));
        source.replace(QLatin1String("@MACRO_TEMPLATE_VERSION@"), version);
        // Only the last suffix is cut: "macros/Fill.bas" gives "Fill", "Fill.old.bas" gives
        // "Fill.old". This name ends up in the entry's path, the manifest, the library index and
        // the module itself, and has to be the same in all four.
        const QString module = QFileInfo(sourcePath).completeBaseName();
        modules.append(module);
        moduleEntries.append(
            {QStringLiteral("Basic/Standard/%1.xml").arg(module), moduleXml(module, source)});
    }
    if (!versioned)
        return fail(QStringLiteral("no module names its version (@MACRO_TEMPLATE_VERSION@)"));

    // The order counts: storedArchive keeps it, and an ODF package must begin with "mimetype",
    // stored uncompressed, so that its type can be told from the first bytes.
    QList<Entry> entries = {
        {QStringLiteral("mimetype"), QByteArray(mimeType)},
        {QStringLiteral("META-INF/manifest.xml"), manifest(modules)},
        {QStringLiteral("content.xml"), content()},
        {QStringLiteral("styles.xml"), styles()},
        {QStringLiteral("meta.xml"), meta(version)},
        {QStringLiteral("Basic/script-lc.xml"), libraries()},
        {QStringLiteral("Basic/Standard/script-lb.xml"), library(modules)},
    };
    entries.append(moduleEntries);

    // Writes to a temporary file that takes the output's place at commit(); leaving early keeps an
    // older template as it was.
    QSaveFile out(outputPath);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(outputPath, out.errorString()));
    // The result need not be looked at here: QSaveFile remembers a failed write, and commit() then
    // returns false.
    out.write(macrotemplate::zip::storedArchive(entries));
    if (!out.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(outputPath, out.errorString()));
    return 0;
}
