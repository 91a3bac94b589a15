// The office's own view of a document inside a native window of ours: it lies in our window and
// fills it, follows resizes, takes typed text, hands our shortcut keys and its Save and Close to us,
// refuses what would take the frame away, survives the office closing the document or ending, and
// never shows a window of its own. Needs an X server (Xvfb) and Qt on xcb.

#include "officetest.h"
#include "wordhost/office/frame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <csignal>

#include "x11probe.h"

using namespace office;
using namespace officetest;

namespace {

// The office lays out its view for our area's size: its status bar lies along the bottom edge (a
// view laid out for a larger area shows the page there).
bool statusBarAtBottom(const QImage& area)
{
    const int y = area.height() - 4;
    int white = 0;
    for (int x = area.width() / 4; x < area.width() * 3 / 4; ++x)
        white += area.pixel(x, y) == qRgb(255, 255, 255);
    return white < area.width() / 4;
}

// The area of our window that shows the office's view, as the host widget does.
class HostArea : public QWidget
{
public:
    HostArea()
    {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setMinimumSize(300, 200);
    }

    QSize pixelSize() const { return size() * devicePixelRatio(); }

    EmbeddedFrame* frame = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (frame && !frame->isGone())
            frame->resize(pixelSize());
    }
};

QByteArray paragraphs(std::initializer_list<QString> texts)
{
    FlatOdt odt;
    for (const QString& t : texts)
        odt.paragraph(t);
    return odt.bytes();
}

} // namespace

class TestEmbeddedFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void macrosOnlyForTrustedDocuments_data();
    void macrosOnlyForTrustedDocuments();
    void realFilesAndTemplates_data();
    void realFilesAndTemplates();
    void refused_data();
    void refused();
    void fillsOurWindowAndFollowsResizes();
    void typedTextArrives();
    void clickIntoTheDocumentTakesTheKeyboard();
    void ourShortcutsReachUs_data();
    void ourShortcutsReachUs();
    void officeSaveAndCloseGoToUs_data();
    void officeSaveAndCloseGoToUs();
    void officeCommandsKeptOut_data();
    void officeCommandsKeptOut();
    void saveAsKeepsTheDocumentOurs();
    void closedWhileAnOfficeDialogIsOpen();
    void closedInEitherOrder_data();
    void closedInEitherOrder();
    void officeClosesTheDocumentItself();
    void officeEnds_data();
    void officeEnds();
    void hiddenChangedDocumentAtShutdown();

private:
    // A frame showing a document in the host area.
    std::unique_ptr<Document> show(const QByteArray& bytes, const LoadOptions& options = {});
    void dropFrame();
    // Whether the office still loads documents (a frame left behind wrongly makes its loads fail).
    void verifyOfficeStillLoads();
    QByteArray documentWithLoadMacro();
    Window openSaveCopyDialog();

    QTemporaryDir m_dir;
    std::unique_ptr<Office> m_office;
    std::unique_ptr<x11probe::Probe> m_x;
    std::unique_ptr<QWidget> m_window;
    HostArea* m_host = nullptr;
    QLineEdit* m_edit = nullptr;
    std::unique_ptr<EmbeddedFrame> m_frame;
    QList<Window> m_shownBefore;
};

void TestEmbeddedFrame::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP(
            "There is no X11 display (DISPLAY is not set): the embedding tests need an X server, e.g. Xvfb.");
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Qt does not run on X11 (xcb): the embedding tests need it.");
    QVERIFY(m_dir.isValid());
    m_x = std::make_unique<x11probe::Probe>();
    QVERIFY(m_x->isOpen());

    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(QStringLiteral("Embedding test"));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit = new QLineEdit;
    layout->addWidget(m_edit);
    m_host = new HostArea;
    layout->addWidget(m_host, 1);
    layout->addWidget(new QLabel(QStringLiteral("status")));
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    OfficeOptions options;
    options.dataDir = m_dir.path();
    options.headless = false;
    m_office = std::make_unique<Office>(options);
    m_office->ensureRunning();
}

void TestEmbeddedFrame::cleanupTestCase()
{
    dropFrame();
    m_office.reset();
    m_window.reset();
}

