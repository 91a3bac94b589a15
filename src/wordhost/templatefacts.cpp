/*
 * Works out a template's generated values and macros from its package bytes alone.
 * readTemplateFacts opens the package, takes it for OpenDocument or Word by whether content.xml is
 * there, and collects the Basic modules of an OpenDocument one. For each of the two function names
 * it then asks the module's source first, through literalFunctionValue, and the document property
 * of that name second. The helpers hold no state, and an empty optional means that nothing was
 * found, which differs from a value that is an empty text.
 */
#include "wordhost/templatefacts.h"

#include "common/error.h"
#include "fill/package.h"
#include "fill/xml.h"
#include "wordhost/macrocalls.h"
#include "wordhost/office/basicsource.h"

#include <QFileInfo>

namespace wordhost {

namespace {

const QString kBookMarksList = QStringLiteral("BookMarksList");
const QString kDocReadOnly = QStringLiteral("DocReadOnly");
const QString kStandard = QStringLiteral("Basic/Standard/");

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The statement's text literals joined; nothing at anything but literals, "+" and "&".
std::optional<QString> literals(const QString& expression)
{
    QString value;
    qsizetype i = 0;
    const qsizetype n = expression.size();
    // True at the start and after each operator, so an empty expression and one ending in an
    // operator, such as "a" &, both give nothing.
    bool wantLiteral = true;
    while (true) {
        while (i < n && isSpace(expression[i]))
            ++i;
        if (i == n)
            return wantLiteral ? std::nullopt : std::optional<QString>(value);
        if (!wantLiteral) {
            if (expression[i] != u'+' && expression[i] != u'&')
                return std::nullopt;
            ++i;
            wantLiteral = true;
            continue;
        }
        if (expression[i] != u'"')
            return std::nullopt;
        ++i;
        while (true) {
            if (i == n)
                return std::nullopt;
            if (expression[i] == u'"') {
                // A doubled quote inside a literal stands for one quote: "a""b" gives a"b. A
                // single quote ends the literal.
                if (i + 1 < n && expression[i + 1] == u'"') {
                    value += u'"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            value += expression[i++];
        }
        wantLiteral = false;
    }
}

QString attribute(const pugi::xml_node& node, const char* name)
{
    return fill::xml::text(node.attribute(name).value());
}

// The modules of the Standard library of an OpenDocument package by name.
QMap<QString, QString> odfModules(const fill::Package& package)
{
    QMap<QString, QString> modules;
    for (const QString& entry : package.entries()) {
        // Only files directly in the library's folder are modules; script-lb.xml is the library's
        // index, not Basic source.
        if (!entry.startsWith(kStandard) || !entry.endsWith(QLatin1String(".xml")) ||
            entry.mid(kStandard.size()).contains(u'/') || entry.endsWith(QLatin1String("/script-lb.xml")))
            continue;
        pugi::xml_document doc;
        fill::xml::parse(doc, package.read(entry), entry, package.name());
        const pugi::xml_node module = doc.document_element();
        if (QString::fromUtf8(module.name()) != QLatin1String("script:module"))
            continue;
        QString name = attribute(module, "script:name");
        // A module without a name attribute goes by its file: Basic/Standard/Hooks.xml becomes
        // Hooks.
        if (name.isEmpty())
            name = QFileInfo(entry).completeBaseName();
        modules.insert(name, fill::xml::text(module.text().get()));
    }
    return modules;
}

// The name must match in case as well, and the first match wins. A missing meta.xml and a missing
// property look the same to the caller.
std::optional<QString> odfUserProperty(const fill::Package& package, const QString& name)
{
    const std::optional<QByteArray> meta = package.tryRead(QStringLiteral("meta.xml"));
    if (!meta)
        return std::nullopt;
    pugi::xml_document doc;
    fill::xml::parse(doc, *meta, QStringLiteral("meta.xml"), package.name());
    const pugi::xml_node props = doc.document_element().child("office:meta");
    for (pugi::xml_node p = props.child("meta:user-defined"); p; p = p.next_sibling("meta:user-defined")) {
        if (attribute(p, "meta:name") == name)
            return fill::xml::text(p.text().get());
    }
    return std::nullopt;
}

// Where the package keeps its custom properties: what its relationships name, else the usual place.
QString customPropertiesPart(const fill::Package& package)
{
    const QString usual = QStringLiteral("docProps/custom.xml");
    const std::optional<QByteArray> rels = package.tryRead(QStringLiteral("_rels/.rels"));
    if (!rels)
        return usual;
    pugi::xml_document doc;
    fill::xml::parse(doc, *rels, QStringLiteral("_rels/.rels"), package.name());
    for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
        // Only the end of the type is compared, so the namespace address before it does not
        // matter.
        if (attribute(r, "Type").endsWith(QLatin1String("/custom-properties"))) {
            QString target = attribute(r, "Target");
            // A target may be written from the package root: /docProps/custom.xml becomes
            // docProps/custom.xml, the form of the usual path above.
            while (target.startsWith(u'/'))
                target.remove(0, 1);
            return target;
        }
    }
    return usual;
}

std::optional<QString> ooxmlUserProperty(const fill::Package& package, const QString& name)
{
    const QString part = customPropertiesPart(package);
    const std::optional<QByteArray> custom = package.tryRead(part);
    if (!custom)
        return std::nullopt;
    pugi::xml_document doc;
    fill::xml::parse(doc, *custom, part, package.name());
    for (pugi::xml_node p = doc.document_element().first_child(); p; p = p.next_sibling()) {
        if (attribute(p, "name") != name)
            continue;
        // The value sits in a child element named after its type. The first element's text is
        // taken whatever that type is, so a number or a date comes back as written.
        for (pugi::xml_node value = p.first_child(); value; value = value.next_sibling()) {
            if (value.type() == pugi::node_element)
                return fill::xml::text(value.text().get());
        }
        // The property exists without a value: an empty text, not nothing.
        return QString();
    }
    return std::nullopt;
}

} // namespace

// The result follows the order and spelling of this list, not of the source; case is ignored in
// the comparison, as Basic does.
QStringList TemplateFacts::hooks() const
{
    QStringList found;
    for (const char* hook : {"AfterBookMarks", "AfterTables", "AfterLinks", "AfterFormFields"}) {
        if (ownProcedures.contains(QLatin1String(hook), Qt::CaseInsensitive))
            found.append(QLatin1String(hook));
    }
    return found;
}

// Evaluates the procedure without running it: the first and last lines must frame a procedure of
// this name, and what lies between must be a single assignment of literals to that name. Any other
// shape gives nothing rather than a guess.
std::optional<QString> literalFunctionValue(const QString& procedureText, const QString& name)
{
    QStringList lines = procedureText.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // Trailing blank lines go first, so that the last line is the one that closes the procedure.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.size() < 2 || !office::basic::procedureNames(lines.first() + u'\n' + lines.last())
                                 .contains(name, Qt::CaseInsensitive))
        return std::nullopt;
    // The body as statements, continued lines joined.
    QStringList statements;
    QString pending;
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        QString line = lines[i];
        while (!line.isEmpty() && isSpace(line.back()))
            line.chop(1);
        // An underscore continues the line only when it stands alone or follows a space or tab;
        // otherwise it is the end of a name. The lines BookMarksList = "a" + _ and "b" join into
        // one statement, whose value is ab.
        if (line.endsWith(u'_') && (line.size() == 1 || isSpace(line[line.size() - 2]))) {
            line.chop(1);
            pending += line;
            continue;
        }
        pending += line;
        if (!pending.trimmed().isEmpty())
            statements.append(pending);
        pending.clear();
    }
    // Text still pending means that the last body line was continued into the closing line. A
    // second statement could change the result, so exactly one is accepted.
    if (!pending.trimmed().isEmpty() || statements.size() != 1)
        return std::nullopt;
    const QString statement = statements.first().trimmed();
    if (!statement.startsWith(name, Qt::CaseInsensitive))
        return std::nullopt;
    const QString rest = statement.mid(name.size()).trimmed();
    // Also turns away a longer name that merely begins with this one: for BookMarksListOld = "x"
    // the rest starts with Old, not with the equals sign.
    if (!rest.startsWith(u'='))
        return std::nullopt;
    return literals(rest.mid(1));
}

