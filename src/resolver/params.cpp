/*
 * Keeps the parameters that describe the selected client and answers the value resolver's
 * questions from them, with one list for the time before a statement runs and another for the
 * values it returns. attach connects the lists to a resolver, and the small setters fill the first
 * one. setUpForClient does the whole preparation for one client key, checking it against the
 * archive before it changes a parameter.
 */
#include "resolver/params.h"

#include "archive/catalogue.h"
#include "archive/query.h"
#include "common/dateformats.h"
#include "common/error.h"
#include "resolver/DB2List.h"

namespace resolver {

// A missing or empty parameter answers with its own macro: asking for ROWNUM gives "%ROWNUM%", so
// the text stays as it was for a later step.
void answerParam(const dv::StringList& list, const QString& name, QVariant& value)
{
    const QString v = list.value(name);
    value = v.isEmpty() ? QString(u'%' + name + u'%') : v;
}

QString shortDateText(const QDate& date)
{
    return dv::dateformats::shortDateText(date);
}

ResolverParams::ResolverParams() : ParamsBefore(Qt::CaseInsensitive), ParamsAfter(Qt::CaseInsensitive) {}

void ResolverParams::DB2ListGetParamBefore(TDB2List*, const QString& ParamName, QVariant& ParamValue) const
{
    answerParam(ParamsBefore, ParamName, ParamValue);
}

void ResolverParams::DB2ListGetParamAfter(TDB2List*, const QString& ParamName, QVariant& ParamValue) const
{
    answerParam(ParamsAfter, ParamName, ParamValue);
}

void ResolverParams::attach(TDB2List& resolver) const
{
    // The handlers hold a pointer to this object, which must therefore outlive their use by the
    // resolver. Later changes to the lists are seen at the next question.
    resolver.SetOnGetParamBefore([this](TDB2List* sender, const QString& name, QVariant& value) {
        DB2ListGetParamBefore(sender, name, value);
    });
    resolver.SetOnGetParamAfter([this](TDB2List* sender, const QString& name, QVariant& value) {
        DB2ListGetParamAfter(sender, name, value);
    });
}

void ResolverParams::enterDocuments(const QDate& today)
{
    ParamsBefore.removeName(QStringLiteral("ID_Profile"));
    ParamsBefore.setValue(QStringLiteral("DATE"), shortDateText(today));
}

void ResolverParams::clearClient()
{
    ParamsBefore.removeName(QStringLiteral("ID"));
}

void ResolverParams::selectClient(qint64 id, qint64 idParent)
{
    ParamsBefore.setValue(QStringLiteral("ID"), QString::number(id));
    ParamsBefore.setValue(QStringLiteral("ID_PARENT"), QString::number(idParent));
}

void ResolverParams::setProfile(std::optional<qint64> profile)
{
    if (profile)
        ParamsBefore.setValue(QStringLiteral("ID_Profile"), QString::number(*profile));
    else
        ParamsBefore.removeName(QStringLiteral("ID_Profile"));
}

std::optional<ClientRow> findClient(archive::Connection& db, qint64 id)
{
    archive::Query q(db);
    q.setSql(QString::fromLatin1(archive::SqlSelectClients));
    q.open();
    if (!q.locate(QStringLiteral("ID"), id))
        return std::nullopt;
    ClientRow row;
    row.id = q.field(QStringLiteral("ID")).asInteger();
    row.idParent = q.field(QStringLiteral("ID_Parent")).asInteger();
    row.name = q.field(QStringLiteral("Name")).asString();
    // Any value other than 1 marks a folder, which setUpForClient refuses.
    row.client = q.field(QStringLiteral("Client")).asInteger() == 1;
    return row;
}

bool profileExists(archive::Connection& db, qint64 profile)
{
    archive::Query q(db);
    q.setSql(QString::fromLatin1(archive::SqlSelectProfiles));
    q.open();
    return q.locate(QStringLiteral("ID_Profile"), profile);
}

void setUpForClient(ResolverParams& params, archive::Connection& db, qint64 client,
                    std::optional<qint64> profile, const QDate& today)
{
    const std::optional<ClientRow> row = findClient(db, client);
    if (!row)
        throw KeyError(QStringLiteral("There is no client with the key %1.").arg(client));
    if (!row->client)
        throw KeyError(
            QStringLiteral("The key %1 names a folder (%2), not a client.").arg(client).arg(row->name));
    if (profile && !profileExists(db, *profile))
        throw KeyError(QStringLiteral("There is no profile with the key %1.").arg(*profile));

    // The checks are done by now, so a refused key leaves the previous client's parameters in
    // place. enterDocuments drops the old profile and therefore has to run before setProfile.
    params.enterDocuments(today);
    params.clearClient();
    params.selectClient(row->id, row->idParent);
    params.setProfile(profile);
}

} // namespace resolver
