// The template workspace shown in place (an X server and an office with windows): the keyboard
// follows the user's clicks between the office's view and the Functions tree, and comes back after
// a box of ours closes, to where it was before.

#include "wordhost/office/frame.h"
#include "workspacefixture.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

// After Qt's headers: the X11 headers' macros clash with Qt's names.
#include "embed/x11probe.h"

class TestWorkspaceKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void keysGoToTheTreeClicked();
    void keyboardBackAfterABox_data();
    void keyboardBackAfterABox();

private:
    Window officeWindow() const
    {
        office::EmbeddedFrame* frame = f.wordHost()->embeddedFrame();
        return frame ? Window(frame->officeWindow()) : 0;
    }
    // A click on the node as the user clicks, through the X server.
    void clickOn(const QString& path) const;
    QString documentText() const { return f.wordHost()->DocumentObject()->text(); }
    // The office's view takes the keyboard, as after a click into the document.
    void keyboardToTheOffice() const;

    WorkspaceFixture f;
    std::unique_ptr<x11probe::Probe> m_x;
};

void TestWorkspaceKeys::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("The office's view in the workspace needs an X server (DISPLAY) and Qt on xcb.");
    m_x = std::make_unique<x11probe::Probe>();
    QVERIFY(m_x->isOpen());
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false\ndorvalis.*.info=false"));
    f.startWorkspace();
    QVERIFY(!QTest::currentTestFailed());
    f.addTemplateRow(QStringLiteral("Keys"), f.makeTemplate(QStringLiteral("keys.ott"), {"A", "B"}));
    QVERIFY(f.open(QStringLiteral("Keys")));
    QVERIFY(f.workspaceShown());
    QCOMPARE(f.wordHost()->State(), wordhost::stUIActive);
    QVERIFY(officeWindow() != 0);
    f.functions()->expandAll();
}

void TestWorkspaceKeys::cleanupTestCase()
{
    if (f.window)
        f.closeWithoutSaving();
}

void TestWorkspaceKeys::keyboardToTheOffice() const
{
    office::EmbeddedFrame* frame = f.wordHost()->embeddedFrame();
    QVERIFY(frame->giveFocus());
    // Whatever the office still does about its focus is done before the user goes on.
    frame->settle();
    QTest::qWait(200);
    QTRY_VERIFY(m_x->keyboardWithView(officeWindow(), f.window->winId()));
    // On a busy machine the office may still be at its own focus change: a user waits for the
    // cursor to blink before clicking elsewhere.
    QTest::qWait(500);
    frame->settle();
    QTRY_VERIFY(m_x->keyboardWithView(officeWindow(), f.window->winId()));
}

void TestWorkspaceKeys::clickOn(const QString& path) const
{
    QTreeWidgetItem* node = f.function(path);
    f.functions()->scrollToItem(node);
    const QPoint at =
        f.functions()->viewport()->mapTo(f.window.get(), f.functions()->visualItemRect(node).center());
    m_x->click(f.window->winId(), at.x(), at.y());
    QTRY_COMPARE(f.functions()->currentItem(), node);
}

// Enter and Space tie the function clicked, and nothing is typed into the template.
void TestWorkspaceKeys::keysGoToTheTreeClicked()
{
    const QString before = documentText();
    keyboardToTheOffice();
    f.selectBookmark(QStringLiteral("A"));

    clickOn(QStringLiteral("Fields/All/Surname"));
    QTRY_COMPARE(m_x->focusWindow(), Window(f.window->winId()));
    QTest::qWait(200);
    QTRY_COMPARE(m_x->focusWindow(), Window(f.window->winId()));
    m_x->pressKeys({XK_Return});
    QTRY_COMPARE(f.listed(), QStringLiteral("A=Surname,B=0"));
    QCOMPARE(f.currentBookmark(), QStringLiteral("B"));
    m_x->pressKeys({XK_space});
    QTRY_COMPARE(f.listed(), QStringLiteral("A=Surname,B=Surname"));
    QTest::qWait(200);
    QCOMPARE(documentText(), before);
}

void TestWorkspaceKeys::keyboardBackAfterABox_data()
{
    QTest::addColumn<bool>("officeHadIt");
    QTest::newRow("the tree had the keyboard") << false;
    QTest::newRow("the office's view had it") << true;
}

// A box of ours, answered by the user: afterwards the keyboard is where it was before, and the
// program's keys work without a click into the window.
void TestWorkspaceKeys::keyboardBackAfterABox()
{
    QFETCH(bool, officeHadIt);
    if (officeHadIt) {
        keyboardToTheOffice();
    } else {
        clickOn(QStringLiteral("Fields/All/City"));
        QTRY_COMPARE(m_x->focusWindow(), Window(f.window->winId()));
    }

    bool shown = false;
    QTimer::singleShot(300, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = true;
        box->button(QMessageBox::Ok)->click();
    });
    dv::Ui::setInteractive(true);
    dv::Ui::showInformation(f.window.get(), QStringLiteral("Dorvalis"), QStringLiteral("A message"));
    dv::Ui::setInteractive(false);
    QVERIFY(shown);
    if (officeHadIt)
        QTRY_VERIFY(m_x->keyboardWithView(officeWindow(), f.window->winId()));
    else
        QTRY_COMPARE(m_x->focusWindow(), Window(f.window->winId()));

    // F1, Help: handed over by the office's view or taken by our window.
    QSignalSpy help(f.action("HelpCmd"), &QAction::triggered);
    m_x->pressKeys({XK_F1});
    QVERIFY(help.wait(5000));
    dv::Ui::reset();
}

int main(int argc, char** argv)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    dv::Application app(argc, argv);
    dv::Ui::setInteractive(false);
    TestWorkspaceKeys test;
    return dvtest::exec(&test, argc, argv);
}

#include "test_workspacekeys.moc"
