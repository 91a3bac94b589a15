// The OpenDocument fill on the XML: templates written here as packages, filled, and the filled
// content read back as the office reads it (blanks collapsed, bookmarks shown in place).

#include "fill/fill.h"
#include "fill/package.h"
#include "../common/testrun.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <pugixml.hpp>

#include <thread>

using fill::Answers;
using fill::DocumentInfo;
using fill::Options;
using fill::Package;
using fill::PackageWriter;

namespace {

// These go into the root element of content, styles, meta and settings through %1, and the string
// ends with the office:version attribute, so each of those roots carries version 1.3 as well.
// pugixml does not resolve namespaces: Reader and the tests compare names such as text:p
// literally, so a prefix changed here has to change there too.
const char kNamespaces[] =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
    "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:field=\"urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0\" office:version=\"1.3\"";

// An ODF text package made of the parts given.
struct Odt
{
    // Raw XML, placed in office:text without escaping. Text has to come through para() or bm(),
    // which escape it; brokenInputs_data() uses the raw access to write an unclosed paragraph.
    QString body;
    // Styles of content.xml, where P1 and the like belong; the field below goes to the
    // office:styles of styles.xml instead, behind the paragraph style Standard.
    QString automaticStyles;
    QString styles;
    // Blocks for the header of the one master page. Left empty, no style:header element is written
    // at all.
    QString header;
    QString settings;
    // Picks the media type, which is written both as the mimetype entry and for the root path in
    // the manifest, so the two agree.
    bool isTemplate = true;
    // More parts as path and data. Each is also listed in the manifest, as image/png when the path
    // ends in .png and as text/xml otherwise.
    QList<std::pair<QString, QByteArray>> extra;

    // Kept apart from bytes() so that a package put together by hand can use the same content, as
    // the encrypted one in brokenInputs_data() does. The three values are set by one arg() call,
    // so a %1 or %2 inside a body is not taken for a place marker.
    QByteArray contentXml() const
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content %1>"
                              "<office:automatic-styles>%2</office:automatic-styles>"
                              "<office:body><office:text>%3</office:text></office:body></office:document-content>")
            .arg(QLatin1String(kNamespaces), automaticStyles, body)
            .toUtf8();
    }

    QByteArray bytes() const
    {
        const QByteArray type = isTemplate ? "application/vnd.oasis.opendocument.text-template"
                                           : "application/vnd.oasis.opendocument.text";
        PackageWriter w;
        // The OpenDocument package format wants the mimetype first and uncompressed, so that the
        // type can be read at a fixed place in the file. Adding another part before it would break
        // that.
        w.add(QStringLiteral("mimetype"), type, PackageWriter::Method::Store);
        w.add(QStringLiteral("content.xml"), contentXml());
        // The page sets the text width that tables() counts on: 21 cm less margins of 2 cm on each
        // side leaves 17 cm.
        w.add(QStringLiteral("styles.xml"),
              QStringLiteral(
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles %1>"
                  "<office:styles><style:style style:name=\"Standard\" style:family=\"paragraph\" "
                  "style:class=\"text\"/>%2</office:styles>"
                  "<office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties "
                  "fo:page-width=\"21cm\" fo:page-height=\"29.7cm\" fo:margin-left=\"2cm\" fo:margin-right=\"2cm\"/>"
                  "</style:page-layout></office:automatic-styles><office:master-styles><style:master-page "
                  "style:name=\"Standard\" style:page-layout-name=\"pm1\">%3</style:master-page>"
                  "</office:master-styles></office:document-styles>")
                  .arg(QLatin1String(kNamespaces), styles,
                       header.isEmpty() ? QString() : QStringLiteral("<style:header>%1</style:header>").arg(header))
                  .toUtf8());
        // The old dates and the count of 7 are there to be changed: documentParts() expects a new
        // creation date, no dc:date and a count of 1 after a fill.
        w.add(QStringLiteral("meta.xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-meta %1><office:meta>"
                             "<meta:creation-date>2020-01-01T10:00:00</meta:creation-date>"
                             "<dc:date>2021-01-01T10:00:00</dc:date><meta:editing-cycles>7</meta:editing-cycles>"
                             "</office:meta></office:document-meta>")
                  .arg(QLatin1String(kNamespaces))
                  .toUtf8());
        w.add(QStringLiteral("settings.xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-settings %1>"
                             "<office:settings><config:config-item-set config:name=\"ooo:configuration-settings\">"
                             "%2</config:config-item-set></office:settings></office:document-settings>")
                  .arg(QLatin1String(kNamespaces), settings)
                  .toUtf8());
        // The manifest grows while the parts are added and is closed and written last, because the
        // extra parts have to be in it.
        QString manifest = QStringLiteral(
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
                               "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                               "manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" "
                               "manifest:version=\"1.3\" manifest:media-type=\"%1\"/>")
                               .arg(QString::fromLatin1(type));
        for (const char* part : {"content.xml", "styles.xml", "meta.xml", "settings.xml"})
            manifest += QStringLiteral("<manifest:file-entry manifest:full-path=\"%1\" manifest:media-type=\"text/xml\"/>")
                            .arg(QLatin1String(part));
        for (const auto& [path, data] : extra) {
            w.add(path, data);
            manifest += QStringLiteral("<manifest:file-entry manifest:full-path=\"%1\" manifest:media-type=\"%2\"/>")
                            .arg(path, path.endsWith(QLatin1String(".png")) ? QStringLiteral("image/png")
                                                                            : QStringLiteral("text/xml"));
        }
        w.add(QStringLiteral("META-INF/manifest.xml"), (manifest + QStringLiteral("</manifest:manifest>")).toUtf8());
        return w.finish();
    }
};

// One paragraph with a bookmark around text. %2 stands in both marks, so start and end share the
// name. The three texts are escaped, the name is not. Some callers cut off the paragraph tags with
// mid(8), the length of the opening tag, and chopped(9), the length of the closing one; a change
// to these tags or an attribute on them breaks those callers.
QString bm(const QString& name, const QString& text, const QString& before = {}, const QString& after = {})
{
    return QStringLiteral("<text:p>%1<text:bookmark-start text:name=\"%2\"/>%3<text:bookmark-end text:name=\"%2\"/>%4"
                          "</text:p>")
        .arg(before.toHtmlEscaped(), name, text.toHtmlEscaped(), after.toHtmlEscaped());
}

QString para(const QString& text)
{
    return QStringLiteral("<text:p>%1</text:p>").arg(text.toHtmlEscaped());
}

// The text of paragraphs as the office reads it: blanks collapsed, text:s expanded, bookmarks as
// {name}, {name[} and {]name}, tabs \t, line breaks ↵, each table as <table>.
struct Reader
{
    // One string for each table: rows parted by ; and cells by | and the paragraphs of a cell by
    // /. Two rows of two cells read as a|b;c|d.
    QStringList tables;
    QString text;

