// Editing the text of an OpenDocument part as the office's text cursor does: writing a value with
// its tabs, breaks and blanks, deleting between two places (joining their paragraphs), and
// splitting a paragraph.

#include "fill/odf/odfdoc.h"
#include "fill/xml.h"

namespace fill::odf {

namespace {

// Edits text in the node tree around given nodes, not by character offsets: text is written in
// front of a node, or what lies between two nodes is deleted. writeTextBefore turns a string into
// text nodes and elements and calls splitParagraphBefore at a carriage return, which asks
// styleWithoutBreak for the new paragraph's style. deleteBetween joins the paragraphs at both
// ends. Before nodes are removed, forgetInside clears the handles in m_marks and m_fields that
// point to them. New style names go through one cached set for each part.
bool isTextElement(const xml_node& n)
{
    static const char* const texts[] = {"office:text",      "table:table-cell",  "table:covered-table-cell",
                                        "text:note-body",   "draw:text-box",     "style:header",
                                        "style:footer",     "style:header-left", "style:footer-left",
                                        "style:header-first", "style:footer-first", "office:annotation"};
    return isOneOf(n, texts);
}

// Inline elements whose content is part of the paragraph's text.
bool isPassThrough(const xml_node& n)
{
    return named(n, "text:span") || named(n, "text:a") || named(n, "text:meta");
}

// Inline elements that take no place in the text.
bool isZeroWidth(const xml_node& n)
{
    static const char* const marks[] = {"text:bookmark",         "text:bookmark-start",   "text:bookmark-end",
                                        "text:reference-mark-start", "text:reference-mark-end",
                                        "text:soft-page-break",  "text:change-start",     "text:change-end",
                                        "text:change",           "office:annotation-end"};
    // Comments and processing instructions take no place either. Text nodes do, even empty ones,
    // so callers test for those themselves.
    if (n.type() != pugi::node_element)
        return n.type() != pugi::node_pcdata;
    return isOneOf(n, marks);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Document order within one paragraph.
xml_node nextInParagraph(xml_node n, const xml_node& paragraph, bool descend)
{
    // With descend false the content of n is skipped, which is how a search starts behind a node
    // and not inside it. An empty node means the end of the paragraph.
    if (descend && n.first_child())
        return n.first_child();
    while (n && n != paragraph) {
        if (n.next_sibling())
            return n.next_sibling();
        n = n.parent();
        if (n == paragraph)
            return {};
    }
    return {};
}

xml_node previousInParagraph(xml_node n, const xml_node& paragraph)
{
    // Goes into the last child of spans, links and text:meta, but not into other elements:
    // something like a note is returned as a whole. Without a previous sibling the parent is
    // returned, so callers meet the enclosing span as a step of its own and go on from there.
    if (xml_node p = n.previous_sibling()) {
        while (isPassThrough(p) && p.last_child())
            p = p.last_child();
        return p;
    }
    n = n.parent();
    return n == paragraph ? xml_node() : n;
}

void copyAttributes(const xml_node& from, xml_node to, bool forParagraph)
{
    for (const pugi::xml_attribute& a : from.attributes()) {
        const char* name = a.name();
        // Ids have to be unique in a document, so the copy goes without them.
        if (std::strcmp(name, "xml:id") == 0 || std::strcmp(name, "text:id") == 0)
            continue;
        // Numbering was already restarted by the first half of a split paragraph; with these
        // attributes the second half would restart it again.
        if (forParagraph &&
            (std::strcmp(name, "text:restart-numbering") == 0 || std::strcmp(name, "text:start-value") == 0))
            continue;
        to.append_attribute(name) = a.value();
    }
}

void moveFollowing(xml_node from, xml_node to)
{
    for (xml_node n = from; n;) {
        // The next sibling is read before the move, since afterwards n is the last child of its
        // new parent and has none. An empty from moves nothing.
        const xml_node next = n.next_sibling();
        to.append_move(n);
        n = next;
    }
}

} // namespace

void setAttr(xml_node node, const char* name, const QString& value)
{
    // An existing attribute is given the new value, so the name does not appear twice on the node.
    // pugixml copies the value, so the temporary bytes may go afterwards.
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}

xml_node Part::automaticStyles()
{
    xml_node r = root();
    xml_node styles = r.child("office:automatic-styles");
    if (!styles) {
        // Before the body or the master styles, where the schema puts them.
        xml_node before = r.child("office:master-styles");
        if (!before)
            before = r.child("office:body");
        styles = before ? r.insert_child_before("office:automatic-styles", before)
                        : r.append_child("office:automatic-styles");
    }
    return styles;
}

// The search begins with the node itself, so a text container is its own answer. An empty node
// means that none encloses it.
xml_node textOf(xml_node node)
{
    for (; node; node = node.parent()) {
        if (isTextElement(node))
            return node;
    }
    return {};
}

xml_node paragraphOf(xml_node node)
{
    for (; node; node = node.parent()) {
        if (named(node, "text:p") || named(node, "text:h"))
            return node;
    }
    return {};
}

// Both paths are compared from the root down to the first place where they differ. A node comes
// before everything it holds, and a node does not precede itself.
bool precedes(xml_node a, xml_node b)
{
    std::vector<xml_node> pa, pb;
    for (xml_node n = a; n; n = n.parent())
        pa.push_back(n);
    for (xml_node n = b; n; n = n.parent())
        pb.push_back(n);
    auto ia = pa.rbegin();
    auto ib = pb.rbegin();
    while (ia != pa.rend() && ib != pb.rend() && *ia == *ib) {
        ++ia;
        ++ib;
    }
    // The path of a ended first, so a holds b or is b. Only in the first case is anything left of
    // the path of b.
    if (ia == pa.rend())
        return ib != pb.rend(); // a holds b
    if (ib == pb.rend())
        return false;
    // Siblings: searched both ways at once, so the cost follows their distance.
    xml_node forward = *ia, backward = *ia;
    while (forward || backward) {
        if (forward) {
            forward = forward.next_sibling();
            if (forward == *ib)
                return true;
        }
        if (backward) {
            backward = backward.previous_sibling();
            if (backward == *ib)
                return false;
        }
    }
    return false;
}

// Starts behind from, whose own content is not read, and stops at to or at the end of the
// paragraph of from, whichever comes first. An empty to therefore reads the rest of the paragraph.
QString plainText(xml_node from, xml_node to)
{
    QString text;
    const xml_node paragraph = paragraphOf(from);
    for (xml_node n = nextInParagraph(from, paragraph, false); n && n != to;
         n = nextInParagraph(n, paragraph, true)) {
        if (n.type() == pugi::node_pcdata) {
            for (const QChar c : QString::fromUtf8(n.value())) {
                // Written blanks and line ends count as a single space, across text nodes too, as
                // the format reads them. Spaces from text:s are all kept, so a blank directly
                // behind them adds nothing.
                if (c == u'\n' || c == u'\r' || c == u'\t' || c == u' ') {
                    if (!text.endsWith(u' '))
                        text += u' ';
                } else {
                    text += c;
                }
            }
        } else if (named(n, "text:s")) {
            // Without text:c the element stands for one space, and qMax keeps a zero or negative
            // count from giving fewer.
            text += QString(qMax(1, n.attribute("text:c").as_int(1)), u' ');
        } else if (named(n, "text:tab")) {
            text += u'\t';
        } else if (named(n, "text:line-break")) {
            text += u'\n';
        }
    }
    return text;
}

// The ref node stays behind all that is written, and its parent is looked up for each insertion
// because a split moves ref into the new paragraph. Text is collected in run and written as one
// node when an element, a split or the end comes.
void Fill::writeTextBefore(xml_node ref, QStringView text, Part* part)
{
    QByteArray run;
    // A blank is written as it is only behind a character written as it is: elsewhere the office
    // would read it as room between words and drop it.
    bool afterLiteral = false;
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        ref.parent().insert_child_before(pugi::node_pcdata, ref).set_value(run.constData());
        run.clear();
    };
    const auto element = [&](const char* name) {
        // The collected text has to be written first, or the element would end up in front of
        // characters that precede it.
        flush();
        afterLiteral = false;
        return ref.parent().insert_child_before(name, ref);
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ') {
            qsizetype j = i;
            while (j < n && text[j] == u' ')
                ++j;
            int count = int(j - i);
            // At most the first blank of a group is written literally, and only if more text
            // follows in this string; what stands behind ref is not looked at. "a  b" becomes the
            // text "a ", one text:s and the text "b", while the blank that ends "a " becomes a
            // text:s.
            if (afterLiteral && j < n) {
                run += ' ';
                --count;
            }
            if (count > 0) {
                xml_node s = element("text:s");
                if (count > 1)
                    s.append_attribute("text:c") = count;
            }
            // The loop adds one itself, so it goes on with the first character behind the blanks.
            i = j - 1;
            continue;
        }
        if (c == u'\t') {
            element("text:tab");
        } else if (c == u'\n') {
            element("text:line-break");
        } else if (c == u'\r') {
            // The run belongs to the first half, so it is written before the split. What follows
            // starts a paragraph, where a literal blank would be dropped.
            flush();
            afterLiteral = false;
            splitParagraphBefore(ref, part);
        } else if (QChar::isHighSurrogate(c)) {
            // A character outside the basic plane takes two units, which have to be converted
            // together to give valid UTF-8. A half without its partner is left out.
            if (i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                run += text.mid(i, 2).toUtf8();
                afterLiteral = true;
                ++i;
            }
        } else if (QChar::isLowSurrogate(c) || !xml::isXmlChar(c)) {
            // Characters XML cannot hold are left out.
        } else {
            run += QString(text[i]).toUtf8();
            afterLiteral = true;
        }
    }
    flush();
}

