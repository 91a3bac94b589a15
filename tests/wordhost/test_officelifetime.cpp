// The office process lives and dies with us: killed in the middle of an operation it gives a clear
// error and the next operation starts a new office; it never outlives the program that started it.

#include "officetest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <thread>

using namespace office;
using namespace officetest;

// Most tests share m_office and kill or stop it; that works because the next operation, or
// ensureRunning(), starts a new process under the same Office object. Tests of a first start or a
// failing start use an Office and a folder of their own. For the end of the program itself a child
// program is run, since the test cannot die and still check the result.
class TestOfficeLifetime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void killedDuringAnOperation();
    void killedBetweenOperations();
    void shutdownAndStartAgain();
    void launchedOfficeIsTakenWhenNeeded();
    void firstLaunchPreparesTheProfileInTheBackground();
    void officeThatCannotBoot();
    void officeEndsWithItsProgram_data();
    void officeEndsWithItsProgram();
    void twoProgramsHaveTwoOffices();
    void profilesOfKilledProgramsAreRemoved();

private:
    static bool waitUntilGone(qint64 pid, int ms);
    // Starts the child program and gives the process id of the office it reports, or 0 if that
    // fails.
    qint64 startChild(QProcess& child, const QString& mode);

    QTemporaryDir m_dir;
    std::unique_ptr<Office> m_office;
};

void TestOfficeLifetime::initTestCase()
{
    QVERIFY(m_dir.isValid());
    OfficeOptions options;
    options.dataDir = m_dir.path();
    m_office = std::make_unique<Office>(options);
    m_office->ensureRunning();
}

void TestOfficeLifetime::cleanupTestCase()
{
    // Read before the reset, as afterwards there is no object left to ask.
    const qint64 pid = m_office->processId();
    m_office.reset();
    QVERIFY(processGone(pid));
}

// Looks before it waits, so a process already gone succeeds at once. The limit is checked between
// pauses of 20 ms and may be passed by a little.
bool TestOfficeLifetime::waitUntilGone(qint64 pid, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!processGone(pid)) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

void TestOfficeLifetime::killedDuringAnOperation()
{
    LoadOptions trusted;
    trusted.trusted = true;
    const auto doc = m_office->newDocument(trusted);
    // Wait takes milliseconds, so the macro runs for 20 seconds. It is killed after 0.7 seconds
    // and the call must fail within 10: a call that sat out the macro would take twice the limit.
    doc->setBasicModule(QStringLiteral("Slow"), QStringLiteral("Sub Sleep\n  Wait 20000\nEnd Sub\n"));
    const qint64 pid = m_office->processId();

    // callMacro() blocks this thread, so the kill must come from another. The process id is copied
    // into it and the Office object is not touched from there.
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ::kill(pid_t(pid), SIGKILL);
    });
    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        doc->callMacro(QStringLiteral("Slow.Sleep"));
    } catch (const dv::Error& e) {
        message = e.message();
    }
    // Joined before the first check, because a failed QVERIFY returns from the function, and
    // destroying a thread that is still joinable ends the program.
    killer.join();
    QVERIFY2(timer.elapsed() < 10000, "the call waited for the macro instead of failing");
    QVERIFY2(
        message.contains(QStringLiteral("The office ended unexpectedly while running the macro Slow.Sleep")),
        qPrintable(message));
    QVERIFY(!m_office->isRunning());

    // The document went with its office.
    DV_EXPECT_ERROR(doc->text(), "has ended");
    // The next operation starts a new office.
    const auto fresh =
        m_office->loadBytes(FlatOdt().bookmark(QStringLiteral("b"), QStringLiteral("works")).bytes());
    QCOMPARE(fresh->bookmarkText(QStringLiteral("b")), QStringLiteral("works"));
    // A different id proves that a new process was started. The old one may need a moment to
    // vanish, hence the wait.
    QVERIFY(m_office->processId() != pid);
    QVERIFY(waitUntilGone(pid, 5000));
}