void TestEmbeddedFrame::init()
{
    if (m_x)
        m_shownBefore = m_x->shownTopLevels();
}

void TestEmbeddedFrame::cleanup()
{
    if (!m_x)
        return;
    // A window of the office other than our frame: a dialog that would wait for a person.
    QTest::qWait(200);
    QStringList appeared;
    for (Window w : m_x->shownTopLevels()) {
        if (!m_shownBefore.contains(w))
            appeared.append(QStringLiteral("0x%1 %2").arg(w, 0, 16).arg(m_x->nameOf(w)));
    }
    dropFrame();
    QVERIFY2(appeared.isEmpty(), qPrintable(QStringLiteral("windows appeared: ") + appeared.join(", ")));
}

// Save As typed in the office, as the user does: the office's dialog, which saves a copy.
Window TestEmbeddedFrame::openSaveCopyDialog()
{
    if (!m_frame->giveFocus())
        return 0;
    m_x->pressKeys({XK_Control_L, XK_Shift_L, XK_s});
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        for (Window w : m_x->shownTopLevels()) {
            if (m_x->nameOf(w).contains(QLatin1String("Save a Copy")))
                return w;
        }
        QTest::qWait(50);
    }
    return 0;
}

// A document whose Basic macro runs when it is opened and writes into it.
QByteArray TestEmbeddedFrame::documentWithLoadMacro()
{
    LoadOptions trusted;
    trusted.trusted = true;
    const auto doc = m_office->newDocument(trusted);
    doc->appendParagraph(QStringLiteral("macro document"));
    doc->setBasicModule(
        QStringLiteral("Module1"),
        QStringLiteral("Sub Mark\n  ThisComponent.getText().getEnd().setString(\" ran\")\nEnd Sub\n"
                       "Sub Bind\n  Dim props(1) As New com.sun.star.beans.PropertyValue\n"
                       "  props(0).Name = \"EventType\" : props(0).Value = \"Script\"\n"
                       "  props(1).Name = \"Script\"\n"
                       "  props(1).Value = "
                       "\"vnd.sun.star.script:Standard.Module1.Mark?language=Basic&location=document\"\n"
                       "  ThisComponent.getEvents().replaceByName(\"OnLoad\", props())\nEnd Sub\n"));
    doc->callMacro(QStringLiteral("Module1.Bind"));
    return doc->storeToBytes(Format::Odt);
}

std::unique_ptr<Document> TestEmbeddedFrame::show(const QByteArray& bytes, const LoadOptions& options)
{
    dropFrame();
    m_frame = std::make_unique<EmbeddedFrame>(*m_office, m_host->winId(), m_host->pixelSize());
    m_host->frame = m_frame.get();
    std::unique_ptr<Document> doc = m_frame->loadBytes(bytes, options);
    m_frame->settle();
    return doc;
}

void TestEmbeddedFrame::dropFrame()
{
    if (m_host)
        m_host->frame = nullptr;
    m_frame.reset();
}

void TestEmbeddedFrame::verifyOfficeStillLoads()
{
    const auto hidden = m_office->loadBytes(paragraphs({QStringLiteral("still loads")}));
    QCOMPARE(hidden->text(), QStringLiteral("still loads"));
    const auto doc = show(paragraphs({QStringLiteral("shown again")}));
    QVERIFY(m_x->isDescendant(m_frame->officeWindow(), m_host->winId()));
    QCOMPARE(doc->text(), QStringLiteral("shown again"));
}

void TestEmbeddedFrame::macrosOnlyForTrustedDocuments_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("one of ours") << true;
    QTest::newRow("another file") << false;
}

// Shown in the office's windows, a document with macros runs them only when it is one of ours, and
// the office never shows its macro warning (the cleanup finds no window).
void TestEmbeddedFrame::macrosOnlyForTrustedDocuments()
{
    QFETCH(bool, trusted);
    LoadOptions options;
    options.trusted = trusted;
    const auto doc = show(documentWithLoadMacro(), options);
    QTRY_COMPARE(doc->text(),
                 trusted ? QStringLiteral("macro document ran") : QStringLiteral("macro document"));
    QVERIFY(m_frame->isShowing());
}