// A blank that opens the text behind `after` would now follow a blank or the start of the
// paragraph, where the office drops it: it is written as a kept blank instead.
void Fill::protectLeadingBlank(xml_node after, Part*)
{
    const xml_node paragraph = paragraphOf(after);
    if (!paragraph)
        return;
    // Looks for the first thing behind the place that shows, passing marks and going into spans.
    // Only a text node that begins with a blank needs the work below.
    xml_node next = nextInParagraph(after, paragraph, false);
    while (next && next.type() != pugi::node_pcdata && (isZeroWidth(next) || isPassThrough(next)))
        next = nextInParagraph(next, paragraph, true);
    while (next && next.type() == pugi::node_pcdata && *next.value() == 0)
        next = nextInParagraph(next, paragraph, true);
    if (!next || next.type() != pugi::node_pcdata || !isBlank(*next.value()))
        return;
    // Now the same backwards. A character other than a blank in front means the blank is kept as
    // it is, and nothing is changed. A blank, or the start of the paragraph, means it has to be
    // replaced.
    xml_node previous = previousInParagraph(after, paragraph);
    for (;;) {
        if (!previous)
            break;
        if (previous.type() == pugi::node_pcdata) {
            const char* v = previous.value();
            const size_t len = std::strlen(v);
            if (len == 0) {
                previous = previousInParagraph(previous, paragraph);
                continue;
            }
            if (!isBlank(v[len - 1]))
                return;
            break;
        }
        if (isZeroWidth(previous) || isPassThrough(previous)) {
            previous = previousInParagraph(previous, paragraph);
            continue;
        }
        // Other elements, such as a tab, end the search without a change.
        return;
    }
    const char* v = next.value();
    size_t skip = 0;
    // The whole group of blanks is replaced by one text:s, because literal blanks in a row count
    // as one: "  b" becomes a text:s and "b". The closing zero is no blank, so the loop ends with
    // the text.
    while (isBlank(v[skip]))
        ++skip;
    // A copy is needed because v points into the node's own value, which is overwritten or freed
    // below.
    const std::string rest(v + skip);
    // Inserted beside the text node, so it stays in the same span and keeps its formatting.
    next.parent().insert_child_before("text:s", next);
    if (rest.empty())
        next.parent().remove_child(next);
    else
        next.set_value(rest.c_str());
}

