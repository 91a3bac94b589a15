/*
 * Reads the global options up to the first argument that is not one, looks that word up in the
 * command table and calls the command's function with the remaining arguments. Commands report
 * trouble by throwing; run turns the exception into a message on the error stream and an exit
 * code. Context carries the archive path, the arguments and the streams to the command, and
 * Options parses the named values a subcommand takes. The usage text is built from the same table,
 * so a new entry is both dispatched and documented.
 */
#include "cli/cli.h"

#include "archive/archive.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringDecoder>
#include <functional>

namespace cli {

namespace {

// The name is compared exactly, with regard to case. The usage text indents its own continuation
// lines, since usageText puts an indent before the first line only.
struct CommandEntry
{
    const char* name;
    const char* usage;
    std::function<int(const Context&)> run;
};

// The order here is the order in the usage text. In a build without DORVALIS_CLI_FILL the last
// three entries are absent, so their names are refused as unknown commands and the usage text does
// not mention them.
const CommandEntry kCommands[] = {
    {"resolve",
     "resolve --client ID [--profile P]\n"
     "    Reads name=key lines on standard input and resolves them for the client as the\n"
     "    documents tab does (macros ID, ID_PARENT, DATE, and ID_Profile when P is given).\n"
     "    Prints one line per answer: the kind (0 value, 1 table, 2 link list), a tab, and\n"
     "    name=value, with \\ written \\\\ and line breaks inside a value written \\r and \\n.",
     resolveCommand},
    {"backup",
     "backup FILE\n"
     "    Writes a copy of the archive to FILE, also while the program or another user of the\n"
     "    archive is writing to it: the state of the last commit, checked with SQLite's integrity\n"
     "    check before it replaces FILE. FILE must not be the archive itself. Prints FILE.",
     backupCommand},
    {"design",
     "design SUBCOMMAND ...\n"
     "    Changes the archive's design as the DB page does, each subcommand in one transaction:\n"
     "      add-table NAME, rename-table TABLE NAME, drop-table TABLE,\n"
     "      add-field TABLE NAME TYPE [SIZE], rename-field TABLE FIELD NAME,\n"
     "      alter-field TABLE FIELD TYPE [SIZE], drop-field TABLE FIELD,\n"
     "      link-field TABLE FIELD TARGET,\n"
     "      add-query NAME [--folder FOLDER], add-links NAME [--folder FOLDER],\n"
     "      add-profile NAME, profile-field PROFILE TABLE.FIELD on|off, show.\n"
     "    TYPE is Text, Integer, Yes/No, Float, DateTime or Memo; SIZE, for Text only, 1 to 255\n"
     "    (250 when left out). TARGET is TABLE.FIELD, query:NAME, links:NAME or none. Table and\n"
     "    field names hold ASCII letters, digits and _ only. Things are named by name, without\n"
     "    regard to case, or by key (a number is a key first), a FOLDER by its path A/B; a name\n"
     "    that fits two things is refused with their keys. add-query and add-links read the\n"
     "    text on standard input. The add subcommands print the new key; show prints the whole\n"
     "    design, every item with its key in brackets.",
     designCommand},
#ifdef DORVALIS_CLI_FILL
    {"fill",
     "fill --client ID --template FILE --out FILE\n"
     "    Makes a document from the template for the client and fills it as the documents tab\n"
     "    does (the template's ties resolved for the client, then its form fields), and stores it\n"
     "    at FILE in the template's family of formats (.ott gives .odt, .dotx .docx, .dot .doc).\n"
     "    The fill engine makes it where it can; an office of its own, without windows, starts\n"
     "    only for the rest (.dot, templates with After... hooks, linked files it must convert).\n"
     "    Prints the file, its format and size.",
     fillCommand},
    {"pdf",
     "pdf --document ID --out FILE\n"
     "    Writes the stored document with that key as a PDF file at FILE, made by an office of\n"
     "    its own without windows (the document's macros do not run). Prints the file and its size.",
     pdfCommand},
    {"batch",
     "batch --template FILE (--folder ID | --filter NAME) [--name PATTERN] [--pdf DIR]\n"
     "    Makes a document from the template (a template of the archive's library) for every client\n"
     "    of the folder and its subfolders (0 for all) or of the filter query (a \"$\" query, named\n"
     "    with or without its \"$\"), filled as the documents tab fills it, and stores each in the\n"
     "    archive as New does. PATTERN names the documents, %NAME% and %ID% standing for the\n"
     "    client's name and key (default: the name \"New documents\" proposes). With --pdf a PDF\n"
     "    file of each document goes to DIR. Progress goes to standard error; prints how many were\n"
     "    made and the clients that failed, with the reasons. Exit code 1 when any failed.",
     batchCommand},
#endif
};

QString usageText()
{
    QString text =
        QStringLiteral("usage: dorvalis-cli --archive PATH COMMAND [OPTIONS]\n\n"
                       "A missing archive file is created (backup needs it there); its folder must exist.\n\n"
                       "commands:\n");
    for (const CommandEntry& c : kCommands)
        text += QStringLiteral("  ") + QString::fromUtf8(c.usage) + u'\n';
    text += QStringLiteral(
        "\nexit codes: 0 done, 1 the archive or the office failed, 2 bad command line, key, folder,\n"
        "input or template, or an office that cannot start\n");
    return text;
}

// Text always leaves as UTF-8, whatever the console's encoding; with a null device it is dropped.
void write(QIODevice* device, const QString& text)
{
    if (device)
        device->write(text.toUtf8());
}

} // namespace

// Both checks run before anything is created, so a bad path ends as InputError with exit code 2.
std::unique_ptr<archive::Connection> Context::openArchive() const
{
    const QFileInfo info(archivePath);
    if (info.isDir())
        throw InputError(QStringLiteral("The archive path %1 is a folder, not a file.").arg(archivePath));
    // absoluteDir is the folder that holds the file: for "data/a.db" it is "data" below the
    // working directory. Only the file may be missing.
    if (!info.absoluteDir().exists())
        throw InputError(QStringLiteral("The folder of the archive %1 does not exist.")
                             .arg(QDir::toNativeSeparators(info.absolutePath())));
    archive::createIfMissing(archivePath);
    return archive::open(archivePath);
}

QString Context::readInput() const
{
    if (!in || !in->isReadable())
        throw InputError(QStringLiteral("Standard input cannot be read."));
    const QByteArray bytes = in->readAll();
    // readAll returns whatever it got and does not report a failure itself, so the device is asked
    // afterwards. Only file devices have this error state; for others, such as a buffer, the cast
    // gives null and the check is skipped.
    if (auto* file = qobject_cast<QFileDevice*>(in); file && file->error() != QFileDevice::NoError)
        throw InputError(QStringLiteral("Standard input cannot be read: %1").arg(file->errorString()));
    // A decoder object is used because QString::fromUtf8 would replace bad bytes without telling;
    // hasError lets the input be refused instead.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw InputError(QStringLiteral("Standard input is not UTF-8 text."));
    return text;
}

// Adds no line break; callers end their own lines.
void Context::print(const QString& text) const
{
    write(out, text);
}

// Splits at the first "=", so "--name=a=b" gives the name "name" and the value "a=b", and
// "--name=" gives an empty value that still counts as given. Without "=" the next argument is the
// value, even when it begins with "--". Arguments that are not options are refused, so a command
// with positional arguments must take them off first.
Options::Options(const QStringList& args, const QStringList& known)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (!a.startsWith(QLatin1String("--")))
            throw InputError(QStringLiteral("Unexpected argument: %1").arg(a));
        QString name = a.mid(2);
        QString value;
        const int eq = name.indexOf(u'=');
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
        } else {
            if (i + 1 >= args.size())
                throw InputError(QStringLiteral("The option --%1 needs a value.").arg(name));
            value = args.at(++i);
        }
        if (!known.contains(name))
            throw InputError(QStringLiteral("Unknown option: --%1").arg(name));
        // Names are unique after this check, so the first match in has and value is the only one.
        if (has(name))
            throw InputError(QStringLiteral("The option --%1 is given twice.").arg(name));
        m_values.append({name, value});
    }
}

