// Feeds arbitrary text to the dialect parser and runs what it accepts. Faults it looks for: crashes
// and hangs in parsing or in the registered functions, exceptions other than DbError, and rewritten
// text that SQLite would read as more than one statement.

#include "archive/dialect/dialect.h"
#include "archive/engine.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

// The rows hold non-ASCII names, NULLs, a blob, a negative date and -1e300, so accepted text has
// awkward values to work on.
const char* const kSchema = R"(
CREATE TABLE Clients (ID INTEGER PRIMARY KEY, ID_Parent LONG DEFAULT 0, Name VARCHAR(250) NOT NULL,
  Client BYTE DEFAULT 0);
CREATE INDEX ClientsID_Parent ON Clients(ID_Parent);
CREATE TABLE Documents (ID_Document INTEGER PRIMARY KEY, ID LONG NOT NULL DEFAULT 0, Document_Name VARCHAR(250),
  Document_Date DATETIME, Document_Blob LONGBINARY,
  FOREIGN KEY (ID) REFERENCES Clients(ID) ON UPDATE CASCADE ON DELETE CASCADE);
CREATE TABLE Sequence (ID LONG DEFAULT 0, ID_Field LONG DEFAULT 0);
CREATE TABLE Dummy (Dummy BIT NOT NULL DEFAULT 0);
CREATE TABLE T (ID integer, N DOUBLE, S VARCHAR(20), D DATETIME, F BIT NOT NULL DEFAULT 0);
INSERT INTO Clients VALUES (1, 0, 'Müller', 1), (2, 1, 'Äpfel', 0), (3, 1, 'Иванов', 1);
INSERT INTO Documents VALUES (1, 1, 'Brief', 45356.5, x'00ff');
INSERT INTO Sequence VALUES (3, 7);
INSERT INTO Dummy VALUES (-1);
INSERT INTO T VALUES (1, 2.5, 'abc', 45356.5, -1), (2, NULL, NULL, NULL, 0), (3, -1e300, '12', -1.25, 0);
)";

struct Deadline
{
    QElapsedTimer timer;
};

// A nonzero result makes SQLite interrupt the running statement, so a query slower than 250 ms
// ends with an error instead of stalling the fuzzer.
int progress(void* p)
{
    return static_cast<Deadline*>(p)->timer.elapsed() > 250 ? 1 : 0;
}

// Built on the first call and kept for the life of the process; the inputs share it.
sqlite3* database()
{
    static sqlite3* db = [] {
        sqlite3* d = nullptr;
        if (sqlite3_open_v2(":memory:", &d, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            abort();
        // With these two off, a double-quoted name that matches no column is an error and is not
        // quietly read as a string.
        sqlite3_db_config(d, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(d, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        // The limits turn input that builds huge values into an SQLite error before memory runs
        // out.
        sqlite3_limit(d, SQLITE_LIMIT_LENGTH, 1000000);
        sqlite3_limit(d, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 10000);
        sqlite3_hard_heap_limit64(512LL * 1024 * 1024);
        archive::dialect::registerFunctions(d);
        if (sqlite3_exec(d, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(d, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
            abort();
        return d;
    }();
    return db;
}

// A semicolon or a comment counts as more text: after "SELECT 1;;" the tail is ";" and the result
// is false.
bool onlyBlanks(const char* s)
{
    for (; *s; ++s) {
        if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sqlite3* db = database();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    archive::dialect::Statement st;
    try {
        st = archive::dialect::parse(text);
    } catch (const archive::DbError&) {
        // A refusal by the parser is a normal outcome; an exception of another type leaves the
        // function and ends the run.
        return 0;
    }
    if (st.kind != archive::dialect::Statement::Plain)
        return 0;

    // Kept in a variable because tail points into its buffer.
    const QByteArray sql = st.sql.toUtf8();
    // Everything runs inside a savepoint that is rolled back, so the next input sees the same data.
    sqlite3_exec(db, "SAVEPOINT fuzz", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    Deadline deadline;
    deadline.timer.start();
    sqlite3_progress_handler(db, 1000, progress, &deadline);
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, &tail);
    if (rc == SQLITE_OK) {
        if (tail && !onlyBlanks(tail)) {
            fprintf(stderr, "rewritten text holds a second statement:\n%s\n", sql.constData());
            abort();
        }
        int rows = 0;
        // stmt is null when the text is empty or only a comment. Reading a column as text makes
        // SQLite convert its value; the 10,000th row ends the loop.
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW && ++rows < 10000) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                sqlite3_column_text(stmt, i);
        }
    } else if (getenv("DV_FUZZ_REPORT") &&
               (strstr(sqlite3_errmsg(db), "syntax error") || strstr(sqlite3_errmsg(db), "dv_") ||
                strstr(sqlite3_errmsg(db), archive::dialect::kCollation) ||
                strstr(sqlite3_errmsg(db), "unrecognized token"))) {
        fprintf(stderr, "SQLite: %s\n  old: %s\n  new: %s\n", sqlite3_errmsg(db), text.toUtf8().constData(),
                sql.constData());
    }
    sqlite3_finalize(stmt);
    // The handler is removed before the rollback, so the deadline cannot interrupt it and no
    // pointer to the local deadline stays behind.
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    // ROLLBACK TO leaves the savepoint open; without RELEASE they would pile up, one for each
    // input.
    sqlite3_exec(db, "ROLLBACK TO fuzz; RELEASE fuzz", nullptr, nullptr, nullptr);
    return 0;
}