QSet<QString>& Fill::styleNames(Part* part)
{
    QSet<QString>& names = m_styleNames[part];
    if (names.isEmpty()) {
        for (const xml_node& s : part->automaticStyles().children())
            names.insert(attr(s, "style:name"));
        // The empty name keeps the set from being empty, so a part without automatic styles is not
        // read again on each call.
        names.insert(QString());
    }
    return names;
}

QString Fill::uniqueStyleName(Part* part, const QString& prefix)
{
    QSet<QString>& names = styleNames(part);
    for (int i = 1;; ++i) {
        const QString name = prefix + QString::number(i);
        if (!names.contains(name)) {
            // The name is taken at once, before a style exists for it, so two calls in a row give
            // different names. The lowest free number is used: with P1 and P3 taken the result is
            // P2.
            names.insert(name);
            return name;
        }
    }
}

// A paragraph split in the office keeps its page break in its first part only.
QString Fill::styleWithoutBreak(Part* part, const QString& style)
{
    // The part belongs to the key because both parts may have an automatic style of the same name
    // with different content.
    const QString key = part->name + QLatin1Char('/') + style;
    const auto known = m_unbrokenStyles.constFind(key);
    if (known != m_unbrokenStyles.constEnd())
        return *known;
    QString result = style;
    const QByteArray name = style.toUtf8();
    // Only automatic styles are searched. A style that is not among them is returned unchanged.
    const xml_node found =
        part->automaticStyles().find_child_by_attribute("style:style", "style:name", name.constData());
    if (found) {
        const xml_node props = found.child("style:paragraph-properties");
        // A master page name on a paragraph style also starts a new page, so it counts as a break
        // along with fo:break-before. pugixml gives an empty text for a missing attribute, so the
        // comparisons need no test.
        const bool breaks = *found.attribute("style:master-page-name").value() != 0 ||
                            (props && (std::strcmp(props.attribute("fo:break-before").value(), "page") == 0 ||
                                       std::strcmp(props.attribute("fo:break-before").value(), "column") == 0));
        if (breaks) {
            xml_node copy = found.parent().insert_copy_after(found, found);
            result = uniqueStyleName(part, QStringLiteral("P"));
            setAttr(copy, "style:name", result);
            copy.remove_attribute("style:master-page-name");
            if (xml_node p = copy.child("style:paragraph-properties")) {
                p.remove_attribute("fo:break-before");
                p.remove_attribute("style:page-number");
            }
            part->changed = true;
        }
    }
    // Styles without a break are remembered too, as their own result, so later splits skip the
    // search and share one copy.
    m_unbrokenStyles.insert(key, result);
    return result;
}

