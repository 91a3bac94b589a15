// The office's commands and endings in a frame of ours: its Save and Close go to us, what would
// load other documents into the frame is refused, Save As saves a copy; the document closed in
// either order, with an office dialog open, by the office itself, and the office shut down or
// killed: the frame is cleaned up, reported, and the office shows documents as before.

#include "embedtest.h"

#include <csignal>

using namespace embedtest;

class TestEmbedCommands : public EmbedTest
{
    Q_OBJECT

private Q_SLOTS:
    void officeSaveAndCloseGoToUs_data();
    void officeSaveAndCloseGoToUs();
    void officeCommandsKeptOut_data();
    void officeCommandsKeptOut();
    void saveAsKeepsTheDocumentOurs();
    void unreadableDocuments_data();
    void unreadableDocuments();
    void closedWhileAnOfficeDialogIsOpen();
    void closedInEitherOrder_data();
    void closedInEitherOrder();
    void officeClosesTheDocumentItself();
    void officeEnds_data();
    void officeEnds();
    void hiddenChangedDocumentAtShutdown();
};

void TestEmbedCommands::officeSaveAndCloseGoToUs_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("save");
    QTest::newRow("Save") << ".uno:Save" << true;
    QTest::newRow("Save All") << ".uno:SaveAll" << true;
    QTest::newRow("Ctrl+S") << "Ctrl+S" << true;
    QTest::newRow("Close") << ".uno:CloseDoc" << false;
    QTest::newRow("Close Window") << ".uno:CloseWin" << false;
    QTest::newRow("Exit") << ".uno:Quit" << false;
}

// Our commands decide; the office saves nothing, closes nothing and asks nothing (the document is
// changed, so it would ask "Save changes?").
void TestEmbedCommands::officeSaveAndCloseGoToUs()
{
    QFETCH(QString, command);
    QFETCH(bool, save);
    const auto doc = show(paragraphs({QStringLiteral("changed")}));
    doc->appendParagraph(QStringLiteral("more"));
    QTRY_VERIFY(doc->isModified());
    QSignalSpy saves(m_frame.get(), &EmbeddedFrame::saveRequested);
    QSignalSpy closes(m_frame.get(), &EmbeddedFrame::closeRequested);
    QSignalSpy lost(m_frame.get(), &EmbeddedFrame::viewLost);
    if (command.startsWith(QLatin1String("Ctrl+"))) {
        QVERIFY(m_frame->giveFocus());
        m_x->pressKeys({XK_Control_L, XK_s});
    } else {
        QVERIFY(m_frame->dispatch(command));
    }
    QSignalSpy& expected = save ? saves : closes;
    QVERIFY(expected.wait(5000));
    m_frame->settle();
    QTest::qWait(100);
    QCOMPARE(saves.count(), save ? 1 : 0);
    QCOMPARE(closes.count(), save ? 0 : 1);
    QCOMPARE(lost.count(), 0);
    QVERIFY(m_frame->isShowing());
    QVERIFY(doc->isModified());
    QCOMPARE(doc->text(), QStringLiteral("changed\nmore"));
    QVERIFY(m_office->isRunning());
}

void TestEmbedCommands::officeCommandsKeptOut_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("New") << ".uno:AddDirect";
    QTest::newRow("New from the menu") << "private:factory/swriter";
    QTest::newRow("Templates") << ".uno:NewDoc";
    QTest::newRow("Open") << ".uno:Open";
    QTest::newRow("Open Remote") << ".uno:OpenRemote";
    QTest::newRow("Recent Documents") << ".uno:RecentFileList";
    QTest::newRow("a recent document") << "file:///tmp/recent.odt";
    QTest::newRow("Start Center") << "service:com.sun.star.frame.StartModule";
    QTest::newRow("New Window") << ".uno:NewWindow";
    QTest::newRow("Reload") << ".uno:Reload";
}

void TestEmbedCommands::officeCommandsKeptOut()
{
    QFETCH(QString, command);
    const auto doc = show(paragraphs({QStringLiteral("stays")}));
    QSignalSpy lost(m_frame.get(), &EmbeddedFrame::viewLost);
    QVERIFY(!m_frame->dispatch(command));
    // Commands of the office that leave the frame alone still run.
    QVERIFY(m_frame->dispatch(QStringLiteral(".uno:SelectAll")));
    m_frame->settle();
    QTest::qWait(100);
    QCOMPARE(lost.count(), 0);
    QVERIFY(m_frame->isShowing());
    QCOMPARE(doc->text(), QStringLiteral("stays"));
}

