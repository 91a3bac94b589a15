// Filling Word templates and documents by the engine, read back from the package's XML: values,
// tables and linked files between the markers, refills of what the engine and the office made,
// what the document is told about itself, odd values and broken packages.

#include "../common/testrun.h"
#include "fill/fill.h"
#include "fill/package.h"
#include "fill/xml.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <thread>

using fill::Answers;
using fill::DocumentInfo;
using fill::Package;
using fill::PackageWriter;

namespace {

// Builds small Word packages in memory, fills them through fill::Template and compares the result
// with a plain text notation or with raw XML. Docx turns fragments made by p, r and bm into a zip,
// filled loads and fills it, and textOf reads a part back through readBlocks and readInline.
// Styles, relationships and settings do not show in that notation, so tests about them read the
// part itself through entry or Package. A fill leaves two collapsed bookmarks, name_Start and
// name_End, around a value, and several tests feed a result back in to see that a refill finds
// them. Further tests measure time, share one template between threads and run over real files
// from a folder.
const char* const kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A small Word package: the body's XML and what else a test needs.
struct Docx
{
    // Raw XML for the inside of w:body. Nothing is escaped or checked, so a broken fragment gives
    // a broken part, which brokenInputs_data makes use of.
    QString body;
    QString styles;
    // Picks the content type of the main part, template.main or document.main; nothing else in the
    // package differs between the two kinds.
    bool isTemplate = true;
    // Null leaves out the part and its relationship, while an empty string that is not null still
    // writes the part. The same holds for footnotes and numbering.
    QString header;
    QString footnotes;
    QString settings = QStringLiteral("<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/>");
    bool thumbnail = false;
    QString numbering;
    // More entries of word/, with their relationship type and content type.
    struct Extra
    {
        // Full name inside the zip. It has to begin with word/, because bytes() cuts off five
        // characters to get the relationship's target.
        QString entry;
        QByteArray data;
        QString relId;
        QString relType;
    };
    // A list that is not empty also declares the default content type for png, the one kind of
    // extra the tests add.
    QList<Extra> extras;
    // Finished Relationship elements, appended as they are, for what Extra cannot express, such as
    // an external target with its TargetMode.
    QString moreRels;

    // Assembles the parts in a fixed order, content types first, and returns the finished zip. The
    // ids rId1 to rId5 of document.xml's relationships belong to styles, settings, header,
    // footnotes and numbering, so extras and moreRels need others, as linkedFiles does with rId9
    // and rId10.
    QByteArray bytes() const
    {
        const QString ns =
            QStringLiteral("xmlns:w=\"%1\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"")
                .arg(QLatin1String(kW));
        const QString mainType =
            isTemplate ? QStringLiteral("template.main+xml") : QStringLiteral("document.main+xml");
        // The two place markers are filled by one call of arg, which does not look for markers
        // inside the inserted text. Parts without an Override, such as styles.xml and
        // settings.xml, fall under the default type for xml.
        QString types =
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" "
                "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>%2"
                "<Override PartName=\"/word/document.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.%1\"/>"
                "<Override PartName=\"/docProps/core.xml\" "
                "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                "<Override PartName=\"/docProps/custom.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/>"
                "</Types>")
                .arg(mainType, extras.isEmpty() ? QString()
                                                : QStringLiteral("<Default Extension=\"png\" "
                                                                 "ContentType=\"image/png\"/>"));
        QString rootRels = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
            "Target=\"word/document.xml\"/>"
            "<Relationship Id=\"rId2\" "
            "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
            "Target=\"docProps/core.xml\"/>"
            "<Relationship Id=\"rId3\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties\" "
            "Target=\"docProps/custom.xml\"/>");
        // The relationship and the picture at the end of bytes() depend on the same flag, so the
        // package holds both or neither.
        if (thumbnail) {
            rootRels += QStringLiteral(
                "<Relationship Id=\"rId4\" "
                "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail\" "
                "Target=\"docProps/thumbnail.jpeg\"/>");
        }
        rootRels += QStringLiteral("</Relationships>");
        QString rels = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
            "Target=\"styles.xml\"/>"
            "<Relationship Id=\"rId2\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
            "Target=\"settings.xml\"/>");
        if (!header.isNull()) {
            rels +=
                QStringLiteral("<Relationship Id=\"rId3\" "
                               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                               "header\" Target=\"header1.xml\"/>");
        }
        if (!footnotes.isNull()) {
            rels +=
                QStringLiteral("<Relationship Id=\"rId4\" "
                               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                               "footnotes\" Target=\"footnotes.xml\"/>");
        }
        if (!numbering.isNull()) {
            rels +=
                QStringLiteral("<Relationship Id=\"rId5\" "
                               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                               "numbering\" Target=\"numbering.xml\"/>");
        }
        // Targets are relative to word/, so word/media/image1.png has to become media/image1.png,
        // which mid(5) does.
        for (const Extra& e : extras) {
            rels += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>")
                        .arg(e.relId, e.relType, e.entry.mid(5));
        }
        rels += moreRels + QStringLiteral("</Relationships>");
        const QString decl =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
        PackageWriter w;
        w.add(QStringLiteral("[Content_Types].xml"), types.toUtf8());
        w.add(QStringLiteral("_rels/.rels"), rootRels.toUtf8());
        // The section settings close the body behind the test's own XML. A marker in the last
        // paragraph therefore counts as standing at the end of the document although w:sectPr
        // still follows it.
        w.add(QStringLiteral("word/document.xml"),
              (decl +
               QStringLiteral("<w:document %1><w:body>%2<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                              "<w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\"/>"
                              "</w:sectPr></w:body></w:document>")
                   .arg(ns, body))
                  .toUtf8());
        w.add(QStringLiteral("word/_rels/document.xml.rels"), rels.toUtf8());
        w.add(QStringLiteral("word/styles.xml"),
              (decl + QStringLiteral("<w:styles %1><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/>"
                                     "</w:rPr></w:rPrDefault></w:docDefaults>%2</w:styles>")
                          .arg(ns, styles))
                  .toUtf8());
        w.add(QStringLiteral("word/settings.xml"),
              (decl + QStringLiteral("<w:settings %1>%2</w:settings>").arg(ns, settings)).toUtf8());
        if (!header.isNull())
            w.add(QStringLiteral("word/header1.xml"),
                  (decl + QStringLiteral("<w:hdr %1>%2</w:hdr>").arg(ns, header)).toUtf8());
        if (!footnotes.isNull())
            w.add(QStringLiteral("word/footnotes.xml"),
                  (decl + QStringLiteral("<w:footnotes %1>%2</w:footnotes>").arg(ns, footnotes)).toUtf8());
        if (!numbering.isNull())
            w.add(QStringLiteral("word/numbering.xml"),
                  (decl + QStringLiteral("<w:numbering %1>%2</w:numbering>").arg(ns, numbering)).toUtf8());
        for (const Extra& e : extras)
            w.add(e.entry, e.data);
        // The creation date here is the one that documentInfo expects to see replaced by the date
        // it hands to the fill.
        w.add(QStringLiteral("docProps/core.xml"),
              (decl + QStringLiteral("<cp:coreProperties "
                                     "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                                     "core-properties\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                                     "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2001-02-03T04:05:06Z"
                                     "</dcterms:created></cp:coreProperties>"))
                  .toUtf8());
        // A part that a fill has to pass through untouched; documentInfo compares it byte for
        // byte.
        w.add(QStringLiteral("docProps/custom.xml"),
              (decl +
               QStringLiteral("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                              "custom-properties\"><property name=\"BookMarksList\">Name=1</property>"
                              "</Properties>"))
                  .toUtf8());
        if (thumbnail)
            w.add(QStringLiteral("docProps/thumbnail.jpeg"), QByteArray("\xff\xd8\xff", 3));
        return w.finish();
    }
};

