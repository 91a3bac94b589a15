// Legacy form fields: the office keeps them as fieldmarks. They are read from the flat ODF text in
// one call; a field to be written is found by walking the text portions of the body and its tables
// up to the fieldmark of that name.

#include "wordhost/office/documentprivate.h"
#include "wordhost/office/formfieldscan.h"

#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/SequenceOutputStream.hpp>
#include <com/sun/star/io/XSequenceOutputStream.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/text/XFormField.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/util/XSearchDescriptor.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <algorithm>
#include <map>
#include <vector>

// XFormField is marked deprecated, yet it is the office's only interface to fieldmarks.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace office {

using namespace detail;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// Walks the portions of the body and its tables to the fieldmark of a name.
class Finder
{
public:
    explicit Finder(QString fieldmarkName) : m_name(std::move(fieldmarkName)) {}

    // Null until the mark is found; walk() also uses it as its stop signal, so a Finder serves for
    // one search.
    Reference<css::text::XFormField> found;

    // Elements of a text are tables or paragraphs. A cell is a text of its own, so the walk calls
    // itself for it and thereby reaches tables nested in cells.
    void walk(const Reference<css::text::XText>& text)
    {
        const Reference<css::container::XEnumeration> paragraphs =
            Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
        while (!found.is() && paragraphs->hasMoreElements()) {
            const Any element = paragraphs->nextElement();
            const Reference<css::text::XTextTable> table(element, UNO_QUERY);
            if (table.is()) {
                for (const rtl::OUString& cell : table->getCellNames()) {
                    walk(Reference<css::text::XText>(table->getCellByName(cell), UNO_QUERY_THROW));
                    // Ends this level at once; the calling levels see the same member and stop as
                    // well.
                    if (found.is())
                        return;
                }
                continue;
            }
            const Reference<css::container::XEnumerationAccess> portions(element, UNO_QUERY);
            if (portions.is())
                walkParagraph(portions);
        }
    }

private:
    void walkParagraph(const Reference<css::container::XEnumerationAccess>& paragraph)
    {
        // Built once and shared by all calls. The order matters: values[0] below is the portion
        // type and values[1] the mark. Asking for both together takes one office call per portion
        // instead of two.
        static const Sequence<rtl::OUString> names = [] {
            Sequence<rtl::OUString> n(2);
            n.getArray()[0] = "TextPortionType";
            n.getArray()[1] = "Bookmark";
            return n;
        }();
        const Reference<css::container::XEnumeration> portions = paragraph->createEnumeration();
        while (portions->hasMoreElements()) {
            const Reference<css::beans::XMultiPropertySet> portion(portions->nextElement(), UNO_QUERY);
            if (!portion.is())
                continue;
            const Sequence<Any> values = portion->getPropertyValues(names);
            const QString type = toQ(values[0].get<rtl::OUString>());
            // A mark that encloses text begins with a TextFieldStart portion, one without a
            // separate end is a single TextFieldStartEnd. Other portions, end marks among them,
            // are skipped, so a field is compared once, at its start.
            if (type != QLatin1String("TextFieldStart") && type != QLatin1String("TextFieldStartEnd"))
                continue;
            const Reference<css::container::XNamed> named(values[1], UNO_QUERY);
            if (named.is() && toQ(named->getName()) == m_name) {
                // If the mark of that name is no form field, the query leaves found null and
                // walk() carries on with the next paragraph.
                found.set(values[1], UNO_QUERY);
                return;
            }
        }
    }

    QString m_name;
};

// Every fieldmark of the body and its tables by its name.
class AllFinder
{
public:
    // Filled by search() and, where needed, by walk(). Keys are the names the marks had when they
    // were found; setFormFieldNames() adds the new names it gives.
    std::map<QString, Reference<css::text::XFormField>> found;

