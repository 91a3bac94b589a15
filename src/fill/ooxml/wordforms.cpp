/*
 * Finds the legacy form fields of a part, describes them and writes values or names back into the
 * same XML tree. FieldWalker pairs the begin, separate and end marks into FoundField records,
 * whose handles point into the live tree; describe reads through them, while setValue and
 * setFormFieldNames edit through them. A field's place is its rank among the form fields by begin
 * mark, and reading, setting and naming all count by it. The package functions open the archive,
 * parse the main part and hand it to the same code. A PackageError caught on the way leaves as
 * Unsupported.
 */
#include "fill/ooxml/wordforms.h"

#include "fill/package.h"
#include "fill/xml.h"

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace fill::ooxml {

namespace {

// WordprocessingML is matched by local names: writers agree on the prefix w:, but nothing obliges
// them to.
const char* localName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node& node, const char* local)
{
    return node.type() == pugi::node_element && std::strcmp(localName(node), local) == 0;
}

// Gives a null node when there is no such child. pugixml answers calls on a null node with empty
// results, so lookups can be nested without a check at each level.
pugi::xml_node child(const pugi::xml_node& node, const char* local)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (is(c, local))
            return c;
    }
    return {};
}

pugi::xml_attribute attributeByLocalName(const pugi::xml_node& node, const char* local)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        const char* colon = std::strrchr(name, ':');
        if (std::strcmp(colon ? colon + 1 : name, local) == 0)
            return a;
    }
    return {};
}

pugi::xml_attribute valAttribute(const pugi::xml_node& node)
{
    return attributeByLocalName(node, "val");
}

QString val(const pugi::xml_node& node)
{
    return xml::text(valAttribute(node).value());
}

// The element's prefix with a colon ("w:"), so that new elements match the ones beside them.
QByteArray prefixOf(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    // "w:fldChar" gives "w:". A name without a colon gives an empty prefix, so elements added
    // beside it get none either and stay in the default namespace.
    return colon ? QByteArray(name, int(colon - name + 1)) : QByteArray();
}

QByteArray qualified(const QByteArray& prefix, const char* local)
{
    return QByteArray(prefix).append(local);
}

pugi::xml_node appendElement(pugi::xml_node parent, const QByteArray& prefix, const char* local)
{
    return parent.append_child(qualified(prefix, local).constData());
}

void setVal(pugi::xml_node node, const QByteArray& prefix, const QString& value)
{
    // An attribute already there is reused under whatever prefix it has; adding one by name could
    // leave the element with two values.
    pugi::xml_attribute a = valAttribute(node);
    if (!a)
        a = node.append_attribute(qualified(prefix, "val").constData());
    a.set_value(xml::utf8(value).constData());
}

// ST_OnOff: an element without w:val is on.
bool onOff(const pugi::xml_node& node)
{
    const pugi::xml_attribute a = valAttribute(node);
    if (!a)
        return true;
    // Any other value, such as "0", "false" or "off", reads as off.
    const QString v = xml::text(a.value());
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("on");
}

// The handles stay good only while the document lives and their nodes are not removed. Code that
// removes result runs must put the remaining ones back into resultRuns.
struct FoundField
{
    WordFormField::Kind kind = WordFormField::Text;
    pugi::xml_node beginRun;
    pugi::xml_node ffData;
    pugi::xml_node separateRun;
    pugi::xml_node endRun;
    std::vector<pugi::xml_node> resultRuns;
    bool inFrame = false;
};

// One complex field while the walk is inside it.
struct OpenField
{
    // Index into m_slots, taken at the begin mark. A nested field ends before the one around it,
    // yet the outer one must come first in the list.
    std::size_t slot = 0;
    FoundField found;
    QString instruction;
    bool inResult = false;
};

// Decides by the first word of the instruction, so " FORMTEXT \* MERGEFORMAT " is a text field.
// The instruction may be split over several w:instrText elements, hence the decision waits for the
// end mark. A field without w:ffData is no form field, whatever its instruction says.
std::optional<WordFormField::Kind> kindOf(const OpenField& field)
{
    if (!field.found.ffData)
        return std::nullopt;
    const QString keyword = field.instruction.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (keyword == QLatin1String("FORMTEXT"))
        return WordFormField::Text;
    if (keyword == QLatin1String("FORMCHECKBOX"))
        return WordFormField::CheckBox;
    if (keyword == QLatin1String("FORMDROPDOWN"))
        return WordFormField::DropDown;
    return std::nullopt;
}

