// Prints how long parse() takes per catalogue statement, and what the case-insensitive collation,
// LIKE and the old "+" cost on 20,000 rows compared with SQLite's own.

#include "archive/dialect/dialect.h"
#include "archive/engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// These texts are handed to parse() and never run, so the tables they name need not exist here.
// Adjacent literals join into one string and a comma ends a statement: dropping a comma would
// merge two entries into one longer statement without an error.
const char* const kStatements[] = {
    "SELECT ID,ID_Parent,Name,Client FROM Clients order by ID_Parent,Client,ID,Name",
    "SELECT ID_Document,ID,Documents.ID_Template,Document_Name,Document_Date, "
    "Document_Blob,Template_FileName From "
    "Documents,Templates Where ID=:ID and Documents.ID_Template=Templates.ID_Template",
    "SELECT Tables.Table_Name, "
    "Fields.Field_Name,Fields.ID_Field,Fields.ID_FieldLink,Orders.Title,Orders.ID_Order "
    "FROM Tables ,Fields,Orders Where Fields.ID_Field = Orders.ID_Field and Tables.ID_Table = "
    "Fields.ID_Table and "
    "Orders.ID_Profile=:ID_Profile Order by Orders.ID_Order Desc",
    "SELECT Queries.ID_Field,Queries.ID_Parent,Queries.Dir,Fields.Field_Name From Queries,Fields where "
    "Queries.ID_Field=Fields.ID_Field  group by "
    "Queries.ID_Parent,Queries.Dir,Fields.Field_Name,Queries.ID_Field",
    "INSERT INTO Templates (ID_Template, ID_Parent, Template_Name, Template_FileName, Template_ReadOnly, "
    "Template) "
    "Values(:ID_Template,:ID_Parent,:Template_Name,:Template_FileName,:Template_ReadOnly,:Template)",
    "UPDATE ORDERS SET Title = :Title Where ID_Field=:ID_Field and Title=:Field_Name",
    "Delete From Orders Where ID_Profile=:ID_Profile and ID_Field=:ID_Field",
    "CREATE TABLE Table1 (ID integer,CONSTRAINT C_7 FOREIGN KEY (ID) REFERENCES CLIENTS(ID) ON UPDATE "
    "CASCADE ON "
    "DELETE CASCADE)",
    "ALTER TABLE Table1 ADD F3 VARCHAR(250)",
    "INSERT INTO Table1 SELECT 57 as ID,F1,F2 From Table1 WHERE ID=5",
    "SELECT \" \" FROM DUMMY UNION SELECT F1 FROM Table1,CLIENTS WHERE CLIENTS.ID=Table1.ID AND "
    "CLIENTS.ID_PARENT=5",
};

// Ends the program on failure, because timings taken over a half-built table would mean nothing.
void exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        fprintf(stderr, "%s: %s\n", sql, err);
        exit(1);
    }
}