    // The character that stands for a check box or a drop-down is found in one call, its portions
    // read in a few; a walk over every portion costs seconds for a form with tables. The search
    // does not see hidden sections and tracked changes not shown, nor text fields: a field it
    // missed is found by walk().
    void search(const Reference<css::frame::XModel>& model)
    {
        const Reference<css::util::XSearchable> searchable(model, UNO_QUERY_THROW);
        const Reference<css::util::XSearchDescriptor> descriptor = searchable->createSearchDescriptor();
        // The pattern stands for the character U+0006 only when read as a regular expression, so
        // the property below must be set before findAll().
        descriptor->setSearchString("\\x{0006}");
        Reference<css::beans::XPropertySet>(descriptor, UNO_QUERY_THROW)
            ->setPropertyValue("SearchRegularExpression", Any(true));
        const Reference<css::container::XIndexAccess> places = searchable->findAll(descriptor);
        // The null check in the condition covers a search that returns no container.
        for (sal_Int32 i = 0; places.is() && i < places->getCount(); ++i) {
            const Reference<css::container::XEnumerationAccess> place(places->getByIndex(i), UNO_QUERY);
            if (!place.is())
                continue;
            const Reference<css::container::XEnumeration> paragraphs = place->createEnumeration();
            // A match is a single character and so lies within one paragraph; the first one is all
            // there is to read.
            if (paragraphs->hasMoreElements()) {
                const Reference<css::container::XEnumerationAccess> paragraph(paragraphs->nextElement(),
                                                                              UNO_QUERY);
                if (paragraph.is())
                    addPortions(paragraph);
            }
        }
    }

    // Unlike Finder::walk() this does not stop early: it collects the marks of the whole text,
    // including those in nested tables.
    void walk(const Reference<css::text::XText>& text)
    {
        const Reference<css::container::XEnumeration> paragraphs =
            Reference<css::container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
        while (paragraphs->hasMoreElements()) {
            const Any element = paragraphs->nextElement();
            const Reference<css::text::XTextTable> table(element, UNO_QUERY);
            if (table.is()) {
                for (const rtl::OUString& cell : table->getCellNames())
                    walk(Reference<css::text::XText>(table->getCellByName(cell), UNO_QUERY_THROW));
                continue;
            }
            const Reference<css::container::XEnumerationAccess> paragraph(element, UNO_QUERY);
            if (paragraph.is())
                addPortions(paragraph);
        }
    }

private:
    void addPortions(const Reference<css::container::XEnumerationAccess>& paragraph)
    {
        const Reference<css::container::XEnumeration> portions = paragraph->createEnumeration();
        while (portions->hasMoreElements()) {
            const Reference<css::beans::XPropertySet> portion(portions->nextElement(), UNO_QUERY);
            if (!portion.is())
                continue;
            // The type is read first, so the mark itself is requested only for portions that start
            // a field.
            const QString type = toQ(portion->getPropertyValue("TextPortionType").get<rtl::OUString>());
            if (type != QLatin1String("TextFieldStart") && type != QLatin1String("TextFieldStartEnd"))
                continue;
            const Reference<css::text::XFormField> field(portion->getPropertyValue("Bookmark"), UNO_QUERY);
            const Reference<css::container::XNamed> named(field, UNO_QUERY);
            // A mark that is no form field gives a null reference here and is left out. emplace()
            // keeps an existing entry, so marks that search() already found are not replaced when
            // walk() meets them again.
            if (named.is())
                found.emplace(toQ(named->getName()), field);
        }
    }
};