    // Appends one paragraph or span to out. blank says whether the last thing written was a
    // collapsible blank; it is a reference so that the state runs on through nested spans. A text
    // ending in a blank followed by a span starting with one gives a single blank, as the office
    // shows it.
    void paragraph(const pugi::xml_node& p, QString& out, bool& blank)
    {
        for (const pugi::xml_node& n : p.children()) {
            const QString name = QString::fromUtf8(n.name());
            const QString mark = QString::fromUtf8(n.attribute("text:name").value());
            if (n.type() == pugi::node_pcdata) {
                for (const QChar c : QString::fromUtf8(n.value())) {
                    if (c == u' ' || c == u'\n' || c == u'\t' || c == u'\r') {
                        // Only the first blank of a run is written. As blocks() starts each
                        // paragraph with blank set, blanks at its front vanish altogether.
                        if (!blank)
                            out += u' ';
                        blank = true;
                    } else {
                        out += c;
                        blank = false;
                    }
                }
                continue;
            }
            // These blanks come from an element and not from text, so they are written in full;
            // without a text:c attribute the count is 1.
            if (name == QLatin1String("text:s"))
                out += QString(n.attribute("text:c").as_int(1), u' ');
            else if (name == QLatin1String("text:tab"))
                out += u'\t';
            else if (name == QLatin1String("text:line-break"))
                out += QChar(0x21b5);
            else if (name == QLatin1String("text:bookmark"))
                out += QStringLiteral("{%1}").arg(mark);
            else if (name == QLatin1String("text:bookmark-start"))
                out += QStringLiteral("{%1[}").arg(mark);
            else if (name == QLatin1String("text:bookmark-end"))
                out += QStringLiteral("{]%1}").arg(mark);
            else if (name == QLatin1String("text:span") || name == QLatin1String("text:a"))
                paragraph(n, out, blank);
            else if (name.startsWith(QLatin1String("field:fieldmark")))
                out += QStringLiteral("[%1]").arg(name.mid(15));
            // An element with content of its own ends a run of blanks, so a blank behind a tab
            // counts again. Spans and links are left out because the nested call has already set
            // the state, and bookmarks because they take no room: blanks on both sides of one
            // still collapse into one.
            if (name != QLatin1String("text:span") && name != QLatin1String("text:a") &&
                !name.startsWith(QLatin1String("text:bookmark")))
                blank = false;
        }
    }

    // Walks the blocks in document order, going down into lists, list items and sections. Other
    // elements add nothing, which is why a test of a footnote has to look at the nodes itself.
    void blocks(const pugi::xml_node& parent)
    {
        for (const pugi::xml_node& n : parent.children()) {
            const QString name = QString::fromUtf8(n.name());
            if (name == QLatin1String("text:p") || name == QLatin1String("text:h")) {
                bool blank = true;
                paragraph(n, text, blank);
                text += u'\n';
            } else if (name == QLatin1String("table:table")) {
                // The running text shows just the place of a table; its cells go to tables, so a
                // test has to look at both.
                text += QStringLiteral("<table>\n");
                QStringList rows;
                for (const pugi::xml_node& r : n.children("table:table-row")) {
                    QStringList cells;
                    for (const pugi::xml_node& c : r.children("table:table-cell")) {
                        QString cell;
                        for (const pugi::xml_node& p : c.children("text:p")) {
                            bool blank = true;
                            // The slash is written once the cell holds something, and a bookmark
                            // marker counts as something. An empty first paragraph therefore
                            // leaves no slash.
                            if (!cell.isEmpty())
                                cell += u'/';
                            paragraph(p, cell, blank);
                        }
                        cells.append(cell);
                    }
                    rows.append(cells.join(u'|'));
                }
                tables.append(rows.join(u';'));
            } else if (name == QLatin1String("text:list") || name == QLatin1String("text:list-item") ||
                       name == QLatin1String("text:section")) {
                blocks(n);
            }
        }
    }
};

// A filled document opened for checking: the package, its two parsed parts, and the body's text
// and tables as Reader gives them. The parsed documents stay here because the nodes that tests
// take from them are mere handles, valid as long as this object lives.
struct Filled
{
    QByteArray bytes;
    std::unique_ptr<Package> package;
    pugi::xml_document content;
    pugi::xml_document styles;
    QString text;
    QStringList tables;

    // Parses with parse_ws_pcdata because pugixml otherwise drops text made of blanks alone, and a
    // lone blank between two bookmarks would be lost to the comparison. load_buffer copies its
    // input, so the local byte arrays may go. A part that cannot be parsed gives empty nodes and
    // so an empty text, which then fails the comparison.
    explicit Filled(QByteArray b)
        : bytes(std::move(b))
    {
        package = std::make_unique<Package>(bytes, QStringLiteral("filled.odt"));
        const QByteArray c = package->read(QStringLiteral("content.xml"));
        content.load_buffer(c.constData(), size_t(c.size()), pugi::parse_default | pugi::parse_ws_pcdata);
        const QByteArray s = package->read(QStringLiteral("styles.xml"));
        styles.load_buffer(s.constData(), size_t(s.size()), pugi::parse_default | pugi::parse_ws_pcdata);
        Reader r;
        r.blocks(content.document_element().child("office:body").child("office:text"));
        text = r.text;
        tables = r.tables;
    }

    // Reads the header from styles.xml on demand; the text member covers the body alone. The first
    // master page is taken, and Odt writes just one.
    QString headerText() const
    {
        Reader r;
        r.blocks(styles.document_element().child("office:master-styles").child("style:master-page").child(
            "style:header"));
        return r.text;
    }
};

// Of two markers at one place either may come first.
QString markersInOrder(QString body)
{
    // The back reference demands the same name in both markers and nothing between them:
    // {name_End}{name_Start} becomes {name_Start}{name_End}. With a value in between the text
    // stays as it is, so markers that are wrongly placed around a value still fail a test.
    static const QRegularExpression swapped(QStringLiteral("\\{(\\w+)_End\\}\\{\\1_Start\\}"));
    return body.replace(swapped, QStringLiteral("{\\1_Start}{\\1_End}"));
}

// Loads the template anew for each call. Tests that refill a document, or share one loaded
// template, call load() and fill() themselves.
QByteArray fillOnce(const QByteArray& templ, const Answers& answers, const DocumentInfo& info = {},
                    const Options& options = {})
{
    return fill::Template::load(templ, QStringLiteral("t.ott"))->fill(answers, info, options);
}

// Keeps the order and any duplicates of the pairs, and sets bookmarks alone; tables, links and
// form fields are filled in by the tests that need them.
Answers values(const QList<std::pair<QString, QString>>& pairs)
{
    Answers a;
    for (const auto& [name, value] : pairs)
        a.bookmarks.append({name, value});
    return a;
}

using Pairs = QList<std::pair<QString, QString>>;

} // namespace

// Lets a test table have a column of this type. The macro specialises a template of Qt and so has
// to stand outside the unnamed namespace. The alias is needed because the comma in the full type
// would split the macro's argument, here and in QFETCH.
Q_DECLARE_METATYPE(Pairs)

class TestOdfFill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in this order. A slot ending in _data is not a test: it runs
    // before the slot of the same name and supplies its rows, so the two names have to be kept in
    // step.
    void bookmarks_data();
    void bookmarks();
    void refills_data();
    void refills();
    void headerBookmarks();
    void valueEndingANoteKeepsABlankBehind();
    void splitParagraphKeepsItsPageBreakInFront();
    void tables();
    void linkedFiles();
    void linkedFileStylesAndPictures();
    void linkedFilesConvertedOrLeftOut();
    void formFields_data();
    void formFields();
    void documentParts();
    void brokenInputs_data();
    void brokenInputs();
    void manyRefillsKeepEveryValueBetweenItsMarkers();
    void fillsOnSeveralThreads();
    void speed();
};

