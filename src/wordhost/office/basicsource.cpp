/*
 * Finds procedures in Basic source line by line with two patterns, without parsing the language.
 * procedures() pairs a declaration with the next End line, and the functions that look up, list,
 * cut out or remove procedures build on its spans. Spans count lines as splitLines makes them, so
 * a text must be split the same way before a span is applied to it.
 */
#include "wordhost/office/basicsource.h"

#include <QRegularExpression>

namespace office::basic {

namespace {

// Capture 1 is the name: "Public Static Function Total(x)" gives "Total". A "Declare Function"
// line does not match, which matters because it has no End line.
const QRegularExpression& declaration()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(?:(?:Public|Private|Friend)\s+)?(?:Static\s+)?)"
                       R"((?:Sub|Function|Property\s+(?:Get|Let|Set))\s+([A-Za-z_][A-Za-z0-9_]*))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The word boundary and the three keywords keep "End If" and "End With" from ending a procedure.
const QRegularExpression& ending()
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*End\s+(?:Sub|Function|Property)\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// One CR LF anywhere decides for the whole text, so rejoined lines all get the same break.
QString lineBreak(const QString& source)
{
    return source.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

// A final line break leaves an empty last element, which puts the break back when the lines are
// joined: "A\nB\n" gives "A", "B" and "".
QStringList splitLines(const QString& source)
{
    QStringList lines = source.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

struct Procedure
{
    QString name;
    Span span;
};

QList<Procedure> procedures(const QStringList& lines)
{
    QList<Procedure> result;
    int start = -1;
    QString name;
    for (int i = 0; i < lines.size(); ++i) {
        if (start < 0) {
            const QRegularExpressionMatch m = declaration().match(lines[i]);
            if (m.hasMatch()) {
                start = i;
                name = m.captured(1);
            }
        } else if (ending().match(lines[i]).hasMatch()) {
            result.append({name, {start, i - start + 1}});
            start = -1;
        }
    }
    return result;
}

} // namespace

// The first match wins when a name occurs more than once, as with a Property Get and its Let.
std::optional<Span> findProcedure(const QString& source, const QString& name)
{
    for (const Procedure& p : procedures(splitLines(source))) {
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return p.span;
    }
    return std::nullopt;
}

QStringList procedureNames(const QString& source)
{
    QStringList names;
    for (const Procedure& p : procedures(splitLines(source)))
        names.append(p.name);
    return names;
}

// The text has no line break at its end; addProcedure supplies it when the text is put into
// another module.
QString procedureText(const QString& source, const QString& name)
{
    const std::optional<Span> span = findProcedure(source, name);
    if (!span)
        return {};
    return splitLines(source).mid(span->firstLine, span->lineCount).join(lineBreak(source));
}

QString removeProcedure(const QString& source, const QString& name)
{
    const std::optional<Span> span = findProcedure(source, name);
    if (!span)
        return source;
    QStringList lines = splitLines(source);
    lines.remove(span->firstLine, span->lineCount);
    return lines.join(lineBreak(source));
}

// Only the breaks added here follow the source's style; those inside the procedure stay as given.
// An empty source gets no leading break.
QString addProcedure(const QString& source, const QString& procedure)
{
    const QString br = lineBreak(source);
    QString result = source;
    if (!result.isEmpty() && !result.endsWith(QLatin1Char('\n')))
        result += br;
    result += procedure;
    if (!procedure.endsWith(QLatin1Char('\n')))
        result += br;
    return result;
}

} // namespace office::basic