// Stores the document as flat ODF into memory and has the fields parsed from that text. Each call
// is a full export, so callers that need several fields should read the list once.
QList<FormField> readFields(const Document::Private& d)
{
    const Reference<css::io::XSequenceOutputStream> out =
        css::io::SequenceOutputStream::create(d.session->context);
    // The "private:stream" target sends the output to the given stream instead of a file.
    // storeToURL(), unlike storeAsURL(), leaves the document's own location as it was.
    Reference<css::frame::XStorable>(d.model, UNO_QUERY_THROW)
        ->storeToURL("private:stream",
                     props({prop("FilterName", Any(rtl::OUString("OpenDocument Text Flat XML"))),
                            prop("OutputStream", Any(Reference<css::io::XOutputStream>(out.get())))}));
    // QByteArray copies the bytes, so the parser does not depend on the lifetime of this sequence.
    const Sequence<sal_Int8> bytes = out->getWrittenBytes();
    return formFieldsFromFlatOdf(
        QByteArray(reinterpret_cast<const char*>(bytes.getConstArray()), bytes.getLength()));
}

Reference<css::text::XText> bodyText(const Reference<css::frame::XModel>& model)
{
    return Reference<css::text::XTextDocument>(model, UNO_QUERY_THROW)->getText();
}

// Joins the two views of a field: what the stored text said about it and the live mark through
// which it is written.
struct Found
{
    // A snapshot from before the write; changing the field does not update it.
    FormField info;
    Reference<css::text::XFormField> field;
};

// Resolves a position to a live mark in two steps: a fresh export gives the field at that
// position, then a walk finds the mark by its name. The position counts in the document as it is
// now, so an index obtained earlier holds only while no field was added or removed before it.
Found fieldAt(const Document::Private& d, int index)
{
    const QList<FormField> fields = readFields(d);
    // Messages count from 1: index 3 in a document with three fields is reported as number 4.
    if (index < 0 || index >= fields.size())
        throw dv::Error(QStringLiteral("The document has no form field number %1.").arg(index + 1));
    // The search goes by the fieldmark's own name, because the name shown to callers may come from
    // a parameter or from a surrounding bookmark.
    Finder finder(fields.at(index).fieldmarkName);
    finder.walk(bodyText(d.model));
    // The exported text can list a field that the walk over paragraphs and table cells does not
    // reach; such a field can be read but not written.
    if (!finder.found.is())
        throw dv::Error(QStringLiteral("Form field %1 lies where it cannot be written.").arg(index + 1));
    return {fields.at(index), finder.found};
}

// The field's result lies between its start mark and its end mark (after the separator, which the
// office keeps when the range is replaced).
void setResult(const Reference<css::text::XFormField>& field, const QString& value)
{
    const Reference<css::text::XTextRange> anchor =
        Reference<css::text::XTextContent>(field, UNO_QUERY_THROW)->getAnchor();
    // The text is taken from the anchor, since a field in a table cell belongs to the cell's text
    // and not to the body.
    const Reference<css::text::XText> text = anchor->getText();
    const Reference<css::text::XTextCursor> cursor = text->createTextCursorByRange(anchor->getStart());
    // Steps over the start mark without selecting it. With start mark, separator, "abc" and end
    // mark at positions 0 to 6, the cursor goes from 0 to 1, extends to 6 and shrinks to 5, so
    // both marks stay outside the selection. Replacing a range that included them would touch the
    // field itself.
    cursor->goRight(1, false);
    cursor->gotoRange(anchor->getEnd(), true);
    cursor->goLeft(1, true);
    cursor->setString(toOU(value));
}

} // namespace

QList<FormField> Document::formFields() const
{
    return d->call(QStringLiteral("reading the form fields"), [&] { return readFields(*d); });
}

int Document::formFieldIndex(const QString& name) const
{
    const QList<FormField> fields = formFields();
    for (int i = 0; i < fields.size(); ++i) {
        // The comparison is exact and case-sensitive. Where fields share a name the first one
        // wins, and the others can be reached by index only.
        if (fields[i].name == name)
            return i;
    }
    return -1;
}

void Document::setFormFieldResult(int index, const QString& value)
{
    d->call(QStringLiteral("writing form field %1").arg(index + 1), [&] {
        const Found f = fieldAt(*d, index);
        // Check boxes and drop-downs are refused, as their state is not held as text between two
        // marks.
        if (f.info.type != FormFieldType::Text && f.info.type != FormFieldType::Date)
            throw dv::Error(QStringLiteral("Form field %1 takes no text.").arg(index + 1));
        // For a date field too this replaces just the text shown; the value is not parsed as a
        // date and the DateFormat parameter stays as it is.
        setResult(f.field, value);
    });
}

