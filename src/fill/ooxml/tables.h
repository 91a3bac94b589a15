#pragma once

// Tables from the host's tab and line break text, as the filling macros make them: rows at line
// breaks, cells at tabs, short rows padded, the table style "Standart" made when the document
// lacks it, columns as wide as their text within the page's text area.

#include "fill/tabletext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>

namespace fill::ooxml {

struct TableMeasure
{
    // The width of the page's text area and the body font's size.
    int textWidthTwips = 9638;
    double fontPoints = 11;
    // The office's paragraph styles of table cells, where the document has them.
    QByteArray headingStyle;
    QByteArray contentsStyle;
};

void appendTable(pugi::xml_node parent, const QList<QStringList>& rows, const TableMeasure& measure);

// Adds the table style to styles.xml unless the document has one of that name.
void ensureTableStyle(pugi::xml_node styles);

// The text area and font of a document, read from its last section and its default run properties.
TableMeasure measureOf(const pugi::xml_node& documentRoot, const pugi::xml_node& stylesRoot);

} // namespace fill::ooxml