// Returns the mean milliseconds per execution. Preparing, stepping and finalizing are all timed,
// while the conversion to UTF-8 is done before the clock starts.
double runMs(sqlite3* db, const QString& sql, int repeat)
{
    QByteArray utf8 = sql.toUtf8();
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < repeat; ++r) {
        sqlite3_stmt* st = nullptr;
        // The length -1 makes SQLite read up to the terminating zero, which QByteArray supplies.
        if (sqlite3_prepare_v2(db, utf8.constData(), -1, &st, nullptr) != SQLITE_OK) {
            fprintf(stderr, "%s: %s\n", utf8.constData(), sqlite3_errmsg(db));
            exit(1);
        }
        // Rows are fetched and dropped, so the scan or sort runs to its end without the cost of
        // reading columns.
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        sqlite3_finalize(st);
    }
    // Nanoseconds to milliseconds, then per execution: 25,000,000 ns over 5 repeats gives 5.0.
    return t.nsecsElapsed() / 1e6 / repeat;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    printf("parse() per statement (average of 20000 runs, microseconds):\n");
    double worst = 0;
    for (const char* s : kStatements) {
        // Converted once outside the clock, so that the figure holds parsing alone.
        QString text = QString::fromUtf8(s);
        const int n = 20000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            archive::dialect::parse(text);
        // 100,000,000 ns for 20,000 runs is 100,000 us in all, or 5.00 us per statement.
        double us = t.nsecsElapsed() / 1e3 / n;
        // The largest of the averages, not the slowest single call.
        worst = std::max(worst, us);
        printf("  %6.2f  %.70s\n", us, s);
    }
    printf("  worst: %.2f us\n\n", worst);

    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // SQLite keeps functions and collations per connection. The rewritten statements use such
    // names, so this must come before they are prepared on db.
    archive::dialect::registerFunctions(db);
    exec(db, "CREATE TABLE P (ID INTEGER PRIMARY KEY, Name VARCHAR(50))");
    const QStringList first = {"Müller",     "Meier",   "Äpfel",   "Schmidt", "Иванов", "Öztürk",
                               "Zimmermann", "Bauer",   "Weiß",    "Kovač",   "Łukasz", "Ånström",
                               "Petrov",     "Сидоров", "Fischer", "Wagner"};
    // One transaction for all the rows; otherwise each INSERT would commit by itself.
    exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO P (Name) VALUES (?)", -1, &ins, nullptr);
    // The fixed seed repeats the same number sequence on each start, which keeps runs comparable.
    QRandomGenerator rng(7);
    const int rows = 20000;
    for (int i = 0; i < rows; ++i) {
        // A first name and a number from 0 to 99,999, for example "Meier" and 123 give "Meier123".
        QString name = first[rng.bounded(first.size())] + QString::number(rng.bounded(100000));
        // About half the names become upper case, Cyrillic and accented letters included, so that
        // case folding beyond ASCII has work to do.
        if (rng.bounded(2))
            name = name.toUpper();
        QByteArray u = name.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, since the byte array is gone after this
        // pass.
        sqlite3_bind_text(ins, 1, u.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        // Without the reset, the next bind on this statement would be refused.
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    exec(db, "COMMIT");

    printf("%d rows, milliseconds per statement:\n", rows);
    // The rewritten texts are produced while this array is built, so the times below leave parse()
    // out.
    struct
    {
        const char* what;
        QString sql;
    } cases[] = {
        {"ORDER BY Name (SQLite BINARY)", QStringLiteral("SELECT Name FROM P ORDER BY Name")},
        {"ORDER BY Name COLLATE NOCASE (ASCII only)",
         QStringLiteral("SELECT Name FROM P ORDER BY Name COLLATE NOCASE")},
        {"ORDER BY Name, rewritten (DVNOCASE)",
         archive::dialect::parse(QStringLiteral("SELECT Name FROM P ORDER BY Name")).sql},
        {"WHERE Name = text, SQLite =", QStringLiteral("SELECT Count(*) FROM P WHERE Name = 'MÜLLER123'")},
        {"WHERE Name = text, rewritten",
         archive::dialect::parse(QStringLiteral("SELECT Count(*) FROM P WHERE Name = 'MÜLLER123'")).sql},
        {"WHERE Name LIKE, SQLite built-in (ASCII case only)",
         QStringLiteral("SELECT Count(*) FROM P WHERE Name LIKE '%ller1%'")},
        {"WHERE Name LIKE, rewritten (Unicode)",
         archive::dialect::parse(QStringLiteral("SELECT Count(*) FROM P WHERE Name LIKE '%ller1%'")).sql},
        {"ID + 1, SQLite +", QStringLiteral("SELECT Sum(ID + 1) FROM P")},
        {"ID + Name, rewritten (dv_add)",
         archive::dialect::parse(QStringLiteral("SELECT Count(Name + Name) FROM P")).sql},
        {"Left(Name, 3) & '!', rewritten",
         archive::dialect::parse(QStringLiteral("SELECT Count(Left(Name, 3) & '!') FROM P")).sql},
    };
    // SQLite's own LIKE is overridden once the functions are registered: measure it on a plain
    // connection to the same rows.
    sqlite3* plain = nullptr;
    sqlite3_open(":memory:", &plain);
    exec(plain, "CREATE TABLE P (ID INTEGER PRIMARY KEY, Name VARCHAR(50))");
    {
        // A step of -1 pages copies the whole database in one call. The COMMIT above has to come
        // first, as SQLite refuses to copy while the source connection is writing.
        sqlite3_backup* b = sqlite3_backup_init(plain, "main", db, "main");
        sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
    }
    for (const auto& c : cases) {
        // The label picks the connection: a text containing "built-in" runs on the plain one, the
        // others on db. Rewording a label can therefore change what is measured.
        sqlite3* target = QString::fromUtf8(c.what).contains(QLatin1String("built-in")) ? plain : db;
        printf("  %8.2f  %s\n", runMs(target, c.sql, 5), c.what);
    }
    sqlite3_close(plain);
    sqlite3_close(db);
    return 0;
}