// Walks the part in document order. The runs of a field may lie in several paragraphs and inside
// other elements (hyperlinks, inserted text); an alternative's fallback repeats its choice and is
// left out.
class FieldWalker
{
public:
    std::vector<FoundField> walk(const pugi::xml_node& part)
    {
        // Open fields and slots are members and are not reset here, so each walk needs a walker of
        // its own.
        visit(part, false);
        std::vector<FoundField> fields;
        for (std::optional<FoundField>& slot : m_slots) {
            if (slot)
                fields.push_back(std::move(*slot));
        }
        return fields;
    }

private:
    // Looks at the children of the node, not at the node itself. Once inFrame is true it stays so
    // for everything below. Runs go to run(), which comes back here for what is nested inside
    // them.
    void visit(const pugi::xml_node& node, bool inFrame)
    {
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            if (is(c, "Fallback"))
                continue;
            if (is(c, "r")) {
                run(c, inFrame);
                continue;
            }
            visit(c, inFrame || is(c, "txbxContent") || (is(c, "p") && child(child(c, "pPr"), "framePr")));
        }
    }

    // Sorts a run into the innermost open field. A run holding a mark or instruction text is never
    // listed as a result run, because setResultText empties or removes the listed ones and would
    // take the field's marks along.
    void run(const pugi::xml_node& r, bool inFrame)
    {
        bool marks = false;
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (is(c, "fldChar")) {
                marks = true;
                fldChar(r, c, inFrame);
            } else if (is(c, "instrText")) {
                marks = true;
                // Text after the separator is no longer part of the instruction, and with nested
                // fields it belongs to the innermost one.
                if (!m_open.empty() && !m_open.back().inResult)
                    m_open.back().instruction += xml::text(c.child_value());
            } else if (c.first_child().type() == pugi::node_element && !is(c, "rPr")) {
                // Drawings and alternatives hold text boxes with paragraphs of their own.
                visit(c, inFrame);
            }
        }
        // While a nested field is open, its runs are not counted to the outer field; after its end
        // mark the outer field collects again.
        if (!marks && !m_open.empty() && m_open.back().inResult)
            m_open.back().found.resultRuns.push_back(r);
    }

    // Keeps the open fields as a stack: begin pushes one, the first separate switches it from
    // instruction to result, end pops it.
    void fldChar(const pugi::xml_node& r, const pugi::xml_node& mark, bool inFrame)
    {
        const QString type = xml::text(attributeByLocalName(mark, "fldCharType").value());
        if (type == QLatin1String("begin")) {
            OpenField field;
            field.slot = m_slots.size();
            field.found.beginRun = r;
            field.found.ffData = child(mark, "ffData");
            field.found.inFrame = inFrame;
            m_slots.emplace_back();
            m_open.push_back(std::move(field));
        } else if (type == QLatin1String("separate")) {
            if (!m_open.empty() && !m_open.back().inResult) {
                m_open.back().inResult = true;
                m_open.back().found.separateRun = r;
            }
        } else if (type == QLatin1String("end")) {
            // An end mark without an open field is ignored.
            if (m_open.empty())
                return;
            OpenField field = std::move(m_open.back());
            m_open.pop_back();
            // Other fields, a page number for instance, leave their slot empty. walk() drops empty
            // slots, so such fields take no place in the count.
            if (const auto kind = kindOf(field)) {
                field.found.kind = *kind;
                field.found.endRun = r;
                m_slots[field.slot] = std::move(field.found);
            }
        }
    }

    std::vector<OpenField> m_open;
    // Fields in the order of their begin marks; a field that never ends stays empty.
    std::vector<std::optional<FoundField>> m_slots;
};

