// The road of a document on the real main window with its office (headless): a tied template made
// by the test (ODF, and a Word format), New for a client fills every place with that client's
// values, Save stores bytes that reopen with the same content, and Refresh bookmarks on the
// reopened document puts the client's new values in and keeps what the user typed. Every check
// reads the bytes the archive stores.

#include "documentsfixture.h"

using macrotest::FlatDoc;

class TestDocumentRoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void road_data();
    void road();
    void openingDoesNotFill();
    void untouchedNewAsksNothing_data();
    void untouchedNewAsksNothing();

private:
    QByteArray storedBlob(const QString& name);
    static QString text(const macrotest::Body& body) { return hosttest::markersInOrder(body.text); }

    DocumentsFixture f;
    QStringList m_ties;
    QString m_one;
    QString m_two;
};

void TestDocumentRoad::initTestCase()
{
    f.start();
    f.office().ensureRunning();
    for (const auto& [name, text] :
         {std::pair{"one.odt", "Linked one"}, std::pair{"two.odt", "Linked two"}}) {
        const auto doc = f.office().newDocument();
        doc->appendParagraph(QLatin1String(text));
        doc->storeToFile(f.path(QLatin1String(name)), office::Format::Odt);
    }
    m_one = f.path(QStringLiteral("one.odt"));
    m_two = f.path(QStringLiteral("two.odt"));

    const qint64 head = f.addQuery(QStringLiteral("Head"),
                                   QStringLiteral("SELECT Surname, Children FROM Person WHERE ID=%ID%"));
    const qint64 rows = f.addQuery(QStringLiteral("Rows"),
                                   QStringLiteral("SELECT Col1,Col2 FROM Items WHERE ID=%ID% ORDER BY Pos"));
    const qint64 files = f.addLinkList(QStringLiteral("Files"), m_one + QStringLiteral("\r\n") + m_two);
    const QString surname = QString::number(f.keys.value(QStringLiteral("Surname")));
    m_ties = {QStringLiteral("Name=") + surname,
              QStringLiteral("Head=%1").arg(head),
              QStringLiteral("Items=%1").arg(rows),
              QStringLiteral("Files=%1").arg(files),
              QStringLiteral("Signer=") + surname,
              QStringLiteral("Married=%1").arg(f.keys.value(QStringLiteral("Married")))};
}

// Smith as the archive has him at the start.
void TestDocumentRoad::init()
{
    dv::Ui::reset();
    f.setValue(QStringLiteral("Surname"), f.smith, QStringLiteral("Smith"));
    f.setValue(QStringLiteral("Married"), f.smith, true);
    f.exec("DELETE FROM Items WHERE ID=:ID AND Pos>3", {{"ID", f.smith}});
}

QByteArray TestDocumentRoad::storedBlob(const QString& name)
{
    return f.stored("Document_Blob", f.documentKey(name)).toByteArray();
}

void TestDocumentRoad::road_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<office::Format>("format");
    QTest::newRow("ott") << "ott" << office::Format::Odt;
    QTest::newRow("dotx") << "dotx" << office::Format::Docx;
    QTest::newRow("dot") << "dot" << office::Format::Doc;
}

void TestDocumentRoad::road()
{
    QFETCH(QString, suffix);
    QFETCH(office::Format, format);
    const QString caption = QStringLiteral("Road ") + suffix;
    const FlatDoc body = FlatDoc()
                             .bookmark("Name", "[name]", "Dear ", ",")
                             .bookmark("Head", "[head]", "Head: ")
                             .paragraph("Items:")
                             .bookmark("Items", "[items]")
                             .bookmark("Files", "[files]", "Files: ")
                             .textField("Signer", "")
                             .checkBox("Married", false);
    const QString file = f.makeTemplate(QStringLiteral("road.") + suffix, body, m_ties);
    f.templateRow(caption, 0, 1, file);

    // New for Smith: filled at once, unsaved in the office's eyes.
    f.openClient(QStringLiteral("Smith"));
    const QString document = QStringLiteral("Letter ") + suffix;
    QVERIFY(f.newDocument(caption, document));
    QVERIFY(f.word()->State() >= wordhost::stRunning);
    QVERIFY(!f.word()->IsSaved());
    QVERIFY(f.run("DokSaveCmd"));
    QVERIFY(f.word()->IsSaved());
    const QByteArray first = storedBlob(document);
    const auto back = f.office().loadBytes(first);
    QCOMPARE(office::formatFromFilter(back->filterName()), format);
    const macrotest::Body filled = f.body(first);
    const QString t = text(filled);
    QVERIFY2(t.contains(QStringLiteral("Dear {Name_Start}Smith{Name_End}")), qPrintable(t));
    QVERIFY2(t.contains(QStringLiteral("Head: {Head_Start}Smith\t3{Head_End}")), qPrintable(t));
    QVERIFY2(t.contains(QStringLiteral("Files: {Files_Start}Linked one\nLinked two{Files_End}")),
             qPrintable(t));
    QCOMPARE(filled.tables.size(), 1);
    QCOMPARE(filled.tables[0].rows, QStringList({"a|b", "c|d", "e|f"}));
    const QList<office::FormField> fields = back->formFields();
    const int signer = back->formFieldIndex(QStringLiteral("Signer"));
    QVERIFY(signer >= 0);
    QCOMPARE(fields[signer].result, QStringLiteral("Smith"));
    // The office's Word export keeps no check box names, so only an ODF template can tie one.
    const bool odf = format == office::Format::Odt;
    if (odf) {
        const int married = back->formFieldIndex(QStringLiteral("Married"));
        QVERIFY(married >= 0);
        QVERIFY(fields[married].checked);
    }

    // Saved, so closed without a question; the stored bytes reopen with the same content.
    QVERIFY(f.run("DokCloseCmd"));
    QCOMPARE(f.takeBoxTexts(), QStringList());
    QCOMPARE(f.word()->State(), wordhost::stEmpty);
    f.pick(document);
    QVERIFY(f.run("DokOpenCmd"));
    QVERIFY(f.word()->IsSaved());
    QCOMPARE(text(f.body(f.word()->DocumentObject()->storeToBytes(format))), t);

    // New values for Smith; the user types a line; Refresh bookmarks puts the new values in.
    f.setValue(QStringLiteral("Surname"), f.smith, QStringLiteral("Smith-Jones"));
    f.setValue(QStringLiteral("Married"), f.smith, false);
    f.addItem(f.smith, 4, QStringLiteral("g"), QStringLiteral("h"), 1);
    f.word()->DocumentObject()->appendParagraph(QStringLiteral("Typed by the user"));
    QVERIFY(f.run("DokAktualCmd"));
    QVERIFY(f.word()->State() >= wordhost::stRunning);
    QVERIFY(f.run("DokSaveCmd"));
    const QByteArray second = storedBlob(document);
    const macrotest::Body refilled = f.body(second);
    const QString r = text(refilled);
    QVERIFY2(r.contains(QStringLiteral("Dear {Name_Start}Smith-Jones{Name_End}")), qPrintable(r));
    QVERIFY2(r.contains(QStringLiteral("Head: {Head_Start}Smith-Jones\t3{Head_End}")), qPrintable(r));
    QVERIFY2(r.contains(QStringLiteral("Typed by the user")), qPrintable(r));
    QVERIFY2(!r.contains(QStringLiteral("Dear {Name_Start}Smith{")), qPrintable(r));
    QCOMPARE(refilled.tables.size(), 1);
    QCOMPARE(refilled.tables[0].rows, QStringList({"a|b", "c|d", "e|f", "g|h"}));
    const auto again = f.office().loadBytes(second);
    QCOMPARE(again->formFields().at(again->formFieldIndex(QStringLiteral("Signer"))).result,
             QStringLiteral("Smith-Jones"));
    if (odf)
        QVERIFY(!again->formFields().at(again->formFieldIndex(QStringLiteral("Married"))).checked);
    QVERIFY(f.run("DokCloseCmd"));
    QCOMPARE(f.takeBoxTexts(), QStringList());
}

