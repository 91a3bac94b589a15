#include "wordhost/wordformnames.h"

#include "fill/ooxml/wordforms.h"
#include "wordhost/macrocalls.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace wordhost::formnames {

using fill::ooxml::WordFormField;

namespace {

std::optional<WordFormField::Kind> kindOf(office::FormFieldType type)
{
    switch (type) {
    case office::FormFieldType::Text:
        return WordFormField::Text;
    case office::FormFieldType::CheckBox:
        return WordFormField::CheckBox;
    case office::FormFieldType::DropDown:
        return WordFormField::DropDown;
    case office::FormFieldType::Date:
        break;
    }
    // Date content controls are no legacy form fields.
    return std::nullopt;
}

QString kindName(WordFormField::Kind kind)
{
    switch (kind) {
    case WordFormField::Text:
        return QStringLiteral("text fields");
    case WordFormField::CheckBox:
        return QStringLiteral("check boxes");
    case WordFormField::DropDown:
        break;
    }
    return QStringLiteral("drop-downs");
}

// Pairs (position among the office's fields, position among the file's) of fields of one kind at
// the same place in their kind's order. The office keeps fields of frames and text boxes outside
// the body it reports, so those of the file are left out; a kind whose counts still differ is not
// matched at all.
QList<std::pair<int, int>> match(const QList<office::FormField>& office, const QList<WordFormField>& file,
                                 const QString& fileName)
{
    QHash<int, QList<int>> officeByKind, fileByKind;
    for (int i = 0; i < office.size(); ++i) {
        if (const auto kind = kindOf(office[i].type))
            officeByKind[*kind].append(i);
    }
    for (int i = 0; i < file.size(); ++i) {
        if (!file[i].inFrame)
            fileByKind[file[i].kind].append(i);
    }
    QList<std::pair<int, int>> pairs;
    for (const WordFormField::Kind kind :
         {WordFormField::Text, WordFormField::CheckBox, WordFormField::DropDown}) {
        const QList<int>& o = officeByKind[kind];
        const QList<int>& f = fileByKind[kind];
        if (o.size() != f.size()) {
            qCWarning(lcFilling).noquote()
                << QStringLiteral("%1 holds %2 %3, the office shows %4: their names are "
                                  "left as the office has them")
                       .arg(fileName)
                       .arg(f.size())
                       .arg(kindName(kind))
                       .arg(o.size());
            continue;
        }
        for (int k = 0; k < o.size(); ++k)
            pairs.append({o[k], f[k]});
    }
    return pairs;
}

// Pairs (position in the loaded file, position in the stored one) of fields of one kind, in
// frames or not, in document order, for groups whose counts agree; the stored positions of the
// other groups go to unmatched.
QList<std::pair<int, int>> matchLoaded(const QList<WordFormField>& loaded, const QList<WordFormField>& stored,
                                       QList<int>& unmatched)
{
    const auto group = [](const WordFormField& field) {
        return int(field.kind) * 2 + (field.inFrame ? 1 : 0);
    };
    QHash<int, QList<int>> loadedByGroup, storedByGroup;
    for (int i = 0; i < loaded.size(); ++i)
        loadedByGroup[group(loaded[i])].append(i);
    for (int i = 0; i < stored.size(); ++i)
        storedByGroup[group(stored[i])].append(i);
    QList<std::pair<int, int>> pairs;
    for (auto it = storedByGroup.cbegin(); it != storedByGroup.cend(); ++it) {
        const QList<int>& l = loadedByGroup.value(it.key());
        if (l.size() != it.value().size()) {
            unmatched += it.value();
            continue;
        }
        for (int k = 0; k < l.size(); ++k)
            pairs.append({l[k], it.value()[k]});
    }
    return pairs;
}

void logRepeatedNames(const QList<WordFormField>& file, const QString& fileName)
{
    QHash<QString, int> counts;
    QStringList order;
    for (const WordFormField& field : file) {
        if (field.name.isEmpty())
            continue;
        if (counts[field.name]++ == 0)
            order.append(field.name);
    }
    for (const QString& name : order) {
        if (counts[name] > 1) {
            qCInfo(lcFilling).noquote()
                << QStringLiteral(
                       "the form field name %1 stands %2 times in %3: a value for it sets the first")
                       .arg(name)
                       .arg(counts[name])
                       .arg(fileName);
        }
    }
}

// The office tells fields of one name apart by " Copy 1", " Copy 2"...: Word names hold no blanks.
QString wordName(const QString& officeName)
{
    static const QRegularExpression copy(QStringLiteral("^(\\S+) Copy \\d+$"));
    const QRegularExpressionMatch m = copy.match(officeName);
    return m.hasMatch() ? m.captured(1) : officeName;
}

} // namespace

