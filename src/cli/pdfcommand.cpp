/*
 * Exports one stored document of the archive as a PDF file. The key selects a row of Documents,
 * the row's blob is loaded into a WordHost that works through a freshly started office, and the
 * exported bytes are written to the --out path.
 */
#include "archive/archive.h"
#include "archive/query.h"
#include "cli/cli.h"
#include "cli/clioffice.h"
#include "wordhost/office/office.h"
#include "wordhost/pdfpool.h"
#include "wordhost/wordhost.h"

#include <QDir>

namespace cli {

int pdfCommand(const Context& ctx)
{
    quietOfficeLog();
    const Options options(ctx.args, {QStringLiteral("document"), QStringLiteral("out")});
    const qint64 key = options.integer(QStringLiteral("document"), QStringLiteral("document"));
    if (!options.has(QStringLiteral("out")))
        throw InputError(QStringLiteral("The option --out is missing."));
    const QString out = outputFile(options.value(QStringLiteral("out")), QStringLiteral("output"));

    // The document is looked up before the office starts, so that a wrong key shows at once.
    std::unique_ptr<archive::Connection> db = ctx.openArchive();
    archive::Query row(*db);
    row.setSql(QStringLiteral("SELECT Document_Name,Document_Blob FROM Documents WHERE ID_Document=:ID_Document"));
    row.setParam(QStringLiteral("ID_Document"), key);
    row.open();
    if (row.eof())
        throw InputError(QStringLiteral("No document has the key %1.").arg(key));
    const QString name = row.field(QStringLiteral("Document_Name")).asString();
    const QByteArray stored = row.field(QStringLiteral("Document_Blob")).asBytes();
    // A row without content ends as an input error here, before an office is started for it.
    if (stored.isEmpty())
        throw InputError(QStringLiteral("The document %1 (\"%2\") was never saved: it holds nothing to export.")
                             .arg(key)
                             .arg(name));

    const std::unique_ptr<office::Office> office = startOffice();
    wordhost::WordHost host;
    // The host gets a raw pointer. The office is declared before it and so is destroyed after it.
    host.setOffice(office.get());
    QByteArray pdf;
    // The key and name are added to load and export errors only; writing the file stays outside,
    // so its errors keep their own text.
    try {
        host.LoadFromBytes(stored);
        pdf = host.ExportPdf();
    } catch (const dv::Error& e) {
        throw dv::Error(QStringLiteral("The document %1 (\"%2\") cannot be exported: %3").arg(key).arg(name, e.message()));
    }
    wordhost::writePdfFile(out, pdf);
    ctx.print(QStringLiteral("%1\t%2 bytes\n").arg(QDir::toNativeSeparators(out)).arg(pdf.size()));
    return kExitOk;
}

} // namespace cli
