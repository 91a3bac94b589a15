#pragma once

// The legacy form fields of a WordprocessingML part (w:fldChar with w:ffData: text fields, check
// boxes, drop-downs), in document order, read and set in the XML itself: the office's Word import
// and export lose their names.

#include "fill/fill.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>

namespace fill::ooxml {

struct WordFormField
{
    enum Kind
    {
        Text,
        CheckBox,
        DropDown,
    };
    Kind kind = Text;
    // w:ffData/w:name; empty when the field has none.
    QString name;
    // A text field's result, "1"/"0" for a check box, the chosen entry of a drop-down.
    QString value;
    // A drop-down's entries.
    QStringList entries;
};

// The form fields of the part (document.xml, a header, a footer) in document order.
QList<WordFormField> formFields(const pugi::xml_node& part);

// Sets the values: a named value sets the first field of that name (as Word's lookup by name
// does), a value by place the field at that place (1 the first). Values of no field are left.
void setFormFields(pugi::xml_node part, const QList<Answers::FormField>& values);

} // namespace fill::ooxml