void TestOfficeLifetime::killedBetweenOperations()
{
    const auto doc = m_office->newDocument();
    doc->appendParagraph(QStringLiteral("before"));
    const qint64 pid = m_office->processId();
    ::kill(pid_t(pid), SIGKILL);
    // Without this wait the next call could still reach an office that is about to die, and the
    // test would depend on timing.
    QVERIFY(waitUntilGone(pid, 5000));

    DV_EXPECT_ERROR(doc->storeToBytes(), "ended");
    // Asking an old document for work gives an error each time; it is not carried over to a new
    // office. Only the new document below starts one.
    DV_EXPECT_ERROR(doc->appendParagraph(QStringLiteral("after")), "has ended");
    const auto fresh = m_office->newDocument();
    fresh->appendParagraph(QStringLiteral("after"));
    QCOMPARE(m_office->loadBytes(fresh->storeToBytes(Format::Docx))->text(), QStringLiteral("after"));
}

void TestOfficeLifetime::shutdownAndStartAgain()
{
    const auto doc = m_office->newDocument();
    const qint64 pid = m_office->processId();
    m_office->shutdown();
    QVERIFY(!m_office->isRunning());
    // 0 stands for "no process"; the id must be read before the shutdown if it is needed later.
    QCOMPARE(m_office->processId(), 0);
    QVERIFY(waitUntilGone(pid, 5000));
    // The message tells a wanted shutdown from an office that died, for which the tests above
    // expect "has ended".
    DV_EXPECT_ERROR(doc->text(), "shut down");
    m_office->ensureRunning();
    QVERIFY(m_office->isRunning());
}

void TestOfficeLifetime::launchedOfficeIsTakenWhenNeeded()
{
    // Stopped first, so that launch() has a new process to start. The master profile already
    // exists in this data folder, so the process id is there as soon as launch() returns.
    m_office->shutdown();
    m_office->launch();
    const qint64 launched = m_office->processId();
    QVERIFY(launched > 0);
    QVERIFY(!m_office->isRunning()); // booting, not yet connected
    m_office->launch();              // a second launch starts nothing new
    QCOMPARE(m_office->processId(), launched);
    // The first operation waits for the booting office and connects to it; the unchanged id shows
    // that no second one was started.
    QCOMPARE(m_office->newDocument()->type(), 0);
    QCOMPARE(m_office->processId(), launched);
    QVERIFY(m_office->isRunning());
}

// The master profile of a new data folder is made by a whole office started and stopped: launch()
// leaves that to a thread of its own and returns, so that the window goes on meanwhile.
void TestOfficeLifetime::firstLaunchPreparesTheProfileInTheBackground()
{
    // A folder of its own, because m_dir has had its master profile since initTestCase() and would
    // leave nothing to prepare.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    OfficeOptions options;
    options.dataDir = dir.path();
    Office office(options);
    office.launch();
    QVERIFY(office.isPreparing());
    QVERIFY(!office.isLaunched());
    // launch() is called again on each poll: the first call only began the preparation, and a
    // later one starts the office once that is done. The inner parentheses keep the comma from
    // splitting the macro's arguments. 90 seconds allow for a whole office being started and
    // stopped first.
    QTRY_VERIFY_WITH_TIMEOUT((office.launch(), office.isLaunched()), 90000);
    QVERIFY(!office.isPreparing());
    QCOMPARE(office.newDocument()->type(), 0);
    const qint64 pid = office.processId();
    office.shutdown();
    QVERIFY(processGone(pid));
}

// An office that crashes while it boots prints a native stack trace: that goes to the log, the
// message is one sentence.
void TestOfficeLifetime::officeThatCannotBoot()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("soffice.bin"));
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "echo 'Fatal exception: Signal 11' >&2\n"
                 "for i in $(seq 1 30); do echo \"Stack frame $i: libmergedlo.so (+0x$i)\" >&2; done\n"
                 "kill -SEGV $$\n");
    // Closed before it is run: that writes out the buffered text, and Linux refuses to execute a
    // file that is still open for writing.
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    OfficeOptions options;
    options.dataDir = dir.filePath(QStringLiteral("data"));
    options.program = program;
    Office office(options);
    // Has to be set before the start. The test also fails if the warning never comes, and frame 30
    // is the last one, so the trace must reach the log to its end.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Stack frame 30: libmergedlo")));
    QString message;
    try {
        office.ensureRunning();
    } catch (const dv::Error& e) {
        message = e.message();
    }
    // Compared as a whole, so that no part of the stack trace can slip into the message.
    QCOMPARE(message, QStringLiteral("The office ended during its start (it crashed)."));
    QVERIFY(!office.isRunning());
}

