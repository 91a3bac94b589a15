// TMSWordOle, the host control: its published settings, what it paints while no document is
// shown in it, and one office handed to the two controls of a main window.

#include "hosttest.h"
#include "wordhost/ui/mswordole.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QSignalSpy>

using namespace hosttest;
using wordhost::TMSWordOle;

namespace {

// A test double of the embedding's presenter: the document runs hidden, and the control is told
// that it is open in the office's own window.
class OwnWindowPresenter : public wordhost::HiddenPresenter
{
public:
    std::unique_ptr<office::Document> present(office::Office& office, const QByteArray& bytes,
                                              const office::LoadOptions& options,
                                              wordhost::TDocState& shown) override
    {
        auto doc = HiddenPresenter::present(office, bytes, options, shown);
        shown = wordhost::stOpen;
        return doc;
    }
    bool adopts() const override { return false; }
};

// Pixels of the colour in a rectangle of the picture.
int countColour(const QImage& image, const QRect& area, const QColor& colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return n;
}

} // namespace

class TestMSWordOle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void publishedSettings();
    void paintsEdgeColourAndPicture_data();
    void paintsEdgeColourAndPicture();
    void hatchedWhileOpenInTheOfficesWindow();
    void twoControlsShareTheOffice();

private:
    HostFixture f;
};

void TestMSWordOle::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("dorvalis.*.debug=false"));
    f.start();
}

void TestMSWordOle::cleanupTestCase()
{
    f.stop();
}

void TestMSWordOle::publishedSettings()
{
    TMSWordOle control;
    QCOMPARE(control.size(), QSize(121, 121));
    QCOMPARE(control.focusPolicy(), Qt::StrongFocus);
    const QList<std::pair<const char*, QVariant>> defaults = {
        {"BorderStyle", QVariant::fromValue(TMSWordOle::bsSingle)},
        {"AutoActivate", QVariant::fromValue(TMSWordOle::aaDoubleClick)},
        {"AutoVerbMenu", true},
        {"AllowInPlace", true},
        {"AllowActiveDoc", true},
        {"CopyOnSave", true},
        {"Iconic", false},
        {"OldStreamFormat", false},
        {"SizeMode", QVariant::fromValue(TMSWordOle::smClip)},
    };
    for (const auto& [name, value] : defaults)
        QVERIFY2(control.property(name) == value, name);
    QVERIFY(control.setProperty("AutoVerbMenu", false));
    QVERIFY(!control.AutoVerbMenu());
    QVERIFY(control.setProperty("BorderStyle", QVariant::fromValue(TMSWordOle::bsNone)));
    QCOMPARE(control.borderWidth(), 0);

    QCOMPARE(control.State(), wordhost::stEmpty);
    QVERIFY(control.IsSaved());
    // Only a held document can be shown as an icon.
    control.SetIconic(true);
    QVERIFY(!control.Iconic());

    QSignalSpy resized(&control, &TMSWordOle::resized);
    control.resize(200, 150);
    control.show();
    QTRY_VERIFY(!resized.isEmpty());
}

void TestMSWordOle::paintsEdgeColourAndPicture_data()
{
    QTest::addColumn<TMSWordOle::TBorderStyle>("border");
    QTest::newRow("single") << TMSWordOle::bsSingle;
    QTest::newRow("none") << TMSWordOle::bsNone;
}

// The empty control: its colour, the edge BorderStyle asks for, and the two-colour picture
// stretched over all of it, transparent where it has no ink.
void TestMSWordOle::paintsEdgeColourAndPicture()
{
    QFETCH(TMSWordOle::TBorderStyle, border);
    TMSWordOle control;
    control.SetBorderStyle(border);
    control.SetColor(QColor(10, 200, 30));
    // The picture's own size: one pixel of it for one of the control.
    control.resize(700, 552);
    const QImage image = control.grab().toImage();
    // A book of the picture, and a place without ink.
    QCOMPARE(image.pixelColor(150, 300), QColor(0x80, 0x80, 0x80));
    QCOMPARE(image.pixelColor(650, 60), QColor(10, 200, 30));
    if (border == TMSWordOle::bsNone)
        QCOMPARE(image.pixelColor(0, 0), QColor(10, 200, 30));
    else
        QVERIFY(image.pixelColor(0, 0) != QColor(10, 200, 30));
    // The picture is stretched to the control's size.
    control.resize(350, 276);
    const QImage half = control.grab().toImage();
    QCOMPARE(half.pixelColor(75, 150), QColor(0x80, 0x80, 0x80));
}

void TestMSWordOle::hatchedWhileOpenInTheOfficesWindow()
{
    TMSWordOle control;
    control.setOffice(f.office.get());
    control.host().setProgramDir(f.dir.path());
    control.SetColor(Qt::white);
    control.resize(700, 552);
    const QRect empty(600, 20, 80, 80);
    const QColor ink = control.palette().color(QPalette::WindowText);
    control.NewTemplate();
    QCOMPARE(countColour(control.grab().toImage(), empty, ink), 0);

    OwnWindowPresenter ownWindow;
    control.host().setPresenter(&ownWindow);
    control.ActivateDocument();
    QCOMPARE(control.State(), wordhost::stOpen);
    QVERIFY(countColour(control.grab().toImage(), empty, ink) > 100);
    control.CloseDocument();
    QCOMPARE(control.State(), wordhost::stLoaded);
    QCOMPARE(countColour(control.grab().toImage(), empty, ink), 0);
    control.DestroyDocument();
}

void TestMSWordOle::twoControlsShareTheOffice()
{
    const QString templatePath = f.makeTemplate(QStringLiteral("shared.ott"),
                                                macrotest::FlatDoc().bookmark("Name", "[name]"), {"Name=1"});
    TMSWordOle documents, workspace;
    for (TMSWordOle* c : {&documents, &workspace}) {
        c->setOffice(f.office.get());
        c->host().setProgramDir(f.dir.path());
        c->SetDotFileName(QStringLiteral("Folvane.ott"));
    }
    const qint64 pid = f.office->processId();
    documents.SetOnGetBookMarks([](wordhost::WordHost*, const dv::StringList&, dv::StringList& dest) {
        dest.append(QStringLiteral("Name=Smith"));
    });
    documents.NewFromTemplate(templatePath);
    documents.SetTemplatePath(templatePath);
    documents.SetFillOnActivate(true);
    documents.ActivateDocument();
    workspace.LoadFromFile(templatePath);
    workspace.ActivateDocument();
    QCOMPARE(documents.State(), wordhost::stRunning);
    QCOMPARE(workspace.State(), wordhost::stRunning);
    QCOMPARE(workspace.BookMarksList().lines(), QStringList({"Name=1"}));
    QCOMPARE(f.office->processId(), pid);
    QVERIFY(documents.DocumentObject()->bookmarks().contains(QStringLiteral("Name_Start")));
}

QTEST_MAIN(TestMSWordOle)
#include "test_mswordole.moc"
