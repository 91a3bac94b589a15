#include "archive/archive.h"
#include "cli/cli.h"
#include "resolver/DB2List.h"
#include "resolver/params.h"

namespace cli {

namespace {

// One output line per answer: line breaks inside a value (a memo field) would split it.
QString escapeLine(const QString& line)
{
    QString out;
    out.reserve(line.size());
    for (QChar c : line) {
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

// The requests, as the documents tab hands them over. Blank lines are skipped; any other line
// must be name=key, since the resolver would silently stop at it.
dv::StringList readRequests(const QString& input)
{
    dv::StringList lines;
    lines.setText(input);
    dv::StringList requests;
    for (int i = 0; i < lines.count(); ++i) {
        const QString& line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        if (lines.name(i).isEmpty())
            throw InputError(
                QStringLiteral("Line %1 of standard input is not name=key: %2").arg(i + 1).arg(line));
        requests.append(line);
    }
    return requests;
}

} // namespace

int resolveCommand(const Context& ctx)
{
    const Options options(ctx.args, {QStringLiteral("client"), QStringLiteral("profile")});
    const qint64 client = options.integer(QStringLiteral("client"), QStringLiteral("client"));
    std::optional<qint64> profile;
    if (options.has(QStringLiteral("profile")))
        profile = options.integer(QStringLiteral("profile"), QStringLiteral("profile"));

    // The client is checked before the input is read, so that a wrong key shows at once.
    std::unique_ptr<archive::Connection> db = ctx.openArchive();
    resolver::ResolverParams params;
    try {
        resolver::setUpForClient(params, *db, client, profile);
    } catch (const resolver::KeyError& e) {
        throw InputError(e.message());
    }
    const dv::StringList requests = readRequests(ctx.readInput());

    resolver::TDB2List resolver;
    params.attach(resolver);
    resolver.SetConnectionString(archive::connectionStringFor(ctx.archivePath));
    resolver.SetInList(requests);
    resolver.SetActive(true);

    const dv::StringList& answers = resolver.OutList();
    QString out;
    for (int i = 0; i < answers.count(); ++i)
        out += QString::number(answers.object(i)) + u'\t' + escapeLine(answers.at(i)) + u'\n';
    ctx.print(out);
    return kExitOk;
}

} // namespace cli