// Moves ref and all that follows it in its paragraph into a new paragraph right behind, which is
// returned. The ref node must be inside a text:p or text:h. Either half may be left without text.
xml_node Fill::splitParagraphBefore(xml_node ref, Part* part)
{
    const xml_node paragraph = paragraphOf(ref);
    xml_node container = paragraph.parent();
    xml_node fresh = container.insert_child_after(paragraph.name(), paragraph);
    copyAttributes(paragraph, fresh, true);
    if (pugi::xml_attribute style = fresh.attribute("text:style-name")) {
        const QString unbroken = styleWithoutBreak(part, QString::fromUtf8(style.value()));
        style.set_value(unbroken.toUtf8().constData());
    }
    // Collects the inline elements around ref, innermost first. They are opened again in the new
    // paragraph from the outermost in, so that its text keeps its formatting and links.
    std::vector<xml_node> chain;
    for (xml_node n = ref.parent(); n != paragraph; n = n.parent())
        chain.push_back(n);
    std::vector<xml_node> clones(chain.size());
    xml_node dest = fresh;
    for (size_t i = chain.size(); i-- > 0;) {
        clones[i] = dest.append_child(chain[i].name());
        copyAttributes(chain[i], clones[i], false);
        dest = clones[i];
    }
    // Goes from the inside out so that the order is kept. With ref in span B inside span A, ref
    // and its followers go to the copy of B, then what followed B to the copy of A, and then what
    // followed A to the new paragraph.
    moveFollowing(ref, chain.empty() ? fresh : clones[0]);
    for (size_t i = 0; i < chain.size(); ++i)
        moveFollowing(chain[i].next_sibling(), i + 1 < chain.size() ? clones[i + 1] : fresh);
    // A list item splits into two items.
    if (named(container, "text:list-item") || named(container, "text:list-header")) {
        xml_node item = container.parent().insert_child_after(container.name(), container);
        // Everything behind the split goes along, so a list nested under the old item now belongs
        // to the second one.
        moveFollowing(fresh, item);
    }
    part->changed = true;
    return fresh;
}

