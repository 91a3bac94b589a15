// Tables from the host's tab and line break text, as the filling macros make them: in front of the
// paragraph that begins with N_End, with the table style "Standart", each column as wide as its
// widest text and the table no wider than the page's text area.

#include "fill/odf/odfdoc.h"

namespace fill::odf {

namespace {

// Builds a table from rows of plain text and puts it into the document at a marker. insertTable
// works in a fixed order: it finds the place, picks a free name, measures the columns, writes the
// automatic styles and then the table that refers to them by name. Last it adds the shared styles
// that m_styles lacks. The helpers before it turn border letters, lengths and text into attribute
// values or widths. Known table names, style names and cell paragraph styles are kept in Fill, so
// a later table reuses what an earlier one found.
const char kStyleName[] = "Standart";

// The office's default table style's grid lines, given to the table style when the document has
// none of that name: the parts of the table and the cell style (by number) each takes.
const char kTableTemplate[] =
    "<table:table-template table:name=\"Standart\" table:first-row-end-column=\"row\" "
    "table:first-row-start-column=\"row\" table:last-row-end-column=\"row\" table:last-row-start-column=\"row\">"
    "<table:first-row table:style-name=\"Standart.1\"/><table:last-row table:style-name=\"Standart.2\"/>"
    "<table:first-column table:style-name=\"Standart.3\"/><table:last-column table:style-name=\"Standart.4\"/>"
    "<table:body table:style-name=\"Standart.9\"/><table:even-rows table:style-name=\"Standart.5\"/>"
    "<table:odd-rows table:style-name=\"Standart.6\"/><table:even-columns table:style-name=\"Standart.7\"/>"
    "<table:odd-columns table:style-name=\"Standart.8\"/><table:background table:style-name=\"Standart.10\"/>"
    "<loext:first-row-even-column table:style-name=\"Standart.15\"/>"
    "<loext:last-row-even-column table:style-name=\"Standart.16\"/>"
    "<loext:first-row-end-column table:style-name=\"Standart.12\"/>"
    "<loext:first-row-start-column table:style-name=\"Standart.11\"/>"
    "<loext:last-row-end-column table:style-name=\"Standart.14\"/>"
    "<loext:last-row-start-column table:style-name=\"Standart.13\"/>"
    "</table:table-template>";

// The lines of those cell styles, 1 to 16: l(eft), r(ight), t(op), b(ottom).
const char* const kTemplateCells[] = {"ltb", "lb", "lb", "lrb", "lb", "lb", "lb", "lb",
                                      "lb",  "lrb", "ltb", "lrtb", "lb", "lrb", "ltb", "lb"};

// The letters in sides name the edges that get the line, and the other edges are written as
// "none", so all four are stated. For "lb", left and bottom get the line, right and top get none.
// The result starts with a blank so that it can stand directly behind an element name or another
// attribute.
QString borders(const char* sides, const char* line)
{
    QString props;
    for (const auto& [c, name] : {std::pair{'l', "left"}, std::pair{'r', "right"}, std::pair{'t', "top"},
                                  std::pair{'b', "bottom"}}) {
        props += QStringLiteral(" fo:border-%1=\"%2\"")
                     .arg(QLatin1String(name), std::strchr(sides, c) ? QLatin1String(line) : QLatin1String("none"));
    }
    return props;
}

// Parses the fragment in a document of its own and copies its top-level nodes behind the last
// child of parent, so one fragment may hold several elements. pugixml does not resolve namespaces,
// so the prefixes need no declaration here.
void appendXml(xml_node parent, const QString& xml)
{
    pugi::xml_document d;
    const QByteArray bytes = xml.toUtf8();
    d.load_buffer(bytes.constData(), size_t(bytes.size()));
    for (const xml_node& n : d.children())
        parent.append_copy(n);
}

// Lengths in 1/100 mm.
double lengthOf(const char* text)
{
    // The unit is found by the ending and the rest is read as a number: "2.5cm" gives 2500 and
    // "1in" gives 2540. An empty text, as from a missing attribute, gives 0, and so does a unit
    // not in the list.
    const QString s = QString::fromUtf8(text).trimmed();
    struct Unit
    {
        const char* name;
        double factor;
    };
    for (const Unit u : {Unit{"cm", 1000}, Unit{"mm", 100}, Unit{"in", 2540}, Unit{"pt", 2540.0 / 72},
                         Unit{"pc", 2540.0 / 6}}) {
        if (s.endsWith(QLatin1String(u.name)))
            return s.chopped(qsizetype(std::strlen(u.name))).toDouble() * u.factor;
    }
    return 0;
}

QString cm(double hundredthsOfMm)
{
    // Three decimals of a centimetre are exactly 1/100 mm, so 17000 becomes "17.000cm".
    // QString::number writes a decimal point whatever the locale, as the file format needs.
    return QString::number(hundredthsOfMm / 1000.0, 'f', 3) + QStringLiteral("cm");
}

// The width of a text in the office's default font (12 pt): average glyph widths of a serif face,
// in 1/100 mm.
double textWidth(const QString& text)
{
    double em = 0;
    for (const QChar c : text) {
        // The narrow and wide letters are tested before isUpper, which would otherwise claim I, M
        // and W.
        if (c == u' ' || c == u'i' || c == u'l' || c == u'j' || c == u't' || c == u'f' || c == u'.' || c == u',' ||
            c == u'\'' || c == u'I')
            em += 0.28;
        else if (c == u'm' || c == u'w' || c == u'M' || c == u'W')
            em += 0.78;
        else if (c.isUpper())
            em += 0.67;
        else if (c.isDigit())
            em += 0.5;
        else
            em += 0.47;
    }
    // An em is 12 pt and a point is 2540 / 72, so one em is about 423.3. "Ab1" adds up to 0.67 +
    // 0.47 + 0.5 = 1.64 em, which is about 694, or 6.9 mm.
    return em * 12 * 2540 / 72;
}

} // namespace

// The first row sets the number of columns. There must be at least one row, and no row may have
// fewer cells than the first, because cells are read by index; cells beyond that number are not
// written.
void Fill::insertTable(const QString& name, const QList<QStringList>& rows)
{
    // Without an end marker there is no place for the table, and the document stays as it is.
    const xml_node end = markerNode(name + QStringLiteral("_End"));
    if (!end)
        return;
    Part* part = partOf(end);
    xml_node paragraph = paragraphOf(end);
    // In front of the paragraph the end marker opens (in a list, in front of its item).
    xml_node before = paragraph;
    // The climb goes through nested lists up to the outermost one, because the format allows no
    // table directly inside a list or list item. The table therefore stands in front of the whole
    // list.
    while (named(before.parent(), "text:list-item") || named(before.parent(), "text:list") ||
           named(before.parent(), "text:list-header"))
        before = before.parent();

    // The table's name: the first free TableN.
    if (!m_tableNamesKnown) {
        // A flag is used and not a test for an empty set, since a document without tables would
        // otherwise be searched again on each call. Both parts are read because the name is to be
        // free in the whole document.
        m_tableNamesKnown = true;
        for (Part* p : {&m_content, &m_styles}) {
            if (!p->root())
                continue;
            for (const pugi::xpath_node& t : p->root().select_nodes(".//table:table"))
                m_tableNames.insert(attr(t.node(), "table:name"));
        }
    }
    QString tableName;
    // The counter is not reset between calls, so numbers already tried are not tried again. The
    // name must also be free among the part's styles, because the table style takes the same name:
    // if Table1 is taken by a table and Table2 by a style, the result is Table3.
    do
        tableName = QStringLiteral("Table%1").arg(++m_tableCount);
    while (m_tableNames.contains(tableName) || styleNames(part).contains(tableName));
    m_tableNames.insert(tableName);

    // Widths: each column's widest text and the room around it, scaled down to the text area.
    const qsizetype columns = rows.front().size();
    std::vector<double> widths(size_t(columns), 0.0);
    // Comes to 194 + 36 + 20 = 250, or 2.5 mm for each column. The 97 on either side matches the
    // 0.097cm of padding written into the cell styles below.
    const double room = 2 * 97 + 2 * 18 + 20;
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < columns; ++c)
            widths[size_t(c)] = qMax(widths[size_t(c)], textWidth(row[c]) + room);
    }
    double total = 0;
    for (double w : widths)
        total += w;
    // Used when the first page style or its page width cannot be found: 17 cm.
    double available = 17000;
    if (m_styles.root()) {
        // The text area of the first page style.
        const xml_node master = m_styles.root().child("office:master-styles").child("style:master-page");
        const QByteArray layoutName = master.attribute("style:page-layout-name").value();
        const xml_node layout = m_styles.root().child("office:automatic-styles").find_child_by_attribute(
            "style:page-layout", "style:name", layoutName.constData());
        const xml_node props = layout.child("style:page-layout-properties");
        if (props && props.attribute("fo:page-width")) {
            // A margin that is not given counts as 0. A page of 21cm with margins of 2cm on each
            // side leaves 21000 - 2000 - 2000 = 17000.
            available = lengthOf(props.attribute("fo:page-width").value()) -
                        lengthOf(props.attribute("fo:margin-left").value()) -
                        lengthOf(props.attribute("fo:margin-right").value());
        }
    }
    // Columns are only made narrower, never wider, and they keep their proportions: 12000 and 8000
    // in a room of 17000 become 10200 and 6800. If the page values leave no positive width, the
    // measured widths stay.
    if (available > 0 && total > available) {
        for (double& w : widths)
            w = w * available / total;
        total = available;
    }

    // Its automatic styles.
    xml_node styles = part->automaticStyles();
    // This is the cached set itself, not a copy. Each style appended by hand below has to be
    // entered here too, or uniqueStyleName could give its name away a second time.
    QSet<QString>& names = styleNames(part);
    xml_node tableStyle = styles.append_child("style:style");
    setAttr(tableStyle, "style:name", tableName);
    names.insert(tableName);
    tableStyle.append_attribute("style:family") = "table";
    xml_node tp = tableStyle.append_child("style:table-properties");
    setAttr(tp, "style:width", cm(total));
    tp.append_attribute("table:align") = "left";
    tp.append_attribute("style:may-break-between-rows") = "true";
    tp.append_attribute("table:border-model") = "collapsing";
    // Counts as spreadsheet columns do, without a zero digit: 0 gives A, 25 gives Z and 26 gives
    // AA. The parameter is raised by one first, and the c - 1 in each round makes up for the
    // missing zero.
    const auto columnLetters = [](qsizetype c) {
        QString s;
        for (++c; c > 0; c = (c - 1) / 26)
            s.prepend(QChar(u'A' + char16_t((c - 1) % 26)));
        return s;
    };
    for (qsizetype c = 0; c < columns; ++c) {
        xml_node cs = styles.append_child("style:style");
        setAttr(cs, "style:name", tableName + QLatin1Char('.') + columnLetters(c));
        names.insert(tableName + QLatin1Char('.') + columnLetters(c));
        cs.append_attribute("style:family") = "table-column";
        xml_node cp = cs.append_child("style:table-column-properties");
        setAttr(cp, "style:column-width", cm(widths[size_t(c)]));
        // The relative widths are shares of 65535, taken from the widths after scaling and the
        // matching total: 10200 of 17000 gives 39321* and 6800 gives 26214*.
        setAttr(cp, "style:rel-column-width", QString::number(qRound(widths[size_t(c)] / total * 65535)) + u'*');
    }
    // Cells with the grid lines the office's table style gives them (lines drawn once between
    // cells), the first row's and the last column's their own.
    const auto cellStyle = [&](bool firstRow, bool lastColumn) -> QString {
        // Only four cell styles exist, whatever the size of the table: A1 and B1 for the first
        // row, A2 and B2 for the rest. B means the last column, not the second one, so in a table
        // of three columns the first two use A. A single column is the last one and uses B.
        return tableName + QLatin1Char('.') + (lastColumn ? QLatin1Char('B') : QLatin1Char('A')) +
               (firstRow ? QLatin1Char('1') : QLatin1Char('2'));
    };
    for (const bool firstRow : {true, false}) {
        for (const bool lastColumn : {false, true}) {
            const QString styleName = cellStyle(firstRow, lastColumn);
            names.insert(styleName);
            // Each cell draws its left and bottom lines. Only the first row adds the top and only
            // the last column adds the right, so no line between two cells is drawn by both.
            const char* sides = firstRow ? (lastColumn ? "lrtb" : "ltb") : (lastColumn ? "lrb" : "lb");
            appendXml(styles, QStringLiteral("<style:style style:name=\"%1\" style:family=\"table-cell\">"
                                             "<style:table-cell-properties fo:background-color=\"transparent\" "
                                             "fo:padding=\"0.097cm\"%2 style:writing-mode=\"page\"/></style:style>")
                                  .arg(styleName, borders(sides, "0.5pt solid #000000")));
        }
    }
    // The table style's text in every cell: the heading row as the others.
    if (m_cellParagraphStyles[part].isEmpty()) {
        // The order matters: the heading style goes to index 0 and the contents style to index 1,
        // and the rows below pick them by index. They are made once for each part and shared by
        // its later tables.
        for (const char* parent : {"Table_20_Heading", "Table_20_Contents"}) {
            const QString styleName = uniqueStyleName(part, QStringLiteral("P"));
            m_cellParagraphStyles[part].append(styleName);
            // The automatic style overrides what it inherits. Table_20_Heading as added below is
            // centred and bold, and these properties set it back to the start edge and normal
            // weight.
            appendXml(styles, QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\" "
                                             "style:parent-style-name=\"%2\"><style:paragraph-properties "
                                             "fo:text-align=\"start\" style:justify-single-word=\"false\"/>"
                                             "<style:text-properties fo:font-style=\"normal\" fo:font-weight=\"normal\" "
                                             "style:font-style-asian=\"normal\" style:font-weight-asian=\"normal\" "
                                             "style:font-style-complex=\"normal\" style:font-weight-complex=\"normal\"/>"
                                             "</style:style>")
                                  .arg(styleName, QLatin1String(parent)));
        }
    }
    const QStringList& paragraphStyles = m_cellParagraphStyles[part];

    // The table.
    xml_node table = before.parent().insert_child_before("table:table", before);
    setAttr(table, "table:name", tableName);
    setAttr(table, "table:style-name", tableName);
    // Only names the shared table style. The lines and text properties of the cells come from the
    // automatic styles set on each cell and paragraph.
    table.append_attribute("table:template-name") = kStyleName;
    for (qsizetype c = 0; c < columns; ++c) {
        xml_node col = table.append_child("table:table-column");
        setAttr(col, "table:style-name", tableName + QLatin1Char('.') + columnLetters(c));
    }
    bool heading = true;
    for (const QStringList& row : rows) {
        xml_node r = table.append_child("table:table-row");
        for (qsizetype c = 0; c < columns; ++c) {
            const QString& cell = row[c];
            xml_node tc = r.append_child("table:table-cell");
            setAttr(tc, "table:style-name", cellStyle(heading, c == columns - 1));
            tc.append_attribute("office:value-type") = "string";
            xml_node p = tc.append_child("text:p");
            setAttr(p, "text:style-name", paragraphStyles[heading ? 0 : 1]);
            // writeTextBefore needs a node to insert in front of, and a new paragraph has none, so
            // an empty text node serves as the place.
            xml_node ref = p.append_child(pugi::node_pcdata);
            writeTextBefore(ref, cell, part);
            p.remove_child(ref);
        }
        heading = false;
    }

    // The table style and the paragraph styles of its cells, where the document lacks them.
    if (m_styles.root()) {
        xml_node office = m_styles.root().child("office:styles");
        if (!office)
            office = m_styles.root().insert_child_before("office:styles", m_styles.root().first_child());
        // The template and its sixteen cell styles are added together or not at all, so a document
        // that already has a template of this name keeps its own look.
        if (!office.find_child_by_attribute("table:table-template", "table:name", kStyleName)) {
            appendXml(office, QString::fromLatin1(kTableTemplate));
            for (int n = 0; n < 16; ++n) {
                // The cell styles are numbered from 1 and the array from 0, so Standart.1 takes
                // the first entry, "ltb", and has no right line.
                appendXml(office, QStringLiteral("<style:style style:name=\"Standart.%1\" style:family=\"table-cell\">"
                                                 "<style:table-cell-properties%2/></style:style>")
                                      .arg(n + 1)
                                      .arg(borders(kTemplateCells[n], "0.51pt solid #000000")));
            }
            m_styles.changed = true;
        }
        // The office's own styles of table text.
        const std::pair<const char*, const char*> paragraphStyles[] = {
            {"Table_20_Contents",
             "<style:style style:name=\"Table_20_Contents\" style:display-name=\"Table Contents\" "
             "style:family=\"paragraph\" style:parent-style-name=\"Standard\" style:class=\"extra\">"
             "<style:paragraph-properties fo:orphans=\"0\" fo:widows=\"0\" text:number-lines=\"false\" "
             "text:line-number=\"0\"/></style:style>"},
            {"Table_20_Heading",
             "<style:style style:name=\"Table_20_Heading\" style:display-name=\"Table Heading\" "
             "style:family=\"paragraph\" style:parent-style-name=\"Table_20_Contents\" "
             "style:class=\"extra\"><style:paragraph-properties fo:text-align=\"center\" "
             "style:justify-single-word=\"false\" text:number-lines=\"false\" text:line-number=\"0\"/>"
             "<style:text-properties fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" "
             "style:font-weight-complex=\"bold\"/></style:style>"},
        };
        // Each style is tested by itself, so one the document already has is left alone. The
        // automatic cell paragraph styles name these two as their parents.
        for (const auto& [styleName, xml] : paragraphStyles) {
            if (!office.find_child_by_attribute("style:style", "style:name", styleName)) {
                appendXml(office, QString::fromLatin1(xml));
                m_styles.changed = true;
            }
        }
    }
    part->changed = true;
}

} // namespace fill::odf