// Turns run content back into plain text, the counterpart of writeRunText. Line breaks come back
// as a single line feed, whichever form they were written from. Children not named here add
// nothing.
QString runText(const pugi::xml_node& r)
{
    QString text;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (is(c, "t"))
            text += xml::text(c.child_value());
        else if (is(c, "tab"))
            text += QLatin1Char('\t');
        else if (is(c, "br") || is(c, "cr"))
            text += QLatin1Char('\n');
        else if (is(c, "noBreakHyphen"))
            text += QChar(0x2011);
    }
    return text;
}

QStringList entriesOf(const pugi::xml_node& ddList)
{
    QStringList entries;
    for (pugi::xml_node c = ddList.first_child(); c; c = c.next_sibling()) {
        // An entry without a value still takes its place, since w:result refers to entries by
        // their index.
        if (is(c, "listEntry"))
            entries.append(val(c));
    }
    return entries;
}

// The user's choice in w:result goes before w:default. Indexes start at 0, so "2" is the third
// entry. When neither element is there, or the number cannot be read, the first entry counts as
// chosen.
int selectedIndex(const pugi::xml_node& ddList)
{
    pugi::xml_node chosen = child(ddList, "result");
    if (!chosen)
        chosen = child(ddList, "default");
    bool ok = false;
    const int index = chosen ? val(chosen).toInt(&ok) : 0;
    return ok ? index : 0;
}

WordFormField describe(const FoundField& found)
{
    WordFormField field;
    field.kind = found.kind;
    field.inFrame = found.inFrame;
    field.name = val(child(found.ffData, "name"));
    switch (found.kind) {
    case WordFormField::Text:
        for (const pugi::xml_node& r : found.resultRuns)
            field.value += runText(r);
        break;
    case WordFormField::CheckBox: {
        const pugi::xml_node box = child(found.ffData, "checkBox");
        // The current state goes before the default. With neither the box is unchecked, while an
        // empty w:checked element means checked.
        pugi::xml_node state = child(box, "checked");
        if (!state)
            state = child(box, "default");
        field.value = state && onOff(state) ? QStringLiteral("1") : QStringLiteral("0");
        break;
    }
    case WordFormField::DropDown: {
        const pugi::xml_node list = child(found.ffData, "ddList");
        field.entries = entriesOf(list);
        // An index outside the list gives an empty value instead of failing.
        field.value = field.entries.value(selectedIndex(list));
        break;
    }
    }
    return field;
}

// What XML 1.0 cannot carry is left out; tabs and line breaks become their run elements.
void writeRunText(pugi::xml_node r, const QByteArray& prefix, const QString& value)
{
    // Collects characters until a tab or break forces them out as one w:t. "a", tab, "b", CR LF,
    // "c" becomes w:t, w:tab, w:t, w:br, w:t. The flush has to come before the tab or break is
    // appended, or the text would land behind it.
    QString chunk;
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        pugi::xml_node t = appendElement(r, prefix, "t");
        t.append_attribute("xml:space").set_value("preserve");
        t.append_child(pugi::node_pcdata).set_value(xml::utf8(chunk).constData());
        chunk.clear();
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\t')) {
            flush();
            appendElement(r, prefix, "tab");
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            flush();
            appendElement(r, prefix, "br");
            // CR LF counts as one break; a lone CR or LF is one as well.
            if (c == QLatin1Char('\r') && i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            // A surrogate pair is taken as a whole. Half of one matches neither this branch nor
            // the next and is dropped.
            chunk += c;
            chunk += value.at(++i);
        } else if (!c.isSurrogate() && xml::isXmlChar(c.unicode())) {
            chunk += c;
        }
    }
    flush();
    // An empty result keeps one empty text, as Word writes it.
    if (!r.find_child(
            [](const pugi::xml_node& n) { return n.type() == pugi::node_element && !is(n, "rPr"); })) {
        pugi::xml_node t = appendElement(r, prefix, "t");
        t.append_attribute("xml:space").set_value("preserve");
    }
}

// A run with the formatting of another: its w:rPr copied, nothing else.
pugi::xml_node runLike(pugi::xml_node parent, const pugi::xml_node& where, const pugi::xml_node& model,
                       bool after)
{
    pugi::xml_node r = after ? parent.insert_child_after(model.name(), where)
                             : parent.insert_child_before(model.name(), where);
    // w:rPr must be the first child of its run, so it is copied before the caller adds anything.
    if (const pugi::xml_node rPr = child(model, "rPr"))
        r.append_copy(rPr);
    return r;
}