void TestEmbeddedFrame::realFilesAndTemplates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("asTemplate");
    QTest::addColumn<QString>("text");
    QTest::newRow("Word form (docx)") << "014760.docx" << false << QString();
    QTest::newRow("Word file with macros (doc)") << "SimpleMacro.doc" << false << QString();
    QTest::newRow("Word template, a new document (dot)") << "embedded-simple-2007.dot" << true << QString();
    QTest::newRow("Word template, a new document (dotx)") << "test.dotx" << true << "Test";
    QTest::newRow("Word template itself (dot)") << "revuesorg_startup.dot" << false << QString();
}

// Files made by real word processors, and templates, shown in place without a question.
void TestEmbeddedFrame::realFilesAndTemplates()
{
    QFETCH(QString, file);
    QFETCH(bool, asTemplate);
    QFETCH(QString, text);
    const QString path = fixture(file);
    if (!QFile::exists(path))
        QSKIP(qPrintable(QStringLiteral("The real-world fixture %1 is missing.").arg(path)));
    dropFrame();
    m_frame = std::make_unique<EmbeddedFrame>(*m_office, m_host->winId(), m_host->pixelSize());
    m_host->frame = m_frame.get();
    LoadOptions options;
    options.asTemplate = asTemplate;
    const auto doc = m_frame->loadFile(path, options);
    m_frame->settle();
    QVERIFY(m_frame->isShowing());
    QVERIFY(m_x->isDescendant(m_frame->officeWindow(), m_host->winId()));
    QCOMPARE(doc->type(), asTemplate || !file.endsWith(QLatin1String(".dot")) ? 0 : 1);
    if (!text.isEmpty())
        QCOMPARE(doc->text().trimmed(), text);
}

void TestEmbeddedFrame::refused_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("window id 0") << "zero"
                                 << "is not an X11 window id";
    QTest::newRow("no such window") << "missing"
                                    << "has no window";
    QTest::newRow("no X11 display") << "nodisplay"
                                    << "DISPLAY is not set";
    QTest::newRow("office without windows") << "headless"
                                            << "runs without windows";
}

// The caller learns that it must open the document in the office's own window; the office is
// unharmed.
void TestEmbeddedFrame::refused()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    const QByteArray display = qgetenv("DISPLAY");
    OfficeOptions headlessOptions;
    headlessOptions.dataDir = m_dir.path() + QStringLiteral("/headless");
    Office headless(headlessOptions);

    QString said;
    QString reason;
    try {
        if (what == QLatin1String("zero")) {
            EmbeddedFrame f(*m_office, 0, QSize(400, 300));
        } else if (what == QLatin1String("missing")) {
            EmbeddedFrame f(*m_office, 0x7ffffff0, QSize(400, 300));
        } else if (what == QLatin1String("nodisplay")) {
            qunsetenv("DISPLAY");
            reason = EmbeddedFrame::unavailableReason(QStringLiteral("xcb"));
            EmbeddedFrame f(*m_office, m_host->winId(), QSize(400, 300));
        } else {
            EmbeddedFrame f(headless, m_host->winId(), QSize(400, 300));
        }
    } catch (const EmbeddingError& e) {
        said = e.message();
    }
    qputenv("DISPLAY", display);
    QVERIFY2(said.startsWith(QLatin1String("The document cannot be shown inside the window: ")),
             qPrintable(said));
    QVERIFY2(said.contains(message), qPrintable(said));
    if (what == QLatin1String("nodisplay"))
        QVERIFY2(reason.contains(message), qPrintable(reason));
    QVERIFY(!headless.isRunning());
    QVERIFY(m_office->isRunning());
    QVERIFY(m_x->childrenOf(m_host->winId()).isEmpty());

    QVERIFY(EmbeddedFrame::unavailableReason(QStringLiteral("xcb")).isEmpty());
    QVERIFY(EmbeddedFrame::unavailableReason(QStringLiteral("wayland")).contains(QLatin1String("not X11")));
}