qint64 TestOfficeLifetime::startChild(QProcess& child, const QString& mode)
{
    child.setProgram(QStringLiteral(OFFICE_TEST_CHILD));
    child.setArguments({m_dir.filePath(QStringLiteral("child")), mode});
    // The child's error output goes straight to that of the test; only its standard output is read
    // here, where the line with the office's id is expected.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    if (!child.waitForStarted(10000))
        return 0;
    QElapsedTimer timer;
    timer.start();
    // The child may have to make the master profile of its folder first, which takes a whole start
    // of the office, hence the long limit.
    while (!child.canReadLine() && timer.elapsed() < 90000)
        child.waitForReadyRead(1000);
    const QByteArray line = child.readLine().trimmed();
    if (!line.startsWith("office "))
        return 0;
    // Skips the seven characters of "office ", so "office 4711" gives 4711. A text that is no
    // number gives 0, the same as a failure.
    return line.mid(7).toLongLong();
}

void TestOfficeLifetime::officeEndsWithItsProgram_data()
{
    QTest::addColumn<QString>("mode");
    // 0 means that the child ends by itself and is sent nothing; in the other rows it waits for
    // the signal.
    QTest::addColumn<int>("signal");
    QTest::newRow("program returns") << "return" << 0;
    // _exit() runs no destructors and no exit handlers, and SIGKILL cannot be caught, so in these
    // rows the office must end without any help from the child's cleanup.
    QTest::newRow("program exits without cleaning up") << "_exit" << 0;
    QTest::newRow("program is killed") << "wait" << int(SIGKILL);
    QTest::newRow("program is terminated") << "wait" << int(SIGTERM);
    QTest::newRow("program crashes") << "wait" << int(SIGSEGV);
}

void TestOfficeLifetime::officeEndsWithItsProgram()
{
    QFETCH(QString, mode);
    QFETCH(int, signal);
    QProcess child;
    const qint64 officePid = startChild(child, mode);
    QVERIFY2(officePid > 0, "the child program did not report its office");
    // A child that ends by itself may be done already, and its office with it. In the other rows
    // the office must still be alive here, or its end would prove nothing.
    QVERIFY(!processGone(officePid) || signal == 0);
    if (signal != 0)
        ::kill(pid_t(child.processId()), signal);
    QVERIFY(child.waitForFinished(30000));
    QVERIFY2(waitUntilGone(officePid, 5000), "the office outlived its program");
}

void TestOfficeLifetime::twoProgramsHaveTwoOffices()
{
    QProcess child;
    const qint64 childOffice = startChild(child, QStringLiteral("wait"));
    QVERIFY(childOffice > 0);
    // Relies on m_office running already, from initTestCase() or as an earlier test left it.
    QVERIFY(m_office->processId() > 0);
    QVERIFY(childOffice != m_office->processId());
    // Our office is not disturbed by the other one.
    QCOMPARE(m_office->loadBytes(FlatOdt().paragraph(QStringLiteral("mine")).bytes())->text(),
             QStringLiteral("mine"));
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    QVERIFY(waitUntilGone(childOffice, 5000));
}

void TestOfficeLifetime::profilesOfKilledProgramsAreRemoved()
{
    // The folder of the child programs, which startChild() passes to them; the profile copy of
    // m_office lies elsewhere and does not disturb the count.
    const QDir run(m_dir.filePath(QStringLiteral("child/office/run")));
    QProcess killed;
    QVERIFY(startChild(killed, QStringLiteral("wait")) > 0);
    killed.kill();
    QVERIFY(killed.waitForFinished(10000));
    // A killed program leaves its profile copy behind ...
    QVERIFY(!run.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // ... and the next program that starts an office there removes it.
    QProcess next;
    QVERIFY(startChild(next, QStringLiteral("return")) > 0);
    QVERIFY(next.waitForFinished(30000));
    QCOMPARE(next.exitCode(), 0);
    // Empty means two things: the copy left by the killed program is gone, and the second program,
    // which returned normally, took away its own.
    QCOMPARE(run.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestOfficeLifetime)
#include "test_officelifetime.moc"
