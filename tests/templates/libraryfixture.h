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

#include "../app/shelltest.h"
#include "../archive/archivefixture.h"
#include "../clients/treetest.h"
#include "app/treemoves.h"
#include "archive/dataset.h"
#include "clients/tree/trees.h"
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

struct LibraryFixture : FreshArchive
{
    std::unique_ptr<TMainWindow> window;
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
        const qint64 id = archive::NextKey(*db, QStringLiteral("ID_Template"));
        exec(archive::SqlInsertTemplate, {{"ID_Template", id},
                                          {"ID_Parent", parent},
                                          {"Template_Name", name},
                                          {"Template_FileName", fileName},
                                          {"Template_ReadOnly", readOnly},
                                          {"Template", templ}});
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
        window = std::make_unique<TMainWindow>(dir.filePath(QStringLiteral("Dorvalis")));
        QVERIFY2(window->startError().isEmpty(), qPrintable(window->startError()));
        QCOMPARE(window->archivePath(), path);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        dv::Ui::reset();
        QVERIFY(run("Templates"));
        QCOMPARE(window->shownPage(), 1);
    }

    template <class W> W* child(const char* name) const
    {
        W* w = window->findChild<W*>(QLatin1String(name));
        if (!w)
            qFatal("the window has no %s", name);
        return w;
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
    QAction* action(const char* name) const { return child<QAction>(name); }

    QTreeWidgetItem* node(const QString& name) const
    {
        const auto found = tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    QString selected() const
    {
        QTreeWidgetItem* n = dv::treemoves::selectedNode(tree());
        return n ? n->text(0) : QStringLiteral("<none>");
    }
    void pick(const QString& name) const
    {
        QTreeWidgetItem* n = node(name);
        if (!n)
            qFatal("no node %s", qPrintable(name));
        tree()->setCurrentItem(n);
    }
    int image(const QString& name) const { return dv::nodeImage(node(name)); }

    // The command as the user runs it: enabled state recomputed, then triggered. False when disabled.
    bool run(const char* name) const
    {
        window->updateActions();
        QAction* a = action(name);
        if (!a->isEnabled())
            return false;
        a->trigger();
        return true;
    }

    QStringList enabledCommands() const
    {
        QStringList out;
        for (const QString& name : enabledActions(*window))
            if (name.startsWith(QLatin1String("Dok")) || name.startsWith(QLatin1String("DataSet")))
                out << name;
        return out;
    }

    // Replaces an editor's text as a user does: select all, then type (or delete).
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

    // The texts of the message boxes shown since the last call.
    static QStringList takeBoxTexts()
    {
        QStringList texts;
        for (const dv::Ui::ShownBox& b : dv::Ui::takeShownBoxes())
            texts << b.text;
        return texts;
    }

    bool editing() const { return dataset().state() == archive::SharedDataset::Edit; }

    QVariant stored(const QString& column, qint64 id)
    {
        return scalar(QStringLiteral("SELECT %1 FROM Templates WHERE ID_Template=%2").arg(column).arg(id));
    }

    // The tree as captions with their images: "Templates/0(Letters/1(Brief/2),Blank/2)".
    static void shapeOf(const QTreeWidgetItem* item, QString& out)
    {
        for (int i = 0; i < item->childCount(); ++i) {
            if (i > 0)
                out += u',';
            const QTreeWidgetItem* c = item->child(i);
            out += c->text(0) + u'/' + QString::number(dv::nodeImage(c));
            if (c->childCount() > 0) {
                out += u'(';
                shapeOf(c, out);
                out += u')';
            }
        }
    }
    QString shape() const
    {
        QString out;
        shapeOf(tree()->invisibleRootItem(), out);
        return out;
    }
};