void TestOdfFill::bookmarks_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<Pairs>("answer");
    QTest::addColumn<QString>("expected");

    // Most rows share this letter, and dear gives its expected reading around a value, so such a
    // row shows just what becomes of the value.
    const QString letter = bm("name", "[Name]", "Dear ", ", hi");
    const auto dear = [](const QString& v) { return QStringLiteral("Dear {name_Start}%1{name_End}, hi\n").arg(v); };
    QTest::newRow("in a paragraph") << letter << Pairs{{"name", "John"}} << dear("John");
    QTest::newRow("start of the document") << bm("first", "X", {}, " rest") + para("next")
                                           << Pairs{{"first", "Value"}} << "{first_Start}Value{first_End} rest\nnext\n";
    // The tab is read back as a text:tab, and CR LF as a new paragraph, which Reader ends with \n.
    // The text behind the bookmark belongs to the last of the new paragraphs.
    QTest::newRow("tab and CR LF") << letter << Pairs{{"name", "a\tb\r\nc"}} << dear("a\tb\nc");
    QTest::newRow("lone CR and LF") << letter << Pairs{{"name", "a\rb\nc"}} << dear("a\nb\u21b5c");
    QTest::newRow("empty") << letter << Pairs{{"name", ""}} << dear("");
    // An answer for a name the document lacks is passed over, and the bookmark without an answer
    // keeps its text and its own start and end.
    QTest::newRow("unknown name") << letter << Pairs{{"other", "x"}} << "Dear {name[}[Name]{]name}, hi\n";
    // Reader collapses plain blanks, so these can come back in full only if the fill writes the
    // surplus ones as text:s elements.
    QTest::newRow("blanks") << letter << Pairs{{"name", "  two  inner   end "}} << dear("  two  inner   end ");
    QTest::newRow("markup") << letter << Pairs{{"name", "<b>&amp;\"'</b>"}} << dear("<b>&amp;\"'</b>");
    // The literal is split before the b because a hex escape takes in every hex digit that
    // follows: \x02b would be one character. The control characters have no place in XML 1.0 and
    // are dropped from the value.
    QTest::newRow("control characters") << letter << Pairs{{"name", QString::fromUtf8("a\x01\x02" "b\x1f")}}
                                         << dear("ab");
    QTest::newRow("emoji and right to left") << letter << Pairs{{"name", QString::fromUtf8("😀 שלום")}}
                                             << dear(QString::fromUtf8("😀 שלום"));
    // Half a surrogate pair is no character and cannot be written as UTF-8, so it is dropped and
    // the x behind it kept.
    QTest::newRow("lone surrogate") << letter << Pairs{{"name", QString(QChar(0xd800)) + "x"}} << dear("x");
    // A bookmark without a range becomes a pair of markers around the value. The value's own blank
    // at the end has to survive.
    QTest::newRow("collapsed bookmark")
        << "<text:p>At <text:bookmark text:name=\"here\"/>end</text:p>" << Pairs{{"here", "v "}}
        << "At {here_Start}v {here_End}end\n";
    // Replacing a range over two paragraphs joins them: what stood before the start and what stood
    // behind the end meet in one paragraph.
    QTest::newRow("across paragraphs")
        << "<text:p>One <text:bookmark-start text:name=\"m\"/>a</text:p><text:p>b<text:bookmark-end "
           "text:name=\"m\"/> two</text:p>"
        << Pairs{{"m", "X"}} << "One {m_Start}X{m_End} two\n";
    // The paragraph break falls inside a span, so the span has to be split along with the
    // paragraph, and the B behind the span has to follow into the second one.
    QTest::newRow("in a span") << "<text:p>A <text:span text:style-name=\"T1\"><text:bookmark-start "
                                  "text:name=\"s\"/>old<text:bookmark-end text:name=\"s\"/></text:span> B</text:p>"
                               << Pairs{{"s", "1\r\n2"}} << "A {s_Start}1\n2{s_End} B\n";
    // Once the x is gone, the blanks on both sides meet across the markers, and plain ones would
    // be read as one. Both are expected, so the fill has to write one of them in a form that does
    // not collapse.
    QTest::newRow("empty value between blanks") << bm("name", "x", "a ", " b") << Pairs{{"name", ""}}
                                                << "a {name_Start}{name_End} b\n";
    // The expected text is just the table's place; bookmarks() checks the cell itself for this
    // row, by the row's name.
    QTest::newRow("in a table cell")
        << "<table:table><table:table-column/><table:table-row><table:table-cell>" + bm("cell", "c") +
               "</table:table-cell></table:table-row></table:table>"
        << Pairs{{"cell", "in the cell"}} << "<table>\n";
    // The answers come in the opposite order of the bookmarks, to show that each finds its place
    // by name.
    QTest::newRow("several, in their order")
        << bm("a", "1") + bm("b", "2", "x ") << Pairs{{"b", "B"}, {"a", "A"}}
        << "{a_Start}A{a_End}\nx {b_Start}B{b_End}\n";
    QTest::newRow("very long") << letter << Pairs{{"name", QString(100000, u'x')}} << dear(QString(100000, u'x'));
}

void TestOdfFill::bookmarks()
{
    QFETCH(QString, body);
    QFETCH(Pairs, answer);
    QFETCH(QString, expected);
    Odt t;
    t.body = body;
    const Filled f(fillOnce(t.bytes(), values(answer)));
    QCOMPARE(markersInOrder(f.text), expected);
    // The comparison goes by the row's exact name, so renaming the row would silently drop this
    // check.
    if (QTest::currentDataTag() == QLatin1String("in a table cell"))
        QCOMPARE(f.tables, QStringList{"{cell_Start}in the cell{cell_End}"});
}

// Each row lists values given one after another to the same document; expected is the reading
// after the last.
void TestOdfFill::refills_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("fills");
    QTest::addColumn<QString>("expected");

    const QString letter = bm("name", "[Name]", "Dear ", ",") + para("Yours");
    const QString dear = QStringLiteral("Dear {name_Start}%1{name_End},\nYours\n");
    QTest::newRow("longer") << letter << QStringList{"Smith", "Anna Berger"} << dear.arg("Anna Berger");
    QTest::newRow("shorter") << letter << QStringList{"Anna Berger", "Li"} << dear.arg("Li");
    QTest::newRow("to empty and back") << letter << QStringList{"Smith", "", "Jones"} << dear.arg("Jones");
    QTest::newRow("to empty") << letter << QStringList{"Smith", ""} << dear.arg("");
    QTest::newRow("paragraphs to one") << letter << QStringList{"one\r\ntwo\r\nthree", "four"} << dear.arg("four");
    QTest::newRow("one to paragraphs") << letter << QStringList{"four", "one\r\ntwo"} << dear.arg("one\ntwo");
    // A document that already holds both markers, with blanks around the value. The blanks lie
    // between the markers, so they are replaced together with Smith.
    QTest::newRow("filled the old way")
        << "<text:p>Dear <text:bookmark text:name=\"name_Start\"/> Smith <text:bookmark text:name=\"name_End\"/>,"
           "</text:p>"
        << QStringList{"Jones"} << "Dear {name_Start}Jones{name_End},\n";
    // The end marker stands in front of the start. The text between is still taken as the old
    // value, and the markers come out in the right order.
    QTest::newRow("markers the wrong way round")
        << "<text:p>Dear <text:bookmark text:name=\"name_End\"/>old<text:bookmark text:name=\"name_Start\"/>,</text:p>"
        << QStringList{"Jones"} << "Dear {name_Start}Jones{name_End},\n";
    // With no end marker and nothing behind the start, the value can go there and the missing end
    // is added. In the next row text follows the start, so it cannot be told where an old value
    // ends, and the document stays as it was.
    QTest::newRow("lone start at the end")
        << para("Top") + "<text:p>Regards, <text:bookmark text:name=\"name_Start\"/></text:p>" << QStringList{"Li"}
        << "Top\nRegards, {name_Start}Li{name_End}\n";
    QTest::newRow("lone start with text behind it")
        << "<text:p>Regards, <text:bookmark text:name=\"name_Start\"/>x</text:p>" << QStringList{"Li"}
        << "Regards, {name_Start}x\n";
}

