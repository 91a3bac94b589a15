#pragma once

// The real main window on a fresh archive that holds a small template library, shown on the
// Templates page, for the library's tests. Files live in the archive's temporary folder.
//
//   Templates            root
//     Letters            folder
//       Brief            template, its file exists
//       LETTERS1         folder (blocks the name Letters1 whatever its case)
//       Gone             template, its file is missing
//       Locked           read-only template, its file exists
//     Empty              folder, empty
//     Odd                a row whose Template column holds 2: a folder
//     Blank              template without a file name (NULL)
//
// Brief has a document for each of the clients Anna and Bert; Blank one for Anna.

#include "../archive/archivefixture.h"
#include "../clients/treetest.h"
#include "../common/pagefixture.h"
#include "../common/templaterows.h"
#include "archive/dataset.h"
#include "trees/trees.h"
#include "templates/templatelibrary.h"
#include "wordhost/macrotemplate/odfzip.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

// The beginning of an ODF package naming its kind: enough for the library's check of a template file,
// which reads no further.
inline QByteArray odfPackage(const QByteArray& mediaType)
{
    QByteArray b("PK\x03\x04", 4);
    auto le = [&b](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    le(10, 2); // version
    le(0, 2);  // flags
    le(0, 2);  // stored
    le(0, 4);  // time, date
    le(0, 4);  // crc (not checked here)
    le(quint32(mediaType.size()), 4);
    le(quint32(mediaType.size()), 4);
    le(8, 2);
    le(0, 2);
    b.append("mimetype");
    b.append(mediaType);
    b.append("PK\x03\x04", 4);
    return b;
}

// A whole ODF text template of one paragraph, as small as the office opens it.
inline QByteArray odfTextTemplate(const QString& text)
{
    const QByteArray media("application/vnd.oasis.opendocument.text-template");
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\">\n"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" +
        media +
        "\"/>\n"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
        "</manifest:manifest>\n";
    const QByteArray content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
        "<office:body><office:text><text:p>" +
        text.toHtmlEscaped().toUtf8() + "</text:p></office:text></office:body></office:document-content>\n";
    return macrotemplate::zip::storedArchive({{QStringLiteral("mimetype"), media},
                                              {QStringLiteral("META-INF/manifest.xml"), manifest},
                                              {QStringLiteral("content.xml"), content}});
}

// The beginning of a Word 97 compound file.
inline QByteArray compoundFile()
{
    return QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0');
}

struct LibraryFixture : FreshArchive, PageWindow
{
    QHash<QString, qint64> keys;

    QString file(const QString& name) const { return dir.filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(file(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
    }

    qint64 row(const QString& name, qint64 parent, int templ, const QVariant& fileName = QVariant(),
               int readOnly = 0)
    {
        const qint64 id = addTemplateRow(*this, name, parent, templ, fileName, readOnly);
        keys.insert(name, id);
        return id;
    }

    void fillLibrary()
    {
        writeFile(QStringLiteral("Brief.ott"), odfTextTemplate(QStringLiteral("Brief")));
        writeFile(QStringLiteral("Locked.dot"), compoundFile());
        const qint64 letters = row(QStringLiteral("Letters"), 0, 0);
        row(QStringLiteral("Brief"), letters, 1, file(QStringLiteral("Brief.ott")));
        row(QStringLiteral("LETTERS1"), letters, 0);
        row(QStringLiteral("Gone"), letters, 1, file(QStringLiteral("Gone.ott")));
        row(QStringLiteral("Locked"), letters, 1, file(QStringLiteral("Locked.dot")), 1);
        row(QStringLiteral("Empty"), 0, 0);
        row(QStringLiteral("Odd"), 0, 2);
        row(QStringLiteral("Blank"), 0, 1);
        keys.insert(QStringLiteral("Anna"), addClient(QStringLiteral("Anna")));
        keys.insert(QStringLiteral("Bert"), addClient(QStringLiteral("Bert")));
        addDocument(keys[QStringLiteral("Anna")], keys[QStringLiteral("Brief")],
                    QStringLiteral("Brief Anna"));
        addDocument(keys[QStringLiteral("Bert")], keys[QStringLiteral("Brief")],
                    QStringLiteral("Brief Bert"));
        addDocument(keys[QStringLiteral("Anna")], keys[QStringLiteral("Blank")],
                    QStringLiteral("Blank Anna"));
    }

    // The program file next to the archive: the window opens this very archive and shows the library.
    void start()
    {
        openWindow(dir.filePath(QStringLiteral("Dorvalis")), path);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(run("Templates"));
        QCOMPARE(window->shownPage(), 1);
    }

    QTreeWidget* tree() const { return child<QTreeWidget>("TreeTemplate"); }
    QLineEdit* nameEdit() const { return child<QLineEdit>("DBEditName"); }
    QLineEdit* fileEdit() const { return child<QLineEdit>("DBEditFileName"); }
    QCheckBox* readOnlyBox() const { return child<QCheckBox>("DBReadOnly"); }
    QToolButton* openButton() const { return child<QToolButton>("BOpenDialog"); }
    QLineEdit* filter() const { return child<QLineEdit>("ETemplateFilter"); }
    QWidget* panel(const char* name) const { return child<QWidget>(name); }
    QStackedWidget* pageTemplates() const { return child<QStackedWidget>("PageTemplates"); }
    archive::SharedDataset& dataset() const { return window->dataset(); }

    QTreeWidgetItem* node(const QString& name) const { return findNode(tree(), name); }
    QString selected() const { return selectedCaption(tree()); }
    void pick(const QString& name) const { pickIn(tree(), name); }
    int image(const QString& name) const { return dv::nodeImage(node(name)); }

    QStringList enabledCommands() const { return enabledStarting({"Dok", "DataSet"}); }

    bool editing() const { return dataset().state() == archive::SharedDataset::Edit; }

    QVariant stored(const QString& column, qint64 id)
    {
        return scalar(QStringLiteral("SELECT %1 FROM Templates WHERE ID_Template=%2").arg(column).arg(id));
    }

    // The tree as captions with their images: "Templates/0(Letters/1(Brief/2),Blank/2)".
    QString shape() const { return shapeOf(tree()); }
};