// Has to run before the nodes are removed, as handles kept in m_marks or m_fields would then point
// to freed memory. The names of bookmarks that lose a start or an end are added to starts and
// ends, either of which may be null.
void Fill::forgetInside(xml_node node, QSet<QString>* starts, QSet<QString>* ends)
{
    const auto visit = [&](const xml_node& n) {
        if (n.type() != pugi::node_element)
            return;
        const char* name = n.name();
        if (std::strncmp(name, "text:bookmark", 13) == 0) {
            const QString mark = attr(n, "text:name");
            const auto it = m_marks.find(mark);
            if (it != m_marks.end()) {
                // The nodes are compared and not just the names, so a second bookmark of the same
                // name does not clear the handle of the one on record.
                if (it->point == n)
                    it->point = xml_node();
                if (it->start == n) {
                    it->start = xml_node();
                    if (starts)
                        starts->insert(mark);
                }
                if (it->end == n) {
                    it->end = xml_node();
                    if (ends)
                        ends->insert(mark);
                }
                if (it->isEmpty())
                    m_marks.erase(it);
            }
        } else if (std::strncmp(name, "field:fieldmark", 15) == 0) {
            const auto it = m_fieldByNode.constFind(n.internal_object());
            // Only the node is cleared. The field keeps its entry, so the indexes of the others
            // stay right.
            if (it != m_fieldByNode.constEnd())
                m_fields[size_t(*it)].node = xml_node();
        }
    };
    struct Walker : pugi::xml_tree_walker
    {
        const std::function<void(const xml_node&)>* f;
        bool for_each(xml_node& n) override
        {
            (*f)(n);
            return true;
        }
    };
    const std::function<void(const xml_node&)> f = visit;
    // traverse visits only what is below the node, so the node itself is handled first.
    visit(node);
    Walker w;
    w.f = &f;
    node.traverse(w);
}

void Fill::removeNode(xml_node node)
{
    forgetInside(node, nullptr, nullptr);
    node.parent().remove_child(node);
}

