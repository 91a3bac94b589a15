#pragma once

// The names of Word's legacy form fields, which the office loses: its .docx import names check
// boxes and drop-downs by itself, and its .docx export writes those names (or none) back. The host
// reads the names from the Word file, gives them to the office's fields right after loading (the
// filling macros then find a field by its Word name), and writes them into w:ffData/w:name of the
// bytes the office stored. Fields are matched kind by kind in document order.

#include "fill/ooxml/wordforms.h"
#include "wordhost/office/document.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace wordhost::formnames {

// Whether the format's files carry their form fields' names as XML (.docx, .dotx).
bool readsNames(office::Format format);

// The office's fields of the document named as the Word file's bytes name them; returns the
// file's fields. Logs, and leaves the names, when the file cannot be read or its fields do not
// match the office's.
QList<fill::ooxml::WordFormField> nameFromFile(office::Document& doc, const QByteArray& file,
                                               const QString& fileName);

// The bytes the office stored for the document (.docx/.dotx), with its fields' names in the XML:
// text fields as the office names them, without the suffixes it adds to names that repeat; check
// boxes, drop-downs and the fields of frames (which the office shows nowhere) as in the file it
// was loaded from (loaded), or as the office names them when their number changed since.
QByteArray withNames(const office::Document& doc, const QByteArray& stored, const QString& fileName,
                     const QList<fill::ooxml::WordFormField>& loaded);

} // namespace wordhost::formnames