bool Options::has(const QString& name) const
{
    for (const auto& v : m_values)
        if (v.first == name)
            return true;
    return false;
}

// A missing option and an empty one both give an empty string; has tells them apart.
QString Options::value(const QString& name) const
{
    for (const auto& v : m_values)
        if (v.first == name)
            return v.second;
    return QString();
}

qint64 Options::integer(const QString& name, const QString& what) const
{
    if (!has(name))
        throw InputError(QStringLiteral("The option --%1 is missing.").arg(name));
    const QString text = value(name);
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    // The comparison with the trimmed text refuses blanks around the number, as in " 12", which
    // the conversion may let pass. Negative numbers are accepted here; whether the key exists is
    // for the caller to find out.
    if (!ok || text.trimmed() != text)
        throw InputError(QStringLiteral("Bad %1 key \"%2\": a decimal integer is expected.").arg(what, text));
    return v;
}

int run(const QStringList& args, QIODevice& in, QIODevice& out, QIODevice& err)
{
    Context ctx;
    ctx.in = &in;
    ctx.out = &out;
    ctx.err = &err;
    try {
        int i = 0;
        // Stops at the first argument without a leading "-". In "--archive a.db fill --client 3"
        // the loop ends at "fill", and "--client 3" is left for the command. For the same reason
        // --help and --version count only before the command, and they need no archive path.
        for (; i < args.size(); ++i) {
            const QString& a = args.at(i);
            if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
                write(&out, usageText());
                return kExitOk;
            }
            if (a == QLatin1String("--version")) {
                write(&out, QStringLiteral("dorvalis-cli " DORVALIS_VERSION "\n"));
                return kExitOk;
            }
            if (a == QLatin1String("--archive")) {
                if (i + 1 >= args.size())
                    throw InputError(QStringLiteral("The option --archive needs a path."));
                // The increment steps over the path, so it is not taken for the command. When
                // --archive is given twice, the last one holds.
                ctx.archivePath = args.at(++i);
            } else if (a.startsWith(QLatin1String("--archive="))) {
                // 10 is the length of "--archive=".
                ctx.archivePath = a.mid(10);
            } else if (a.startsWith(QLatin1String("-"))) {
                throw UsageError(QStringLiteral("Unknown option: %1").arg(a));
            } else {
                break;
            }
        }
        if (i >= args.size())
            throw UsageError(QStringLiteral("No command given."));
        const QString command = args.at(i);
        ctx.args = args.mid(i + 1);
        for (const CommandEntry& c : kCommands) {
            if (command == QLatin1String(c.name)) {
                // Asked only once the command is known, so a mistyped command is reported as such
                // even when the archive path is missing too.
                if (ctx.archivePath.isEmpty())
                    throw InputError(QStringLiteral("The option --archive PATH is missing."));
                return c.run(ctx);
            }
        }
        throw UsageError(QStringLiteral("Unknown command: %1").arg(command));
    } catch (const UsageError& e) {
        // UsageError derives from InputError and InputError from dv::Error, so the handlers must
        // go from the narrowest to the widest. With dv::Error first, bad input would end with exit
        // code 1 and without the usage text.
        write(&err, QStringLiteral("dorvalis-cli: ") + e.message() + u'\n' + usageText());
        return kExitBadInput;
    } catch (const InputError& e) {
        write(&err, QStringLiteral("dorvalis-cli: ") + e.message() + u'\n');
        return kExitBadInput;
    } catch (const dv::Error& e) {
        write(&err, QStringLiteral("dorvalis-cli: ") + e.message() + u'\n');
        return kExitFailure;
    } catch (const std::exception& e) {
        write(&err, QStringLiteral("dorvalis-cli: ") + QString::fromUtf8(e.what()) + u'\n');
        return kExitFailure;
    }
}

} // namespace cli
