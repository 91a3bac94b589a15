#pragma once

// Filling a document from a template without the office: the template's own XML gets the values,
// tables, linked files and form field values the filling macros would write, and the document's
// bytes come back in the format of the template's family (.ott gives .odt, .dotx gives .docx).
// A document filled earlier is filled again by the same rules. No widgets, no UNO.

#include "common/error.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace fill {

enum class Family
{
    Odf,
    Ooxml,
};

// What the engine cannot do with this package: the caller fills it with the office instead. The
// message says what it met, naming the file.
class Unsupported : public dv::Error
{
public:
    using dv::Error::Error;
};

// The host's answers, as the filling macros get them (see wordhost/filling.h for how the owner's
// answer becomes these lists). Names are bookmark names; form fields are named, or taken by their
// place.
struct Answers
{
    struct Value
    {
        QString name;
        // With tabs and CR LF line breaks, as the macros get it.
        QString text;
    };
    struct Files
    {
        QString name;
        // Absolute paths of existing files, in the order they go into the document (the link
        // list's; the macros' link array gives them from the last to the first).
        QStringList paths;
    };
    struct FormField
    {
        // Empty when the field is taken by place.
        QString name;
        // 1 for the document's first form field, in document order; 0 when named.
        int position = 0;
        // Without tabs and line breaks.
        QString value;
    };

    QList<Value> bookmarks;
    // The text of a table: cells split by tabs, rows by CR LF.
    QList<Value> tables;
    QList<Files> links;
    QList<FormField> formFields;
};

// What the document is told about itself.
struct DocumentInfo
{
    // The template the document is made from, as the office would record it (a file URL); empty
    // keeps what the package has.
    QString templateUrl;
    // The creation date of a new document; invalid keeps the package's.
    QDateTime created;
    // Form fields only may be edited (from the template's DocReadOnly).
    bool protectForm = false;
};

struct Options
{
    // A linked file the engine cannot insert as it is (another family, a binary Word file): the
    // caller gives its contents converted into the family asked for, or nothing to skip it.
    std::function<std::optional<QByteArray>(const QString& path, Family into)> convert;
};

// A template (or a filled document) read once and filled any number of times; fill() may run on
// several threads at once.
class Template
{
public:
    // Throws Unsupported when the bytes are no package of a family the engine knows, or a part it
    // needs is missing or no well-formed XML.
    static std::shared_ptr<const Template> load(QByteArray bytes, const QString& fileName);
    virtual ~Template();

    virtual Family family() const = 0;
    // True for a template file (.ott, .dotx), false for a document.
    virtual bool isTemplate() const = 0;
    // The bookmarks of the document body in document order.
    virtual QStringList bookmarks() const = 0;
    // The filled document's bytes. Throws Unsupported for what the engine cannot do, dv::Error
    // for a failure the office would meet too.
    virtual QByteArray fill(const Answers& answers, const DocumentInfo& info, const Options& options) const = 0;

protected:
    Template() = default;
};

// The family of a template or document by its file name: .ott/.odt Odf, .dotx/.docx Ooxml.
std::optional<Family> familyOf(const QString& fileName);

} // namespace fill