bool readsNames(office::Format format)
{
    return format == office::Format::Docx || format == office::Format::Dotx;
}

QList<WordFormField> nameFromFile(office::Document& doc, const QByteArray& file, const QString& fileName)
{
    QList<WordFormField> fileFields;
    try {
        fileFields = fill::ooxml::packageFormFields(file, fileName);
        if (fileFields.isEmpty())
            return fileFields;
        logRepeatedNames(fileFields, fileName);
        // The office names text fields as Word does.
        if (std::none_of(fileFields.cbegin(), fileFields.cend(), [](const WordFormField& field) {
                return field.kind != WordFormField::Text && !field.name.isEmpty();
            }))
            return fileFields;
        const QList<office::FormField> officeFields = doc.formFields();
        QList<std::pair<office::FormField, QString>> names;
        for (const auto& [o, f] : match(officeFields, fileFields, fileName)) {
            const QString& name = fileFields[f].name;
            // Text fields keep their names; a repeated one the office numbers is found by its first.
            if (!name.isEmpty() && officeFields[o].type != office::FormFieldType::Text &&
                officeFields[o].name != name)
                names.append({officeFields[o], name});
        }
        doc.setFormFieldNames(names);
    } catch (const dv::Error& e) {
        qCWarning(lcFilling).noquote() << "the Word names of the form fields:" << e.message();
    }
    return fileFields;
}

QByteArray withNames(const office::Document& doc, const QByteArray& stored, const QString& fileName,
                     const QList<WordFormField>& loaded)
{
    try {
        const QList<WordFormField> fileFields = fill::ooxml::packageFormFields(stored, fileName);
        if (fileFields.isEmpty())
            return stored;
        QStringList names(fileFields.size());
        // The export writes a text field's name as the office has it.
        for (int f = 0; f < fileFields.size(); ++f) {
            if (fileFields[f].kind == WordFormField::Text && !fileFields[f].inFrame)
                names[f] = wordName(fileFields[f].name);
        }
        // Check boxes, drop-downs and fields in frames it writes as it could name them: as loaded
        // while the document has as many of them, else as the office names them now.
        QList<int> unmatched;
        for (const auto& [l, f] : matchLoaded(loaded, fileFields, unmatched)) {
            if (fileFields[f].kind != WordFormField::Text || fileFields[f].inFrame)
                names[f] = loaded[l].name;
        }
        const bool asOffice = std::any_of(unmatched.cbegin(), unmatched.cend(), [&](int f) {
            return fileFields[f].kind != WordFormField::Text && !fileFields[f].inFrame;
        });
        if (asOffice) {
            const QList<office::FormField> officeFields = doc.formFields();
            for (const auto& [o, f] : match(officeFields, fileFields, fileName)) {
                if (fileFields[f].kind != WordFormField::Text && unmatched.contains(f))
                    names[f] = officeFields[o].name;
            }
        }
        return fill::ooxml::withFormFieldNames(stored, names, fileName);
    } catch (const dv::Error& e) {
        qCWarning(lcFilling).noquote() << "writing the Word names of the form fields:" << e.message();
        return stored;
    }
}

} // namespace wordhost::formnames
