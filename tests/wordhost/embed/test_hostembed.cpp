// The host control with its document shown in place: the office's view in the control's window,
// filling while shown, the keyboard, the activation rules, the verbs, the office's own Close, and
// the office's own window where embedding is refused.

#include "../../common/testrun.h"
#include "host/hosttest.h"
#include "wordhost/office/frame.h"
#include "wordhost/ui/mswordole.h"

// Before the X11 headers, whose macros clash with Qt's names.
#include <QTreeWidget>

#include "x11probe.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using hosttest::Answer;
using hosttest::HostFixture;
using macrotest::FlatDoc;
using wordhost::TMSWordOle;

// Drives one host control at a time in a real X11 window and checks two sides: what the control
// reports through its state, text and signals, and what the X server reports about windows,
// geometry and keyboard focus. The window, its tree, the Save action and the office are shared by
// the whole run, while init() places a new control in the layout and cleanup() deletes it, so no
// document carries over. A typical test loads bytes through host(), calls ActivateDocument(), acts
// by simulated input, verb or macro, and compares State() and the text. Effects that come back
// from the office or the X server arrive later, so they are awaited with QTRY_ checks or signal
// spies.
class TestHostEmbed : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void coversTheControlAndFollowsResizes();
    void filledWhileShown();
    void typedTextAndOurShortcuts();
    void clickOnOursTakesTheKeyboard();
    void activationRules_data();
    void activationRules();
    void verbs();
    void verbMenu_data();
    void verbMenu();
    void officeClosesTheView_data();
    void officeClosesTheView();
    void refusedEmbeddingOpensTheOfficeWindow();

private:
    QByteArray letter(const QString& text) const;
    // A new host control in the window, in place of the last one.
    void newControl();
    // The control's area inside its edge, in device pixels.
    QRect clientRect() const
    {
        // With a border of 1 at pixel ratio 1, a control of 1000 by 400 gives a rectangle at (1,
        // 1) of 998 by 398; with a border of 0 it is the whole control.
        const int b = m_control->borderWidth();
        return QRect(QPoint(b, b), (m_control->size() - QSize(2 * b, 2 * b)) * m_control->devicePixelRatio());
    }
    quint64 officeWindowOf(TMSWordOle* control) const;
    // The office closes the control's document by itself, as a macro would.
    void officeClosesTheDocument();

    HostFixture f;
    std::unique_ptr<x11probe::Probe> m_x;
    std::unique_ptr<QWidget> m_window;
    QVBoxLayout* m_layout = nullptr;
    // The layout makes the window its parent, yet it is replaced and deleted by hand between
    // tests. Deleting it also takes it out of the layout, and the pointer must then be null or
    // new, because the next delete acts on it.
    TMSWordOle* m_control = nullptr;
    QAction* m_save = nullptr;
    QTreeWidget* m_tree = nullptr;
    // The top-level windows seen at the end of init(); cleanup() reports those that were not among
    // them.
    QList<Window> m_shownBefore;
};

