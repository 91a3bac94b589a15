#pragma once

// What the embedding tests share: a shown main window with a native host area, one office with
// windows for the test program, the X server's view of it, and the check after every test that no
// window of the office appeared (a dialog would wait for a person). Needs an X server (Xvfb) and Qt
// on xcb; without them the tests skip.

#include "../../common/testrun.h"
#include "officetest.h"
#include "wordhost/office/frame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "x11probe.h"

namespace embedtest {

using namespace office;
using namespace officetest;

// The office lays out its view for our area's size: its status bar lies along the bottom edge (a
// view laid out for a larger area shows the page there).
inline bool statusBarAtBottom(const QImage& area)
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

inline QByteArray paragraphs(std::initializer_list<QString> texts)
{
    FlatOdt odt;
    for (const QString& t : texts)
        odt.paragraph(t);
    return odt.bytes();
}

class EmbedTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

protected:
    // A new frame in the host area, showing the document.
    std::unique_ptr<Document> show(const QByteArray& bytes, const LoadOptions& options = {});
    // A new frame in the host area, empty.
    void newFrame();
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

inline void EmbedTest::initTestCase()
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

inline void EmbedTest::cleanupTestCase()
{
    dropFrame();
    m_office.reset();
    m_window.reset();
}

inline void EmbedTest::init()
{
    if (m_x)
        m_shownBefore = m_x->shownTopLevels();
}

inline void EmbedTest::cleanup()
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
inline Window EmbedTest::openSaveCopyDialog()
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
inline QByteArray EmbedTest::documentWithLoadMacro()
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

inline void EmbedTest::newFrame()
{
    dropFrame();
    m_frame = std::make_unique<EmbeddedFrame>(*m_office, m_host->winId(), m_host->pixelSize());
    m_host->frame = m_frame.get();
}

inline std::unique_ptr<Document> EmbedTest::show(const QByteArray& bytes, const LoadOptions& options)
{
    newFrame();
    std::unique_ptr<Document> doc = m_frame->loadBytes(bytes, options);
    m_frame->settle();
    return doc;
}

inline void EmbedTest::dropFrame()
{
    if (m_host)
        m_host->frame = nullptr;
    m_frame.reset();
}

inline void EmbedTest::verifyOfficeStillLoads()
{
    const auto hidden = m_office->loadBytes(paragraphs({QStringLiteral("still loads")}));
    QCOMPARE(hidden->text(), QStringLiteral("still loads"));
    const auto doc = show(paragraphs({QStringLiteral("shown again")}));
    QVERIFY(m_x->isDescendant(m_frame->officeWindow(), m_host->winId()));
    QCOMPARE(doc->text(), QStringLiteral("shown again"));
}

} // namespace embedtest

// The office's view needs X11 windows; without a display the tests say why they skip.
#define DORVALIS_EMBED_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");            \
        QApplication app(argc, argv);                                                                        \
        qRegisterMetaType<office::ViewLoss>();                                                               \
        TestClass test;                                                                                      \
        return dvtest::exec(&test, argc, argv);                                                              \
    }