void TestEmbeddedFrame::fillsOurWindowAndFollowsResizes()
{
    const auto doc = show(paragraphs({QStringLiteral("Shown in place"), QStringLiteral("second line")}));
    QCOMPARE(doc->text(), QStringLiteral("Shown in place\nsecond line"));
    QVERIFY(m_frame->isShowing());
    const Window ours = m_host->winId();
    const Window theirs = m_frame->officeWindow();
    QVERIFY(theirs != 0);
    QVERIFY(m_x->isDescendant(theirs, ours));
    QVERIFY(m_x->isViewable(theirs));
    QCOMPARE(m_x->geometryIn(theirs, ours), QRect(QPoint(0, 0), m_host->pixelSize()));
    QVERIFY(statusBarAtBottom(m_x->grab(ours)));

    const QSize before = m_host->pixelSize();
    m_window->resize(1300, 880);
    QTRY_VERIFY(m_host->pixelSize() != before);
    m_frame->settle();
    QTRY_COMPARE(m_x->geometryIn(theirs, ours), QRect(QPoint(0, 0), m_host->pixelSize()));
    m_frame->settle();
    QVERIFY(statusBarAtBottom(m_x->grab(ours)));
    // Sizes in quick succession, as when the user drags the window's edge.
    for (int w = 1250; w > 900; w -= 50) {
        m_window->resize(w, w * 2 / 3);
        QCoreApplication::processEvents();
    }
    m_window->resize(900, 600);
    QTRY_COMPARE(m_host->pixelSize().width(), 900);
    m_frame->settle();
    QTRY_COMPARE(m_x->geometryIn(theirs, ours), QRect(QPoint(0, 0), m_host->pixelSize()));
    m_frame->settle();
    QVERIFY(statusBarAtBottom(m_x->grab(ours)));

    // Drawn: the office's menus, tool bars and page, not our empty area.
    const QImage picture = m_x->grab(ours);
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3) {
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    }
    QVERIFY2(colours.size() > 30, qPrintable(QString::number(colours.size())));
    if (const QString shot = qEnvironmentVariable("DORVALIS_EMBED_SCREENSHOT"); !shot.isEmpty())
        QVERIFY(m_x->grab(DefaultRootWindow(m_x->display())).save(shot));
    m_window->resize(1000, 700);
}

void TestEmbeddedFrame::typedTextArrives()
{
    // Typed behind the text, where the office's auto-correction leaves lower-case words alone.
    const auto doc = show(paragraphs({QStringLiteral("Text")}));
    QVERIFY(m_frame->dispatch(QStringLiteral(".uno:GoToEndOfDoc")));
    QSignalSpy shortcuts(m_frame.get(), &EmbeddedFrame::shortcutPressed);
    // With the mouse over our own widgets, so that keys sent to our top level would go there.
    const QPoint inEdit = m_edit->mapTo(m_window.get(), m_edit->rect().center());
    XWarpPointer(m_x->display(), 0, m_window->winId(), 0, 0, 0, 0, inEdit.x(), inEdit.y());
    QVERIFY(m_frame->giveFocus());
    m_x->type(QStringLiteral(" typed in place"));
    m_frame->settle();
    QTRY_COMPARE(doc->text(), QStringLiteral("Text typed in place"));
    QTRY_VERIFY(doc->isModified());

    // The user works in our window, then comes back: the keyboard goes back to the office.
    m_x->clickInto(m_window->winId(), m_window->winId(), inEdit.x(), inEdit.y());
    m_edit->setFocus();
    QTRY_VERIFY(m_edit->hasFocus());
    m_x->type(QStringLiteral("ours"));
    QTRY_COMPARE(m_edit->text(), QStringLiteral("ours"));
    QVERIFY(m_frame->giveFocus());
    m_x->type(QStringLiteral(" again"));
    m_frame->settle();
    QTRY_COMPARE(doc->text(), QStringLiteral("Text typed in place again"));
    QCOMPARE(m_edit->text(), QStringLiteral("ours"));
    QCOMPARE(shortcuts.count(), 0);
    m_edit->clear();
}