QString p(const QString& inner)
{
    return QStringLiteral("<w:p>") + inner + QStringLiteral("</w:p>");
}

// The text goes in as XML source, so ampersands and angle brackets must already be escaped. The
// optional rPr is a whole w:rPr element and has to stand in front of the text, as the format wants
// it.
QString r(const QString& text, const QString& rPr = {})
{
    return QStringLiteral("<w:r>%1<w:t xml:space=\"preserve\">%2</w:t></w:r>").arg(rPr, text);
}

// The first arg puts the id into both tags, the second one fills name and content in a single
// pass. With empty content start and end are direct neighbours, which is what readInline takes for
// a collapsed bookmark.
QString bm(int id, const QString& name, const QString& inner)
{
    return QStringLiteral("<w:bookmarkStart w:id=\"%1\" w:name=\"%2\"/>%3<w:bookmarkEnd w:id=\"%1\"/>")
        .arg(id)
        .arg(name, inner);
}

// A paragraph's or a part's text: paragraphs on lines, bookmarks {name} when collapsed, else {name[}
// and {]name}, a tab \t, a line break ↵, a table <table> with its rows in tables.
struct Text
{
    // Made for comparing with one literal: the paragraph end is a line feed, so a line break
    // inside a paragraph needs a sign of its own.
    QString text;
    // One list for each table, one string for each row, cells joined by a bar: a row of a and b
    // reads a|b, and a row with d and two empty cells reads d||.
    QList<QStringList> tables;
};

void readBlocks(const pugi::xml_node& parent, Text& out);

// Appends what one inline element shows and goes down into runs and links. Elements it does not
// know add nothing, so run properties, drawings, field characters and field instructions vanish
// from the text. The map open carries the names of started bookmarks by id, because an end tag
// holds nothing but the id.
void readInline(const pugi::xml_node& n, QHash<QString, QString>& open, Text& out)
{
    const QString name = QString::fromUtf8(n.name());
    if (name == QLatin1String("w:t")) {
        out.text += QString::fromUtf8(n.text().get());
    } else if (name == QLatin1String("w:tab")) {
        out.text += QLatin1Char('\t');
    } else if (name == QLatin1String("w:br")) {
        out.text += QChar(0x21b5);
    } else if (name == QLatin1String("w:bookmarkStart")) {
        const QString id = QString::fromUtf8(n.attribute("w:id").value());
        const QString mark = QString::fromUtf8(n.attribute("w:name").value());
        pugi::xml_node next = n.next_sibling();
        // Collapsed means that the very next sibling is the end with the same id; anything in
        // between makes it an open bookmark, even an element that shows no text.
        if (next && QByteArray(next.name()) == "w:bookmarkEnd" &&
            next.attribute("w:id").value() == id.toUtf8()) {
            out.text += QLatin1Char('{') + mark + QLatin1Char('}');
            // The empty name makes the end tag that follows print nothing, and it overwrites a
            // name that was stored earlier under the same id.
            open.insert(id, QString());
        } else {
            out.text += QLatin1Char('{') + mark + QStringLiteral("[}");
            open.insert(id, mark);
        }
    } else if (name == QLatin1String("w:bookmarkEnd")) {
        // An end whose id was not started gives an empty name and leaves no trace in the text, as
        // does the end of a collapsed bookmark.
        const QString mark = open.value(QString::fromUtf8(n.attribute("w:id").value()));
        if (!mark.isEmpty())
            out.text += QStringLiteral("{]") + mark + QLatin1Char('}');
    } else if (name == QLatin1String("w:r") || name == QLatin1String("w:hyperlink")) {
        for (const pugi::xml_node c : n.children())
            readInline(c, open, out);
    }
}

// Walks the children of a body, a cell, a note or a whole part and appends one line for each
// paragraph. A table adds a single line to the text while its cells go to tables, so that the text
// can be compared without the table's content.
void readBlocks(const pugi::xml_node& parent, Text& out)
{
    // Kept outside the call because a bookmark may start in one paragraph or cell and end in
    // another, and cells and notes are read by a nested call. It is one map for each thread, as
    // fillsOnSeveralThreads reads texts from four threads at once. Entries outlive the call; a
    // start writes its id anew before its end is read.
    thread_local QHash<QString, QString> open;
    for (const pugi::xml_node b : parent.children()) {
        const QByteArray name = b.name();
        if (name == "w:p") {
            for (const pugi::xml_node c : b.children())
                readInline(c, open, out);
            out.text += QLatin1Char('\n');
        } else if (name == "w:tbl") {
            out.text += QStringLiteral("<table>\n");
            QStringList rows;
            for (const pugi::xml_node tr : b.children("w:tr")) {
                QStringList cells;
                // A cell is read like a small document of its own, and the line feed of its last
                // paragraph is cut off. That needs at least one paragraph in the cell: an empty
                // cell reads as a lone line feed and becomes an empty string.
                for (const pugi::xml_node tc : tr.children("w:tc")) {
                    Text cell;
                    readBlocks(tc, cell);
                    cells.append(cell.text.chopped(1));
                }
                rows.append(cells.join(QLatin1Char('|')));
            }
            out.tables.append(rows);
        } else if (name == "w:footnote" || name == "w:endnote") {
            readBlocks(b, out);
        } else {
            // Bookmark tags may also stand between paragraphs, where they are direct children of
            // the body, so they take the same way as inline ones.
            readInline(b, open, out);
        }
    }
}

// Raw bytes of one part, for checks on markup that the text notation does not show.
QByteArray entry(const QByteArray& package, const QString& name)
{
    return Package(package, QStringLiteral("filled.docx")).read(name);
}

// Reads the main part unless another one is named. Headers and footnotes have no w:body, so there
// the document element itself is the parent of the blocks.
Text textOf(const QByteArray& package, const QString& part = QStringLiteral("word/document.xml"))
{
    pugi::xml_document doc;
    fill::xml::parse(doc, entry(package, part), part, QStringLiteral("filled.docx"));
    Text out;
    pugi::xml_node root = doc.document_element();
    readBlocks(root.child("w:body") ? root.child("w:body") : root, out);
    return out;
}

// Loads and fills in one go. Tests that need the template again, for a refill or for several
// fills, call load themselves.
QByteArray filled(const QByteArray& docx, const Answers& answers, const DocumentInfo& info = {},
                  const fill::Options& options = {})
{
    return fill::Template::load(docx, QStringLiteral("letter.dotx"))->fill(answers, info, options);
}

// Keeps the order of the pairs, which lets a test give answers in another order than the places
// have in the document.
Answers values(const QList<std::pair<QString, QString>>& pairs)
{
    Answers a;
    for (const auto& [name, text] : pairs)
        a.bookmarks.append({name, text});
    return a;
}

} // namespace

using Pairs = QList<std::pair<QString, QString>>;

// Qt Test runs the private slots as tests. A slot whose name ends in _data supplies the rows for
// the slot of the same name, which then runs once for each row.
class TestOoxmlFill : public QObject
{
    Q_OBJECT

private slots:
    void bookmarks_data();
    void bookmarks();
    void valueTakesTheFormattingOfItsPlace();
    void textAroundThePlaceStaysAsItIs();
    void refillOfEngineMadeDocument();
    void headerAndFootnote();
    void linkedFiles();
    void tables_data();
    void tables();
    void documentInfo();
    void brokenInputs_data();
    void brokenInputs();
    void speed();
    void fillsOnSeveralThreads();
    void realDocumentsKeepTheirOutside_data();
    void realDocumentsKeepTheirOutside();
};

