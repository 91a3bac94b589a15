#pragma once

// The filling protocol's data: the value lists the owner's answer is sorted into, the argument
// arrays the filling macros receive, the form field array they return, and the generated Basic
// functions of a template. Nothing here talks to the office.

#include "common/stringlist.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace wordhost {

// The kinds of fill value lines, kept in the object slot (only its lowest byte counts).
enum FillKind : int
{
    FillValue = 0,
    FillTable = 1,
    FillLinks = 2,
};

// Name=value lines waiting to be written. Each fill step consumes its list; lines left by a step
// that stopped stay for the next activation.
struct FillValues
{
    dv::StringList BookMarkValues;
    dv::StringList FormFieldValues;
    dv::StringList TableValues;
    dv::StringList LinkValues;

    bool isEmpty() const;
    void clear();
};

namespace filling {

// Sorts the owner's answer by kind: values go to bookmarks and form fields alike, tables and links
// to their lists; lines of any other kind are dropped.
void distribute(const dv::StringList& answer, FillValues& values);

// "%TAB%" becomes a tab, then "%CR%" becomes CR LF.
QString bookmarkText(const QString& value);
// "%TAB%" and "%CR%" are removed.
QString formFieldText(const QString& value);

// The argument arrays. Each consumes its list by the loop rule: the first line's name and value
// make the next item, and the first line of that name goes, until the list is empty or its first
// line has no name. The outer array has one place per line the list had (plus the header at 0),
// so places after a nameless line stay empty.
QVariantList bookmarkArray(dv::StringList& values);
QVariantList tableArray(dv::StringList& values);
// Files are taken from the last to the first, missing ones left out, as absolute paths. One file
// array is carried from item to item: an item that places no file passes the count 0 with the
// entries of the one before. exists decides what is a file; by default an existing file that is
// not a folder.
QVariantList linkArray(dv::StringList& values, const std::function<bool(const QString&)>& exists = {});
// A name containing "Index" stands for the form field at that position: the number read from its
// sixth character on. An item whose number cannot be read is left out.
QVariantList formFieldArray(dv::StringList& values);

// Takes the form fields the document reports (GetFormFields: [[m, ""], [name, result], ...]) into
// the list: every field whose name has no non-empty value there gets the document's result (an
// empty result removes the line). Gives the number of form fields reported. Throws dv::Error when
// the answer is no such array.
int mergeFormFields(const QVariant& answer, dv::StringList& formFieldValues);

// The Basic text of a function that returns the value: pieces of 255 characters on continued
// lines, each double quote doubled.
QString documentFunctionCode(const QString& name, const QString& value);

// The ties as a template stores them ("a=1;b=2;") and back.
QString joinedTies(const dv::StringList& ties);
QString tiesText(const QString& joined);

// A function's answer taken as a Boolean: numbers other than 0 and "true" in any case are true.
bool answerAsBoolean(const QVariant& answer);

} // namespace filling

} // namespace wordhost
