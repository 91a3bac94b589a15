#pragma once

// The parameters the resolver asks its owner for, kept the way the documents page keeps them, so
// that the pages and the command-line tool answer alike.

#include "common/error.h"
#include "common/stringlist.h"

#include <QDate>
#include <QVariant>
#include <optional>

namespace archive {
class Connection;
}

namespace resolver {

class TDB2List;

// Sets ParamValue to the list's value for the name (matched without regard to case) when that
// value is not empty, and to the name in percent signs otherwise, so the macro stays as written.
void answerParam(const dv::StringList& list, const QString& name, QVariant& value);

// A date in the program's short date format (the system's until a data sheet date row changes it).
QString shortDateText(const QDate& date);

// The owner's two parameter lists and its answers to the resolver's two events.
class ResolverParams
{
public:
    ResolverParams();
    // attach() hands the resolver handlers bound to this object.
    ResolverParams(const ResolverParams&) = delete;
    ResolverParams& operator=(const ResolverParams&) = delete;

    // "ID", "ID_PARENT", "DATE" and "ID_Profile", as the pages set them.
    dv::StringList ParamsBefore;
    // Never receives an entry: every name asked of it is answered with itself.
    dv::StringList ParamsAfter;

    void DB2ListGetParamBefore(TDB2List* Sender, const QString& ParamName, QVariant& ParamValue) const;
    void DB2ListGetParamAfter(TDB2List* Sender, const QString& ParamName, QVariant& ParamValue) const;

    // Points the resolver's two events at the handlers above. The lists must outlive the resolver
    // or be detached before.
    void attach(TDB2List& resolver) const;

    // Entering the documents page: "DATE" := today, no "ID_Profile".
    void enterDocuments(const QDate& today = QDate::currentDate());
    // At the start of every selection change.
    void clearClient();
    // A client node whose row was found: its key and its folder's.
    void selectClient(qint64 id, qint64 idParent);
    // The profile chooser: a key, or none for "Select profile".
    void setProfile(std::optional<qint64> profile);
};

// A key that names no client, a folder instead of a client, or no profile.
class KeyError : public dv::Error
{
public:
    using dv::Error::Error;
};

// A Clients row.
struct ClientRow
{
    qint64 id = 0;
    qint64 idParent = 0;
    QString name;
    bool client = false; // false for a folder
};

// The Clients row with that key, found in the clients statement as the client tree finds it.
std::optional<ClientRow> findClient(archive::Connection& db, qint64 id);

// True when the profile exists ("All" is profile 0).
bool profileExists(archive::Connection& db, qint64 profile);

// Sets up the lists as the documents page has them when the client is selected there, with the
// profile chosen when given. Raises KeyError when the key names no client (a missing row or a
// folder) or the profile does not exist.
void setUpForClient(ResolverParams& params, archive::Connection& db, qint64 client,
                    std::optional<qint64> profile = std::nullopt, const QDate& today = QDate::currentDate());

} // namespace resolver
