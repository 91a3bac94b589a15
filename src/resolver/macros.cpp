#include "resolver/macros.h"

#include "common/stringlist.h"

namespace resolver {

QStringList macroNames(const QString& text)
{
    QStringList names;
    qsizetype open = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'%')
            continue;
        if (open < 0) {
            open = i;
        } else {
            names.append(text.mid(open + 1, i - open - 1));
            open = -1;
        }
    }
    return names;
}

QString substituteMacros(const QString& text, const std::function<QString(const QString& name)>& answer)
{
    // The names come from the text as given; each replacement works on the result so far, so
    // an answer that itself holds a later macro is replaced again when that name's turn comes.
    QString result = text;
    for (const QString& name : macroNames(text)) {
        const QString value = answer(name);
        result.replace(u'%' + name + u'%', value, Qt::CaseSensitive);
    }
    return result;
}

StatementSplitter::StatementSplitter(const QString& text)
{
    dv::StringList lines;
    lines.setText(text);
    m_lines = lines.lines();
}

QString StatementSplitter::next()
{
    QString statement;
    while (m_pos < m_lines.size()) {
        const QString& line = m_lines.at(m_pos++);
        if (line == QLatin1String("%SQL%"))
            break;
        statement += line + QLatin1String("\r\n");
    }
    return statement;
}

bool isBlank(const QString& text)
{
    for (QChar c : text) {
        if (c > u' ')
            return false;
    }
    return true;
}

} // namespace resolver