// A click into the document gives it the keyboard, and typing goes on there wherever the mouse
// goes afterwards.
void TestEmbeddedFrame::clickIntoTheDocumentTakesTheKeyboard()
{
    const auto doc = show(paragraphs({QStringLiteral("Text")}));
    QVERIFY(m_frame->dispatch(QStringLiteral(".uno:GoToEndOfDoc")));
    const QPoint inEdit = m_edit->mapTo(m_window.get(), m_edit->rect().center());
    m_x->clickInto(m_window->winId(), m_window->winId(), inEdit.x(), inEdit.y());
    m_edit->setFocus();
    QTRY_VERIFY(m_edit->hasFocus());

    // Below the tool bars, in the page.
    m_x->click(m_host->winId(), m_host->width() / 2, m_host->height() * 2 / 3);
    m_frame->settle();
    QCOMPARE(m_x->focusWindow(), Window(m_frame->officeWindow()));
    m_x->movePointer(m_window->winId(), inEdit.x(), inEdit.y());
    m_x->type(QStringLiteral(" clicked"));
    m_frame->settle();
    QTRY_VERIFY(doc->text().endsWith(QLatin1String(" clicked")));
    QCOMPARE(m_edit->text(), QString());
}

void TestEmbeddedFrame::ourShortcutsReachUs_data()
{
    QTest::addColumn<QList<KeySym>>("keys");
    QTest::addColumn<QKeyCombination>("expected");
    QTest::newRow("Ctrl+Alt+S") << QList<KeySym>{XK_Control_L, XK_Alt_L, XK_s}
                                << QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S);
    QTest::newRow("Ctrl+Alt+N") << QList<KeySym>{XK_Control_L, XK_Alt_L, XK_n}
                                << QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N);
    // Left to the office, F1 would open its help and F5 its Navigator window.
    QTest::newRow("F1") << QList<KeySym>{XK_F1} << QKeyCombination(Qt::Key_F1);
    QTest::newRow("F5") << QList<KeySym>{XK_F5} << QKeyCombination(Qt::Key_F5);
}

void TestEmbeddedFrame::ourShortcutsReachUs()
{
    QFETCH(QList<KeySym>, keys);
    QFETCH(QKeyCombination, expected);
    const auto doc = show(paragraphs({QStringLiteral("keys")}));
    QSignalSpy shortcuts(m_frame.get(), &EmbeddedFrame::shortcutPressed);
    QVERIFY(m_frame->giveFocus());
    m_x->pressKeys(keys);
    QVERIFY(shortcuts.wait(5000));
    m_frame->settle();
    QTest::qWait(100);
    QCOMPARE(shortcuts.count(), 1);
    QCOMPARE(shortcuts.at(0).at(0).value<QKeyCombination>(), expected);
    // Taken from the office: nothing was typed.
    QCOMPARE(doc->text(), QStringLiteral("keys"));
    QVERIFY(!doc->isModified());
}

void TestEmbeddedFrame::officeSaveAndCloseGoToUs_data()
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
void TestEmbeddedFrame::officeSaveAndCloseGoToUs()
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

void TestEmbeddedFrame::officeCommandsKeptOut_data()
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

void TestEmbeddedFrame::officeCommandsKeptOut()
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
void TestEmbeddedFrame::saveAsKeepsTheDocumentOurs()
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

// The user has opened a dialog of the office on the document (Save As) and then closes the
// document through us: the office refuses until its dialog is done, and taking its window away
// under the dialog would crash it. The view goes out of sight at once, the rest when the dialog is
// done.
void TestEmbeddedFrame::closedWhileAnOfficeDialogIsOpen()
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

void TestEmbeddedFrame::closedInEitherOrder_data()
{
    QTest::addColumn<bool>("frameFirst");
    QTest::newRow("frame closed first") << true;
    QTest::newRow("document closed first") << false;
}

// A changed document goes without a question, the office's window goes from ours, nothing is
// reported as lost, and the office loads and shows documents as before.
void TestEmbeddedFrame::closedInEitherOrder()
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
void TestEmbeddedFrame::officeClosesTheDocumentItself()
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

void TestEmbeddedFrame::officeEnds_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("shut down") << false;
    QTest::newRow("killed") << true;
}

// Our window stays, the frame reports the loss and cleans up without calling a dead office, and
// the next office shows documents again.
void TestEmbeddedFrame::officeEnds()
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
void TestEmbeddedFrame::hiddenChangedDocumentAtShutdown()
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

int main(int argc, char** argv)
{
    // The office's view needs X11 windows; without a display the tests say why they skip.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    qRegisterMetaType<ViewLoss>();
    TestEmbeddedFrame test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_embeddedframe.moc"
