/*
 * Wraps the work of a design step in a transaction, and for steps that rebuild tables also
 * switches foreign keys off and on around it.
 */
#include "designer/steps/step.h"

#include <optional>

namespace dv::design {

namespace {

struct ForeignKeysOff
{
    archive::Connection& db;
    explicit ForeignKeysOff(archive::Connection& d) : db(d)
    {
        db.query(QStringLiteral("PRAGMA foreign_keys=OFF"));
    }
    ~ForeignKeysOff()
    {
        // The destructor may run while another exception unwinds, where a second one would end the
        // program.
        try {
            db.query(QStringLiteral("PRAGMA foreign_keys=ON"));
        } catch (...) {
        }
    }
};

} // namespace

void runStep(archive::Connection& db, Rebuilds rebuilds, const std::function<void()>& body)
{
    std::optional<ForeignKeysOff> off;
    if (rebuilds == Rebuilds::Yes)
        off.emplace(db);
    archive::Transaction tx(db);
    body();
    if (rebuilds == Rebuilds::Yes) {
        // SQLite returns one row per violation, with the child table's name in column 0; the
        // message counts all rows but names the table of the first.
        const archive::RowSet broken = db.query(QStringLiteral("PRAGMA foreign_key_check"));
        if (broken.rowCount() > 0)
            throw archive::DbError(QStringLiteral("The change would break a relation: %1 row(s) of table %2 "
                                                  "have no parent row. Nothing was changed.")
                                       .arg(broken.rowCount())
                                       .arg(broken.at(0, 0).toString()));
    }
    tx.commit();
}

void runIgnoringFailure(archive::Connection& db, const QString& sql)
{
    try {
        archive::Transaction sp(db);
        db.execute(sql);
        sp.commit();
    } catch (const archive::ArchiveBusy&) {
        // A busy archive is no verdict on the statement, so it ends the whole step.
        throw;
    } catch (const archive::DbError&) {
    }
}

} // namespace dv::design