// Each row holds the body's XML, the answers and the text expected after the fill. The same
// expectation has to survive a second fill with the same answers, so a row describes a stable
// state and not just a first result.
void TestOoxmlFill::bookmarks_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<Pairs>("answers");
    QTest::addColumn<QString>("expected");

    // Reads as Dear {Name[}[name]{]Name}, before a fill, the state that the row without a matching
    // answer still shows afterwards.
    const QString letter = p(r("Dear ") + bm(1, "Name", r("[name]")) + r(","));
    QTest::newRow("value") << letter << Pairs{{"Name", "Smith"}} << "Dear {Name_Start}Smith{Name_End},\n";
    QTest::newRow("unanswered stays") << letter << Pairs{{"Other", "x"}} << "Dear {Name[}[name]{]Name},\n";
    // An empty answer is still an answer: the old text goes and the two markers stay side by side,
    // so the place can be found again.
    QTest::newRow("empty value") << letter << Pairs{{"Name", ""}} << "Dear {Name_Start}{Name_End},\n";
    // There is no text to replace, so the value is inserted between A and B.
    QTest::newRow("collapsed bookmark") << p(r("A") + bm(3, "Here", QString()) + r("B"))
                                        << Pairs{{"Here", "x"}} << "A{Here_Start}x{Here_End}B\n";
    // Without an end the bookmark covers nothing, and B behind it has to survive.
    QTest::newRow("bookmark without its end")
        << p(r("A") + QStringLiteral("<w:bookmarkStart w:id=\"9\" w:name=\"Here\"/>") + r("B"))
        << Pairs{{"Here", "x"}} << "A{Here_Start}x{Here_End}B\n";
    // Start and end count as a place even in the wrong order: B, which stands between them, is
    // replaced by the value, while A and C stay.
    QTest::newRow("end in front of the start")
        << p(r("A") + QStringLiteral("<w:bookmarkEnd w:id=\"9\"/>") + r("B") +
             QStringLiteral("<w:bookmarkStart w:id=\"9\" w:name=\"Here\"/>") + r("C"))
        << Pairs{{"Here", "x"}} << "A{Here_Start}x{Here_End}C\n";
    // The markers and the value go where the bookmark was, and readInline reads through the link
    // to show them.
    QTest::newRow("in a link") << p(QStringLiteral("<w:hyperlink r:id=\"rId1\">") + bm(1, "L", r("[l]")) +
                                    QStringLiteral("</w:hyperlink>"))
                               << Pairs{{"L", "x"}} << "{L_Start}x{L_End}\n";
    // A carriage return with line feed starts a new paragraph, a lone line feed becomes a line
    // break within it. So the value gives two paragraphs, the second one being c, a break and d.
    QTest::newRow("tabs and line breaks") << letter << Pairs{{"Name", "a\tb\r\nc\nd"}}
                                          << QStringLiteral("Dear {Name_Start}a\tb\nc↵d{Name_End},\n");
    QTest::newRow("blanks kept") << letter << Pairs{{"Name", "  two  blanks "}}
                                 << "Dear {Name_Start}  two  blanks {Name_End},\n";
    // The value is plain text, so its tags and its &amp; must read back letter by letter. The
    // three control characters and U+FFFE are not allowed in XML 1.0 and are expected to be gone,
    // leaving the x behind them.
    QTest::newRow("markup and control characters")
        << letter
        << Pairs{{"Name", QStringLiteral("<b>&amp;\"'\x01\x0b\x1f") + QChar(0xfffe) + QStringLiteral("x")}}
        << "Dear {Name_Start}<b>&amp;\"'x{Name_End},\n";
    // The emoji lies outside the basic plane and takes two UTF-16 units in a QString, which must
    // stay together on the way to UTF-8 and back.
    QTest::newRow("right to left and emoji") << letter << Pairs{{"Name", QStringLiteral("שלום 😀")}}
                                             << QStringLiteral("Dear {Name_Start}שלום 😀{Name_End},\n");
    QTest::newRow("long value") << letter << Pairs{{"Name", QString(100000, QLatin1Char('x'))}}
                                << QStringLiteral("Dear {Name_Start}") + QString(100000, QLatin1Char('x')) +
                                       QStringLiteral("{Name_End},\n");
    // Bookmark id 0 is a valid id, and the place is the first thing in the body. The second
    // bookmark has no answer and stays as it was.
    QTest::newRow("at the start of the document")
        << p(bm(0, "Top", r("[top]"))) + letter << Pairs{{"Top", "Mr"}}
        << "{Top_Start}Mr{Top_End}\nDear {Name[}[name]{]Name},\n";
    // What stands in front of the start and behind the end is kept, and the paragraph of c goes.
    // Three paragraphs become two because the value itself has two lines: a joins x, and e joins
    // y.
    QTest::newRow("over paragraphs")
        << p(r("a") + QStringLiteral("<w:bookmarkStart w:id=\"5\" w:name=\"Span\"/>") + r("b")) + p(r("c")) +
               p(r("d") + QStringLiteral("<w:bookmarkEnd w:id=\"5\"/>") + r("e"))
        << Pairs{{"Span", "x\r\ny"}} << "a{Span_Start}x\ny{Span_End}e\n";
    // Both tags lie between paragraphs, so whole paragraphs are replaced. The value gets one
    // paragraph of its own and does not run into the one that follows.
    QTest::newRow("around whole paragraphs")
        << QStringLiteral("<w:bookmarkStart w:id=\"5\" w:name=\"Block\"/>") + p(r("one")) + p(r("two")) +
               QStringLiteral("<w:bookmarkEnd w:id=\"5\"/>") + p(r("after"))
        << Pairs{{"Block", "new"}} << "{Block_Start}new{Block_End}\nafter\n";
    // The inner text b is replaced along with the rest, but the bookmark Inner survives, collapsed
    // and moved in front of the start marker.
    QTest::newRow("other bookmark inside is kept")
        << p(bm(1, "Outer", r("a") + bm(2, "Inner", r("b")))) << Pairs{{"Outer", "x"}}
        << "{Inner}{Outer_Start}x{Outer_End}\n";
    // What the office's fills leave in a Word file.
    QTest::newRow("office markers") << p(r("Dear ") + bm(7, "Name_Start", QString()) + r("Smith") +
                                         bm(8, "Name_End", QString()) + r(","))
                                    << Pairs{{"Name", "Jones"}} << "Dear {Name_Start}Jones{Name_End},\n";
    // Everything between the markers belongs to the old value, its outer blanks included, so none
    // of them is left around Jones.
    QTest::newRow("old markers with blanks")
        << p(r("Dear ") + bm(7, "Name_Start", QString()) + r(" Smith ") + bm(8, "Name_End", QString()) +
             r(","))
        << Pairs{{"Name", "Jones"}} << "Dear {Name_Start}Jones{Name_End},\n";
    // The start marker appears twice here, once without an end tag, and a table lies between the
    // markers. The result has a single start marker, the table is gone, and the value shares its
    // paragraph with the text behind the end marker.
    QTest::newRow("office table markers")
        << p(QStringLiteral("<w:r><w:rPr></w:rPr></w:r><w:bookmarkStart w:id=\"7\" w:name=\"T_Start\"/>") +
             bm(8, "T_Start", QString())) +
               QStringLiteral("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc></w:tr></w:tbl>") +
               p(bm(9, "T_End", QString()) + r("after"))
        << Pairs{{"T", "x"}} << "{T_Start}x{T_End}after\n";
    // The result has the markers in their right order, with the value between them.
    QTest::newRow("markers swapped") << p(r("Dear ") + bm(8, "Name_End", QString()) +
                                          bm(7, "Name_Start", QString()) + r(","))
                                     << Pairs{{"Name", "Jones"}} << "Dear {Name_Start}Jones{Name_End},\n";
    // Old text in both paragraphs goes, and the two merge into one, as the new value has a single
    // line.
    QTest::newRow("markers over paragraphs") << p(r("a") + bm(7, "M_Start", QString()) + r("old")) +
                                                    p(r("old2") + bm(8, "M_End", QString()) + r("z"))
                                             << Pairs{{"M", "new"}} << "a{M_Start}new{M_End}z\n";
    // A document can hold the plain bookmark and the markers under one name. Then the place
    // between the markers is filled and the bookmark keeps its text.
    QTest::newRow("markers win over the bookmark")
        << p(bm(1, "N", r("[n]"))) + p(bm(7, "N_Start", QString()) + r("old") + bm(8, "N_End", QString()))
        << Pairs{{"N", "v"}} << "{N[}[n]{]N}\n{N_Start}v{N_End}\n";
    // In the last paragraph of the document a start marker is enough: the value goes behind it and
    // the end marker is added.
    QTest::newRow("lone start marker at the end") << p(r("a")) + p(r("b") + bm(7, "L_Start", QString()))
                                                  << Pairs{{"L", "v"}} << "a\nb{L_Start}v{L_End}\n";
    // With another paragraph behind it a lone start marker leaves open where the old value ends,
    // so nothing is filled and the text stays.
    QTest::newRow("lone start marker elsewhere is no place")
        << p(r("b") + bm(7, "L_Start", QString())) + p(r("c")) << Pairs{{"L", "v"}} << "b{L_Start}\nc\n";
    // The bookmark surrounds a whole FORMTEXT field, and an answer under its name must not replace
    // it. The expected text shows just the field's result, since readInline skips the field
    // characters and the instruction.
    QTest::newRow("form field's bookmark is left to the form fields")
        << p(bm(1, "Text1",
                QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"Text1\"/>"
                               "<w:textInput/></w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMTEXT "
                               "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>") +
                    r("res") + QStringLiteral("<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>")))
        << Pairs{{"Text1", "v"}} << "{Text1[}res{]Text1}\n";
    // The answers come in the opposite order of the places, so a fill cannot rely on both running
    // in step.
    QTest::newRow("two values") << p(bm(1, "A", r("a")) + r(" and ") + bm(2, "B", r("b")))
                                << Pairs{{"B", "2"}, {"A", "1"}}
                                << "{A_Start}1{A_End} and {B_Start}2{B_End}\n";
}

