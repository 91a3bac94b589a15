// The documents tab when the office ends (killed as a crash would end it): New leaves no row that
// opens to nothing, the error is one sentence, and what the status bar said of the ended office
// goes once a new office runs.

#include "documentsfixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <csignal>
#include <thread>

using macrotest::FlatDoc;

class TestDocumentFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void officeEndsAroundNew_data();
    void officeEndsAroundNew();
    void officeNoticeGoesWithANewOffice();

private:
    void killOffice();

    DocumentsFixture f;
    qint64 m_slow = 0;
};

void TestDocumentFaults::initTestCase()
{
    f.start();
    // Its hook waits long enough for the office to be killed in the middle of New.
    const QString slow =
        f.makeTemplate(QStringLiteral("Slow.ott"), FlatDoc().bookmark("Name", "[name]", "Dear "),
                       {QStringLiteral("Name=%1").arg(f.keys.value(QStringLiteral("Surname")))},
                       QStringLiteral("Public Sub AfterBookMarks()\n    Wait 20000\nEnd Sub\n"));
    m_slow = f.templateRow(QStringLiteral("Slow"), 0, 1, slow);
    const QString plain = f.makeTemplate(QStringLiteral("Plain.ott"), FlatDoc().paragraph("plain letter"));
    f.templateRow(QStringLiteral("Plain"), 0, 1, plain);
}

void TestDocumentFaults::init()
{
    dv::Ui::reset();
}

void TestDocumentFaults::killOffice()
{
    const qint64 pid = f.office().processId();
    QVERIFY(pid > 0);
    ::kill(pid_t(pid), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(officetest::processGone(pid), 10000);
    QTRY_VERIFY(!f.office().isRunning());
}

void TestDocumentFaults::officeEndsAroundNew_data()
{
    QTest::addColumn<bool>("during");
    QTest::newRow("killed during New") << true;
    QTest::newRow("killed before New") << false;
}

void TestDocumentFaults::officeEndsAroundNew()
{
    QFETCH(bool, during);
    const QString name = QStringLiteral("Ending ") + QTest::currentDataTag();
    const qint64 id = f.addPerson(name, QStringLiteral("Surname"));
    f.openClient(name);
    f.office().ensureRunning();
    const qint64 pid = f.office().processId();
    std::thread killer;
    if (during) {
        killer = std::thread([pid] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            ::kill(pid_t(pid), SIGKILL);
        });
    } else {
        killOffice();
    }
    QElapsedTimer timer;
    timer.start();
    const QString made = QStringLiteral("Made ") + QTest::currentDataTag();
    QVERIFY(f.newDocument(during ? QStringLiteral("Slow") : QStringLiteral("Plain"), made));
    if (killer.joinable())
        killer.join();
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    const QStringList boxes = f.takeBoxTexts();
    if (!during) {
        // A new office makes the document.
        QCOMPARE(boxes, QStringList());
        QVERIFY(f.word()->State() >= wordhost::stRunning);
        QCOMPARE(f.count(QStringLiteral("Documents"), QStringLiteral("ID=%1").arg(id)), 1);
        QVERIFY(f.run("DokCloseCmd"));
        return;
    }
    QCOMPARE(boxes.size(), 1);
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?]\\s"));
    QVERIFY2(boxes[0].contains(QStringLiteral("ended")) && !boxes[0].contains(u'\n') &&
                 !boxes[0].contains(sentenceEnd),
             qPrintable(boxes[0]));
    // No row, no node, nothing held: as if New had not been chosen.
    QCOMPARE(f.count(QStringLiteral("Documents"), QStringLiteral("ID=%1").arg(id)), 0);
    QVERIFY(!f.node(made));
    QCOMPARE(f.word()->State(), wordhost::stEmpty);
    QVERIFY(!f.word()->FillOnActivate());
    QCOMPARE(f.enabledCommands(), QStringList({"DokAktualCmd", "DokNewCmd"}));

    // The next New works in a new office.
    QVERIFY(f.newDocument(QStringLiteral("Plain"), made));
    QCOMPARE(f.takeBoxTexts(), QStringList());
    QVERIFY(f.word()->State() >= wordhost::stRunning);
    QCOMPARE(f.count(QStringLiteral("Documents"), QStringLiteral("ID=%1").arg(id)), 1);
    QVERIFY(f.run("DokCloseCmd"));
}

// The document shown in a window reports the office's end in the status bar (here as the host
// reports it); a new office makes that report old. A report while an office runs stays.
void TestDocumentFaults::officeNoticeGoesWithANewOffice()
{
    const QString name = QStringLiteral("Noticed");
    f.addPerson(name, QStringLiteral("Surname"));
    f.openClient(name);
    f.office().ensureRunning();
    const QString running = QStringLiteral("The document opens in the office's own window: no X11.");
    Q_EMIT f.word()->host().statusMessage(running);
    QVERIFY(f.window->statusText(dv::StatusPanel::Message).endsWith(running));
    QVERIFY(f.newDocument(QStringLiteral("Plain")));
    QVERIFY(f.window->statusText(dv::StatusPanel::Message).endsWith(running));
    QVERIFY(f.run("DokCloseCmd"));

    killOffice();
    const QString ended = QStringLiteral("The office ended unexpectedly; the document is no longer shown.");
    Q_EMIT f.word()->host().statusMessage(ended);
    QVERIFY(f.window->statusText(dv::StatusPanel::Message).endsWith(ended));
    QVERIFY(f.newDocument(QStringLiteral("Plain")));
    QVERIFY(f.office().isRunning());
    QCOMPARE(f.window->statusText(dv::StatusPanel::Message), QStringLiteral("MESSAGE:"));
    QVERIFY(f.run("DokCloseCmd"));
}

DV_DOCUMENTS_TEST_MAIN(TestDocumentFaults)
#include "test_documentfaults.moc"
