// The shell's small parts: the parameter lists and the pictures.

#include "pagekit/images.h"

#include <QApplication>
#include <QImage>
#include <QTest>

// Draws the tree and action icons at 16 by 16 and checks their pixels and indices. Tree icons come
// in pairs, told apart by counting red pixels in each form; action icons are checked for presence
// and, for a subset, for being different from one another. No main window or archive is used.
class TestParts : public QObject
{
    Q_OBJECT

private:
    static int redPixels(const QIcon& icon)
    {
        const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The bounds are strict. An opaque pixel of red 200, green 50, blue 40 counts;
                // with green 110 it does not, nor does a pixel with an alpha of 128.
                if (c.alpha() > 128 && c.red() > 170 && c.green() < 110 && c.blue() < 110)
                    ++red;
            }
        }
        return red;
    }

private Q_SLOTS:
    void treeImages_data()
    {
        QTest::addColumn<int>("plain");
        QTest::addColumn<int>("marked");
        QTest::newRow("table") << 5 << 9;
        QTest::newRow("field") << 6 << 10;
        QTest::newRow("query") << 7 << 11;
        QTest::newRow("link") << 8 << 12;
        QTest::newRow("root") << 0 << 15;
        QTest::newRow("template") << 2 << 16;
        QTest::newRow("read-only template") << 4 << 17;
        QTest::newRow("client") << 19 << 20;
        QTest::newRow("folder") << 1 << 21;
        QTest::newRow("query folder") << 22 << 23;
        QTest::newRow("link folder") << 24 << 25;
    }

    // The marked form is the same picture with a red check mark over it.
    void treeImages()
    {
        QFETCH(int, plain);
        QFETCH(int, marked);
        // Indices start at 0, so the highest one in the rows, 25, is the last picture.
        QCOMPARE(dv::images::treeCount(), 26);
        QVERIFY(!dv::images::tree(plain).isNull());
        QCOMPARE(dv::images::tree(plain).pixmap(16, 16).size(), QSize(16, 16));
        QCOMPARE(redPixels(dv::images::tree(plain)), 0);
        QVERIFY(redPixels(dv::images::tree(marked)) > 6);
        // Picture 18 has no plain partner in the rows, so its mark alone is checked.
        QVERIFY(redPixels(dv::images::tree(18)) > 6);
    }

    void actionImages()
    {
        for (int index : {1, 6, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 25, 26, 27, 28, 29, 36})
            QVERIFY2(!dv::images::action(index).isNull(), qPrintable(QString::number(index)));
        QVERIFY(dv::images::action(40).isNull());
        // Every picture of a tool-bar command is its own.
        QSet<QByteArray> seen;
        for (int index : {6, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 21, 25, 26, 27, 29, 36}) {
            const QImage image = dv::images::action(index).pixmap(16, 16).toImage();
            // Copies the pixels, so the set does not depend on the image, which goes at the end of
            // the pass.
            const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
            QVERIFY2(!seen.contains(bytes), qPrintable(QString::number(index)));
            seen.insert(bytes);
        }
    }
};

QTEST_MAIN(TestParts)
#include "test_parts.moc"