// Each fill made from the document the last one gave, as a stored document is refreshed.
void TestOdfFill::refills()
{
    QFETCH(QString, body);
    QFETCH(QStringList, fills);
    QFETCH(QString, expected);
    Odt t;
    t.body = body;
    QByteArray bytes = t.bytes();
    // The first round meets the plain bookmark; each later one meets the _Start and _End markers
    // the round before it left. Both ways of finding the place are thus used in one row.
    for (const QString& v : fills)
        bytes = fill::Template::load(bytes, QStringLiteral("d.odt"))->fill(values({{"name", v}}), {}, {});
    QCOMPARE(markersInOrder(Filled(bytes).text), expected);
}

void TestOdfFill::headerBookmarks()
{
    Odt t;
    t.body = para("Body");
    t.header = bm("head", "x", "Page of ");
    const auto templ = fill::Template::load(t.bytes(), QStringLiteral("h.ott"));
    // The list of the body's bookmarks leaves the header out; the fill reaches it.
    QVERIFY(templ->bookmarks().isEmpty());
    // The value has two paragraphs, so splitting is tested in styles.xml too and not just in the
    // body.
    const Filled f(templ->fill(values({{"head", "Smith\r\nnext"}}), {}, {}));
    QCOMPARE(f.headerText(), QStringLiteral("Page of {head_Start}Smith\nnext{head_End}\n"));
}

// The office's Word export would lose a marker at the very end of a note.
void TestOdfFill::valueEndingANoteKeepsABlankBehind()
{
    Odt t;
    t.body = "<text:p>Text<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
             "<text:note-body>" +
             bm("foot", "x", "Note ") + "</text:note-body></text:note> after</text:p>";
    const Filled f(fillOnce(t.bytes(), values({{"foot", "Smith"}})));
    // Reader skips notes, so the marker is looked up in the tree. A node without text:name gives
    // an empty string in pugixml, not a null pointer, so strcmp can take any node.
    const pugi::xml_node end = f.content.find_node([](const pugi::xml_node& n) {
        return std::strcmp(n.attribute("text:name").value(), "foot_End") == 0;
    });
    QVERIFY(end);
    // The blank has to be a text:s directly behind the end marker, and the value directly in front
    // of it, so the added blank is not part of the value.
    QCOMPARE(QByteArray(end.next_sibling().name()), QByteArray("text:s"));
    QCOMPARE(QByteArray(end.previous_sibling().value()), QByteArray("Smith"));
}

void TestOdfFill::splitParagraphKeepsItsPageBreakInFront()
{
    Odt t;
    // P1 asks for a new page in two ways, by its master page and by a break before it. A split
    // that merely copied the style would start a page for each paragraph of the value.
    t.automaticStyles = "<style:style style:name=\"P1\" style:family=\"paragraph\" style:master-page-name=\"Standard\">"
                        "<style:paragraph-properties fo:break-before=\"page\"/></style:style>";
    t.body = "<text:p text:style-name=\"P1\"><text:bookmark-start text:name=\"top\"/>x<text:bookmark-end "
             "text:name=\"top\"/></text:p>";
    const Filled f(fillOnce(t.bytes(), values({{"top", "one\r\ntwo\r\nthree"}})));
    QCOMPARE(f.text, QStringLiteral("{top_Start}one\ntwo\nthree{top_End}\n"));
    const pugi::xml_node text = f.content.document_element().child("office:body").child("office:text");
    const pugi::xml_node first = text.child("text:p");
    QCOMPARE(QString::fromUtf8(first.attribute("text:style-name").value()), QStringLiteral("P1"));
    // The second and third paragraphs share one derived style that has neither of the two page
    // settings, while the first keeps P1.
    const QByteArray second = first.next_sibling("text:p").attribute("text:style-name").value();
    QVERIFY(second != "P1");
    QCOMPARE(QByteArray(first.next_sibling("text:p").next_sibling("text:p").attribute("text:style-name").value()),
             second);
    const pugi::xml_node style = f.content.document_element().child("office:automatic-styles").find_child_by_attribute(
        "style:name", second.constData());
    QVERIFY(style);
    QVERIFY(!style.attribute("style:master-page-name"));
    QVERIFY(!style.child("style:paragraph-properties").attribute("fo:break-before"));
}

void TestOdfFill::tables()
{
    Odt t;
    t.body = para("Items:") + bm("tab", "[table]") + para("After") + bm("empty", "e");
    Answers a;
    // A table comes as one string: CR LF ends a row and a tab parts the cells. The last row has
    // one cell against two in the heading, and the second table has no text at all.
    a.tables = {{"tab", "Description of the item\tPrice\r\nApples\t12\r\nPears"}, {"empty", ""}};
    const QByteArray first = fillOnce(t.bytes(), a);
    const Filled f(first);
    // The table cannot stand inside a paragraph, so each marker gets a paragraph of its own around
    // it. An empty table leaves both markers in the one paragraph and inserts no table.
    QCOMPARE(f.text, QStringLiteral("Items:\n{tab_Start}\n<table>\n{tab_End}\nAfter\n{empty_Start}{empty_End}\n"));
    // Short rows get empty cells.
    QCOMPARE(f.tables, QStringList{"Description of the item|Price;Apples|12;Pears|"});
    const pugi::xml_node table = f.content.document_element().child("office:body").child("office:text").child(
        "table:table");
    // The name has to match the table:table-template looked up below exactly, in this spelling.
    QCOMPARE(QByteArray(table.attribute("table:template-name").value()), QByteArray("Standart"));
    // The heading row's paragraphs: Table Heading, set as the table style's other rows.
    const QByteArray headingStyle =
        table.child("table:table-row").child("table:table-cell").child("text:p").attribute("text:style-name").value();
    // The heading cells use an automatic style whose parent is Table_20_Heading; _20_ is how
    // OpenDocument writes the blank of a style's name. The parent has to be present in styles.xml,
    // which this template does not bring along itself.
    const pugi::xml_node heading = f.content.document_element().child("office:automatic-styles").find_child_by_attribute(
        "style:name", headingStyle.constData());
    QCOMPARE(QByteArray(heading.attribute("style:parent-style-name").value()), QByteArray("Table_20_Heading"));
    QVERIFY(f.styles.document_element().child("office:styles").find_child_by_attribute("style:name",
                                                                                     "Table_20_Heading"));
    QVERIFY(f.styles.document_element().child("office:styles").find_child_by_attribute("table:table-template",
                                                                                     "table:name", "Standart"));
    // Fitted to the content: the long column wider, the table narrower than the text area.
    const pugi::xml_node autos = f.content.document_element().child("office:automatic-styles");
    const QString width = QString::fromUtf8(autos.find_child_by_attribute("style:name", table.attribute("table:style-name").value())
                                                .child("style:table-properties").attribute("style:width").value());
    // chopped(2) takes off the unit cm to leave a number. The upper bound is the text width of 17
    // cm; the lower one catches a table shrunk to next to nothing.
    QVERIFY2(width.chopped(2).toDouble() < 17 && width.chopped(2).toDouble() > 3, qPrintable(width));

    // Filled again: the table between the markers is replaced; the style is there once.
    Answers again;
    // A CR LF at the end closes the row and does not start an empty one, so one row is expected.
    again.tables = {{"tab", "x\ty\r\n"}};
    const Filled g(fill::Template::load(first, QStringLiteral("d.odt"))->fill(again, {}, {}));
    QCOMPARE(g.tables, QStringList{"x|y"});
    QCOMPARE(g.text.count(QStringLiteral("<table>")), 1);
    // Counted in the raw XML, because a lookup in the tree would find the first definition and
    // miss a second.
    QCOMPARE(QString::fromUtf8(Package(g.bytes, "g").read("styles.xml")).count("table:name=\"Standart\""), 1);

    // A wide table keeps to the page's text area.
    Answers wide;
    // Twelve times 23 characters is far more than one line holds, so the width has to stop at the
    // text area: 21 - 2 - 2 = 17 cm.
    wide.tables = {{"tab", QString(QStringLiteral("many words in one cell ")).repeated(12) + "\tshort"}};
    const Filled w(fillOnce(t.bytes(), wide));
    const pugi::xml_node wt = w.content.document_element().child("office:body").child("office:text").child("table:table");
    const QString ww = QString::fromUtf8(w.content.document_element().child("office:automatic-styles")
                                             .find_child_by_attribute("style:name", wt.attribute("table:style-name").value())
                                             .child("style:table-properties").attribute("style:width").value());
    QCOMPARE(ww, QStringLiteral("17.000cm"));
}

