#pragma once

// The legacy form fields of a WordprocessingML part (w:fldChar with w:ffData: text fields, check
// boxes, drop-downs), in document order, read and set in the XML itself: the office's Word import
// and export lose their names.

#include "fill/fill.h"

#include <QByteArray>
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
    // In a text box (w:txbxContent) or a framed paragraph (w:framePr): the office makes a frame of
    // either, outside the text its form field macros walk.
    bool inFrame = false;
};

// The form fields of the part (document.xml, a header, a footer) in document order.
QList<WordFormField> formFields(const pugi::xml_node& part);

// Sets the values: a named value sets the first field of that name (as Word's lookup by name
// does), a value by place the field at that place (1 the first). Values of no field are left.
void setFormFields(pugi::xml_node part, const QList<Answers::FormField>& values);

// Gives the fields their names in w:ffData/w:name: names[i] the field at place i (0 the first),
// an empty name leaves the field's name as it is. Returns whether a name changed.
bool setFormFieldNames(pugi::xml_node part, const QStringList& names);

// The form fields of the main document part of a .docx/.dotx package. Throws Unsupported when the
// bytes are no such package (fileName names it).
QList<WordFormField> packageFormFields(const QByteArray& package, const QString& fileName);

// The package with setFormFieldNames applied to its main document part, every other entry copied
// as it is packed; the bytes as they are when no name changes. Throws as packageFormFields.
QByteArray withFormFieldNames(const QByteArray& package, const QStringList& names, const QString& fileName);

} // namespace fill::ooxml