// Save As would make the office's file the saved one and leave our changes unsaved without a
// question; the office saves a copy instead (its dialog, which the user asked for, says so).
void TestEmbedCommands::saveAsKeepsTheDocumentOurs()
{
    const auto doc = show(paragraphs({QStringLiteral("a copy of me")}));
    doc->appendParagraph(QStringLiteral("changed"));
    QTRY_VERIFY(doc->isModified());
    const Window dialog = openSaveCopyDialog();
    QVERIFY(dialog);
    m_x->clickInto(dialog, dialog, 10, 10);
    m_x->pressKeys({XK_Escape});
    QTRY_VERIFY(!m_x->isViewable(dialog));
    QVERIFY(doc->isModified());
    QVERIFY(m_frame->isShowing());
    QSignalSpy saves(m_frame.get(), &EmbeddedFrame::saveRequested);
    QVERIFY(m_frame->dispatch(QStringLiteral(".uno:Save")));
    QVERIFY(saves.wait(5000));
}

void TestEmbedCommands::unreadableDocuments_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("frameStays");
    // The office cannot open it at all: the frame stays empty, ready for the next document.
    QTest::newRow("damaged ODF package") << "package"
                                         << "the file is damaged" << true;
    // The office reads it as plain text, which we refuse: closed, and the frame with it.
    QTest::newRow("cut-off flat ODF") << "cut"
                                      << "neither a Word nor an OpenDocument text" << false;
}

// A clear error, no question of the office, nothing reported as lost, and the next document is
// shown as before.
void TestEmbedCommands::unreadableDocuments()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    QFETCH(bool, frameStays);
    QByteArray bytes;
    if (damage == QLatin1String("package")) {
        bytes = m_office->loadBytes(paragraphs({QStringLiteral("to be damaged")}))->storeToBytes(Format::Odt);
        for (qsizetype i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i)
            bytes[i] = char(i * 7);
    } else {
        bytes = paragraphs({QStringLiteral("cut off")});
        bytes.chop(bytes.size() / 2);
    }
    newFrame();
    QSignalSpy lost(m_frame.get(), &EmbeddedFrame::viewLost);
    DV_EXPECT_ERROR(m_frame->loadBytes(bytes), message);
    QVERIFY(!m_frame->isShowing());
    QCOMPARE(m_frame->isGone(), !frameStays);
    QTest::qWait(200);
    QCOMPARE(lost.count(), 0);
    if (frameStays) {
        const auto doc = m_frame->loadBytes(paragraphs({QStringLiteral("after the damaged one")}));
        m_frame->settle();
        QCOMPARE(doc->text(), QStringLiteral("after the damaged one"));
        QVERIFY(m_x->isViewable(m_frame->officeWindow()));
    } else {
        QVERIFY(m_x->childrenOf(m_host->winId()).isEmpty());
        verifyOfficeStillLoads();
    }
}

// The user has opened a dialog of the office on the document (Save As) and then closes the
// document through us: the office refuses until its dialog is done, and taking its window away
// under the dialog would crash it. The view goes out of sight at once, the rest when the dialog is
// done.
void TestEmbedCommands::closedWhileAnOfficeDialogIsOpen()
{
    auto doc = show(paragraphs({QStringLiteral("a dialog is open")}));
    const Window theirs = m_frame->officeWindow();
    const Window dialog = openSaveCopyDialog();
    QVERIFY(dialog);
    m_frame->close();
    QVERIFY(doc->isClosed());
    QVERIFY(m_frame->isGone());
    QTRY_VERIFY(!m_x->isViewable(theirs));
    QTest::qWait(500);
    QVERIFY(m_office->isRunning());
    QVERIFY(m_x->isViewable(dialog));

    m_x->clickInto(dialog, dialog, 10, 10);
    m_x->pressKeys({XK_Escape});
    QTRY_VERIFY(!m_x->exists(theirs));
    QVERIFY(m_office->isRunning());
    verifyOfficeStillLoads();
}

void TestEmbedCommands::closedInEitherOrder_data()
{
    QTest::addColumn<bool>("frameFirst");
    QTest::newRow("frame closed first") << true;
    QTest::newRow("document closed first") << false;
}