void TestHostEmbed::initTestCase()
{
    // A skip here skips all tests, but cleanupTestCase() still runs, then with a null control and
    // a null window, which delete and reset() both accept.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("There is no X11 display (DISPLAY is not set): showing documents in place needs an X server.");
    // main() asks for xcb when there is a display, but a -platform argument overrides that, so the
    // platform really in use is checked too.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Qt does not run on X11 (xcb): showing documents in place needs it.");
    m_x = std::make_unique<x11probe::Probe>();
    QVERIFY(m_x->isOpen());
    f.start(false);

    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(QStringLiteral("Host test"));
    m_layout = new QVBoxLayout(m_window.get());
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(new QLabel(QStringLiteral("tool bar")));
    m_tree = new QTreeWidget;
    m_tree->setHeaderHidden(true);
    // Three entries are the least that clickOnOursTakesTheKeyboard() needs: the first is current,
    // the second is clicked and the third is reached with the Down key.
    for (const char* caption : {"first", "second", "third"})
        m_tree->addTopLevelItem(new QTreeWidgetItem({QLatin1String(caption)}));
    m_layout->addWidget(m_tree);
    m_layout->addWidget(new QLabel(QStringLiteral("status bar")));
    // Added to the window, the shortcut works wherever the focus is among our widgets.
    // typedTextAndOurShortcuts() presses the same keys while the office has the keyboard.
    m_save = new QAction(QStringLiteral("Save"), m_window.get());
    m_save->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    m_window->addAction(m_save);
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestHostEmbed::cleanupTestCase()
{
    // The control was given a plain pointer to the office, so it goes before f.stop(), and the
    // window that would otherwise delete it goes in between.
    delete m_control;
    m_control = nullptr;
    m_window.reset();
    f.stop();
}

void TestHostEmbed::init()
{
    newControl();
    // The keyboard back in our window (an earlier test gave it to the office).
    m_window->activateWindow();
    QTRY_VERIFY(m_window->isActiveWindow());
    // Taken last, once our window is up and active, so that our own windows count as known and do
    // not show up as new in cleanup().
    m_shownBefore = m_x->shownTopLevels();
}

void TestHostEmbed::cleanup()
{
    // A window of the office other than the view in our control would be a dialog waiting for a
    // person.
    QTest::qWait(200);
    QStringList appeared;
    for (Window w : m_x->shownTopLevels()) {
        if (!m_shownBefore.contains(w))
            appeared.append(m_x->nameOf(w));
    }
    // The names are collected while the windows still exist, and the control is deleted before the
    // check, because a failing QVERIFY2 returns at once and would leave the control and its view
    // behind.
    delete m_control;
    m_control = nullptr;
    QVERIFY2(appeared.isEmpty(), qPrintable(QStringLiteral("windows appeared: ") + appeared.join(", ")));
}

void TestHostEmbed::newControl()
{
    delete m_control;
    m_control = new TMSWordOle;
    m_control->setObjectName(QStringLiteral("MSWordOle"));
    // All controls share the fixture's one office, so a document closed badly by one test can
    // disturb the tests after it.
    m_control->setOffice(f.office.get());
    m_control->host().setProgramDir(f.dir.path());
    m_control->host().setDataDir(f.path(QStringLiteral("data")));
    m_control->SetDotFileName(QStringLiteral("Folvane.ott"));
    m_control->setShowMode(TMSWordOle::ShowMode::InPlace);
    // Index 1 lies between the tool bar label and the tree. The stretch of 1 gives the control the
    // spare height, as the other entries have a stretch of 0.
    m_layout->insertWidget(1, m_control, 1);
    // The layout sizes the control only when events are processed. Tests click at two thirds of
    // its height and compare its geometry, so they need the final size.
    QTRY_VERIFY(m_control->isVisible() && m_control->height() > 300);
}

// The macro lives in a second document and receives the control's document as its argument, so the
// running code is not part of what it closes. The control is not told beforehand and learns of the
// closing only from the office, which is why callers wait for the state to change.
void TestHostEmbed::officeClosesTheDocument()
{
    office::LoadOptions trusted;
    // The macro has to run, and macros run only in trusted documents.
    trusted.trusted = true;
    const auto closer = f.office->newDocument(trusted);
    closer->setBasicModule(QStringLiteral("Closer"),
                           QStringLiteral("Sub CloseIt(doc)\n  doc.close(True)\nEnd Sub\n"));
    closer->callMacroFor(*m_control->DocumentObject(), QStringLiteral("Closer.CloseIt"));
}

quint64 TestHostEmbed::officeWindowOf(TMSWordOle* control) const
{
    // 0 stands for no embedded view, which is also the case when the document is open in the
    // office's own window.
    return control->embeddedFrame() ? control->embeddedFrame()->officeWindow() : 0;
}

QByteArray TestHostEmbed::letter(const QString& text) const
{
    return FlatDoc().paragraph(text).bytes();
}

void TestHostEmbed::coversTheControlAndFollowsResizes()
{
    // The spy has to exist before ActivateDocument(), as it counts only signals sent after it was
    // made.
    QSignalSpy activated(m_control, &TMSWordOle::activated);
    m_control->host().LoadFromBytes(letter(QStringLiteral("Shown in place")));
    m_control->ActivateDocument();
    QCOMPARE(m_control->State(), wordhost::stUIActive);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(m_control->DocumentObject()->text(), QStringLiteral("Shown in place"));
    const Window theirs = officeWindowOf(m_control);
    QVERIFY(theirs != 0);
    // The X server is asked for a descendant rather than a direct child, so windows in between do
    // not matter.
    QVERIFY(m_x->isDescendant(theirs, m_control->winId()));
    QVERIFY(m_x->isViewable(theirs));
    QTRY_COMPARE(m_x->geometryIn(theirs, m_control->winId()), clientRect());
    // Without an edge the view takes the whole control.
    m_control->SetBorderStyle(TMSWordOle::bsNone);
    QTRY_COMPARE(m_x->geometryIn(theirs, m_control->winId()), clientRect());
    // Shows that the edge really went to 0. Had the style changed nothing, clientRect() would
    // still describe the old edge and the comparison above would pass all the same.
    QCOMPARE(clientRect().topLeft(), QPoint(0, 0));
    m_control->SetBorderStyle(TMSWordOle::bsSingle);

    // Larger first, then smaller than at the start, so the view has to follow in both directions.
    m_window->resize(1200, 820);
    QTRY_COMPARE(m_x->geometryIn(theirs, m_control->winId()), clientRect());
    m_window->resize(900, 600);
    QTRY_COMPARE(m_x->geometryIn(theirs, m_control->winId()), clientRect());
    if (const QString shot = qEnvironmentVariable("DORVALIS_HOST_SCREENSHOT"); !shot.isEmpty()) {
        QTest::qWait(300);
        QVERIFY(m_x->grab(DefaultRootWindow(m_x->display())).save(shot));
    }
    // The window is shared, so the later tests get back the size they started with.
    m_window->resize(1000, 700);

    // Closing keeps the content parked; the control draws itself again.
    QSignalSpy deactivated(m_control, &TMSWordOle::deactivated);
    m_control->CloseDocument();
    QCOMPARE(m_control->State(), wordhost::stLoaded);
    QCOMPARE(deactivated.count(), 1);
    // The id was kept from before the closing, since the control may have no frame left to ask for
    // it.
    QTRY_VERIFY(!m_x->exists(theirs));
    QVERIFY(!m_control->host().ParkedData().isEmpty());
}

void TestHostEmbed::filledWhileShown()
{
    // The name goes to a bookmark and the city to a text field, so both kinds of place are filled
    // in one run. The first is checked in the document's text, the second in the field's result.
    const QString templatePath = f.makeTemplate(
        QStringLiteral("letter.ott"),
        FlatDoc().bookmark("Name", "[name]", "Dear ", ",").textField("City", "[city]"), {"Name=1", "City=2"});
    HostFixture::answerWith(m_control->host(), {{"Name=Anna Müller"}, {"City=Bern"}});
    m_control->NewFromTemplate(templatePath);
    m_control->SetTemplatePath(templatePath);
    // No separate call fills the document here: with this set, ActivateDocument() does it, so the
    // answers must be in place before.
    m_control->SetFillOnActivate(true);
    m_control->ActivateDocument();
    QCOMPARE(m_control->State(), wordhost::stUIActive);
    const QString text = m_control->DocumentObject()->text();
    QVERIFY2(text.contains(QStringLiteral("Anna Müller")), qPrintable(text));
    QCOMPARE(m_control->DocumentObject()->formFields().value(0).result, QStringLiteral("Bern"));
    // Filled, so the user is asked to save it.
    QVERIFY(!m_control->IsSaved());
    // Saved while the document is still shown, so the bytes must come from the filled document and
    // not from the empty template.
    const QByteArray stored = m_control->host().SaveToBytes();
    QVERIFY(f.body(stored).text.contains(QStringLiteral("Anna Müller")));
}

void TestHostEmbed::typedTextAndOurShortcuts()
{
    m_control->host().LoadFromBytes(letter(QStringLiteral("Text")));
    m_control->ActivateDocument();
    office::Document* doc = m_control->DocumentObject();
    QVERIFY(doc);
    QSignalSpy saved(&m_control->host(), &wordhost::WordHost::savedChanged);
    // The empty last paragraph is where Ctrl+End lands, so the text becomes "Text", a line break
    // and "typed here", and the endsWith check below can tell whether anything followed.
    doc->appendParagraph(QString()); // the cursor stays at the start; typed at the end below
    // Appending counts as a change, so the mark is cleared; IsSaved() can then turn false only
    // through the typing.
    doc->setModified(false);

    // Half the width and two thirds of the height lie below the office's tool bars, in the page,
    // so the click puts the keyboard into the document and not on a button.
    m_x->clickInto(m_window->winId(), m_control->winId(), m_control->width() / 2,
                   m_control->height() * 2 / 3);
    QTest::qWait(200);
    m_x->pressKeys({XK_Control_L, XK_End});
    m_x->type(QStringLiteral("typed here"));
    QTRY_VERIFY2(doc->text().contains(QStringLiteral("typed here")), qPrintable(doc->text()));
    QTRY_VERIFY(!m_control->IsSaved());

    QSignalSpy saves(m_save, &QAction::triggered);
    m_x->pressKeys({XK_Control_L, XK_Alt_L, XK_s});
    QVERIFY(saves.wait(5000));
    // Exactly one: a second would mean that both Qt and the office's view had passed on the same
    // key press.
    QCOMPARE(saves.count(), 1);
    // Taken from the office: nothing more was typed.
    QVERIFY2(doc->text().endsWith(QLatin1String("typed here")), qPrintable(doc->text()));
}

// The office's view had the keyboard; a click on a widget of ours takes it back, and the keys go
// to that widget, not into the document.
void TestHostEmbed::clickOnOursTakesTheKeyboard()
{
    m_control->host().LoadFromBytes(letter(QStringLiteral("Text")));
    m_control->ActivateDocument();
    office::Document* doc = m_control->DocumentObject();
    QVERIFY(doc);
    QVERIFY(m_control->embeddedFrame()->giveFocus());
    // Whatever the office still does about its focus is done before the user clicks.
    m_control->embeddedFrame()->settle();
    QTest::qWait(200);
    // The starting point has to be proved, or the test would pass without the click having taken
    // anything back.
    QVERIFY(m_x->keyboardWithView(officeWindowOf(m_control), m_window->winId()));

    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    const QRect second = m_tree->visualItemRect(m_tree->topLevelItem(1));
    // The item's rectangle is in the viewport's coordinates, while the simulated click is given
    // relative to the window.
    const QPoint at = m_tree->viewport()->mapTo(m_window.get(), second.center());
    m_x->click(m_window->winId(), at.x(), at.y());
    QTRY_COMPARE(m_tree->currentItem(), m_tree->topLevelItem(1));
    // Qt's idea of the focus and the X server's can differ while a foreign window is inside ours,
    // so both are checked, and then a real key press.
    QTRY_COMPARE(m_x->focusWindow(), Window(m_window->winId()));
    QVERIFY(m_tree->hasFocus());
    m_x->pressKeys({XK_Down});
    QTRY_COMPARE(m_tree->currentItem(), m_tree->topLevelItem(2));
    // None of the captions begins with this letter, so the tree's search by typing moves nothing,
    // and the letter would show up only in the document.
    m_x->type(QStringLiteral("x"));
    QTest::qWait(200);
    QCOMPARE(doc->text(), QStringLiteral("Text"));
    QVERIFY(m_control->IsSaved());
}

void TestHostEmbed::activationRules_data()
{
    QTest::addColumn<int>("autoActivate");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("activates");
    QTest::newRow("manual, double click") << int(TMSWordOle::aaManual) << true << false;
    QTest::newRow("manual, Enter") << int(TMSWordOle::aaManual) << false << false;
    QTest::newRow("double click, double click") << int(TMSWordOle::aaDoubleClick) << true << true;
    QTest::newRow("double click, Enter") << int(TMSWordOle::aaDoubleClick) << false << true;
    // Here the focus alone must activate, so the test returns before it would press Enter or use
    // the last column.
    QTest::newRow("focus, Enter") << int(TMSWordOle::aaGetFocus) << false << true;
}

void TestHostEmbed::activationRules()
{
    QFETCH(int, autoActivate);
    QFETCH(bool, doubleClick);
    QFETCH(bool, activates);
    m_control->SetAutoActivate(TMSWordOle::TAutoActivate(autoActivate));
    m_control->host().LoadFromBytes(letter(QStringLiteral("rules")));
    // The signal is expected only for a double click that activates nothing: "manual, double
    // click" gives 1, "double click, double click" gives 0.
    QSignalSpy plainDoubleClicks(m_control, &TMSWordOle::doubleClicked);
    if (autoActivate == TMSWordOle::aaGetFocus) {
        // Entering the control activates by itself.
        m_control->setFocus();
        QTRY_COMPARE(m_control->State(), wordhost::stUIActive);
        return;
    }
    m_control->setFocus();
    QTRY_VERIFY(m_control->hasFocus());
    if (doubleClick)
        QTest::mouseDClick(m_control, Qt::LeftButton);
    else
        QTest::keyClick(m_control, Qt::Key_Return);
    // Gives a late activation time to show itself in the rows that expect none.
    QTest::qWait(100);
    QCOMPARE(m_control->State(), activates ? wordhost::stUIActive : wordhost::stLoaded);
    QCOMPARE(plainDoubleClicks.count(), doubleClick && !activates ? 1 : 0);
}

void TestHostEmbed::verbs()
{
    QVERIFY(m_control->verbs().isEmpty());
    DV_EXPECT_ERROR(m_control->DoVerb(1), "Invalid object verb");
    m_control->host().LoadFromBytes(letter(QStringLiteral("verbs")));
    QCOMPARE(m_control->verbs().size(), 2);
    // Two verbs have the numbers 0 and 1, so 2 is the first past the end. The error must leave the
    // loaded document as it was.
    DV_EXPECT_ERROR(m_control->DoVerb(2), "Invalid object verb");
    QCOMPARE(m_control->State(), wordhost::stLoaded);
    m_control->DoVerb(-65536);
    QCOMPARE(m_control->State(), wordhost::stUIActive);
    // Shown again: nothing changes, the document stays.
    m_control->DoVerb(-1);
    QCOMPARE(m_control->State(), wordhost::stUIActive);
    // Back to loaded, not to empty: verb 0 then shows the same text again without a new load.
    m_control->DoVerb(-3);
    QCOMPARE(m_control->State(), wordhost::stLoaded);
    m_control->DoVerb(0);
    QCOMPARE(m_control->State(), wordhost::stUIActive);
    QCOMPARE(m_control->DocumentObject()->text(), QStringLiteral("verbs"));
}

void TestHostEmbed::verbMenu_data()
{
    QTest::addColumn<bool>("autoVerbMenu");
    QTest::newRow("verbs") << true;
    QTest::newRow("own popup") << false;
}

void TestHostEmbed::verbMenu()
{
    QFETCH(bool, autoVerbMenu);
    QMenu own;
    own.addAction(QStringLiteral("own item"));
    m_control->SetPopupMenu(&own);
    m_control->SetAutoVerbMenu(autoVerbMenu);
    m_control->host().LoadFromBytes(letter(QStringLiteral("menu")));
    QStringList shown;
    // Set before the event is sent, because a menu that runs its own event loop would hold
    // sendEvent() until it closes. The timer fires inside that loop, notes the entries and closes
    // the menu.
    QTimer::singleShot(300, [&shown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                shown.append(a->text());
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), m_control->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(m_control, &event);
    QTRY_VERIFY(!shown.isEmpty());
    // Action texts keep the ampersand that marks the shortcut letter, so it belongs to the
    // expected strings.
    QCOMPARE(shown, autoVerbMenu ? QStringList({"&Edit", "&Open"}) : QStringList({"own item"}));
    QCOMPARE(m_control->State(), wordhost::stLoaded);
}

void TestHostEmbed::officeClosesTheView_data()
{
    QTest::addColumn<bool>("byCommand");
    QTest::newRow("the office's Close, handed to the owner") << true;
    QTest::newRow("closed by the office itself") << false;
}

void TestHostEmbed::officeClosesTheView()
{
    QFETCH(bool, byCommand);
    m_control->host().LoadFromBytes(letter(QStringLiteral("first")));
    m_control->ActivateDocument();
    const Window theirs = officeWindowOf(m_control);
    // This paragraph exists only in the office's document, not in the bytes loaded above, so
    // finding it later proves that the content was taken at closing.
    m_control->DocumentObject()->appendParagraph(QStringLiteral("last change"));
    QSignalSpy deactivated(m_control, &TMSWordOle::deactivated);
    if (byCommand) {
        // The owner's Close command: here, close and keep.
        connect(m_control, &TMSWordOle::closeRequested, m_control, [this] { m_control->CloseDocument(); });
        m_x->clickInto(m_window->winId(), m_control->winId(), m_control->width() / 2,
                       m_control->height() * 2 / 3);
        office::Document* doc = m_control->DocumentObject();
        QVERIFY(doc);
        QTest::qWait(200);
        m_x->pressKeys({XK_Control_L, XK_w});
    } else {
        // No closeRequested is awaited on this path: the document is already gone when the control
        // notices, and it must still reach the same state with the same content.
        officeClosesTheDocument();
    }
    QTRY_COMPARE(m_control->State(), wordhost::stLoaded);
    QCOMPARE(deactivated.count(), 1);
    QVERIFY(!m_control->DocumentObject());
    // The keyboard is ours again, not lost with the office's window.
    QTRY_COMPARE(m_x->focusWindow(), Window(m_window->winId()));
    QVERIFY(!m_control->embeddedFrame());
    QTRY_VERIFY(!m_x->exists(theirs));
    QCOMPARE(f.reopen(m_control->host().ParkedData())->text(), QStringLiteral("first\nlast change"));

    // The same control must be usable again, now showing what was parked rather than the bytes
    // first loaded.
    m_control->ActivateDocument();
    QCOMPARE(m_control->State(), wordhost::stUIActive);
    QCOMPARE(m_control->DocumentObject()->text(), QStringLiteral("first\nlast change"));
}

void TestHostEmbed::refusedEmbeddingOpensTheOfficeWindow()
{
    QSignalSpy messages(&m_control->host(), &wordhost::WordHost::statusMessage);
    // Must come before ActivateDocument(), which then falls back to stOpen instead of stUIActive
    // and gives the reason both in inPlaceFailure() and in the status message.
    m_control->simulateEmbeddingRefusal(QStringLiteral("no X11 here"));
    m_control->host().LoadFromBytes(letter(QStringLiteral("own window")));
    m_control->ActivateDocument();
    QCOMPARE(m_control->State(), wordhost::stOpen);
    QCOMPARE(m_control->inPlaceFailure(), QStringLiteral("no X11 here"));
    QVERIFY(!messages.isEmpty());
    QVERIFY(messages.last().at(0).toString().contains(QStringLiteral("no X11 here")));
    QVERIFY(!m_control->embeddedFrame());
    QCOMPARE(m_control->DocumentObject()->text(), QStringLiteral("own window"));
    // The office's Save, Close and close button in its window are ours; the window stays.
    office::EmbeddedFrame* own = m_control->ownWindowFrame();
    QVERIFY(own);
    QSignalSpy saves(m_control, &TMSWordOle::saveRequested);
    QSignalSpy closes(m_control, &TMSWordOle::closeRequested);
    QVERIFY(own->dispatch(QStringLiteral(".uno:Save")));
    QTRY_COMPARE(saves.count(), 1);
    for (const char* command : {".uno:CloseDoc", ".uno:CloseFrame"})
        QVERIFY(own->dispatch(QLatin1String(command)));
    // The counts add up: the two commands make 2, and the close button below makes 3. The window
    // is still there in between because each one is only a request to the owner.
    QTRY_COMPARE(closes.count(), 2);
    QVERIFY(own->officeWindow());
    m_x->askToClose(Window(own->officeWindow()));
    QTRY_COMPARE(closes.count(), 3);
    // Activated again from our window, the office's window comes back with the keyboard.
    QVERIFY(office::EmbeddedFrame::giveKeyboardTo(m_window->winId()));
    QTRY_COMPARE(m_x->focusWindow(), Window(m_window->winId()));
    m_control->DoVerb(0);
    const Window theirs = Window(own->officeWindow());
    // The focus may rest on a window inside the office's own, so a descendant counts as well.
    QTRY_VERIFY(m_x->focusWindow() == theirs || m_x->isDescendant(m_x->focusWindow(), theirs));
    QCOMPARE(m_control->State(), wordhost::stOpen);
    // Everything else works: changed, closed, parked.
    m_control->DocumentObject()->appendParagraph(QStringLiteral("more"));
    QTRY_VERIFY(!m_control->IsSaved());
    m_control->CloseDocument();
    QCOMPARE(m_control->State(), wordhost::stLoaded);
    QVERIFY(!m_control->ownWindowFrame());
    QCOMPARE(f.reopen(m_control->host().ParkedData())->text(), QStringLiteral("own window\nmore"));

    // Closed by the office itself, the document's content stays with the host.
    m_control->ActivateDocument();
    // The refusal set at the start still holds for this control, so the second activation also
    // opens the office's window, from the parked content.
    QCOMPARE(m_control->State(), wordhost::stOpen);
    m_control->DocumentObject()->appendParagraph(QStringLiteral("and more"));
    officeClosesTheDocument();
    QTRY_COMPARE(m_control->State(), wordhost::stLoaded);
    QVERIFY(!m_control->ownWindowFrame());
    QCOMPARE(f.reopen(m_control->host().ParkedData())->text(), QStringLiteral("own window\nmore\nand more"));
}

int main(int argc, char** argv)
{
    // Set before QApplication, which loads the platform plugin as it starts. Without a display xcb
    // could not start at all, so offscreen lets the run get as far as the skip in initTestCase().
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    // Declared after the application, so it is destroyed first, while Qt is still there for its
    // widgets.
    TestHostEmbed test;
    return dvtest::exec(&test, argc, argv);
}

#include "test_hostembed.moc"