// The result runs replaced by one run with the value, formatted as the first of them. A field
// without a result gets one after its separator; without a separator, both before its end.
void setResultText(FoundField& field, const QString& value)
{
    // Works on a field the walker completed, so endRun is set. The other runs may be missing, and
    // the steps below create what is needed.
    const QByteArray prefix = prefixOf(field.endRun);
    pugi::xml_node target;
    if (!field.resultRuns.empty()) {
        target = field.resultRuns.front();
        // The first run stays to carry the value. Each of the others is removed through its own
        // parent, as a result can span several paragraphs; the paragraphs themselves remain.
        for (std::size_t i = 1; i < field.resultRuns.size(); ++i)
            field.resultRuns[i].parent().remove_child(field.resultRuns[i]);
        for (pugi::xml_node c = target.first_child(); c;) {
            // The next sibling is fetched before the removal, since a removed node can no longer
            // lead to it.
            const pugi::xml_node next = c.next_sibling();
            if (!is(c, "rPr"))
                target.remove_child(c);
            c = next;
        }
    } else {
        if (!field.separateRun) {
            // The separator goes directly before the end mark and the result directly after the
            // separator, which gives the order begin, separate, result, end.
            field.separateRun = runLike(field.endRun.parent(), field.endRun, field.endRun, false);
            pugi::xml_node mark = appendElement(field.separateRun, prefix, "fldChar");
            mark.append_attribute(qualified(prefix, "fldCharType").constData()).set_value("separate");
        }
        target = runLike(field.separateRun.parent(), field.separateRun, field.beginRun, true);
    }
    writeRunText(target, prefixOf(target), value);
    // The same field may be set again in one call of setFormFields. It must then find the run that
    // is still in the tree, not those removed above.
    field.resultRuns = {target};
}

// "TRUE" in any case or "1" checks the box. Any other value, the empty one included, clears it.
bool isChecked(const QString& value)
{
    return value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1");
}

void setCheckBox(const FoundField& field, const QString& value)
{
    pugi::xml_node box = child(field.ffData, "checkBox");
    if (!box)
        return;
    const QByteArray prefix = prefixOf(box);
    pugi::xml_node checked = child(box, "checked");
    // w:checked is the last child the schema allows in w:checkBox, so appending keeps the order.
    // w:default is left alone, as w:checked takes precedence over it.
    if (!checked)
        checked = appendElement(box, prefix, "checked");
    setVal(checked, prefix, isChecked(value) ? QStringLiteral("1") : QStringLiteral("0"));
}

// A drop-down shows the value when it is one of its entries; a result written in the text (some
// writers do) shows it too.
void setDropDown(FoundField& field, const QString& value)
{
    pugi::xml_node list = child(field.ffData, "ddList");
    // The comparison is exact, and of equal entries the first is chosen. With entries A, B and C
    // the value "C" writes 2. An unknown value leaves the field as it was.
    const int index = entriesOf(list).indexOf(value);
    if (index < 0)
        return;
    const QByteArray prefix = prefixOf(list);
    pugi::xml_node result = child(list, "result");
    // The schema wants w:result before w:default and the entries.
    if (!result)
        result = list.prepend_child(qualified(prefix, "result").constData());
    setVal(result, prefix, QString::number(index));
    if (!field.resultRuns.empty())
        setResultText(field, value);
}

void setValue(FoundField& field, const QString& value)
{
    switch (field.kind) {
    case WordFormField::Text:
        setResultText(field, value);
        break;
    case WordFormField::CheckBox:
        setCheckBox(field, value);
        break;
    case WordFormField::DropDown:
        setDropDown(field, value);
        break;
    }
}

// The main document part named by the package's relationships, word/document.xml when they do not
// say.
QString mainPart(const Package& package)
{
    const std::optional<QByteArray> rels = package.tryRead(QStringLiteral("_rels/.rels"));
    if (rels) {
        pugi::xml_document doc;
        xml::parse(doc, *rels, QStringLiteral("_rels/.rels"), package.name());
        for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
            const QString type = xml::text(r.attribute("Type").value());
            // Matching the end of the type accepts both the transitional and the strict form of
            // the relationship.
            if (type.endsWith(QLatin1String("/officeDocument"))) {
                QString target = xml::text(r.attribute("Target").value());
                // Targets may be given from the package root, "/word/document.xml", while entries
                // are named without the leading slash.
                while (target.startsWith(QLatin1Char('/')))
                    target.remove(0, 1);
                // A target the package does not contain is passed over, and the search goes on.
                if (package.contains(target))
                    return target;
            }
        }
    }
    return QStringLiteral("word/document.xml");
}