// A changed document goes without a question, the office's window goes from ours, nothing is
// reported as lost, and the office loads and shows documents as before.
void TestEmbedCommands::closedInEitherOrder()
{
    QFETCH(bool, frameFirst);
    auto doc = show(paragraphs({QStringLiteral("to be closed")}));
    doc->appendParagraph(QStringLiteral("changed"));
    QTRY_VERIFY(doc->isModified());
    const Window theirs = m_frame->officeWindow();
    QSignalSpy lost(m_frame.get(), &EmbeddedFrame::viewLost);
    if (frameFirst) {
        m_frame->close();
        QVERIFY(doc->isClosed());
        QVERIFY(m_frame->isGone());
        doc.reset();
    } else {
        doc.reset();
        QVERIFY(!m_frame->isShowing());
        m_frame->close();
    }
    QTRY_VERIFY(!m_x->exists(theirs));
    QTest::qWait(200);
    QCOMPARE(lost.count(), 0);
    QVERIFY(m_x->childrenOf(m_host->winId()).isEmpty());
    verifyOfficeStillLoads();
}

// A macro (or anything else not handed to us) closes the document: the frame is cleaned up and
// reported, the document's content at closing is kept, and the next document is shown as before.
void TestEmbedCommands::officeClosesTheDocumentItself()
{
    LoadOptions trusted;
    trusted.trusted = true;
    const auto closer = m_office->newDocument(trusted);
    closer->setBasicModule(QStringLiteral("Closer"),
                           QStringLiteral("Sub CloseIt(doc)\n  doc.close(True)\nEnd Sub\n"));
    const auto doc = show(paragraphs({QStringLiteral("closed by the office")}));
    doc->appendParagraph(QStringLiteral("last change"));
    const Window theirs = m_frame->officeWindow();
    QSignalSpy lost(m_frame.get(), &EmbeddedFrame::viewLost);

    closer->callMacroFor(*doc, QStringLiteral("Closer.CloseIt"));
    QVERIFY(lost.wait(5000));
    QCOMPARE(lost.at(0).at(0).value<ViewLoss>(), ViewLoss::DocumentClosed);
    QVERIFY(!lost.at(0).at(1).toString().isEmpty());
    QVERIFY(m_frame->isGone());
    QVERIFY(doc->isClosed());
    DV_EXPECT_ERROR(doc->text(), "closed");
    QTRY_VERIFY(!m_x->exists(theirs));
    const auto kept = m_office->loadBytes(m_frame->contentAtLoss());
    QCOMPARE(kept->text(), QStringLiteral("closed by the office\nlast change"));
    QTest::qWait(200);
    QCOMPARE(lost.count(), 1);
    verifyOfficeStillLoads();
}

void TestEmbedCommands::officeEnds_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("shut down") << false;
    QTest::newRow("killed") << true;
}

// Our window stays, the frame reports the loss and cleans up without calling a dead office, and
// the next office shows documents again.
void TestEmbedCommands::officeEnds()
{
    QFETCH(bool, killed);
    const auto doc = show(paragraphs({QStringLiteral("the office ends")}));
    doc->appendParagraph(QStringLiteral("changed"));
    QTRY_VERIFY(doc->isModified());
    QSignalSpy lost(m_frame.get(), &EmbeddedFrame::viewLost);
    QElapsedTimer timer;
    timer.start();
    if (killed) {
        ::kill(pid_t(m_office->processId()), SIGKILL);
    } else {
        m_office->shutdown();
        // It ends by itself, without a question waiting until it is killed.
        QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
    }
    QVERIFY(lost.wait(10000));
    QCOMPARE(lost.at(0).at(0).value<ViewLoss>(), killed ? ViewLoss::OfficeDied : ViewLoss::OfficeQuit);
    QVERIFY(m_frame->isGone());
    QVERIFY(doc->isClosed());
    QVERIFY(m_host->isVisible());
    QTRY_VERIFY(m_x->childrenOf(m_host->winId()).isEmpty());
    m_frame->close();
    QTest::qWait(100);
    QCOMPARE(lost.count(), 1);

    m_office->ensureRunning();
    verifyOfficeStillLoads();
}

// The office with windows never asks about a changed document nobody sees.
void TestEmbedCommands::hiddenChangedDocumentAtShutdown()
{
    m_office->ensureRunning();
    const auto hidden = m_office->loadBytes(paragraphs({QStringLiteral("hidden")}));
    hidden->appendParagraph(QStringLiteral("changed"));
    QTRY_VERIFY(hidden->isModified());
    QElapsedTimer timer;
    timer.start();
    m_office->shutdown();
    QVERIFY2(timer.elapsed() < 2500, qPrintable(QString::number(timer.elapsed())));
    m_office->ensureRunning();
}

DORVALIS_EMBED_TEST_MAIN(TestEmbedCommands)

#include "test_embedcommands.moc"