// Opening a stored document shows it as stored, whatever the archive says now; only Refresh
// bookmarks fills it again.
void TestDocumentRoad::openingDoesNotFill()
{
    const QString caption = QStringLiteral("Opened");
    const QString file = f.makeTemplate(QStringLiteral("opened.ott"),
                                        FlatDoc().bookmark("Name", "[name]", "Dear ", ","), m_ties);
    f.templateRow(caption, 0, 1, file);
    f.openClient(QStringLiteral("Smith"));
    const QString document = QStringLiteral("Opened letter");
    QVERIFY(f.newDocument(caption, document));
    QVERIFY(f.run("DokSaveCmd"));
    QVERIFY(f.run("DokCloseCmd"));
    const QByteArray stored = storedBlob(document);

    f.setValue(QStringLiteral("Surname"), f.smith, QStringLiteral("Changed"));
    f.pick(document);
    QVERIFY(f.run("DokOpenCmd"));
    QVERIFY(f.word()->IsSaved());
    QVERIFY(f.run("DokCloseCmd"));
    QCOMPARE(f.takeBoxTexts(), QStringList());
    QCOMPARE(storedBlob(document), stored);
    const QString t = text(f.body(stored));
    QVERIFY2(t.contains(QStringLiteral("Dear {Name_Start}Smith{Name_End}")), qPrintable(t));
}

void TestDocumentRoad::untouchedNewAsksNothing_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("changed");
    for (const char* suffix : {"ott", "dotx", "dot"}) {
        QTest::addRow("%s, untouched", suffix) << suffix << false;
        QTest::addRow("%s, changed", suffix) << suffix << true;
    }
}

// A template with nothing to fill: the office marks what it makes from a Word template as changed,
// but only the user's changes make Close ask.
void TestDocumentRoad::untouchedNewAsksNothing()
{
    QFETCH(QString, suffix);
    QFETCH(bool, changed);
    const QString caption = QStringLiteral("Untouched ") + QTest::currentDataTag();
    const QString file =
        f.makeTemplate(QStringLiteral("untouched-%1-%2.").arg(QTest::currentDataTag()).arg(changed) + suffix,
                       FlatDoc().paragraph("Nothing to fill"));
    f.templateRow(caption, 0, 1, file);
    f.openClient(QStringLiteral("Smith"));
    const QString document = QStringLiteral("Made ") + QTest::currentDataTag();
    QVERIFY(f.newDocument(caption, document));
    QVERIFY(f.word()->State() >= wordhost::stRunning);
    QVERIFY(f.word()->IsSaved());
    if (changed) {
        f.word()->DocumentObject()->appendParagraph(QStringLiteral("Typed by the user"));
        QTRY_VERIFY(!f.word()->IsSaved());
        dv::Ui::setNextAnswer(QMessageBox::Yes);
    }
    QVERIFY(f.run("DokCloseCmd"));
    QCOMPARE(f.takeBoxTexts(), changed ? QStringList{"Save changes?"} : QStringList());
    QCOMPARE(f.stored("Document_Blob", f.documentKey(document)).isNull(), !changed);
}

DV_DOCUMENTS_TEST_MAIN(TestDocumentRoad)
#include "test_documentroad.moc"
