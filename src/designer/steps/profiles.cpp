/*
 * Creates, renames and deletes profiles, and puts fields into them or takes them out, one
 * transaction per call. Captions are checked before the transaction starts. Checks that need
 * stored data read the design inside it, so they judge the same state that the statements then
 * change. A refusal there is an exception that leaves the step before its first write. Profile 0
 * can be neither renamed, removed nor edited here.
 */
#include "designer/steps/profiles.h"

#include "archive/catalogue.h"
#include "archive/keys.h"
#include "designer/steps/design.h"
#include "designer/steps/names.h"
#include "designer/steps/step.h"

namespace dv::design {

qint64 addProfile(archive::Connection& db, const QString& name)
{
    // A bad caption is refused before a key is taken or a transaction opened.
    checkCaption(QStringLiteral("profile"), name);
    qint64 key = 0;
    runStep(db, Rebuilds::No, [&] {
        // The key goes into the row and back to the caller; if the step throws, the caller gets no
        // key.
        key = archive::NextKey(db, QStringLiteral("ID_Profile"));
        archive::ParamList p;
        p.set(QStringLiteral("ID_Profile"), key);
        p.set(QStringLiteral("Profile_Name"), name);
        db.execute(QString::fromLatin1(archive::SqlInsertProfile), p);
    });
    return key;
}

namespace {

// The reference points into d and lives no longer than it. Both callers pass a temporary design
// and discard the result, since they only want the exceptions.
const ProfileInfo& changeableProfile(const Design& d, qint64 profile)
{
    const ProfileInfo* p = d.profile(profile);
    if (!p)
        throw Refused(QStringLiteral("There is no profile with the key %1.").arg(profile));
    if (profile == kProfileAll)
        throw Refused(QStringLiteral("The profile %1 is neither renamed nor removed.").arg(p->name));
    return *p;
}

} // namespace

void renameProfile(archive::Connection& db, qint64 profile, const QString& name)
{
    checkCaption(QStringLiteral("profile"), name);
    runStep(db, Rebuilds::No, [&] {
        changeableProfile(readDesign(db), profile);
        archive::ParamList p;
        p.set(QStringLiteral("Profile_Name"), name);
        p.set(QStringLiteral("ID_Profile"), profile);
        db.execute(QString::fromLatin1(archive::SqlRenameProfile), p);
    });
}

void dropProfile(archive::Connection& db, qint64 profile)
{
    runStep(db, Rebuilds::No, [&] {
        changeableProfile(readDesign(db), profile);
        archive::ParamList p;
        p.set(QStringLiteral("ID_Profile"), profile);
        db.execute(QString::fromLatin1(archive::SqlDeleteProfile), p);
    });
}

void setFieldInProfile(archive::Connection& db, qint64 profile, qint64 field, bool in)
{
    runStep(db, Rebuilds::No, [&] {
        const Design d = readDesign(db);
        const ProfileInfo* p = d.profile(profile);
        if (!p)
            throw Refused(QStringLiteral("There is no profile with the key %1.").arg(profile));
        const FieldInfo* f = d.field(field);
        if (!f)
            throw Refused(QStringLiteral("There is no field of a table with the key %1.").arg(field));
        if (profile == kProfileAll)
            throw Refused(QStringLiteral("The profile %1 holds every field; fields are not put into it or "
                                         "taken out.")
                              .arg(p->name));
        // Asking for the state the field already has is refused, not ignored: with in true and the
        // field present, holds == in gives "already"; with in false and the field absent it gives
        // "not".
        bool holds = false;
        for (const ProfileEntry& e : p->entries)
            holds = holds || e.field == field;
        if (holds == in)
            throw Refused(QStringLiteral("The field %1.%2 is %3 in the profile %4.")
                              .arg(f->tableName, f->name,
                                   in ? QStringLiteral("already") : QStringLiteral("not"), p->name));
        archive::ParamList params;
        params.set(QStringLiteral("ID_Profile"), profile);
        params.set(QStringLiteral("ID_Field"), field);
        if (in) {
            // Only an insertion needs a position and a title; a deletion is given just the profile
            // and field keys.
            params.set(QStringLiteral("ID_Order"), archive::NextOrder(db, profile));
            params.set(QStringLiteral("Title"), f->name);
            db.execute(QString::fromLatin1(archive::SqlInsertOrder), params);
        } else {
            db.execute(QString::fromLatin1(archive::SqlDeleteOrder), params);
        }
    });
}

} // namespace dv::design