// Checks the first fill, then loads its result as a new input. There the place is no longer the
// bookmark but the pair of markers, so the second comparison covers the other way of finding a
// place.
void TestOoxmlFill::bookmarks()
{
    QFETCH(QString, body);
    // Pairs is an alias because QFETCH is a macro: the comma inside the pair's type would split
    // its arguments.
    QFETCH(Pairs, answers);
    QFETCH(QString, expected);
    Docx docx;
    docx.body = body;
    const QByteArray once = filled(docx.bytes(), values(answers));
    QCOMPARE(textOf(once).text, expected);
    // Filled again with the same answer, the document reads the same.
    const auto again = fill::Template::load(once, QStringLiteral("once.docx"));
    // Docx makes a template unless told otherwise, so this shows that the fill turned the content
    // type into that of a document.
    QVERIFY(!again->isTemplate());
    QCOMPARE(textOf(again->fill(values(answers), {}, {})).text, expected);
}

// Compares raw runs, as the text notation drops run properties. The value has no blanks at its
// ends, so the expected w:t carries no xml:space.
void TestOoxmlFill::valueTakesTheFormattingOfItsPlace()
{
    Docx docx;
    docx.body = p(r("Dear ") + bm(1, "Name", r("[name]", "<w:rPr><w:b/><w:i/></w:rPr>")) + r(",")) +
                p(r("x", "<w:rPr><w:u w:val=\"single\"/></w:rPr>") + bm(2, "After", QString()));
    const QByteArray doc = entry(filled(docx.bytes(), values({{"Name", "Smith"}, {"After", "y"}})),
                                 QStringLiteral("word/document.xml"));
    QVERIFY2(doc.contains("<w:r><w:rPr><w:b/><w:i/></w:rPr><w:t>Smith</w:t></w:r>"), doc.constData());
    // A collapsed bookmark: the run in front of it.
    QVERIFY2(doc.contains("<w:r><w:rPr><w:u w:val=\"single\"/></w:rPr><w:t>y</w:t></w:r>"), doc.constData());
}

// Line ends, blanks between elements and the text before the document element as Word writes them.
void TestOoxmlFill::textAroundThePlaceStaysAsItIs()
{
    Docx docx;
    docx.body = QStringLiteral("\r\n  <w:p>\r\n    <w:r><w:t>Dear </w:t></w:r>\r\n    ") +
                bm(1, "Name", r("[name]")) +
                QStringLiteral("\r\n    <w:r><w:t>&amp; more &lt;</w:t></w:r>\r\n  </w:p>\r\n");
    // The input is read back from the package itself, so the comparison starts from the very bytes
    // that the fill was given.
    const QByteArray bytes = docx.bytes();
    const QByteArray before = Package(bytes, QStringLiteral("x")).read(QStringLiteral("word/document.xml"));
    const QByteArray after =
        entry(filled(bytes, values({{"Name", "Smith"}})), QStringLiteral("word/document.xml"));
    // Replaces just the bookmark in the old bytes and asks for equality with the new ones, so a
    // changed line end, blank or entity elsewhere fails the test. The markers take ids 2 and 3,
    // those after the bookmark's own id 1.
    QByteArray expected = before;
    expected.replace(
        bm(1, "Name", r("[name]")).toUtf8(),
        "<w:bookmarkStart w:id=\"2\" w:name=\"Name_Start\"/><w:bookmarkEnd w:id=\"2\"/><w:r><w:t>Smith</w:t>"
        "</w:r><w:bookmarkStart w:id=\"3\" w:name=\"Name_End\"/><w:bookmarkEnd w:id=\"3\"/>");
    QCOMPARE(after, expected);
}

// Fills a text and a table, then fills the result with shorter ones. The first name has two
// paragraphs and the second just one, so the refill has to take a paragraph away as well.
void TestOoxmlFill::refillOfEngineMadeDocument()
{
    Docx docx;
    docx.body = p(r("Dear ") + bm(1, "Name", r("[name]")) + r(",")) + p(bm(2, "Items", r("[items]")));
    // The table is a block of its own and splits the paragraph of its bookmark: the start marker
    // ends up in the paragraph before it, the end marker in the one behind it.
    Answers first = values({{"Name", "Smith\r\nJunior"}});
    first.tables.append({QStringLiteral("Items"), QStringLiteral("a\tb\r\nc\td")});
    const QByteArray once = filled(docx.bytes(), first);
    QCOMPARE(textOf(once).text, QStringLiteral("Dear {Name_Start}Smith\nJunior{Name_End},\n{Items_Start}\n"
                                               "<table>\n{Items_End}\n"));
    Answers second = values({{"Name", "Jones"}});
    second.tables.append({QStringLiteral("Items"), QStringLiteral("x\r\ny")});
    const Text twice = textOf(fill::Template::load(once, QStringLiteral("once.docx"))->fill(second, {}, {}));
    QCOMPARE(twice.text,
             QStringLiteral("Dear {Name_Start}Jones{Name_End},\n{Items_Start}\n<table>\n{Items_End}\n"));
    // One table with two rows of one cell each: the first table, with its a, b, c and d, must not
    // be left beside it.
    QCOMPARE(twice.tables, QList<QStringList>({{"x", "y"}}));
    // Bookmark ids stay unique.
    const QByteArray doc = entry(once, QStringLiteral("word/document.xml"));
    // Word ties the end of a bookmark to its start by the id, so a repeated id would make two
    // bookmarks one. The ids of the start tags in the first fill's result are collected and
    // checked for repeats.
    QSet<QString> ids;
    static const QRegularExpression start(QStringLiteral("bookmarkStart w:id=\"(\\d+)\""));
    for (const QRegularExpressionMatch& m : start.globalMatch(QString::fromUtf8(doc))) {
        QVERIFY2(!ids.contains(m.captured(1)), qPrintable(m.captured(1)));
        ids.insert(m.captured(1));
    }
}