void Document::setFormFieldChecked(int index, bool checked)
{
    d->call(QStringLiteral("writing form field %1").arg(index + 1), [&] {
        const Found f = fieldAt(*d, index);
        if (f.info.type != FormFieldType::CheckBox)
            throw dv::Error(QStringLiteral("Form field %1 is no check box.").arg(index + 1));
        // The state is set as a property of the mark itself; no text is edited.
        Reference<css::beans::XPropertySet>(f.field, UNO_QUERY_THROW)
            ->setPropertyValue("Checked", Any(checked));
    });
}

void Document::setFormFieldDateFormat(int index, const QString& format)
{
    d->call(QStringLiteral("writing form field %1").arg(index + 1), [&] {
        const Found f = fieldAt(*d, index);
        if (f.info.type != FormFieldType::Date)
            throw dv::Error(QStringLiteral("Form field %1 is no date field.").arg(index + 1));
        // The format is kept among the mark's parameters, and the text shown is not reformatted.
        // The parameter may not exist yet, and replaceByName() fails for an unknown name, hence
        // the two branches.
        const Reference<css::container::XNameContainer> params = f.field->getParameters();
        if (params->hasByName("DateFormat"))
            params->replaceByName("DateFormat", Any(toOU(format)));
        else
            params->insertByName("DateFormat", Any(toOU(format)));
    });
}

int Document::setFormFieldNames(const QList<std::pair<FormField, QString>>& names)
{
    // With nothing to name, the office is not called at all.
    if (names.isEmpty())
        return 0;
    return d->call(QStringLiteral("naming form fields"), [&] {
        AllFinder finder;
        finder.search(d->model);
        if (std::any_of(names.cbegin(), names.cend(), [&](const std::pair<FormField, QString>& n) {
                return !finder.found.count(n.first.fieldmarkName);
            }))
            finder.walk(bodyText(d->model));
        int renamed = 0;
        for (const auto& [info, name] : names) {
            const auto found = finder.found.find(info.fieldmarkName);
            // A field that neither pass reached is skipped without an error; callers can tell only
            // from the returned count.
            if (found == finder.found.end())
                continue;
            const Reference<css::text::XFormField> field = found->second;
            const rtl::OUString newName = toOU(name);
            // The parameter is written before the rename is tried, so a check box carries its name
            // even if the mark cannot take it. Such a box is not included in the returned count.
            if (info.type == FormFieldType::CheckBox) {
                const Reference<css::container::XNameContainer> params = field->getParameters();
                if (params->hasByName("Checkbox_Name"))
                    params->replaceByName("Checkbox_Name", Any(newName));
                else
                    params->insertByName("Checkbox_Name", Any(newName));
            }
            const Reference<css::container::XNamed> named(field, UNO_QUERY_THROW);
            // Nothing is left to do if the mark has the name already, and a name in the map
            // belongs to another mark. Old names remain as keys because the entries in names refer
            // to them, so a name given up earlier in the same run still counts as taken.
            if (named->getName() == newName || finder.found.count(name))
                continue;
            // The map knows fieldmarks only, so a clash with another kind of mark, such as an
            // ordinary bookmark, shows up first when the office refuses the name.
            try {
                named->setName(newName);
            } catch (const css::uno::RuntimeException&) {
                // Another mark holds the name.
                continue;
            }
            // The name is read back, and the rename counts only if the office took it unchanged.
            if (named->getName() == newName) {
                // Recording the new name makes a later entry that asks for the same one skip its
                // rename: of two fields both to be called "City", the first gets the mark name.
                finder.found.emplace(name, field);
                ++renamed;
            }
        }
        return renamed;
    });
}

} // namespace office