namespace {

// Answers hold just the path, so the directory has to outlive the fill. The file is closed when f
// goes out of scope, before the path is used. If it cannot be opened the path is still returned,
// and the file then counts as a missing one.
QString linkedFile(const QTemporaryDir& dir, const QString& name, const Odt& odt)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(odt.bytes());
    return path;
}

Odt paragraphs(const QStringList& texts)
{
    Odt o;
    o.isTemplate = false;
    for (const QString& t : texts)
        o.body += para(t);
    return o;
}

} // namespace

void TestOdfFill::linkedFiles()
{
    QTemporaryDir dir;
    const QString one = linkedFile(dir, "one.odt", paragraphs({"Linked one", "second of one"}));
    const QString two = linkedFile(dir, "two.odt", paragraphs({"Linked two"}));
    Odt t;
    t.body = para("Top") + bm("link", "[files]", "Here: ", " end");
    Answers a;
    // In the document's order; a missing file is left out.
    a.links = {{"link", {one, dir.filePath("missing.odt"), two}}};
    // The first linked paragraph runs on from the text before the bookmark and the last one into
    // the text behind it; those between stand alone. The missing file leaves no empty paragraph.
    const QByteArray first = fillOnce(t.bytes(), a);
    QCOMPARE(Filled(first).text,
             QStringLiteral("Top\nHere: {link_Start}Linked one\nsecond of one\nLinked two{link_End} end\n"));
    // Filled again with one file, then with none.
    a.links = {{"link", {one}}};
    const QByteArray second = fill::Template::load(first, "d.odt")->fill(a, {}, {});
    QCOMPARE(Filled(second).text, QStringLiteral("Top\nHere: {link_Start}Linked one\nsecond of one{link_End} end\n"));
    // A link with no files is still an answer: it clears the old content and keeps the markers for
    // a later fill.
    a.links = {{"link", {}}};
    QCOMPARE(markersInOrder(Filled(fill::Template::load(second, "d.odt")->fill(a, {}, {})).text),
             QStringLiteral("Top\nHere: {link_Start}{link_End} end\n"));

    // A link takes the place of a form field of its name.
    Odt field;
    // No bookmark exists here, so the name is found as a form field. The field with its old result
    // gives way to markers, so the place can be filled again as a bookmark.
    field.body = "<text:p>Field: <field:fieldmark-start text:name=\"Text1\" "
                 "field:type=\"vnd.oasis.opendocument.field.FORMTEXT\"/><field:fieldmark-separator/>result"
                 "<field:fieldmark-end/></text:p>" +
                 para("after");
    a.links = {{"Text1", {two}}};
    QCOMPARE(Filled(fillOnce(field.bytes(), a)).text, QStringLiteral("Field: {Text1_Start}Linked two{Text1_End}\nafter\n"));
}

void TestOdfFill::linkedFileStylesAndPictures()
{
    QTemporaryDir dir;
    Odt linked;
    linked.isTemplate = false;
    // P1 clashes with a style of the document that lacks the red colour, by which the test finds
    // the linked one again. L1 does not clash.
    linked.automaticStyles = "<style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Quote\">"
                             "<style:text-properties fo:color=\"#ff0000\"/></style:style>"
                             "<text:list-style style:name=\"L1\"><text:list-level-style-bullet text:level=\"1\" "
                             "text:bullet-char=\"*\"/></text:list-style>";
    // Quote is used only as the parent of P1, and Base only as the parent of Quote, so the whole
    // chain has to be followed to bring both over.
    linked.styles = "<style:style style:name=\"Quote\" style:family=\"paragraph\" style:parent-style-name=\"Base\"/>"
                    "<style:style style:name=\"Base\" style:family=\"paragraph\"/>";
    linked.body = "<text:p text:style-name=\"P1\">red</text:p><text:list text:style-name=\"L1\"><text:list-item>"
                  "<text:p>item</text:p></text:list-item></text:list><text:p><draw:frame draw:name=\"i\"><draw:image "
                  "xlink:href=\"Pictures/a.png\"/></draw:frame>pic</text:p>";
    // The length is given so that the array holds exactly these 11 bytes. The document has another
    // picture at the same path, and the differing bytes tell afterwards which is which.
    linked.extra = {{"Pictures/a.png", QByteArray("\x89PNG linked", 11)}};
    const QString path = linkedFile(dir, "styled.odt", linked);

    Odt t;
    t.automaticStyles = "<style:style style:name=\"P1\" style:family=\"paragraph\"/>";
    // mid(8) cuts the opening tag off the paragraph from bm(), as one with the style P1 takes its
    // place.
    t.body = "<text:p text:style-name=\"P1\">" + bm("link", "x").mid(8);
    t.extra = {{"Pictures/a.png", QByteArray("\x89PNG own", 8)}};
    Answers a;
    a.links = {{"link", {path}}};
    const Filled f(fillOnce(t.bytes(), a));
    QCOMPARE(f.text, QStringLiteral("{link_Start}red\nitem\npic{link_End}\n"));
    const pugi::xml_node autos = f.content.document_element().child("office:automatic-styles");
    // The linked file's P1 is renamed, the document's own kept.
    const pugi::xml_node red = autos.find_node([](const pugi::xml_node& n) {
        return std::strcmp(n.attribute("fo:color").value(), "#ff0000") == 0;
    }).parent();
    // The colour sits on the text properties inside the style, so red is the parent of the node
    // found. If nothing was found it is an empty node, which this check catches before the name is
    // compared.
    QVERIFY(red);
    QVERIFY(QByteArray(red.attribute("style:name").value()) != "P1");
    // The paragraph at the place takes the first inserted paragraph's style.
    QCOMPARE(QByteArray(f.content.document_element().child("office:body").child("office:text").child("text:p").attribute(
                 "text:style-name").value()),
             QByteArray(red.attribute("style:name").value()));
    // Without a clash the list style keeps its name, so renaming is limited to styles that need
    // it.
    QVERIFY(autos.find_child_by_attribute("text:list-style", "style:name", "L1"));
    const pugi::xml_node styles = f.styles.document_element().child("office:styles");
    QVERIFY(styles.find_child_by_attribute("style:style", "style:name", "Quote"));
    QVERIFY(styles.find_child_by_attribute("style:style", "style:name", "Base"));
    // The picture under a new name, listed in the manifest; the document's own kept.
    const pugi::xml_node image = f.content.find_node([](const pugi::xml_node& n) {
        return std::strcmp(n.name(), "draw:image") == 0;
    });
    // The new name is read from the image element in the content, so the checks below follow the
    // same reference an office program would.
    const QString href = QString::fromUtf8(image.attribute("xlink:href").value());
    QVERIFY(href != QLatin1String("Pictures/a.png"));
    QCOMPARE(f.package->read(href), QByteArray("\x89PNG linked", 11));
    QCOMPARE(f.package->read("Pictures/a.png"), QByteArray("\x89PNG own", 8));
    QVERIFY(f.package->read("META-INF/manifest.xml").contains(href.toUtf8()));
}

