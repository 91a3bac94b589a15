#pragma once

#include "common/error.h"
#include "wordhost/office/formats.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace office {

enum class FormFieldType
{
    Text,
    CheckBox,
    Date,
    DropDown,
};

// A legacy form field (an office fieldmark) as the document holds it.
struct FormField
{
    FormFieldType type = FormFieldType::Text;
    // The name Word gave the field: a text field's fieldmark name; a check box's name parameter, or
    // else the ordinary bookmark around it (check boxes from Word files); for date fields and
    // drop-downs the fieldmark name unless the office generated it, else the bookmark around it.
    // Empty when the field has none of these. Check box and date names survive storing as ODF
    // only: the office's Word export loses them.
    QString name;
    // The office's own name of the fieldmark (generated for check boxes).
    QString fieldmarkName;
    // The text shown: a text or date field's result, a drop-down's chosen entry.
    QString result;
    bool checked = false;
    QString dateFormat;
};

// A document or template loaded in the office. Made by Office; closed when destroyed.
//
// Every operation talks to the office synchronously and throws dv::Error on failure. isModified()
// never calls the office: a modify listener keeps the state, and modifiedChanged() is posted to
// the thread that owns the document.
class Document : public QObject
{
    Q_OBJECT

public:
    ~Document() override;

    // 1 for a template opened as itself, 0 for a document (also one made from a template).
    int type() const;
    // The format the document is stored in when no format is named: the format it came from, a
    // template's document counterpart for a document made from it, Odt for a new document.
    Format format() const;
    // The office's import filter the document was read with (empty for a new document).
    QString filterName() const;

    QByteArray storeToBytes() const;
    QByteArray storeToBytes(Format format) const;
    // The document as a PDF file (the office's PDF export with its default settings).
    QByteArray exportPdf() const;
    // Writes the file whole or not at all. The document keeps its own location.
    void storeToFile(const QString& path, Format format) const;
    void close();
    bool isClosed() const;

    // The document's unsaved-changes flag as last reported by the office.
    bool isModified() const;
    void setModified(bool modified);
    // Reads the flag from the office (the listener's notices lead here through the event loop).
    void refreshModified();

    // Protection that allows editing form fields only.
    bool protectForm() const;
    void setProtectForm(bool protect);

    // The template the document is attached to, as a local file path (empty when none). Only ODF
    // files keep the link when stored; Word files read back without it.
    QString attachedTemplate() const;
    QString attachedTemplateName() const;
    void setAttachedTemplate(const QString& path);

    // User-defined document properties with their types (QString, double, bool, QDateTime, QDate).
    // Integers are kept as doubles, as every file format does.
    QStringList userPropertyNames() const;
    QVariant userProperty(const QString& name) const;
    // Adds the property or replaces its value; a new type replaces the old one.
    void setUserProperty(const QString& name, const QVariant& value);
    void removeUserProperty(const QString& name);

    // The text of the document body.
    QString text() const;
    // Appends a paragraph at the end of the body.
    void appendParagraph(const QString& text);
    // Appends a paragraph holding the text under a new bookmark.
    void appendBookmark(const QString& name, const QString& text);

    // Bookmark names in document order (form fields are not bookmarks).
    QStringList bookmarks() const;
    bool hasBookmark(const QString& name) const;
    QString bookmarkText(const QString& name) const;
    // Throws dv::Error when there is no bookmark of the name or one of the new name.
    void renameBookmark(const QString& name, const QString& newName);
    // The bookmark keeps enclosing the new text.
    void setBookmarkText(const QString& name, const QString& text);

    // Form fields of the body and its tables, in document order.
    QList<FormField> formFields() const;
    // The first form field of that name, -1 when none.
    int formFieldIndex(const QString& name) const;
    // By position in formFields(). A date field's result is its text.
    void setFormFieldResult(int index, const QString& text);
    void setFormFieldChecked(int index, bool checked);
    void setFormFieldDateFormat(int index, const QString& format);
    // Gives fields (as formFields() reported them) the names Word knows them by: the
    // fieldmark's name, which the office's Word export writes, and for a check box also its name
    // parameter. The office keeps mark names unique: a name that another mark holds already
    // reaches a check box's parameter only. Returns how many fieldmarks were renamed.
    int setFormFieldNames(const QList<std::pair<FormField, QString>>& names);

    // The document's Basic libraries. Word macros come in as a library named after their VBA
    // project, as commented-out source (never to run).
    QStringList basicLibraries() const;
    // Basic modules of a library of the document (the Standard library unless named).
    QStringList basicModules(const QString& library = QStringLiteral("Standard")) const;
    QString basicModule(const QString& module, const QString& library = QStringLiteral("Standard")) const;
    // Adds the module or replaces its source; the library is made when missing.
    void setBasicModule(const QString& module, const QString& source,
                        const QString& library = QStringLiteral("Standard"));
    void removeBasicModule(const QString& module, const QString& library = QStringLiteral("Standard"));
    // Procedures of a Standard module as text (see basicsource.h for what a procedure spans).
    QString basicProcedure(const QString& module, const QString& procedure) const;
    // Whether there was one to remove.
    bool removeBasicProcedure(const QString& module, const QString& procedure);
    void addBasicProcedure(const QString& module, const QString& text);

    // Calls a Basic macro of this document: "Module.Procedure" (in Standard) or
    // "Library.Module.Procedure". Arguments and result: numbers, bool, texts, nested lists.
    // Only documents loaded as trusted may run macros.
    QVariant callMacro(const QString& name, const QVariantList& args = {});
    // Calls a macro of this document (the macro template) with target as its first argument, so
    // that the macro acts on a document it could not reach through ThisComponent.
    QVariant callMacroFor(const Document& target, const QString& name, const QVariantList& args = {});

    struct Private;
    explicit Document(std::unique_ptr<Private> d);
    Private& impl() const { return *d; }

Q_SIGNALS:
    void modifiedChanged(bool modified);

private:
    void reportModified(bool modified);
    QByteArray storeThrough(const QString& filter, const QString& doing, bool noThumbnail) const;

    std::unique_ptr<Private> d;
};

} // namespace office
