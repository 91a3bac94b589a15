// One short date and time for the whole program: what the resolver answers for a date field and
// for DATE, what the data sheet shows, accepts and reads back, and the names of new documents, in
// locales that write the day first, the month first, and the month as a word.

#include "archive/daynumber.h"
#include "archive/values.h"
#include "clients/datasheet/valuetext.h"
#include "clients/neudoc.h"
#include "common/dateformats.h"
#include "resolver/params.h"

#include <QTest>

using namespace dv::datasheet;

class TestDateFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { dv::dateformats::resetFromLocale(); }
    void oneFormat_data();
    void oneFormat();
};

void TestDateFormats::oneFormat_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("pattern"); // of the short date, for today's
    QTest::addColumn<QString>("date");    // 15 March 1982
    QTest::addColumn<QString>("time");    // 8:05:09
    QTest::addColumn<QString>("mask");
    QTest::newRow("de_DE") << "de_DE"
                           << "dd.MM.yyyy"
                           << "15.03.1982"
                           << "08:05:09"
                           << "00.00.0000 00:00:00;_";
    QTest::newRow("en_GB") << "en_GB"
                           << "dd/MM/yyyy"
                           << "15/03/1982"
                           << "08:05:09"
                           << "00/00/0000 00:00:00;_";
    QTest::newRow("en_US, month first") << "en_US"
                                        << "dd/MM/yyyy"
                                        << "15/03/1982"
                                        << "08:05:09"
                                        << "00/00/0000 00:00:00;_";
    QTest::newRow("C, month as a word") << "C"
                                        << "dd/MM/yyyy"
                                        << "15/03/1982"
                                        << "08:05:09"
                                        << "00/00/0000 00:00:00;_";
}

void TestDateFormats::oneFormat()
{
    QFETCH(QString, locale);
    QFETCH(QString, pattern);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QString, mask);
    dv::dateformats::resetFromLocale(QLocale(locale));
    const QDate day(1982, 3, 15);
    const QTime at(8, 5, 9);
    const double dayNumber = archive::toDayNumber(day);
    const double moment = archive::toDayNumber(QDateTime(day, at));

    // The resolver's answers: a date field's value and the macro DATE.
    QCOMPARE(archive::displayText(dayNumber, archive::FieldType::DateTime), date);
    QCOMPARE(archive::displayText(moment, archive::FieldType::DateTime), date + u' ' + time);
    resolver::ResolverParams params;
    params.enterDocuments(day);
    QCOMPARE(params.ParamsBefore.value(QStringLiteral("DATE")), date);

    // The data sheet: its mask takes the text, and what is typed in it is read as it is shown.
    QCOMPARE(dateTimeMask(DateAndTime), mask);
    QCOMPARE(dayNumberText(dayNumber, DatePart), date);
    QCOMPARE(dayNumberText(moment, DateAndTime), date + u' ' + time);
    QCOMPARE(parseDateTimeText(date, DatePart), QDateTime(day, QTime(0, 0)));
    QCOMPARE(parseDateTimeText(date + u' ' + time, DateAndTime), QDateTime(day, at));
    QCOMPARE(parseDateTimeText(date, NoParts), QDateTime(day, QTime(0, 0)));

    // Document names.
    QCOMPARE(dv::TNeuDoc::defaultName(QStringLiteral("Letter")),
             QStringLiteral("Letter - ") + QDate::currentDate().toString(pattern));
}

QTEST_MAIN(TestDateFormats)
#include "test_dateformats.moc"
