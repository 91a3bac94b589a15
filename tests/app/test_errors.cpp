// The general error display: an error an operation lets through is shown titled with the application
// title, with a stop icon and OK, and the program goes on.

#include "shelltest.h"

#include <QTimer>
#include <memory>
#include <stdexcept>

using dv::Command;

class TestErrors : public QObject
{
    Q_OBJECT

private:
    static dv::Ui::ShownBox onlyBox()
    {
        const auto boxes = dv::Ui::takeShownBoxes();
        if (boxes.size() != 1)
            return {};
        return boxes[0];
    }

private Q_SLOTS:
    void cleanup() { dv::Ui::reset(); }

    void commandHandlerThrows_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("message");
        QTest::newRow("dv::Error") << false << "The archive is locked.";
        QTest::newRow("std::exception") << true << "bad value";
    }

    void commandHandlerThrows()
    {
        QFETCH(bool, standard);
        QFETCH(QString, message);
        Workspace ws;
        PageDouble* page = nullptr;
        TMainWindow window(ws.programFile(), withDouble(1, &page));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F3);
        QCOMPARE(window.shownPage(), 1);
        dv::Ui::reset();

        page->enabled = {Command::Save};
        page->onRun = [&](Command) {
            if (standard)
                throw std::runtime_error(message.toStdString());
            throw dv::Error(message);
        };
        window.updateActions();
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);

        const dv::Ui::ShownBox box = onlyBox();
        QCOMPARE(box.text, message);
        QCOMPARE(box.title, QStringLiteral("Dorvalis"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});

        // The program goes on: the same command runs again, and another one too.
        page->onRun = nullptr;
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(page->log.last(), QStringLiteral("run Save"));
        page->enabled.clear();
        window.updateActions();
        QTest::keyClick(&window, Qt::Key_F4);
        QCOMPARE(window.shownPage(), 2);
        QCOMPARE(dv::Ui::takeShownBoxes().size(), 0);
    }

    // What an event handler outside the command table lets through stops at the event boundary.
    void eventHandlerThrows()
    {
        bool after = false;
        QTimer::singleShot(0, [] { throw dv::Error(QStringLiteral("timer failed")); });
        QTimer::singleShot(5, [&] { after = true; });
        QTRY_VERIFY(after);
        const dv::Ui::ShownBox box = onlyBox();
        QCOMPARE(box.text, QStringLiteral("timer failed"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("Dorvalis"));
    }

    // A leaving page that fails ends the switch: the old page stays shown.
    void leavingFails()
    {
        Workspace ws;
        PageDouble* page = nullptr;
        TMainWindow window(ws.programFile(), withDouble(1, &page));
        window.updateActions();
        window.findChild<QAction*>(QStringLiteral("Templates"))->trigger();
        page->enabled = {Command::Save};
        page->onRun = [](Command) { throw dv::Error(QStringLiteral("Disk full.")); };
        dv::Ui::setNextAnswer(QMessageBox::Yes);
        window.updateActions();
        window.findChild<QAction*>(QStringLiteral("DB"))->trigger();
        const auto boxes = dv::Ui::takeShownBoxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].text, QStringLiteral("Save changes?"));
        QCOMPARE(boxes[1].text, QStringLiteral("Disk full."));
        QCOMPARE(window.shownPage(), 1);
        QVERIFY(!page->log.contains(QStringLiteral("leave")));
    }
};

DV_GUI_TEST_MAIN(TestErrors)
#include "test_errors.moc"
