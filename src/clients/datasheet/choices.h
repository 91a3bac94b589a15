#pragma once

// The entries a linked field's drop-down offers: the rows of another user table's field, the rows
// of a stored query, or the lines of a link list file.

#include <QList>
#include <QString>
#include <QVariant>

namespace archive {
class Connection;
}

namespace dv::datasheet {

struct Choice
{
    QString text;
    QVariant key; // the entry's key; null for a text that is no entry of the source
};

// The entries of the field, query or link list with key linkFieldId, in the order the source
// gives them. Nothing when the link names no source. A failing stored query ends the list
// where it failed; other archive errors are raised.
QList<Choice> choicesFor(archive::Connection& db, qint64 linkFieldId);

// The entries of a stored query run as written, without macro substitution: each row's columns
// other than "ID", each after a blank, keyed by the column "ID" (0 without one).
QList<Choice> queryChoices(archive::Connection& db, const QString& queryText);

// The lines of the file the link list's text names; nothing when there is no such file.
QList<Choice> linkListChoices(const QString& linkText);

} // namespace dv::datasheet