void TestOdfFill::linkedFilesConvertedOrLeftOut()
{
    QTemporaryDir dir;
    const QString word = dir.filePath("w.docx");
    const QString skipped = dir.filePath("s.doc");
    const QString broken = dir.filePath("broken.odt");
    // All three files exist but hold no package. What becomes of the two Word files therefore
    // depends on the converter's answer alone, and broken.odt fails when it is opened.
    for (const QString& p : {word, skipped, broken}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a package");
    }
    Options options;
    QStringList asked;
    // Notes each file it is asked for, then converts w.docx alone; an empty optional means the
    // file is to be left out. It holds references to local variables, so it may be called only
    // while this test runs.
    options.convert = [&](const QString& path, fill::Family into) -> std::optional<QByteArray> {
        asked.append(QFileInfo(path).fileName());
        if (into != fill::Family::Odf || path != word)
            return std::nullopt;
        return paragraphs({"From Word"}).bytes();
    };
    Odt t;
    t.body = bm("link", "x");
    Answers a;
    a.links = {{"link", {word, broken, skipped}}};
    // Has to be set before the fill. Qt Test then expects the warning, and the test also fails if
    // it does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("broken.odt"));
    QCOMPARE(Filled(fillOnce(t.bytes(), a, {}, options)).text, QStringLiteral("{link_Start}From Word{link_End}\n"));
    // The files are asked for from the last to the first, and the .odt file never reaches the
    // converter. The inserted text follows the order of the list all the same.
    QCOMPARE(asked, QStringList({"s.doc", "w.docx"}));
}

void TestOdfFill::formFields_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<Pairs>("answer");
    QTest::addColumn<bool>("protect");
    // Either the whole expected text or, when it holds an equals sign, the name and value of one
    // field parameter. A check box or a list shows its state just in parameters, so its text would
    // say nothing.
    QTest::addColumn<QString>("check");

    const QString text = "<text:p>F: <field:fieldmark-start text:name=\"City\" "
                         "field:type=\"vnd.oasis.opendocument.field.FORMTEXT\"/><field:fieldmark-separator/>old"
                         "<field:fieldmark-end/></text:p>";
    QTest::newRow("text") << text << Pairs{{"City", "Graz  Nord"}} << false << "F: [-start][-separator]Graz  Nord[-end]\n";
    // Two fields share a name and a single answer fills the first; the second keeps its old
    // result.
    QTest::newRow("first of the name") << text + text << Pairs{{"City", "A"}} << false
                                       << "F: [-start][-separator]A[-end]\nF: [-start][-separator]old[-end]\n";
    // formFields() gives an item with an empty name the number 1. Here no such item may fill a
    // field, not even the first.
    QTest::newRow("numbered items match nothing") << text << Pairs{{"", "A"}} << false
                                                  << "F: [-start][-separator]old[-end]\n";
    // The field's own name is a generated one. The answer finds it by the Checkbox_Name parameter,
    // whose value is Box.
    const QString box = "<text:p><field:fieldmark text:name=\"__Fieldmark__1\" "
                        "field:type=\"vnd.oasis.opendocument.field.FORMCHECKBOX\"><field:param field:name=\"Checkbox_Name\" "
                        "field:value=\"Box\"/><field:param field:name=\"Checkbox_Checked\" field:value=\"false\"/>"
                        "</field:fieldmark></text:p>";
    QTest::newRow("check box") << box << Pairs{{"Box", "TRUE"}} << false << "Checkbox_Checked=true";
    QTest::newRow("check box off") << box << Pairs{{"Box", "0"}} << false << "Checkbox_Checked=false";
    // This box has no Checkbox_Name, so the bookmark around it gives the name, and the fill is
    // expected to write that name into the field as a new parameter.
    QTest::newRow("check box in a bookmark")
        << "<text:p><text:bookmark-start text:name=\"Check1\"/><field:fieldmark text:name=\"__Fieldmark__2\" "
           "field:type=\"vnd.oasis.opendocument.field.FORMCHECKBOX\"><field:param field:name=\"Checkbox_Checked\" "
           "field:value=\"false\"/></field:fieldmark><text:bookmark-end text:name=\"Check1\"/></text:p>"
        << Pairs{{"Check1", "1"}} << false << "Checkbox_Name=Check1";
    // Dropdown_Selected counts the entries from 0, so riri is 0 and fifi is 1. A value that is not
    // in the list leaves the choice at 0.
    const QString drop = "<text:p><field:fieldmark text:name=\"duck\" field:type=\"vnd.oasis.opendocument.field.FORMDROPDOWN\">"
                         "<field:param field:name=\"Dropdown_ListEntry\" field:value=\"riri\"/>"
                         "<field:param field:name=\"Dropdown_ListEntry\" field:value=\"fifi\"/>"
                         "<field:param field:name=\"Dropdown_Selected\" field:value=\"0\"/></field:fieldmark></text:p>";
    QTest::newRow("drop-down") << drop << Pairs{{"duck", "fifi"}} << false << "Dropdown_Selected=1";
    QTest::newRow("drop-down, no such entry") << drop << Pairs{{"duck", "loulou"}} << false << "Dropdown_Selected=0";
    const QString date = "<text:p><text:bookmark-start text:name=\"When\"/><field:fieldmark-start "
                         "text:name=\"__Fieldmark__9\" field:type=\"vnd.oasis.opendocument.field.FORMDATE\">"
                         "<field:param field:name=\"DateFormat\" field:value=\"tt.MM.jjjj\"/></field:fieldmark-start>"
                         "<field:fieldmark-separator/>x<field:fieldmark-end/><text:bookmark-end text:name=\"When\"/>"
                         "</text:p>";
    // The name comes from the bookmark again. The letters tt and jjjj of the format are rewritten
    // as dd and yyyy, while MM stays; with protection, as in the next row, the format is left
    // alone.
    QTest::newRow("date, named by its bookmark") << date << Pairs{{"When", "01.02.2024"}} << false
                                                 << "DateFormat=dd.MM.yyyy";
    QTest::newRow("date format kept when protected") << date << Pairs{{"When", "01.02.2024"}} << true
                                                     << "DateFormat=tt.MM.jjjj";
    // With a field and a bookmark of one name, the field takes the value, and the bookmark keeps
    // its text and is not turned into markers.
    QTest::newRow("a bookmark named like a field is left to it")
        << bm("City", "b") + text << Pairs{{"City", "V"}} << false
        << "{City[}b{]City}\nF: [-start][-separator]V[-end]\n";
}