// Places outside document.xml. The body has no bookmark here, so both answers have to find their
// place in the other two parts.
void TestOoxmlFill::headerAndFootnote()
{
    Docx docx;
    docx.body = p(r("body"));
    docx.header = p(r("Re: ") + bm(10, "Subject", r("[subject]")));
    docx.footnotes = QStringLiteral("<w:footnote w:id=\"1\">") + p(r("Note ") + bm(11, "Note", r("[n]"))) +
                     QStringLiteral("</w:footnote>");
    const QByteArray out = filled(docx.bytes(), values({{"Subject", "Offer"}, {"Note", "v"}}));
    QCOMPARE(textOf(out, QStringLiteral("word/header1.xml")).text,
             QStringLiteral("Re: {Subject_Start}Offer{Subject_End}\n"));
    // A value that ends a note gets a blank behind it.
    QCOMPARE(textOf(out, QStringLiteral("word/footnotes.xml")).text,
             QStringLiteral("Note {Note_Start}v{Note_End} \n"));
}

// Puts several files into one bookmark and checks what has to be carried over with their text:
// styles, lists, pictures, links and content types. The files collide with the target document on
// purpose in style id, list ids and a bookmark name.
void TestOoxmlFill::linkedFiles()
{
    QTemporaryDir dir;
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return dir.filePath(name);
    };
    // The place marker takes further run properties. File one fills it with a size and the target
    // document with nothing, so both have the same id and name but different looks.
    const QString heading = QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name "
                                           "w:val=\"heading 1\"/><w:rPr><w:b/>%1</w:rPr></w:style>");
    Docx one;
    one.isTemplate = false;
    // Quote is based on Heading1, so when that style has to be renamed, this reference must
    // follow.
    one.styles = heading.arg(QStringLiteral("<w:sz w:val=\"40\"/>")) +
                 QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"Quote\"><w:name w:val=\"Quote\"/>"
                                "<w:basedOn w:val=\"Heading1\"/></w:style>");
    // List 1 on definition 0, the same numbers that the target document uses for a different list.
    one.numbering = QStringLiteral("<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt "
                                   "w:val=\"decimal\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\">"
                                   "<w:abstractNumId w:val=\"0\"/></w:num>");
    one.extras.append(
        {QStringLiteral("word/media/image1.png"), QByteArray("\x89PNG picture", 12), QStringLiteral("rId9"),
         QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image")});
    one.moreRels =
        QStringLiteral("<Relationship Id=\"rId10\" "
                       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                       "hyperlink\" Target=\"https://example.org/\" TargetMode=\"External\"/>");
    // Three paragraphs: one in the style Quote, a list item with a bookmark, and one with an
    // external link and a picture. The references rId10 and rId9 are valid in this file alone and
    // need new relationships in the target.
    one.body =
        QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Quote\"/></w:pPr>") + r("Linked one") +
        QStringLiteral("</w:p><w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"
                       "</w:pPr>") +
        bm(0, "Inside", r("second")) + QStringLiteral("</w:p><w:p><w:hyperlink r:id=\"rId10\">") + r("link") +
        QStringLiteral("</w:hyperlink><w:r><w:drawing><a:blip "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                       "r:embed=\"rId9\"/></w:drawing></w:r></w:p>");
    Docx two;
    two.isTemplate = false;
    // The expected text further down has no _GoBack, unlike the bookmark Inside of file one, which
    // does come along.
    two.body = p(r("Linked two") + bm(4, "_GoBack", QString()));
    const QString onePath = write(QStringLiteral("one.docx"), one.bytes());
    const QString twoPath = write(QStringLiteral("two.docx"), two.bytes());
    const QString brokenPath = write(QStringLiteral("broken.docx"), "no zip");
    const QString otherPath = write(QStringLiteral("other.odt"), "converted by the caller");
    const QString nothingPath = write(QStringLiteral("nothing.txt"), "nothing comes of it");
    fill::Options options;
    QStringList converted;
    // Stands in for the caller's converter. It notes each file it is asked about before deciding,
    // and returns a document for other.odt alone; an empty result means that the file is left out.
    options.convert = [&](const QString& path, fill::Family into) -> std::optional<QByteArray> {
        converted.append(QFileInfo(path).fileName());
        if (into != fill::Family::Ooxml || path != otherPath)
            return std::nullopt;
        Docx c;
        c.isTemplate = false;
        c.body = p(r("Converted"));
        return c.bytes();
    };

    Docx docx;
    docx.body = p(r("Here: ") + bm(1, "Files", r("[files]")) + r(" end")) + p(bm(2, "Inside", r("mine")));
    docx.styles = heading.arg(QString());
    docx.numbering =
        QStringLiteral("<w:abstractNum w:abstractNumId=\"0\"/><w:num w:numId=\"1\"><w:abstractNumId "
                       "w:val=\"0\"/></w:num>");
    Answers a;
    // Four of the six files are unusable or need the converter, and the plain one at the end shows
    // that a failure does not stop the files behind it.
    a.links.append({QStringLiteral("Files"),
                    {onePath, dir.filePath(QStringLiteral("missing.docx")), brokenPath, otherPath,
                     nothingPath, twoPath}});
    // The message has to be announced before the fill, and Qt Test fails the test if it does not
    // come. One call covers one message, so the refill below needs its own.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("broken\\.docx is left out")));
    const QByteArray out = filled(docx.bytes(), a, {}, options);
    // The docx files, the broken one included, do not go to the converter. This has to be checked
    // before the refill, which appends the names once more.
    QCOMPARE(converted, QStringList({"other.odt", "nothing.txt"}));
    // The first linked paragraph continues the text in front of the place and the last one is
    // continued by the text behind it. Both bookmarks named Inside are there, the linked one and
    // the document's own.
    const QString expected =
        QStringLiteral("Here: {Files_Start}Linked one\n{Inside[}second{]Inside}\nlink\nConverted\n"
                       "Linked two{Files_End} end\n{Inside[}mine{]Inside}\n");
    QCOMPARE(textOf(out).text, expected);

    const Package package(out, QStringLiteral("out.docx"));
    const QByteArray doc = package.read(QStringLiteral("word/document.xml"));
    // The style of the same name but other looks is renamed, the missing one added on it.
    const QByteArray styles = package.read(QStringLiteral("word/styles.xml"));
    // Heading1 is taken by the document's own style, so the id gets a 1 appended and becomes
    // Heading11, and the name becomes heading 1 1.
    QVERIFY2(styles.contains("w:styleId=\"Heading11\"><w:name w:val=\"heading 1 1\"/><w:rPr><w:b/><w:sz"),
             styles.constData());
    QVERIFY2(styles.contains("w:styleId=\"Quote\"><w:name w:val=\"Quote\"/><w:basedOn w:val=\"Heading11\"/>"),
             styles.constData());
    // The list is one of its own.
    const QByteArray numbering = package.read(QStringLiteral("word/numbering.xml"));
    QVERIFY2(numbering.contains("<w:abstractNum w:abstractNumId=\"1\"><w:lvl") &&
                 numbering.contains("<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"),
             numbering.constData());
    // The list item asked for list 1 in its own file. In the target that is the document's list,
    // so the reference must have moved to the copied list 2.
    QVERIFY(doc.contains("<w:numId w:val=\"2\"/>"));
    // The picture is copied under a new name, the link kept.
    QCOMPARE(package.read(QStringLiteral("word/media/linked1.png")), QByteArray("\x89PNG picture", 12));
    const QByteArray rels = package.read(QStringLiteral("word/_rels/document.xml.rels"));
    static const QRegularExpression image(
        QStringLiteral("Id=\"(rId\\d+)\" Type=\"[^\"]+/image\" Target=\"media/linked1.png\""));
    // The new id is not fixed by the test: it is captured from the relationship and then looked
    // for in the drawing, which proves that the two belong together.
    const QRegularExpressionMatch m = image.match(QString::fromUtf8(rels));
    QVERIFY2(m.hasMatch(), rels.constData());
    QVERIFY(doc.contains(QStringLiteral("r:embed=\"%1\"").arg(m.captured(1)).toUtf8()));
    QVERIFY(rels.contains("Target=\"https://example.org/\" TargetMode=\"External\""));
    // The target document has no extras, so its own content types do not mention png; without the
    // added entry the copied picture would have no type.
    QVERIFY(package.read(QStringLiteral("[Content_Types].xml"))
                .contains("Extension=\"png\" ContentType=\"image/png\""));

    // Filled again: the files replace the ones of the first fill.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("broken\\.docx is left out")));
    // Loads the first result with the same links. The text must be the same and not doubled, and
    // as linked1.png is taken since the first fill, the new copy is expected as linked2.png.
    const QByteArray again = fill::Template::load(out, QStringLiteral("out.docx"))->fill(a, {}, options);
    QCOMPARE(textOf(again).text, expected);
    QCOMPARE(Package(again, QStringLiteral("again.docx")).read(QStringLiteral("word/media/linked2.png")),
             QByteArray("\x89PNG picture", 12));

    // A document without lists gets a numbering part for the file's list.
    Docx plain;
    // The default Docx has no numbering part, so the copied list can keep the numbers 0 and 1 that
    // it has in its file.
    plain.body = p(bm(1, "Files", QString()));
    Answers justOne;
    justOne.links.append({QStringLiteral("Files"), {onePath}});
    const Package listed(filled(plain.bytes(), justOne), QStringLiteral("listed.docx"));
    QVERIFY2(
        listed.read(QStringLiteral("word/numbering.xml"))
            .contains("<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/>"
                      "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"),
        listed.read(QStringLiteral("word/numbering.xml")).constData());
    // A new part needs more than its data: a relationship from document.xml and, below, a content
    // type of its own, as the default for xml would not mark it as numbering.
    QVERIFY(listed.read(QStringLiteral("word/_rels/document.xml.rels"))
                .contains("relationships/numbering\" Target=\"numbering.xml\""));
    QVERIFY(listed.read(QStringLiteral("[Content_Types].xml"))
                .contains("PartName=\"/word/numbering.xml\" "
                          "ContentType=\"application/vnd.openxmlformats-officedocument."
                          "wordprocessingml.numbering+xml\""));
}

