// The office killed in the middle of the host's work: the operation fails with a clear error, the
// host keeps the document as it had it stored, and the next operation works in a new office.

#include "hosttest.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <csignal>
#include <thread>

using namespace hosttest;
using macrotest::FlatDoc;
using wordhost::WordHost;

class TestHostOfficeLost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void killedWhileFilling();
    void killedBeforeActivation();
    void killedInsideAMacro();
    void killedWhileTheDocumentRuns();

private:
    void killOffice();
    void expectFilled(WordHost& host, const QString& value);

    HostFixture f;
    QString m_template;
};

void TestHostOfficeLost::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false\ndorvalis.*.warning=false"));
    f.start();
    m_template = f.makeTemplate(
        QStringLiteral("letter.ott"), FlatDoc().bookmark("Name", "[name]", "Dear "), {"Name=1"},
        QStringLiteral("Public Sub AfterFormFields()\n"
                       "    If ThisComponent.getText().getString() Like \"*slow*\" Then Wait 20000\n"
                       "End Sub\n"));
}

void TestHostOfficeLost::cleanupTestCase()
{
    f.stop();
}

void TestHostOfficeLost::killOffice()
{
    const qint64 pid = f.office->processId();
    QVERIFY(pid > 0);
    ::kill(pid_t(pid), SIGKILL);
    QElapsedTimer timer;
    timer.start();
    while (!officetest::processGone(pid) && timer.elapsed() < 10000)
        QTest::qWait(20);
    QVERIFY(officetest::processGone(pid));
}

void TestHostOfficeLost::expectFilled(WordHost& host, const QString& value)
{
    const QString text = markersInOrder(f.body(host.SaveToBytes()).text);
    QVERIFY2(text.contains(QStringLiteral("Dear {Name_Start}%1{Name_End}").arg(value)), qPrintable(text));
}

void TestHostOfficeLost::killedWhileFilling()
{
    const auto host = f.host();
    bool kill = true;
    host->SetOnGetBookMarks([&](WordHost*, const dv::StringList&, dv::StringList& dest) {
        dest.append(QStringLiteral("Name=Smith"));
        if (std::exchange(kill, false))
            killOffice();
    });
    host->NewFromTemplate(m_template);
    host->SetTemplatePath(m_template);
    host->SetFillOnActivate(true);
    DV_EXPECT_ERROR(host->ActivateDocument(), "ended");
    // Nothing of the dead office is kept: the host has the document as it was made (made again
    // from its template in the next office).
    QCOMPARE(host->State(), wordhost::stLoaded);
    QVERIFY(!host->DocumentObject());
    QVERIFY(host->FillOnActivate());
    QVERIFY(f.body(host->SaveToBytes()).text.contains(QStringLiteral("Dear {Name[}[name]{]Name}")));

    host->ActivateDocument();
    QCOMPARE(host->State(), wordhost::stRunning);
    expectFilled(*host, QStringLiteral("Smith"));
}

void TestHostOfficeLost::killedBeforeActivation()
{
    // A document made and not yet stored waits in the office; with that office gone it is made
    // again from its template.
    const auto host = f.host();
    HostFixture::answerWith(*host, {{QStringLiteral("Name=Smith")}});
    host->NewFromTemplate(m_template);
    killOffice();
    QCOMPARE(host->State(), wordhost::stLoaded);
    host->SetTemplatePath(m_template);
    host->SetFillOnActivate(true);
    host->ActivateDocument();
    expectFilled(*host, QStringLiteral("Smith"));

    // Unless the template changed meanwhile: then it says so, and nothing else is made.
    const QString changing = f.makeTemplate(QStringLiteral("changing.ott"), FlatDoc().paragraph("first"), {});
    const QString changed = f.makeTemplate(QStringLiteral("changed.ott"), FlatDoc().paragraph("second"), {});
    const auto other = f.host();
    other->NewFromTemplate(changing);
    killOffice();
    QVERIFY(QFile::remove(changing));
    QVERIFY(QFile::copy(changed, changing));
    DV_EXPECT_ERROR(other->ActivateDocument(), "template has changed since");
    QCOMPARE(other->State(), wordhost::stLoaded);
    other->CloseDocument();
    other->DestroyDocument();
    QCOMPARE(other->State(), wordhost::stEmpty);
}

void TestHostOfficeLost::killedInsideAMacro()
{
    const auto host = f.host();
    HostFixture::answerWith(*host, {{QStringLiteral("Name=slow")}});
    host->NewFromTemplate(m_template);
    host->SetTemplatePath(m_template);
    host->SetFillOnActivate(true);
    const qint64 pid = f.office->processId();
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::kill(pid_t(pid), SIGKILL);
    });
    QElapsedTimer timer;
    timer.start();
    QString message;
    try {
        host->ActivateDocument();
    } catch (const dv::Error& e) {
        message = e.message();
    }
    killer.join();
    QVERIFY2(message.contains(QStringLiteral("ended")), qPrintable(message));
    QVERIFY(timer.elapsed() < 15000);
    QCOMPARE(host->State(), wordhost::stLoaded);

    HostFixture::answerWith(*host, {{QStringLiteral("Name=Jones")}});
    host->ActivateDocument();
    expectFilled(*host, QStringLiteral("Jones"));
}

void TestHostOfficeLost::killedWhileTheDocumentRuns()
{
    const auto host = f.host();
    HostFixture::answerWith(*host, {{QStringLiteral("Name=Smith")}});
    host->NewFromTemplate(m_template);
    host->SetTemplatePath(m_template);
    host->SetFillOnActivate(true);
    host->ActivateDocument();
    const QByteArray filled = host->SaveToBytes();
    host->DocumentObject()->appendParagraph(QStringLiteral("lost with the office"));
    killOffice();
    // Told by its type, not by its words: callers that ignore other failures must not ignore this.
    QVERIFY_THROWS_EXCEPTION(office::OfficeLost, host->SaveToBytes());
    QCOMPARE(host->State(), wordhost::stLoaded);
    // What was stored last is there; closing and discarding work without an office.
    QCOMPARE(host->SaveToBytes(), filled);
    host->ActivateDocument();
    expectFilled(*host, QStringLiteral("Smith"));
    QVERIFY(!host->DocumentObject()->text().contains(QStringLiteral("lost with the office")));
    host->CloseDocument();
    host->DestroyDocument();
    QCOMPARE(host->State(), wordhost::stEmpty);
}

QTEST_GUILESS_MAIN(TestHostOfficeLost)
#include "test_hostofficelost.moc"