void TestOdfFill::formFields()
{
    QFETCH(QString, body);
    QFETCH(Pairs, answer);
    QFETCH(bool, protect);
    QFETCH(QString, check);
    Odt t;
    t.body = body;
    // Each answer is given twice, as a bookmark and as a form field, so the rows also test that
    // the fill sorts out which of the two applies.
    Answers a = values(answer);
    for (const auto& [name, value] : answer)
        a.formFields.append({name, name.isEmpty() ? 1 : 0, value});
    DocumentInfo info;
    info.protectForm = protect;
    const Filled f(fillOnce(t.bytes(), a, info));
    if (check.contains(u'=')) {
        const QString param = check.section(u'=', 0, 0);
        const QByteArray key = param.toUtf8();
        // Takes the first parameter of that name in document order. If there is none, the node is
        // empty and its value an empty string, so the comparison below fails instead of crashing.
        const pugi::xml_node p = f.content.find_node([&](const pugi::xml_node& n) {
            return std::strcmp(n.name(), "field:param") == 0 &&
                   std::strcmp(n.attribute("field:name").value(), key.constData()) == 0;
        });
        QCOMPARE(QString::fromUtf8(p.attribute("field:value").value()), check.section(u'=', 1));
    } else {
        QCOMPARE(f.text, check);
    }
}

void TestOdfFill::documentParts()
{
    Odt t;
    t.body = bm("name", "x");
    // One part that has to stay and one that has to go: the macro module is kept unchanged, while
    // the thumbnail disappears together with its manifest entry.
    t.extra = {{"Basic/Standard/ThisDocument.xml", QByteArray("<module>BookMarksList</module>")},
               {"Thumbnails/thumbnail.png", QByteArray("\x89PNG", 4)}};
    const QByteArray templ = t.bytes();
    DocumentInfo info;
    // The link keeps the escaped blank, while the title is the readable file name without its
    // suffix: Brief%20neu.ott gives Brief neu.
    info.templateUrl = QStringLiteral("file:///home/u/Vorlagen/Brief%20neu.ott");
    info.created = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    info.protectForm = true;
    const auto loaded = fill::Template::load(templ, "t.ott");
    QVERIFY(loaded->isTemplate());
    QCOMPARE(loaded->family(), fill::Family::Odf);
    QCOMPARE(loaded->bookmarks(), QStringList{"name"});
    const QByteArray bytes = loaded->fill(values({{"name", "v"}}), info, {});
    const Package p(bytes, "d.odt");
    QCOMPARE(p.entries().first(), QStringLiteral("mimetype"));
    // Filling a template gives a document, so the type loses its template part, in the mimetype
    // entry and in the manifest alike.
    QCOMPARE(p.read("mimetype"), QByteArray("application/vnd.oasis.opendocument.text"));
    QVERIFY(!p.contains("Thumbnails/thumbnail.png"));
    const QByteArray manifest = p.read("META-INF/manifest.xml");
    QVERIFY(!manifest.contains("Thumbnails"));
    QVERIFY(manifest.contains("manifest:media-type=\"application/vnd.oasis.opendocument.text\""));
    QVERIFY(!manifest.contains("text-template"));
    QCOMPARE(p.read("Basic/Standard/ThisDocument.xml"), QByteArray("<module>BookMarksList</module>"));
    const QByteArray meta = p.read("meta.xml");
    QVERIFY2(meta.contains("xlink:href=\"file:///home/u/Vorlagen/Brief%20neu.ott\""), meta);
    QVERIFY2(meta.contains("xlink:title=\"Brief neu\""), meta);
    QVERIFY2(meta.contains("<meta:creation-date>2026-03-04T05:06:07"), meta);
    QVERIFY2(!meta.contains("<dc:date>"), meta);
    QVERIFY2(meta.contains("<meta:editing-cycles>1<"), meta);
    // The template has no ProtectForm item here, so the fill has to add one. Below the item exists
    // with true and has to be changed to false.
    QVERIFY(p.read("settings.xml").contains("config:name=\"ProtectForm\" config:type=\"boolean\">true<"));
    // Unprotected: the setting says so.
    info.protectForm = false;
    t.settings = "<config:config-item config:name=\"ProtectForm\" config:type=\"boolean\">true</config:config-item>";
    const Package q(fill::Template::load(t.bytes(), "t.ott")->fill({}, info, {}), "e.odt");
    QVERIFY(q.read("settings.xml").contains("config:name=\"ProtectForm\" config:type=\"boolean\">false<"));
    // Nothing filled: the content as it was, to the byte.
    QCOMPARE(q.read("content.xml"), Package(t.bytes(), "t").read("content.xml"));
}

void TestOdfFill::brokenInputs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A part of the message the exception has to carry. Each one names broken.ott, so a user can
    // tell which file is meant.
    QTest::addColumn<QString>("message");
    QTest::newRow("no package") << QByteArray("plain text") << "broken.ott";
    Odt bad;
    bad.body = "<text:p>unclosed";
    QTest::newRow("content no XML") << bad.bytes() << "content.xml of broken.ott";
    Odt prefixed;
    // The namespace is the right one, bound to the prefix t instead of text. That is valid XML,
    // yet loading has to refuse it with an error.
    prefixed.body = "<t:p xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">x</t:p>";
    QTest::newRow("other prefixes") << prefixed.bytes() << "broken.ott";
    Odt tracked;
    tracked.body = para("x");
    QByteArray trackedBytes = tracked.bytes();
    {
        // Odt cannot put an attribute on office:text, so the finished package is copied entry by
        // entry with that one tag replaced. The mimetype stays stored and, as entries() is
        // followed in order, keeps its place.
        Package p(trackedBytes, "t");
        PackageWriter tw;
        for (const QString& e : p.entries()) {
            QByteArray data = p.read(e);
            if (e == QLatin1String("content.xml"))
                data.replace("<office:text>", "<office:text text:track-changes=\"true\">");
            tw.add(e, data, e == QLatin1String("mimetype") ? PackageWriter::Method::Store : PackageWriter::Method::Deflate);
        }
        trackedBytes = tw.finish();
    }
    QTest::newRow("recording changes") << trackedBytes << "broken.ott records changes";
    PackageWriter w;
    w.add("mimetype", "application/vnd.oasis.opendocument.text", PackageWriter::Method::Store);
    w.add("content.xml", Odt().contentXml());
    // The encryption-data element in the manifest is what marks the package as encrypted; its
    // content.xml is readable here.
    w.add("META-INF/manifest.xml",
          "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-entry "
          "manifest:full-path=\"content.xml\"><manifest:encryption-data/></manifest:file-entry></manifest:manifest>");
    QTest::newRow("encrypted") << w.finish() << "broken.ott is encrypted";
    // The package has the mimetype of a spreadsheet and a content part that is well-formed XML, so
    // the refusal is not about broken content.
    PackageWriter s;
    s.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", PackageWriter::Method::Store);
    s.add("content.xml", "<x/>");
    QTest::newRow("a spreadsheet") << s.finish() << "broken.ott is no OpenDocument text";
}

void TestOdfFill::brokenInputs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Stays empty if nothing is thrown, and the check for the message then fails. Another type of
    // exception is not caught here and ends the test as a failure as well.
    QString got;
    try {
        fill::Template::load(bytes, QStringLiteral("broken.ott"));
    } catch (const fill::Unsupported& e) {
        got = e.message();
    }
    QVERIFY2(got.contains(message), qPrintable(got));
}