void TestOoxmlFill::tables_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("text");
    // The table splits the paragraph at the bookmark: the words in front stay with the start
    // marker, and the word behind stays with the end marker.
    const QString withTable = QStringLiteral("Items: {Items_Start}\n<table>\n{Items_End} end\n");
    QTest::newRow("rows and cells") << "a\tb\r\nc\td\r\ne\tf" << QStringList{"a|b", "c|d", "e|f"}
                                    << withTable;
    // The widest row sets the number of columns: the first has three cells, so the lone d gets two
    // empty ones and reads d||.
    QTest::newRow("short rows padded") << "a\tb\tc\r\nd" << QStringList{"a|b|c", "d||"} << withTable;
    // A line end closes a row and does not open another, so this gives one row and not two.
    QTest::newRow("final break ends the last row") << "a\r\n" << QStringList{"a"} << withTable;
    // Unlike in a bookmark's value, where it is a line break within the paragraph, a lone line
    // feed ends a row here.
    QTest::newRow("line feeds break rows") << "a\nb" << QStringList{"a", "b"} << withTable;
    // No rows means no table at all: the paragraph stays whole and both markers stand side by side
    // in it.
    QTest::newRow("empty") << "" << QStringList{} << QStringLiteral("Items: {Items_Start}{Items_End} end\n");
}

void TestOoxmlFill::tables()
{
    QFETCH(QString, value);
    QFETCH(QStringList, rows);
    QFETCH(QString, text);
    Docx docx;
    docx.body = p(r("Items: ") + bm(1, "Items", r("[items]")) + r(" end"));
    // The document brings this paragraph style so that the cells can be checked for using it.
    docx.styles = QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"TableContents\"><w:name "
                                 "w:val=\"Table Contents\"/></w:style>");
    Answers a;
    a.tables.append({QStringLiteral("Items"), value});
    const QByteArray out = filled(docx.bytes(), a);
    const Text t = textOf(out);
    QCOMPARE(t.text, text);
    // Asking for the first table by value(0) gives an empty list when there is none, which equals
    // the empty rows expected then.
    QCOMPARE(t.tables.value(0), rows);
    const QByteArray styles = entry(out, QStringLiteral("word/styles.xml"));
    // The table style is added for a table that is really made, not for an empty value.
    QCOMPARE(styles.contains("w:styleId=\"Standart\""), !rows.isEmpty());
    if (!rows.isEmpty()) {
        // Checked in the raw part, as the text shows no styles. The cell style below is expected
        // once for each cell, counted as rows times bars in the first row plus rows: three rows
        // like a|b give 3 * 1 + 3 = 6.
        const QByteArray doc = entry(out, QStringLiteral("word/document.xml"));
        QVERIFY(doc.contains("<w:tblStyle w:val=\"Standart\"/>"));
        // The cells take the office's table paragraph style where the document has it.
        QCOMPARE(doc.count("<w:pStyle w:val=\"TableContents\"/>"),
                 rows.size() * rows.front().count(QLatin1Char('|')) + rows.size());
        // A second table finds the style made for the first.
        const QByteArray twice = fill::Template::load(out, QStringLiteral("once.docx"))->fill(a, {}, {});
        QCOMPARE(entry(twice, QStringLiteral("word/styles.xml")).count("w:styleId=\"Standart\""), 1);
    }
}