// doc owns the nodes, so fields found in it must not be used after this object is gone.
struct MainDocument
{
    std::unique_ptr<Package> package;
    QString part;
    pugi::xml_document doc;
};

// The steps depend on each other: the part's name comes from the opened package, and the document
// is read by that name.
void readMainDocument(MainDocument& main, const QByteArray& bytes, const QString& fileName)
{
    try {
        main.package = std::make_unique<Package>(bytes, fileName);
        main.part = mainPart(*main.package);
        xml::parse(main.doc, main.package->read(main.part), main.part, fileName);
    } catch (const PackageError& e) {
        throw Unsupported(e.message());
    }
}

} // namespace

QList<WordFormField> formFields(const pugi::xml_node& part)
{
    QList<WordFormField> fields;
    for (const FoundField& found : FieldWalker().walk(part))
        fields.append(describe(found));
    return fields;
}

void setFormFields(pugi::xml_node part, const QList<Answers::FormField>& values)
{
    if (values.isEmpty())
        return;
    // One walk serves all values. They are applied in order, so of two values for the same field
    // the later one is written over the earlier.
    std::vector<FoundField> fields = FieldWalker().walk(part);
    for (const Answers::FormField& value : values) {
        FoundField* field = nullptr;
        // A name takes precedence over a position. When no field has that name the value is
        // skipped, and its position is not tried.
        if (!value.name.isEmpty()) {
            for (FoundField& f : fields) {
                if (val(child(f.ffData, "name")) == value.name) {
                    field = &f;
                    break;
                }
            }
        } else if (value.position >= 1 && std::size_t(value.position) <= fields.size()) {
            // Position 1 is fields[0]. Zero, negative positions and those beyond the last field
            // match nothing.
            field = &fields[std::size_t(value.position - 1)];
        }
        if (field)
            setValue(*field, value.value);
    }
}

bool setFormFieldNames(pugi::xml_node part, const QStringList& names)
{
    bool changed = false;
    const std::vector<FoundField> fields = FieldWalker().walk(part);
    // Stops at the shorter of the two lists: surplus names are ignored, surplus fields keep
    // theirs.
    for (std::size_t i = 0; i < fields.size() && i < std::size_t(names.size()); ++i) {
        const QString& name = names.at(qsizetype(i));
        pugi::xml_node ffData = fields[i].ffData;
        if (name.isEmpty())
            continue;
        const QByteArray prefix = prefixOf(ffData);
        pugi::xml_node node = child(ffData, "name");
        // An equal name does not count as a change, which lets withFormFieldNames hand back the
        // bytes it was given.
        if (node && val(node) == name)
            continue;
        if (!node)
            node = ffData.prepend_child(qualified(prefix, "name").constData());
        setVal(node, prefix, name);
        changed = true;
    }
    return changed;
}

QList<WordFormField> packageFormFields(const QByteArray& package, const QString& fileName)
{
    MainDocument main;
    readMainDocument(main, package, fileName);
    // The descriptions hold strings and no nodes, so they outlast the document released here.
    return formFields(main.doc);
}

QByteArray withFormFieldNames(const QByteArray& package, const QStringList& names, const QString& fileName)
{
    MainDocument main;
    readMainDocument(main, package, fileName);
    if (!setFormFieldNames(main.doc, names))
        return package;
    try {
        PackageWriter writer;
        // Entries are written in the order the package lists them, and the main part alone is
        // serialised anew.
        for (const QString& entry : main.package->entries()) {
            if (entry == main.part)
                writer.add(entry, xml::write(main.doc));
            else
                writer.copy(*main.package, entry);
        }
        return writer.finish();
    } catch (const PackageError& e) {
        throw Unsupported(e.message());
    }
}

} // namespace fill::ooxml