// Values of every shape, filled again and again into the document the last fill gave: each marker
// pair holds exactly its last value.
void TestOdfFill::manyRefillsKeepEveryValueBetweenItsMarkers()
{
    // Six kinds of place, one for each letter: a range in a paragraph, a bookmark without a range,
    // a range over two paragraphs, a span in a list item, a table cell and the last paragraph of
    // the document.
    Odt t;
    t.body = bm("a", "1", "Dear ", ",") + "<text:p>x <text:bookmark text:name=\"b\"/>y</text:p>" +
             "<text:p>One <text:bookmark-start text:name=\"c\"/>p</text:p><text:p>q<text:bookmark-end "
             "text:name=\"c\"/> two</text:p>" +
             "<text:list><text:list-item><text:p><text:span text:style-name=\"T1\">" + bm("d", "z").mid(8).chopped(9) +
             "</text:span></text:p></text:list-item></text:list>" +
             "<table:table><table:table-column/><table:table-row><table:table-cell>" + bm("e", "c") +
             "</table:table-cell></table:table-row></table:table>" + bm("f", "end");
    // Small pieces that are awkward next to each other: blanks that would collapse, tabs, both
    // kinds of break, markup characters, a character outside the basic plane, and nothing at all.
    const QStringList pieces{"x", " ", "  ", "\t", "\r\n", "\n", "ab", "<&>", QString::fromUtf8("ä😀"), ""};
    quint32 seed = 7;
    // A simple generator with a fixed seed, so every run makes the same values and a failure can
    // be repeated. The unsigned product wraps around by definition, and the high bits give a
    // number from 0 to 999.
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % 1000);
    };
    QByteArray bytes = t.bytes();
    QHash<QString, QString> last;
    for (int round = 0; round < 40; ++round) {
        Answers a;
        for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
            // About a third of the names get no answer in a round. Their earlier values have to
            // survive the changes around them, which is why last keeps the latest value of each
            // name across the rounds.
            if (next() % 3 == 0)
                continue;
            QString v;
            for (int k = next() % 5; k > 0; --k)
                v += pieces[next() % pieces.size()];
            a.bookmarks.append({QLatin1String(name), v});
            last[QLatin1String(name)] = v;
        }
        bytes = fill::Template::load(bytes, QStringLiteral("d.odt"))->fill(a, {}, {});
    }
    const Filled filled(bytes);
    // Cell e does not appear in the text, where a table is just a placeholder, so the tables are
    // put behind it and one search covers all six names.
    const QString text = filled.text + filled.tables.join(u'\n');
    for (auto it = last.cbegin(); it != last.cend(); ++it) {
        const QString between = QStringLiteral("{%1_Start}").arg(it.key());
        const qsizetype from = text.indexOf(between);
        const qsizetype to = text.indexOf(QStringLiteral("{%1_End}").arg(it.key()));
        QVERIFY2(from >= 0 && to >= from, qPrintable(it.key() + QStringLiteral(": ") + text));
        // With {a_Start}Hi{a_End} at the front, from is 0, the marker is 9 long and to is 11, so 2
        // characters are taken from position 9.
        QString inside = text.mid(from + between.size(), to - from - between.size());
        // Other markers that fell inside, as the office leaves them, do not count.
        static const QRegularExpression markers(QStringLiteral("\\{[^}]*\\}"));
        // No piece holds a brace, so this removes markers and nothing of a value.
        inside.remove(markers);
        QString expected = it.value();
        expected.replace(QLatin1String("\r\n"), QLatin1String("\r"));
        expected.replace(QLatin1Char('\n'), QChar(0x21b5));
        // Paragraphs of a table cell are read as cell/cell.
        expected.replace(QLatin1Char('\r'), it.key() == QLatin1String("e") ? u'/' : u'\n');
        QCOMPARE(inside, expected);
    }
}

void TestOdfFill::fillsOnSeveralThreads()
{
    Odt t;
    for (int i = 0; i < 50; ++i)
        t.body += bm(QStringLiteral("m%1").arg(i), "x");
    // One loaded template is shared by all the threads, so fill() must not change it in any way
    // another call could see.
    const auto templ = fill::Template::load(t.bytes(), "t.ott");
    // Sized before the threads start, so each writes to an element of its own and the list never
    // grows while they run.
    QList<QString> results(8);
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k) {
        // k is captured by value, because the loop goes on changing it while the thread runs; the
        // rest is taken by reference and lives until the threads are joined.
        threads.emplace_back([&, k] {
            Answers a;
            for (int i = 0; i < 50; ++i)
                a.bookmarks.append({QStringLiteral("m%1").arg(i), QStringLiteral("v%1-%2").arg(k).arg(i)});
            for (int r = 0; r < 20; ++r)
                results[k] = Filled(templ->fill(a, {}, {})).text;
        });
    }
    // Joined before any check, as a failing QVERIFY returns from this function, and leaving it
    // with a thread still running would end the program.
    for (std::thread& th : threads)
        th.join();
    // The values hold the thread's number: thread 3 has to find v3-49 in the last bookmark. A
    // value from another thread would show up here.
    for (int k = 0; k < 8; ++k)
        QVERIFY(results[k].contains(QStringLiteral("{m49_Start}v%1-49{m49_End}").arg(k)));
}

// The fill's cost grows with the template, not with its square.
void TestOdfFill::speed()
{
    const auto timed = [](const QByteArray& templ, const Answers& a) {
        const auto loaded = fill::Template::load(templ, "t.ott");
        // One fill goes ahead untimed, so work done just once does not count. The result is the
        // mean of three: nanoseconds divided by 3 and by a million give milliseconds.
        loaded->fill(a, {}, {});
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 3; ++i)
            loaded->fill(a, {}, {});
        return timer.nsecsElapsed() / 3e6;
    };
    const auto marks = [](int n) {
        Odt t;
        Answers a;
        for (int i = 0; i < n; ++i) {
            t.body += bm(QStringLiteral("Mark%1").arg(i), "(empty)", QStringLiteral("Field %1: ").arg(i));
            a.bookmarks.append({QStringLiteral("Mark%1").arg(i), QStringLiteral("Value number %1").arg(i)});
        }
        return std::make_pair(t.bytes(), a);
    };
    const auto [small, smallAnswer] = marks(250);
    const auto [large, largeAnswer] = marks(1000);
    const double ms250 = timed(small, smallAnswer);
    const double ms1000 = timed(large, largeAnswer);
    Odt t;
    t.body = bm("tab", "x");
    Answers rows;
    QStringList lines;
    for (int r = 0; r < 2000; ++r)
        lines.append(QStringLiteral("row %1\tcell %1.2\t%2").arg(r).arg(r * 1.5));
    // The first arg() sets both %1, the second %2: row 3 reads row 3, cell 3.2 and 4.5, parted by
    // tabs. The lines are joined without a final break.
    rows.tables = {{"tab", lines.join("\r\n")}};
    const double msRows = timed(t.bytes(), rows);
    qInfo("250 bookmarks %.1f ms, 1,000 bookmarks %.1f ms, 2,000 table rows %.1f ms", ms250, ms1000, msRows);
    // Four times the bookmarks should cost about four times as much; a quadratic fill would cost
    // sixteen times. The limit of 8 lies between, and the 5 ms keep a very short first time from
    // failing the test by noise. At 10 ms for 250, up to 85 ms pass.
    QVERIFY2(ms1000 < 8 * ms250 + 5, "1,000 bookmarks cost far more than four times 250");
    // Fixed limits besides the ratio, since a fill that is slow at both sizes would pass the
    // comparison above.
    QVERIFY2(ms1000 < 500 && msRows < 1000, "far slower than it should be");
}

int main(int argc, char** argv)
{
    // Created before the test object and alive until the tests are done. The tests work on
    // packages and XML, so no GUI application is needed.
    QCoreApplication app(argc, argv);
    TestOdfFill test;
    return dvtest::exec(&test, argc, argv);
}

#include "test_odffill.moc"