// Fills without answers, so that the changes come from the DocumentInfo alone, then fills the
// result again with another one to see old entries replaced or removed.
void TestOoxmlFill::documentInfo()
{
    Docx docx;
    docx.body = p(bm(1, "Name", r("[name]")));
    docx.thumbnail = true;
    // The protection stands between the zoom and the tab stop because the elements of settings.xml
    // have a fixed order, and the check below wants the template entry inserted between zoom and
    // protection.
    docx.settings = QStringLiteral("<w:zoom w:percent=\"100\"/><w:documentProtection w:edit=\"readOnly\" "
                                   "w:enforcement=\"1\"/><w:defaultTabStop w:val=\"720\"/>");
    const QByteArray bytes = docx.bytes();
    const auto t = fill::Template::load(bytes, QStringLiteral("letter.dotx"));
    QVERIFY(t->isTemplate());
    QCOMPARE(t->family(), fill::Family::Ooxml);
    QCOMPARE(t->bookmarks(), QStringList{"Name"});
    // The date is given in UTC, so the text expected in core.xml does not depend on the time zone
    // of the machine.
    DocumentInfo info;
    info.templateUrl = QStringLiteral("file:///home/user/templates/letter.dotx");
    info.created = QDateTime(QDate(2026, 5, 4), QTime(3, 2, 1), QTimeZone::utc());
    info.protectForm = true;
    const QByteArray out = t->fill({}, info, {});
    const Package package(out, QStringLiteral("out.docx"));
    QVERIFY(
        package.read(QStringLiteral("[Content_Types].xml")).contains("wordprocessingml.document.main+xml"));
    const QByteArray settings = package.read(QStringLiteral("word/settings.xml"));
    // The read-only protection of the template is turned into one for forms and not doubled. The
    // id rId1 is free because settings.xml had no relationships of its own before.
    QVERIFY2(
        settings.contains("<w:zoom w:percent=\"100\"/><w:attachedTemplate r:id=\"rId1\"/>"
                          "<w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/><w:defaultTabStop"),
        settings.constData());
    const QByteArray rels = package.read(QStringLiteral("word/_rels/settings.xml.rels"));
    QVERIFY2(
        rels.contains("relationships/attachedTemplate\" Target=\"file:///home/user/templates/letter.dotx\" "
                      "TargetMode=\"External\""),
        rels.constData());
    QVERIFY(package.read(QStringLiteral("docProps/core.xml")).contains(">2026-05-04T03:02:01Z<"));
    // The picture showed the template and not the filled document. Its relationship has to go with
    // it, or the package would point to a part that is not there.
    QVERIFY(!package.contains(QStringLiteral("docProps/thumbnail.jpeg")));
    QVERIFY(!package.read(QStringLiteral("_rels/.rels")).contains("thumbnail"));
    const Package original(bytes, QStringLiteral("letter.dotx"));
    QCOMPARE(package.read(QStringLiteral("docProps/custom.xml")),
             original.read(QStringLiteral("docProps/custom.xml")));
    // Without the wish for protection the template's protection is lifted; the old template
    // relationship is replaced.
    const QByteArray plain = fill::Template::load(out, QStringLiteral("out.docx"))
                                 ->fill({}, {QStringLiteral("file:///b.dotx")}, {});
    const Package plainPackage(plain, QStringLiteral("plain.docx"));
    QVERIFY(!plainPackage.read(QStringLiteral("word/settings.xml")).contains("documentProtection"));
    const QByteArray plainRels = plainPackage.read(QStringLiteral("word/_rels/settings.xml.rels"));
    // Exactly one entry: the relationship from the first fill must not stay beside the new one.
    QCOMPARE(plainRels.count("attachedTemplate"), 1);
    QVERIFY(plainRels.contains("file:///b.dotx"));
}

// Each row pairs a package that cannot be filled with words that the error must contain, such as
// the file's name, the part or the reason.
void TestOoxmlFill::brokenInputs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("no zip") << QByteArray("plain text") << "broken.dotx";
    Docx broken;
    broken.body = QStringLiteral("<w:p><w:r>");
    QTest::newRow("malformed document") << broken.bytes() << "word/document.xml";
    // Copies a good package entry by entry except for one, so that the missing part is all that is
    // wrong with it.
    const auto without = [](const QByteArray& bytes, const QString& drop) {
        const Package from(bytes, QStringLiteral("x"));
        PackageWriter w;
        for (const QString& e : from.entries()) {
            if (e != drop)
                w.add(e, from.read(e));
        }
        return w.finish();
    };
    Docx good;
    good.body = p(r("x"));
    QTest::newRow("no document part")
        << without(good.bytes(), QStringLiteral("word/document.xml")) << "broken.dotx";
    QTest::newRow("no content types")
        << without(good.bytes(), QStringLiteral("[Content_Types].xml")) << "broken.dotx";
    // Copies the package and swaps the main content type for the one of a macro-enabled template.
    // The search text is the template type, which matches because Docx makes a template by
    // default.
    const Package from(good.bytes(), QStringLiteral("x"));
    PackageWriter macro;
    for (const QString& e : from.entries()) {
        QByteArray data = from.read(e);
        if (e == QLatin1String("[Content_Types].xml"))
            data.replace("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
                         "application/vnd.ms-word.template.macroEnabledTemplate.main+xml");
        macro.add(e, data);
    }
    QTest::newRow("macro-enabled") << macro.finish() << "macroEnabled";
    Docx prefixed;
    prefixed.body = p(r("x"));
    QByteArray other = prefixed.bytes();
    // A zip file has its directory at the end, so losing the last 40 bytes damages that, even
    // though the data of the parts comes earlier.
    QTest::newRow("cut") << other.left(other.size() - 40) << "broken.dotx";
    Docx linked;
    // The bookmark starts inside the link and ends outside it, so replacing its content would have
    // to cut the link element in two.
    linked.body = p(QStringLiteral("<w:hyperlink r:id=\"rId1\"><w:bookmarkStart w:id=\"1\" w:name=\"x\"/>") +
                    r("in a link") + QStringLiteral("</w:hyperlink><w:bookmarkEnd w:id=\"1\"/>"));
    QTest::newRow("bookmark in a link") << linked.bytes() << "word/document.xml of broken.dotx";
    Docx cut;
    // The field begins inside the bookmark and ends behind it. Replacing the content would take
    // the beginning away and leave the end alone.
    cut.body = p(bm(1, "x", QStringLiteral("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>")) +
                 QStringLiteral("<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"));
    QTest::newRow("bookmark cutting a field") << cut.bytes() << "cuts a field";
}

void TestOoxmlFill::brokenInputs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        // The error may come from loading or from filling. The answer is for x, the bookmark's
        // name in the last two rows, since those are flawed at the place to be filled.
        fill::Template::load(bytes, QStringLiteral("broken.dotx"))->fill(values({{"x", "y"}}), {}, {});
        QFAIL("a broken package was filled");
    } catch (const fill::Unsupported& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void TestOoxmlFill::speed()
{
    // Loads once outside the measured part and returns the shortest of seven fills in
    // milliseconds, as the shortest run is the one least disturbed by other work on the machine.
    const auto timed = [](const QByteArray& bytes, const Answers& a) {
        const auto t = fill::Template::load(bytes, QStringLiteral("many.dotx"));
        double best = 1e9;
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer clock;
            clock.start();
            t->fill(a, {}, {});
            best = std::min(best, clock.nsecsElapsed() / 1e6);
        }
        return best;
    };
    // Makes n paragraphs with one bookmark each and an answer for each of them, so the number of
    // places grows with n.
    const auto bookmarks = [](int n) {
        Docx docx;
        Answers a;
        for (int i = 0; i < n; ++i) {
            docx.body +=
                p(r(QStringLiteral("Line %1: ").arg(i)) + bm(i, QStringLiteral("M%1").arg(i), r("[m]")));
            a.bookmarks.append({QStringLiteral("M%1").arg(i), QStringLiteral("Value number %1").arg(i)});
        }
        return std::pair{docx.bytes(), a};
    };
    // Makes one place with a table of n rows and three cells, so the size of a single value grows.
    // The first arg fills both markers of the row number and the second the last cell: row 3 reads
    // row 3, cell 3.2, 4.5.
    const auto rows = [](int n) {
        Docx docx;
        docx.body = p(bm(1, "T", r("[t]")));
        QStringList lines;
        for (int i = 0; i < n; ++i)
            lines.append(QStringLiteral("row %1\tcell %1.2\t%2").arg(i).arg(i * 1.5));
        Answers a;
        a.tables.append({QStringLiteral("T"), lines.join(QStringLiteral("\r\n"))});
        return std::pair{docx.bytes(), a};
    };
    const auto [b1, a1] = bookmarks(1000);
    const auto [b2, a2] = bookmarks(2000);
    const auto [t1, r1] = rows(2000);
    const auto [t2, r2] = rows(4000);
    const double marks1000 = timed(b1, a1), marks2000 = timed(b2, a2);
    const double rows2000 = timed(t1, r1), rows4000 = timed(t2, r2);
    qInfo("1000 bookmarks %.1f ms, 2000 %.1f ms; 2000 table rows %.1f ms, 4000 %.1f ms", marks1000, marks2000,
          rows2000, rows4000);
    // Generous bounds for a loaded machine; the point is that twice the work takes about twice the time.
    QVERIFY2(marks1000 < 150, qPrintable(QString::number(marks1000)));
    QVERIFY2(rows2000 < 300, qPrintable(QString::number(rows2000)));
    // Compares two measurements from the same machine, so it says something about growth whatever
    // the speed: at 10 ms for 1000 bookmarks, 2000 have to stay under 50 ms.
    QVERIFY(marks2000 < 5 * marks1000);
    QVERIFY(rows4000 < 5 * rows2000);
}