TemplateFacts readTemplateFacts(const QByteArray& bytes, const QString& fileName)
{
    TemplateFacts facts;
    try {
        const fill::Package package(bytes, fileName);
        const bool odf = package.contains(QStringLiteral("content.xml"));
        const QMap<QString, QString> modules = odf ? odfModules(package) : QMap<QString, QString>();
        // For a Word format this is an empty map, not an absent one: the modules are known, and
        // there are none.
        facts.functions.standardModules = modules;
        const QString source = modules.value(thisDocumentModule());
        facts.ownProcedures = office::basic::procedureNames(source);
        for (const QString& name : {kBookMarksList, kDocReadOnly}) {
            std::optional<QString> value;
            // A procedure of that name settles the matter: when its value is not plain literals
            // the whole read fails, and the property is not consulted, since it might disagree
            // with what the function returns.
            if (facts.ownProcedures.contains(name, Qt::CaseInsensitive)) {
                value = literalFunctionValue(office::basic::procedureText(source, name), name);
                if (!value) {
                    throw dv::Error(
                        QStringLiteral("The function %1 of %2 is Basic that must run in the office.")
                            .arg(name, fileName));
                }
            } else {
                value = odf ? odfUserProperty(package, name) : ooxmlUserProperty(package, name);
            }
            (name == kBookMarksList ? facts.functions.bookMarksList : facts.functions.docReadOnly) = value;
        }
    } catch (const fill::PackageError& e) {
        throw dv::Error(e.message());
    }
    return facts;
}

} // namespace wordhost
