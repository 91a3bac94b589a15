// Legacy form fields of the body (fieldmarks), named and written as the filling macros name and
// write them.

#include "fill/odf/odfdoc.h"

namespace fill::odf {

namespace {

// Gathers the form fields of the body into m_fields, indexed by name and by node, and reads and
// writes their values. collectFormFields walks the text and hands each fieldmark to addFormField,
// which settles its kind and name. findFormField starts that walk on demand, and the walk repeats
// only once m_fieldsKnown is cleared, as inserting a linked file does. fillFormField writes
// parameters for check boxes and lists, but replaces the text in front of the end mark for text
// and date fields.
const char kTextType[] = "vnd.oasis.opendocument.field.FORMTEXT";
const char kCheckBoxType[] = "vnd.oasis.opendocument.field.FORMCHECKBOX";
const char kDateType[] = "vnd.oasis.opendocument.field.FORMDATE";
const char kDropDownType[] = "vnd.oasis.opendocument.field.FORMDROPDOWN";

QString parameter(const xml_node& field, const char* name)
{
    return attr(field.find_child_by_attribute("field:param", "field:name", name), "field:value");
}

void setParameter(xml_node field, const char* name, const QString& value)
{
    xml_node p = field.find_child_by_attribute("field:param", "field:name", name);
    // A field without the parameter gets one behind its other children; an existing one is
    // overwritten in place, so a second fill adds no duplicate.
    if (!p) {
        p = field.append_child("field:param");
        p.append_attribute("field:name") = name;
    }
    setAttr(p, "field:value", value);
}

// Where a text field's result starts: behind its separator, else behind its start.
xml_node resultStart(const xml_node& start)
{
    // Counts fieldmarks opened behind this one, so that a nested separator is not taken for ours.
    // With start A, start B, separator B, end B, separator A, depth is 1 at B's separator and back
    // to 0 at A's, which is returned.
    int depth = 0;
    for (xml_node n = start.next_sibling(); n; n = n.next_sibling()) {
        if (named(n, "field:fieldmark-start"))
            ++depth;
        else if (named(n, "field:fieldmark-end") && depth-- == 0)
            break;
        else if (depth == 0 && named(n, "field:fieldmark-separator"))
            return n;
    }
    return start;
}

// Searches the siblings only, so an end in another paragraph gives a null node, on which
// fillFormField leaves the text alone.
xml_node resultEnd(const xml_node& start)
{
    int depth = 0;
    for (xml_node n = start.next_sibling(); n; n = n.next_sibling()) {
        if (named(n, "field:fieldmark-start"))
            ++depth;
        else if (named(n, "field:fieldmark-end") && depth-- == 0)
            return n;
    }
    return {};
}

} // namespace

// Here innermost is the name of the bookmark opened last and still open at the field, empty if
// there is none.
void Fill::addFormField(const xml_node& n, const QString& innermost)
{
    const char* type = n.attribute("field:type").value();
    FormField f;
    f.node = n;
    const QString own = attr(n, "text:name");
    if (std::strcmp(type, kTextType) == 0) {
        f.kind = FieldKind::Text;
        f.name = own;
    } else if (std::strcmp(type, kCheckBoxType) == 0) {
        f.kind = FieldKind::CheckBox;
        f.name = parameter(n, "Checkbox_Name");
        if (f.name.isEmpty()) {
            f.name = innermost;
            // Remembers that the name came from the bookmark, so that fillFormField writes it into
            // the field's own parameters.
            f.namedByBookmark = !f.name.isEmpty();
        }
    } else if (std::strcmp(type, kDateType) == 0 || std::strcmp(type, kDropDownType) == 0) {
        f.kind = std::strcmp(type, kDateType) == 0 ? FieldKind::Date : FieldKind::DropDown;
        // A name starting with __Fieldmark__ gives way to the bookmark around the field, even if
        // there is none and the field ends up nameless.
        f.name = own.startsWith(QLatin1String("__Fieldmark__")) ? innermost : own;
    } else {
        // Other fieldmarks (cross references and the like) are no form fields.
        return;
    }
    // The first of two fields with one name keeps it; later and nameless ones are reached by node
    // only. Both indexes store the position the field gets from push_back below, so they must be
    // filled before it.
    if (!f.name.isEmpty() && !m_fieldIndex.contains(f.name))
        m_fieldIndex.insert(f.name, int(m_fields.size()));
    m_fieldByNode.insert(n.internal_object(), int(m_fields.size()));
    m_fields.push_back(f);
}

// The fields of the body and its tables in document order; frames, notes, headers and deleted text
// of tracked changes are not walked, as the macros' walk does not reach them.
void Fill::collectFormFields()
{
    if (m_fieldsKnown)
        return;
    m_fieldsKnown = true;
    // The indexes hold positions in m_fields, so the three are emptied together.
    m_fields.clear();
    m_fieldIndex.clear();
    m_fieldByNode.clear();
    std::vector<QString> open;
    const xml_node body = m_content.root().child("office:body").child("office:text");
    walkElements(body, [&](const xml_node& n) {
        const char* name = n.name();
        if (std::strcmp(name, "draw:frame") == 0 || std::strcmp(name, "text:note") == 0 ||
            std::strcmp(name, "text:tracked-changes") == 0 || std::strcmp(name, "office:annotation") == 0 ||
            std::strncmp(name, "draw:", 5) == 0)
            return false;
        if (std::strcmp(name, "text:bookmark-start") == 0) {
            open.push_back(attr(n, "text:name"));
        } else if (std::strcmp(name, "text:bookmark-end") == 0) {
            const QString mark = attr(n, "text:name");
            // Bookmarks may overlap instead of nesting. If A and B are open and A ends, only A is
            // taken out and B stays the innermost. An end without an open start changes nothing.
            for (auto it = open.rbegin(); it != open.rend(); ++it) {
                if (*it == mark) {
                    // A reverse iterator's base points one element further on, hence the step
                    // before converting. The erase invalidates the iterators, so the loop must end
                    // here.
                    open.erase(std::next(it).base());
                    break;
                }
            }
        } else if (std::strcmp(name, "field:fieldmark-start") == 0 || std::strcmp(name, "field:fieldmark") == 0) {
            addFormField(n, open.empty() ? QString() : open.back());
            return false;
        }
        return true;
    });
}

int Fill::findFormField(const QString& name) const
{
    // The fields are collected at the first question, which is why this const method casts its
    // constness away.
    const_cast<Fill*>(this)->collectFormFields();
    if (name.isEmpty())
        return -1;
    const int k = m_fieldIndex.value(name, -1);
    // A field a fill took away answers no more.
    return k >= 0 && m_fields[size_t(k)].node ? k : -1;
}

QString Fill::fieldResult(const FormField& field) const
{
    switch (field.kind) {
    case FieldKind::CheckBox:
        return parameter(field.node, "Checkbox_Checked") == QLatin1String("true") ? QStringLiteral("1")
                                                                                  : QStringLiteral("0");
    case FieldKind::DropDown: {
        QStringList entries;
        for (const xml_node& p : field.node.children("field:param")) {
            if (std::strcmp(p.attribute("field:name").value(), "Dropdown_ListEntry") == 0)
                entries.append(attr(p, "field:value"));
        }
        // Text that is no number counts as 0 and so selects the first entry. With three entries, 2
        // gives the third and 3 an empty string.
        const int selected = parameter(field.node, "Dropdown_Selected").toInt();
        return selected >= 0 && selected < entries.size() ? entries[selected] : QString();
    }
    default:
        // Only a fieldmark with a start has a range of text to read; a single-element one gives an
        // empty result.
        if (!named(field.node, "field:fieldmark-start"))
            return {};
        return plainText(resultStart(field.node), resultEnd(field.node));
    }
}

void Fill::fillFormField(const Answers::FormField& item)
{
    // Items the host numbered instead of naming match no field.
    if (item.name.isEmpty())
        return;
    const int k = findFormField(item.name);
    if (k < 0)
        return;
    FormField& field = m_fields[size_t(k)];
    m_content.changed = true;
    switch (field.kind) {
    case FieldKind::CheckBox: {
        // TRUE in upper or lower case and 1 check the box; every other value, the empty one
        // included, clears it.
        const bool checked =
            item.value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || item.value == QLatin1String("1");
        setParameter(field.node, "Checkbox_Checked", checked ? QStringLiteral("true") : QStringLiteral("false"));
        // The office renames check boxes on every load; the parameter keeps the name.
        if (field.namedByBookmark)
            setParameter(field.node, "Checkbox_Name", item.name);
        break;
    }
    case FieldKind::Text:
    case FieldKind::Date: {
        // A result that already equals the value keeps its nodes as they are.
        if (!named(field.node, "field:fieldmark-start") || fieldResult(field) == item.value)
            break;
        const xml_node from = resultStart(field.node);
        const xml_node to = resultEnd(field.node);
        if (!to)
            break;
        deleteBetween(from, to, &m_content);
        writeTextBefore(to, item.value, &m_content);
        break;
    }
    case FieldKind::DropDown: {
        // Counts list entries only, not the other parameters, because Dropdown_Selected is an
        // index among entries. The first entry equal to the value wins; a value that matches none
        // leaves the selection as it was.
        int i = 0;
        for (const xml_node& p : field.node.children("field:param")) {
            if (std::strcmp(p.attribute("field:name").value(), "Dropdown_ListEntry") != 0)
                continue;
            if (attr(p, "field:value") == item.value) {
                setParameter(field.node, "Dropdown_Selected", QString::number(i));
                break;
            }
            ++i;
        }
        break;
    }
    }
}

// Date formats written with German letters (t for day, j for year) in the letters the office and
// Word expect.
void Fill::convertDateFormats()
{
    // Works on the fields already in m_fields and does not collect them itself, so the walk must
    // have run before.
    for (const FormField& f : m_fields) {
        if (f.kind != FieldKind::Date || !f.node)
            continue;
        const QString format = parameter(f.node, "DateFormat");
        // Changing the copy leaves format as it was for the comparison below. For example
        // tt.MM.jjjj becomes dd.MM.yyyy; a second run finds nothing left to convert.
        QString converted = format;
        for (QChar& c : converted) {
            if (c == u't')
                c = u'd';
            else if (c == u'j')
                c = u'y';
            else if (c == u'T')
                c = u'D';
            else if (c == u'J')
                c = u'Y';
        }
        if (converted != format) {
            setParameter(f.node, "DateFormat", converted);
            m_content.changed = true;
        }
    }
}

} // namespace fill::odf