// Fills one shared template from four threads at the same time. Each fill has its own name and
// table, so a value that leaks from one fill into another shows up in the text.
void TestOoxmlFill::fillsOnSeveralThreads()
{
    Docx docx;
    docx.body = p(r("Dear ") + bm(1, "Name", r("[name]")) + r(",")) + p(bm(2, "Items", r("[items]")));
    const auto t = fill::Template::load(docx.bytes(), QStringLiteral("letter.dotx"));
    const auto answer = [](int i) {
        Answers a = values({{"Name", QStringLiteral("Owner %1").arg(i)}});
        a.tables.append({QStringLiteral("Items"), QStringLiteral("a\t%1\r\nb\tc").arg(i)});
        return a;
    };
    // The size is set before the threads start and does not change. Thread k writes the elements
    // k, k + 4, k + 8 and so on, thread 1 for example 1, 5 up to 61, so no two threads touch the
    // same element and no lock is needed.
    std::vector<QString> texts(64);
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        // The thread's number is captured by value, because the loop goes on counting while the
        // thread runs.
        threads.emplace_back([&, k] {
            for (int i = k; i < 64; i += 4)
                texts[i] = textOf(t->fill(answer(i), {}, {})).text;
        });
    }
    // All threads are joined before the first comparison. QCOMPARE leaves the function when it
    // fails, and destroying a thread that is still joinable would end the program.
    for (std::thread& th : threads)
        th.join();
    for (int i = 0; i < 64; ++i)
        QCOMPARE(texts[i],
                 QStringLiteral("Dear {Name_Start}Owner %1{Name_End},\n{Items_Start}\n<table>\n{Items_End}\n")
                     .arg(i));
}

void TestOoxmlFill::realDocumentsKeepTheirOutside_data()
{
    QTest::addColumn<QString>("file");
    for (const char* f : {"bookmarks.docx", "bmk-bookmarks.docx", "form_footnotes.docx", "014760.docx",
                          "017091.docx", "checkboxes.docx", "LegacyForms.docx", "Bug54849.docx", "test.dotx"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

// Each bookmark of a real Word file filled on its own: document.xml changes only inside the
// bookmark's place, every other part but the package's own lists stays as it was.
void TestOoxmlFill::realDocumentsKeepTheirOutside()
{
    QFETCH(QString, file);
    // The folder comes from a macro that must be a string literal, as it is joined with the slash
    // at compile time.
    const QString path = QStringLiteral(DORVALIS_FIXTURES_REAL "/") + file;
    if (!QFileInfo::exists(path))
        QSKIP("the real-world documents are not there");
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const auto t = fill::Template::load(bytes, file);
    const Package original(bytes, file);
    const QByteArray before = original.read(QStringLiteral("word/document.xml"));
    // Filled as the host fills a document of a protected template: still protected.
    DocumentInfo info;
    // A fill without this wish lifts the protection, as documentInfo shows. That would change
    // settings.xml and fail the comparison of untouched parts below.
    info.protectForm = original.read(QStringLiteral("word/settings.xml")).contains("w:edit=\"forms\"");
    int filledCount = 0;
    // A name may be listed more than once, and one fill for each name is enough.
    QStringList names = t->bookmarks();
    names.removeDuplicates();
    for (const QString& name : std::as_const(names)) {
        // The value contains characters that XML has to escape, so the check on the changed bytes
        // also covers the escaping.
        const QByteArray out = t->fill(values({{name, QStringLiteral("Filled <&> value")}}), info, {});
        const Package package(out, file);
        // Goes through the parts of the original. The package's relationships and content types
        // may change, and headers, footers and notes may hold the bookmark themselves; the
        // remaining parts must be equal byte for byte.
        for (const QString& e : original.entries()) {
            // The preview has to be gone from the result, which is also why the package's
            // relationships are not compared.
            if (e.startsWith(QLatin1String("docProps/thumbnail"))) {
                QVERIFY(!package.contains(e));
                continue;
            }
            if (e == QLatin1String("_rels/.rels"))
                continue;
            if (e == QLatin1String("word/document.xml") || e == QLatin1String("[Content_Types].xml") ||
                e.startsWith(QLatin1String("word/header")) || e.startsWith(QLatin1String("word/footer")) ||
                e.endsWith(QLatin1String("notes.xml")))
                continue;
            QVERIFY2(package.read(e) == original.read(e), qPrintable(e));
        }
        const QByteArray after = package.read(QStringLiteral("word/document.xml"));
        if (after == before)
            continue; // a form field's bookmark, or one outside the body
        ++filledCount;
        // Finds the changed stretch as what remains between the longest common beginning and the
        // longest common end of both versions.
        qsizetype head = 0;
        while (head < before.size() && head < after.size() && before[head] == after[head])
            ++head;
        // The end may not reach into the beginning already counted. With aa before and aaa after,
        // head is 2 and tail must stay 0, which leaves one changed letter; a tail of 2 would give
        // a length of -1.
        qsizetype tail = 0;
        while (tail < before.size() - head && tail < after.size() - head &&
               before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
            ++tail;
        const QByteArray changed = after.mid(head, after.size() - head - tail);
        QVERIFY2(changed.contains("Filled &lt;&amp;&gt; value"), changed.constData());
        // The change starts no earlier than the bookmark and ends no later than its end.
        const QByteArray startTag = "w:name=\"" + name.toUtf8() + "\"";
        const qsizetype at = before.indexOf(startTag);
        QVERIFY(at >= 0);
        // The name is an attribute, so the search goes back to the bracket that opens its tag. The
        // check below allows 200 bytes in front of it.
        const qsizetype tagStart = before.lastIndexOf('<', at);
        QVERIFY2(head >= tagStart - 200, qPrintable(name));
        // Two new markers normally give two start tags. As the old bookmark and the new marker
        // begin with the same letters, the common beginning can swallow part of the first tag, and
        // then the marker's name is accepted instead.
        QVERIFY2(changed.count("<w:bookmarkStart") == 2 ||
                     changed.contains(QByteArray(name.toUtf8() + "_Start")),
                 changed.constData());
        // The section settings hold page size and margins and may not be drawn into the change.
        QVERIFY2(!changed.contains("<w:sectPr"), qPrintable(name));
    }
    // Reports how many places lie in the body, as bookmarks that left document.xml unchanged were
    // skipped without a failure.
    qInfo("%s: %d of %d bookmarks filled in the body", qPrintable(file), filledCount, int(names.size()));
}

// The include behind this line brings in the code that moc generates for the class. It is needed
// because the class with Q_OBJECT is declared in a source file, and it has to follow the
// declaration.
DV_TEST_GUILESS_MAIN(TestOoxmlFill)
#include "test_ooxmlfill.moc"
