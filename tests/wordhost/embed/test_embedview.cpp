// The office's own view of a document inside a native window of ours: it lies in our window and
// fills it, follows resizes, takes typed text and clicks, hands our shortcut keys to us, runs macros
// of our documents only, shows real files and templates, and is refused with a clear error where
// it cannot be shown.

#include "embedtest.h"

using namespace embedtest;

class TestEmbedView : public EmbedTest
{
    Q_OBJECT

private Q_SLOTS:
    void fillsOurWindowAndFollowsResizes();
    void typedTextArrives();
    void clickIntoTheDocumentTakesTheKeyboard();
    void ourShortcutsReachUs_data();
    void ourShortcutsReachUs();
    void macrosOnlyForTrustedDocuments_data();
    void macrosOnlyForTrustedDocuments();
    void realFilesAndTemplates_data();
    void realFilesAndTemplates();
    void refused_data();
    void refused();
};

void TestEmbedView::fillsOurWindowAndFollowsResizes()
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
    // The office repaints on its own time after showing or resizing, later still on a busy machine.
    QTRY_VERIFY(statusBarAtBottom(m_x->grab(ours)));

    const QSize before = m_host->pixelSize();
    // Within the screen of a default Xvfb (1280 by 1024): what lies outside cannot be grabbed.
    m_window->resize(1200, 820);
    QTRY_VERIFY(m_host->pixelSize() != before);
    m_frame->settle();
    QTRY_COMPARE(m_x->geometryIn(theirs, ours), QRect(QPoint(0, 0), m_host->pixelSize()));
    m_frame->settle();
    QTRY_VERIFY(statusBarAtBottom(m_x->grab(ours)));
    // Sizes in quick succession, as when the user drags the window's edge.
    for (int w = 1150; w > 900; w -= 50) {
        m_window->resize(w, w * 2 / 3);
        QCoreApplication::processEvents();
    }
    m_window->resize(900, 600);
    QTRY_COMPARE(m_host->pixelSize().width(), 900);
    m_frame->settle();
    QTRY_COMPARE(m_x->geometryIn(theirs, ours), QRect(QPoint(0, 0), m_host->pixelSize()));
    m_frame->settle();
    QTRY_VERIFY(statusBarAtBottom(m_x->grab(ours)));

    // Drawn: the office's menus, tool bars and page, not our empty area.
    const QImage picture = m_x->grab(ours);
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3) {
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    }
    QVERIFY2(colours.size() > 30, qPrintable(QString::number(colours.size())));
    if (const QString shot = qEnvironmentVariable("DORVALIS_EMBED_SCREENSHOT"); !shot.isEmpty()) {
        QTest::qWait(200); // our own widgets repainted too
        QVERIFY(m_x->grab(DefaultRootWindow(m_x->display())).save(shot));
    }
    m_window->resize(1000, 700);
}

void TestEmbedView::typedTextArrives()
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
    // Keys typed into our window reach only us: the office also reads the keys of its shell,
    // which is therefore a window between its view and ours, never our top level.
    const Window shell = m_x->nearestWithHints(Window(m_frame->officeWindow()));
    QVERIFY(shell != Window(m_window->winId()));
    QVERIFY(m_x->isDescendant(shell, Window(m_host->winId())));
}

// A click into the document gives it the keyboard, and typing goes on there wherever the mouse
// goes afterwards.
void TestEmbedView::clickIntoTheDocumentTakesTheKeyboard()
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
    QTRY_VERIFY(m_x->keyboardWithView(m_frame->officeWindow(), m_window->winId()));
    m_x->movePointer(m_window->winId(), inEdit.x(), inEdit.y());
    m_x->type(QStringLiteral(" clicked"));
    m_frame->settle();
    QTRY_VERIFY(doc->text().endsWith(QLatin1String(" clicked")));
    QCOMPARE(m_edit->text(), QString());
}

void TestEmbedView::ourShortcutsReachUs_data()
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

void TestEmbedView::ourShortcutsReachUs()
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

void TestEmbedView::macrosOnlyForTrustedDocuments_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("one of ours") << true;
    QTest::newRow("another file") << false;
}

// Shown in the office's windows, a document with macros runs them only when it is one of ours, and
// the office never shows its macro warning (the cleanup finds no window).
void TestEmbedView::macrosOnlyForTrustedDocuments()
{
    QFETCH(bool, trusted);
    LoadOptions options;
    options.trusted = trusted;
    const auto doc = show(documentWithLoadMacro(), options);
    QTRY_COMPARE(doc->text(),
                 trusted ? QStringLiteral("macro document ran") : QStringLiteral("macro document"));
    QVERIFY(m_frame->isShowing());
}

void TestEmbedView::realFilesAndTemplates_data()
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
void TestEmbedView::realFilesAndTemplates()
{
    QFETCH(QString, file);
    QFETCH(bool, asTemplate);
    QFETCH(QString, text);
    const QString path = fixture(file);
    if (!QFile::exists(path))
        QSKIP(qPrintable(QStringLiteral("The real-world fixture %1 is missing.").arg(path)));
    newFrame();
    LoadOptions options;
    options.asTemplate = asTemplate;
    const auto doc = m_frame->loadFile(path, options);
    m_frame->settle();
    QVERIFY(m_frame->isShowing());
    QVERIFY(m_x->isDescendant(m_frame->officeWindow(), m_host->winId()));
    QCOMPARE(doc->type(), asTemplate || !file.endsWith(QLatin1String(".dot")) ? 0 : 1);
    if (!text.isEmpty())
        QCOMPARE(doc->text().trimmed(), text);
    if (QString shot = qEnvironmentVariable("DORVALIS_EMBED_SCREENSHOT"); !shot.isEmpty()) {
        shot.insert(shot.lastIndexOf(QLatin1Char('.')), QLatin1Char('-') + file);
        QVERIFY(m_x->grab(DefaultRootWindow(m_x->display())).save(shot));
    }
}

void TestEmbedView::refused_data()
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
void TestEmbedView::refused()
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

DORVALIS_EMBED_TEST_MAIN(TestEmbedView)

#include "test_embedview.moc"