// Deletes what lies between a and b but keeps both nodes. Here a must come before b in the same
// tree and neither may hold the other. Returns the first bookmark end kept at the place, or an
// empty node if there is none.
xml_node Fill::deleteBetween(xml_node a, xml_node b, Part* part)
{
    if (a.next_sibling() == b)
        return {};
    part->changed = true;
    std::vector<xml_node> pa, pb;
    for (xml_node n = a; n; n = n.parent())
        pa.push_back(n);
    for (xml_node n = b; n; n = n.parent())
        pb.push_back(n);
    size_t ka = pa.size(), kb = pb.size();
    // Drops the shared ancestors from the root down, so that only the levels below the common one
    // are left on either side.
    while (ka > 0 && kb > 0 && pa[ka - 1] == pb[kb - 1]) {
        --ka;
        --kb;
    }
    // pa[ka - 1] and pb[kb - 1] are the children of the common ancestor on either side.
    const xml_node common = pa[ka];
    std::vector<xml_node> doomed;
    // The nodes are gathered in three groups: what follows a on each level below the common
    // ancestor, what lies between the two branches, and what precedes b on each level. No node
    // holds another, so each can be removed by itself.
    for (size_t i = 0; i + 1 < ka; ++i) {
        for (xml_node n = pa[i].next_sibling(); n; n = n.next_sibling())
            doomed.push_back(n);
    }
    for (xml_node n = pa[ka - 1].next_sibling(); n && n != pb[kb - 1]; n = n.next_sibling())
        doomed.push_back(n);
    for (size_t i = 0; i + 1 < kb; ++i) {
        for (xml_node n = pb[i].previous_sibling(); n; n = n.previous_sibling())
            doomed.push_back(n);
    }
    // A bookmark that only starts or only ends in the deleted text keeps its other end and moves
    // to the place of the deletion.
    QSet<QString> starts, ends;
    for (const xml_node& n : doomed)
        forgetInside(n, &starts, &ends);
    const auto survivors = [&](const xml_node& root, std::vector<xml_node>& out) {
        struct Walker : pugi::xml_tree_walker
        {
            QSet<QString>* starts;
            QSet<QString>* ends;
            std::vector<xml_node>* out;
            bool for_each(xml_node& n) override
            {
                const bool start = named(n, "text:bookmark-start");
                if (start || named(n, "text:bookmark-end")) {
                    const QString mark = attr(n, "text:name");
                    // True when just one end was in the deleted text. A bookmark with both ends in
                    // it goes with the text.
                    if (starts->contains(mark) != ends->contains(mark))
                        out->push_back(n);
                }
                return true;
            }
        } w;
        w.starts = &starts;
        w.ends = &ends;
        w.out = &out;
        xml_node r = root;
        // traverse would pass over a mark that is itself one of the deleted nodes, so it is tested
        // directly.
        if (named(r, "text:bookmark-start") || named(r, "text:bookmark-end")) {
            xml_node copy = r;
            w.for_each(copy);
        } else {
            r.traverse(w);
        }
    };
    std::vector<xml_node> kept;
    if (starts != ends) {
        for (const xml_node& n : doomed)
            survivors(n, kept);
    }
    // They stand behind what is written in the place, as the office's cursor leaves them.
    xml_node firstKept;
    for (const xml_node& k : kept) {
        const QString mark = attr(k, "text:name");
        // forgetInside may have erased the entry along with its last handle, so it is made anew
        // here if needed and its part is set again.
        Mark& m = m_marks[mark];
        m.part = part;
        // The copies are made while the originals still exist; those are removed right after this
        // loop. They are not in the list of nodes to delete, as that was complete before.
        xml_node moved = b.parent().insert_copy_before(k, b);
        if (!firstKept)
            firstKept = moved;
        if (named(k, "text:bookmark-start"))
            m.start = moved;
        else
            m.end = moved;
    }
    for (const xml_node& n : doomed)
        n.parent().remove_child(n);
    const xml_node pA = paragraphOf(a);
    const xml_node pB = paragraphOf(b);
    if (pA && pB && pA != pB) {
        xml_node up = pB.parent();
        // The first paragraph survives with its own style and takes over the rest of the second
        // one, including b and the marks kept in front of it.
        moveFollowing(pB.first_child(), pA);
        up.remove_child(pB);
        // Containers left empty by the join go with it.
        while (up && up != common && !up.first_child()) {
            xml_node parent = up.parent();
            parent.remove_child(up);
            up = parent;
        }
    }
    return firstKept;
}

} // namespace fill::odf
