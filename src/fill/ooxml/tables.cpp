/*
 * Turns rows of text into a w:tbl whose columns are sized from an estimate of their text.
 * measureOf reads the page width, font size and cell styles from a document and its styles, and
 * its result is what appendTable lays the table out by. The table names its style by a fixed
 * identifier, which ensureTableStyle defines in the styles part when it is not there. Elements are
 * looked up and written with the literal prefix w:, so both parts must use it.
 */
#include "fill/ooxml/tables.h"

#include "fill/ooxml/wordml.h"

#include <algorithm>

namespace fill::ooxml {

namespace {

constexpr const char* kTableStyle = "Standart";
// The office's cell margins, and the room it leaves around a cell's text (margins and lines).
constexpr int kCellMarginTwips = 55;
// Comes to 2 * 55 + 2 * 10 + 11 = 141 twips.
constexpr int kCellRoomTwips = 2 * kCellMarginTwips + 2 * 10 + 11;

void setAttr(pugi::xml_node n, const char* name, const char* value)
{
    n.append_attribute(name).set_value(value);
}

void setWidth(pugi::xml_node n, int twips)
{
    n.append_attribute("w:w").set_value(twips);
    setAttr(n, "w:type", "dxa");
}

} // namespace

void appendTable(pugi::xml_node parent, const QList<QStringList>& rows, const TableMeasure& measure)
{
    // The first row sets the column count, so rows must not be empty and no row may have fewer
    // cells than the first. Cells beyond that count are not written.
    const qsizetype columns = rows.front().size();
    QList<double> widths(columns, 0.0);
    // An average character is about half the font's size wide.
    const double perChar = measure.fontPoints * 20 * 0.5;
    // Each column takes its longest cell. At 11 points a character counts 11 * 20 * 0.5 = 110
    // twips, so ten characters ask for 1100 + 141 = 1241.
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], row[c].size() * perChar + kCellRoomTwips);
    }
    double total = 0;
    for (const double w : widths)
        total += w;
    // Columns shrink in proportion: 6000 and 12000 twips in a text area of 9000 become 3000 and
    // 6000. A table that fits keeps its width and is not stretched; a text width of 0 turns the
    // limit off.
    if (measure.textWidthTwips > 0 && total > measure.textWidthTwips) {
        for (double& w : widths)
            w = w * measure.textWidthTwips / total;
        total = measure.textWidthTwips;
    }
    // Grid and cells both take these rounded widths, so they agree with each other.
    QList<int> twips;
    for (const double w : widths)
        twips.append(int(w + 0.5));

    pugi::xml_node table = parent.append_child("w:tbl");
    pugi::xml_node tblPr = table.append_child("w:tblPr");
    setAttr(tblPr.append_child("w:tblStyle"), "w:val", kTableStyle);
    setWidth(tblPr.append_child("w:tblW"), int(total + 0.5));
    setAttr(tblPr.append_child("w:jc"), "w:val", "left");
    // Fixed layout makes Word keep the grid's widths instead of fitting the columns to their
    // contents.
    setAttr(tblPr.append_child("w:tblLayout"), "w:type", "fixed");
    pugi::xml_node margins = tblPr.append_child("w:tblCellMar");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right"})
        setWidth(margins.append_child(side), kCellMarginTwips);
    pugi::xml_node grid = table.append_child("w:tblGrid");
    for (const int w : twips)
        grid.append_child("w:gridCol").append_attribute("w:w").set_value(w);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        const QByteArray& style = r == 0 ? measure.headingStyle : measure.contentsStyle;
        pugi::xml_node tr = table.append_child("w:tr");
        for (qsizetype c = 0; c < columns; ++c) {
            pugi::xml_node tc = tr.append_child("w:tc");
            setWidth(tc.append_child("w:tcPr").append_child("w:tcW"), twips[c]);
            // A w:tc must end in a paragraph, so an empty cell gets one too, just without a run.
            pugi::xml_node p = tc.append_child("w:p");
            if (!style.isEmpty())
                setAttr(p.append_child("w:pPr").append_child("w:pStyle"), "w:val", style.constData());
            appendTextRuns(p, {}, xmlSafe(row[c]), {});
        }
    }
}

void ensureTableStyle(pugi::xml_node styles)
{
    // A match by identifier or by display name counts. The style added below matches as well, so a
    // second call adds nothing.
    for (pugi::xml_node s : styles.children("w:style")) {
        if (std::strcmp(s.attribute("w:styleId").value(), kTableStyle) == 0 ||
            std::strcmp(s.child("w:name").attribute("w:val").value(), kTableStyle) == 0)
            return;
    }
    pugi::xml_node style = styles.append_child("w:style");
    setAttr(style, "w:type", "table");
    setAttr(style, "w:styleId", kTableStyle);
    setAttr(style.append_child("w:name"), "w:val", kTableStyle);
    // The grid lines of the office's default table style.
    pugi::xml_node borders = style.append_child("w:tblPr").append_child("w:tblBorders");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        pugi::xml_node b = borders.append_child(side);
        setAttr(b, "w:val", "single");
        // Border sizes count eighths of a point: 4 is half a point.
        setAttr(b, "w:sz", "4");
        setAttr(b, "w:space", "0");
        setAttr(b, "w:color", "000000");
    }
}

TableMeasure measureOf(const pugi::xml_node& documentRoot, const pugi::xml_node& stylesRoot)
{
    TableMeasure m;
    // The w:sectPr directly under the body is the last section's; earlier sections keep theirs in
    // paragraph properties.
    pugi::xml_node section = documentRoot.child("w:body").child("w:sectPr");
    if (section) {
        const int page = section.child("w:pgSz").attribute("w:w").as_int(0);
        pugi::xml_node margins = section.child("w:pgMar");
        const int width =
            page - margins.attribute("w:left").as_int(0) - margins.attribute("w:right").as_int(0);
        // A page of 11906 with margins of 1134 on both sides gives 9638. Without a usable page
        // size the default stays.
        if (page > 0 && width > 0)
            m.textWidthTwips = width;
    }
    pugi::xml_node size =
        stylesRoot.child("w:docDefaults").child("w:rPrDefault").child("w:rPr").child("w:sz");
    // w:sz counts half points: 22 means 11 points.
    if (const int halfPoints = size.attribute("w:val").as_int(0); halfPoints > 0)
        m.fontPoints = halfPoints / 2.0;
    for (const pugi::xml_node s : stylesRoot.children("w:style")) {
        const QByteArray id = s.attribute("w:styleId").value();
        if (id == "TableContents")
            m.contentsStyle = id;
        else if (id == "TableHeading")
            m.headingStyle = id;
    }
    // Without a heading style the first row looks like the others.
    if (m.headingStyle.isEmpty())
        m.headingStyle = m.contentsStyle;
    return m;
}

} // namespace fill::ooxml
