/*
 * Finds named places in a WordprocessingML tree, replaces what they hold with prepared paragraphs
 * and tables, and leaves new markers for the next fill. A Story indexes the bookmarks of its part
 * as node handles when it is built, and index(), unindex() and remove() keep those tables in step
 * with edits. A fill has a fixed order: locate() finds the marks, normalize() brings them into
 * paragraphs, clearRange() deletes the old content and leaves a dv:here element as anchor, then
 * blocks move from the scratch element in front of that anchor. Layouts it can't edit end in an
 * Unsupported exception.
 */
#include "fill/ooxml/places.h"

#include "fill/fill.h"
#include "fill/ooxml/wordml.h"

#include <QVarLengthArray>
#include <cstring>
#include <vector>

namespace fill::ooxml {

namespace {

// Elements that mark a place rather than hold text; a deletion keeps those of others.
bool isMarkup(const pugi::xml_node& n)
{
    if (n.type() != pugi::node_element)
        return false;
    const char* name = n.name();
    return std::strcmp(name, "w:bookmarkStart") == 0 || std::strcmp(name, "w:bookmarkEnd") == 0 ||
           std::strcmp(name, "w:commentRangeStart") == 0 || std::strcmp(name, "w:commentRangeEnd") == 0 ||
           std::strcmp(name, "w:permStart") == 0 || std::strcmp(name, "w:permEnd") == 0;
}

// Nodes that carry no content of their own, so a search for the neighbouring paragraph or for the
// end of the text may step over them.
bool isIgnorable(const pugi::xml_node& n)
{
    return n.type() != pugi::node_element || isMarkup(n) || is(n, "w:proofErr");
}

// Containers whose children are paragraphs and tables.
bool isBlockContainer(const pugi::xml_node& n)
{
    // w:sdtContent is not in the list, so normalize() does not move a mark that lies directly in a
    // block-level control into a paragraph, and refuses it instead.
    for (const char* name : {"w:body", "w:hdr", "w:ftr", "w:footnote", "w:endnote", "w:tc", "w:txbxContent",
                             "w:comment", "w:docPartBody"}) {
        if (is(n, name))
            return true;
    }
    return false;
}

// Document order for two nodes of one tree: finds the lowest common ancestor, then looks for b's
// branch among the siblings after a's branch. A node does not precede itself.
bool precedes(const pugi::xml_node& a, const pugi::xml_node& b)
{
    if (a == b)
        return false;
    QVarLengthArray<pugi::xml_node, 16> pa, pb;
    for (pugi::xml_node n = a; n; n = n.parent())
        pa.append(n);
    for (pugi::xml_node n = b; n; n = n.parent())
        pb.append(n);
    // The paths run from the node up to the root, so the comparison starts at their far ends and
    // moves down while the branches agree.
    qsizetype i = pa.size() - 1, j = pb.size() - 1;
    while (i > 0 && j > 0 && pa[i - 1] == pb[j - 1]) {
        --i;
        --j;
    }
    // pa[i] and pb[j] are the same node (the common ancestor) ; their children differ.
    if (i == 0 || j == 0)
        return i == 0 ? false : true;
    pugi::xml_node ca = pa[i - 1], cb = pb[j - 1];
    // For marks in the second and fourth child of one paragraph, ca and cb are the marks
    // themselves, and the scan from ca reaches cb after two steps.
    for (pugi::xml_node n = ca.next_sibling(); n; n = n.next_sibling()) {
        if (n == cb)
            return true;
    }
    return false;
}

void removeSection(pugi::xml_node pPr)
{
    while (pugi::xml_node s = pPr.child("w:sectPr"))
        pPr.remove_child(s);
}

} // namespace

// The range a fill replaces. from and to are its first and last mark in document order, and are
// equal when a lone mark has no end. own holds the marks that belong to the place; they are
// deleted with it, while others found directly in the range are kept.
struct Story::Place
{
    pugi::xml_node from;
    pugi::xml_node to;
    QVarLengthArray<pugi::xml_node, 4> own;

    bool isOwn(const pugi::xml_node& n) const { return std::find(own.begin(), own.end(), n) != own.end(); }
};

namespace {

bool isMark(const pugi::xml_node& n)
{
    return is(n, "w:bookmarkStart") || is(n, "w:bookmarkEnd");
}

// Calls fn for each bookmark start and end in node, in document order.
template <typename Fn> void forEachMark(const pugi::xml_node& node, Fn&& fn)
{
    // An explicit stack replaces recursion, so nesting depth costs no call stack. Children are
    // pushed last to first, so the first one is popped first and document order holds.
    std::vector<pugi::xml_node> stack{node};
    while (!stack.empty()) {
        const pugi::xml_node n = stack.back();
        stack.pop_back();
        if (isMark(n)) {
            fn(n);
            continue;
        }
        for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling()) {
            // Childless elements that aren't marks can't lead to a bookmark and are left out.
            if (c.type() == pugi::node_element && (c.first_child() || isMark(c)))
                stack.push_back(c);
        }
    }
}

} // namespace

long long largestBookmarkId(const pugi::xml_node& root)
{
    // Stays -1 when the part has no bookmark, so one more than the result is a free id in that
    // case too.
    long long largest = -1;
    forEachMark(root, [&largest](const pugi::xml_node& n) {
        if (is(n, "w:bookmarkStart"))
            largest = std::max(largest, n.attribute("w:id").as_llong(-1));
    });
    return largest;
}

Story::Story(pugi::xml_node root, QString part, QString package, BookmarkIds& ids)
    : m_root(root), m_part(std::move(part)), m_package(std::move(package)), m_ids(ids)
{
    // The tables hold handles into the tree, so the document must outlive the Story, and nodes
    // with bookmarks in them must not be deleted behind its back.
    index(m_root);
}

void Story::index(pugi::xml_node node)
{
    forEachMark(node, [this](const pugi::xml_node& n) {
        if (is(n, "w:bookmarkEnd")) {
            m_ends.insert(n.attribute("w:id").value(), n);
            return;
        }
        const QByteArray name = n.attribute("w:name").value();
        const auto it = m_starts.find(name);
        // The later start of a name takes over m_starts and the earlier one becomes a twin. The
        // comparison with n keeps a node that is indexed twice from becoming its own twin.
        if (it != m_starts.end() && it.value() != n)
            m_twins.insert(name, it.value());
        m_starts.insert(name, n);
    });
}

void Story::unindex(pugi::xml_node node)
{
    forEachMark(node, [this](const pugi::xml_node& n) {
        const bool start = is(n, "w:bookmarkStart");
        QHash<QByteArray, pugi::xml_node>& marks = start ? m_starts : m_ends;
        const QByteArray key = n.attribute(start ? "w:name" : "w:id").value();
        const auto it = marks.find(key);
        // The entry goes only if it points to this very node. Deleting an earlier twin must not
        // drop the later bookmark that now owns the name.
        if (it != marks.end() && it.value() == n)
            marks.erase(it);
        if (start)
            m_twins.remove(key, n);
    });
}

void Story::remove(pugi::xml_node node)
{
    // A run without a drawing, a picture or alternate content is taken to hold no bookmarks and
    // skips the walk. In other cases unindex() must come before remove_child(), which frees the
    // nodes and would leave dead handles in the tables.
    if (!is(node, "w:r") || node.child("w:drawing") || node.child("w:pict") ||
        node.child("mc:AlternateContent"))
        unindex(node);
    node.parent().remove_child(node);
}

void Story::unsupported(const QString& what) const
{
    throw Unsupported(QStringLiteral("%1 in the part %2 of %3.").arg(what, m_part, m_package));
}

// Tries three layouts: both markers, then a plain bookmark when neither marker exists, then a lone
// N_Start at the end of its text. Other mixes, such as N_End alone or one marker beside a bookmark
// N, give no place.
bool Story::locate(const QByteArray& name, Place& place) const
{
    pugi::xml_node markStart = m_starts.value(name + "_Start");
    pugi::xml_node markEnd = m_starts.value(name + "_End");
    pugi::xml_node bookmark = m_starts.value(name);
    const auto endOf = [this](const pugi::xml_node& start) {
        pugi::xml_node end = m_ends.value(start.attribute("w:id").value());
        // A start without an end stands for its own end, so callers get a node in either case.
        return end ? end : start;
    };
    const auto addOwn = [&place](const pugi::xml_node& n) {
        if (!place.isOwn(n))
            place.own.append(n);
    };
    if (markStart && markEnd) {
        const pugi::xml_node nodes[] = {markStart, endOf(markStart), markEnd, endOf(markEnd)};
        place.from = place.to = markStart;
        // Each marker is a bookmark with a start and an end, which may stand in any order. The
        // range is stretched over all four nodes, so from and to end up as the outermost ones.
        for (const pugi::xml_node& n : nodes) {
            addOwn(n);
            if (precedes(n, place.from))
                place.from = n;
            if (precedes(place.to, n))
                place.to = n;
        }
        // The office's Word export may write a marker twice, once without its end.
        for (const QByteArray& marker : {QByteArray(name + "_Start"), QByteArray(name + "_End")}) {
            // Twins are added to own, to be deleted with the place, but they do not widen the
            // range.
            for (const pugi::xml_node& twin : m_twins.values(marker)) {
                addOwn(twin);
                addOwn(endOf(twin));
            }
        }
        return true;
    }
    if (!markStart && !markEnd && bookmark) {
        place.from = bookmark;
        place.to = endOf(bookmark);
        if (precedes(place.to, place.from))
            std::swap(place.from, place.to);
        addOwn(bookmark);
        addOwn(endOf(bookmark));
        return true;
    }
    if (markStart && !markEnd && !bookmark) {
        // A lone N_Start holds the place of both only at the very end of its text.
        pugi::xml_node end = endOf(markStart);
        for (pugi::xml_node n = end.next_sibling(); n; n = n.next_sibling()) {
            if (!isIgnorable(n))
                return false;
        }
        pugi::xml_node paragraph = end.parent();
        if (!is(paragraph, "w:p"))
            return false;
        for (pugi::xml_node n = paragraph.next_sibling(); n; n = n.next_sibling()) {
            if (!isIgnorable(n) && !is(n, "w:sectPr"))
                return false;
        }
        // A cell is a block container too, but the end of a cell doesn't count as the end of the
        // text.
        if (!isBlockContainer(paragraph.parent()) || is(paragraph.parent(), "w:tc"))
            return false;
        place.from = markStart;
        place.to = end;
        addOwn(markStart);
        addOwn(end);
        return true;
    }
    return false;
}

void Story::dropMarkers(const QByteArray& name)
{
    for (const QByteArray& marker : {QByteArray(name + "_Start"), QByteArray(name + "_End")}) {
        pugi::xml_node start = m_starts.value(marker);
        if (!start)
            continue;
        // The end is found through the start's id, so the start has to be removed last.
        if (pugi::xml_node end = m_ends.value(start.attribute("w:id").value()))
            remove(end);
        remove(start);
        m_changed = true;
    }
}

bool Story::hasPlace(const QByteArray& name) const
{
    Place place;
    return locate(name, place);
}

pugi::xml_node Story::formatAt(const QByteArray& name, pugi::xml_node scratch) const
{
    Place place;
    if (!locate(name, place))
        return {};
    pugi::xml_node run;
    if (is(place.from.parent(), "w:p")) {
        // Runs are tried by closeness: the first one inside the place, then the nearest before it,
        // then the first one behind it. Only direct siblings count, so a run within a link is not
        // seen.
        for (pugi::xml_node n = place.from.next_sibling(); n && n != place.to && !run; n = n.next_sibling()) {
            if (is(n, "w:r"))
                run = n;
        }
        for (pugi::xml_node n = place.from.previous_sibling(); n && !run; n = n.previous_sibling()) {
            if (is(n, "w:r"))
                run = n;
        }
    }
    if (!run && is(place.to.parent(), "w:p")) {
        for (pugi::xml_node n = place.to.next_sibling(); n && !run; n = n.next_sibling()) {
            if (is(n, "w:r"))
                run = n;
        }
    }
    // The format of the paragraph mark is used only when no run was found. A run without w:rPr
    // gives an empty result, as its text has no direct formatting to take over.
    pugi::xml_node rPr = run ? run.child("w:rPr") : place.from.parent().child("w:pPr").child("w:rPr");
    if (!rPr)
        return {};
    pugi::xml_node copy = scratch.append_copy(rPr);
    copy.set_name("w:rPr");
    // These record tracked changes to the source run or paragraph mark, and new text must not
    // inherit them.
    for (const char* tracked : {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange"}) {
        while (pugi::xml_node t = copy.child(tracked))
            copy.remove_child(t);
    }
    return copy;
}

pugi::xml_node Story::scratch()
{
    // The container hangs in the part's own tree because pugixml moves nodes only within one
    // document. It isn't valid WordprocessingML, so it has to be gone before the part is written.
    if (!m_scratch)
        m_scratch = m_root.append_child("dv:scratch");
    return m_scratch;
}

// Brings both marks into paragraphs of one container, in the right order, or throws. clearRange()
// relies on this, as it works on the marks' parents and the siblings between them.
void Story::normalize(Place& place, bool inlineOnly)
{
    // A bookmark around whole paragraphs may start or end between them.
    if (isBlockContainer(place.from.parent())) {
        pugi::xml_node next = place.from.next_sibling();
        while (next && isIgnorable(next))
            next = next.next_sibling();
        if (!is(next, "w:p"))
            unsupported(QStringLiteral("A bookmark starts in front of a table"));
        // w:pPr must stay the first child of its paragraph, so the mark goes in behind it.
        pugi::xml_node first = next.first_child();
        while (first && is(first, "w:pPr"))
            first = first.next_sibling();
        first ? next.insert_move_before(place.from, first) : next.append_move(place.from);
    }
    if (isBlockContainer(place.to.parent())) {
        pugi::xml_node previous = place.to.previous_sibling();
        while (previous && isIgnorable(previous))
            previous = previous.previous_sibling();
        if (!is(previous, "w:p"))
            unsupported(QStringLiteral("A bookmark ends behind a table"));
        previous.append_move(place.to);
    }
    // Within a link, a field or a control one line of text may take the place.
    const pugi::xml_node parent = place.from.parent();
    // Accepts marks that share a parent with a paragraph one or two levels above it: w:p >
    // w:hyperlink is one level, w:p > w:sdt > w:sdtContent is two. More than one block would need
    // the paragraph split, which can't be done from in here.
    const bool inLine = inlineOnly && parent == place.to.parent() && !is(parent, "w:p") &&
                        (is(parent.parent(), "w:p") || is(parent.parent().parent(), "w:p"));
    if (!inLine && (!is(place.from.parent(), "w:p") || !is(place.to.parent(), "w:p")))
        unsupported(QStringLiteral("A bookmark is inside a link, a field or a control"));
    if (place.from.parent().parent() != place.to.parent().parent())
        unsupported(QStringLiteral("A bookmark spans table cells"));
    // The moves above can swap the marks. If both lay between paragraphs P1 and P2, from is now at
    // the start of P2 and to at the end of P1; putting to behind from makes an empty place in P2.
    if (precedes(place.to, place.from))
        place.from.parent().insert_move_after(place.to, place.from);
}

// Deletes the content between the marks and then the marks themselves, joins the last paragraph to
// the first if they differ, and returns the dv:here anchor. The caller must remove that anchor.
pugi::xml_node Story::clearRange(Place& place)
{
    pugi::xml_node from = place.from.parent();
    pugi::xml_node to = place.to.parent();
    pugi::xml_node here = from.insert_child_after("dv:here", place.from);
    int fieldDepth = 0;
    const auto countFields = [&fieldDepth](const pugi::xml_node& n) {
        if (!is(n, "w:r"))
            return;
        for (pugi::xml_node c : n.children("w:fldChar")) {
            const char* type = c.attribute("w:fldCharType").value();
            // The sum over the deleted runs must be zero at the end. Deleting a run with "begin"
            // while its "end" lies behind the place gives 1, and the field would be left broken.
            fieldDepth += std::strcmp(type, "begin") == 0 ? 1 : std::strcmp(type, "end") == 0 ? -1 : 0;
        }
    };
    const auto drop = [&](pugi::xml_node n) {
        if (isMarkup(n) && !place.isOwn(n)) {
            // Marks of others go in front of the anchor one by one, which keeps their order and
            // leaves them outside the new markers.
            n.parent().insert_move_before(n, here);
        } else if (!place.isOwn(n)) {
            countFields(n);
            remove(n);
        }
    };
    const auto clearUntil = [&](pugi::xml_node n, const pugi::xml_node& end) {
        while (n && n != end) {
            // Read before drop(), which may delete n or move it elsewhere.
            pugi::xml_node next = n.next_sibling();
            drop(n);
            n = next;
        }
    };
    if (place.from == place.to) {
        // A bookmark without its end holds a place and no text.
    } else if (from == to) {
        clearUntil(here.next_sibling(), place.to);
    } else {
        // Across paragraphs there are three steps: the rest of the first paragraph, the whole
        // blocks between, and the last paragraph up to place.to.
        clearUntil(here.next_sibling(), pugi::xml_node());
        for (pugi::xml_node n = from.next_sibling(); n && n != to;) {
            pugi::xml_node next = n.next_sibling();
            if (isMarkup(n) && !place.isOwn(n)) {
                from.insert_move_before(n, here);
            } else if (!place.isOwn(n)) {
                if (is(n, "w:p")) {
                    for (pugi::xml_node r : n.children())
                        countFields(r);
                    // The w:sectPr would vanish with the paragraph, and the text before it would
                    // fall into the next section.
                    if (n.child("w:pPr").child("w:sectPr"))
                        unsupported(QStringLiteral("A filled place spans a section break"));
                } else if (!is(n, "w:tbl")) {
                    unsupported(QStringLiteral("A filled place spans a %1").arg(QString::fromUtf8(n.name())));
                }
                remove(n);
            }
            n = next;
        }
        pugi::xml_node n = to.first_child();
        while (n && is(n, "w:pPr"))
            n = n.next_sibling();
        clearUntil(n, place.to);
        // The joined paragraph keeps the first one's properties and the later section break.
        if (pugi::xml_node section = to.child("w:pPr").child("w:sectPr")) {
            pugi::xml_node pPr = from.child("w:pPr");
            if (!pPr)
                pPr = from.prepend_child("w:pPr");
            // A paragraph can end only one section, so the first one's break gives way to the one
            // moved in.
            removeSection(pPr);
            pPr.append_move(section);
        }
        // What follows the place in the last paragraph moves behind the anchor. This has to happen
        // before remove(to), which would delete that text and take its bookmarks out of the index.
        for (pugi::xml_node c = to.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            if (!is(c, "w:pPr"))
                from.append_move(c);
            c = next;
        }
        remove(to);
    }
    if (fieldDepth != 0)
        unsupported(QStringLiteral("A filled place cuts a field"));
    // The place's own marks go last, because the loops above need place.to as their stop.
    for (const pugi::xml_node& n : place.own) {
        if (n.parent())
            remove(n);
    }
    return here;
}

// Writes an empty bookmark, start and end side by side, in front of the given node. With next at
// 7, N_Start gets id 7 and N_End gets 8. The tables are set directly, so an entry left under the
// name is replaced and does not become a twin.
pugi::xml_node Story::insertMarker(pugi::xml_node before, const QByteArray& name)
{
    const long long id = m_ids.next++;
    pugi::xml_node parent = before.parent();
    pugi::xml_node start = parent.insert_child_before("w:bookmarkStart", before);
    start.append_attribute("w:id").set_value(id);
    start.append_attribute("w:name").set_value(name.constData());
    pugi::xml_node end = parent.insert_child_before("w:bookmarkEnd", before);
    end.append_attribute("w:id").set_value(id);
    m_starts.insert(name, start);
    m_ends.insert(end.attribute("w:id").value(), end);
    return start;
}

// Moves what stands before the placeholder into a new paragraph in front. With "AB", placeholder,
// "CD", the front one gets "AB" and the old one keeps the placeholder and "CD". The section break
// stays with the old paragraph, so blocks put between the two remain in the same section.
pugi::xml_node Story::splitAt(pugi::xml_node placeholder)
{
    pugi::xml_node paragraph = placeholder.parent();
    pugi::xml_node front = paragraph.parent().insert_child_before("w:p", paragraph);
    if (pugi::xml_node pPr = paragraph.child("w:pPr"))
        removeSection(front.append_copy(pPr));
    for (pugi::xml_node c = paragraph.first_child(); c && c != placeholder;) {
        pugi::xml_node next = c.next_sibling();
        if (!is(c, "w:pPr"))
            front.append_move(c);
        c = next;
    }
    return front;
}

bool Story::fill(const QByteArray& name, bool copyParagraphs)
{
    Place place;
    if (!locate(name, place)) {
        // The scratch content is dropped here as well, so it can't leak into the next fill or the
        // written part.
        if (m_scratch) {
            m_root.remove_child(m_scratch);
            m_scratch = {};
        }
        return false;
    }
    // The handles are collected first because moving a block out of scratch would break a walk
    // over its siblings.
    std::vector<pugi::xml_node> blocks;
    if (m_scratch) {
        for (pugi::xml_node b = m_scratch.first_child(); b; b = b.next_sibling()) {
            if (is(b, "w:p") || is(b, "w:tbl"))
                blocks.push_back(b);
        }
    }
    normalize(place, blocks.empty() || (blocks.size() == 1 && is(blocks.front(), "w:p")));
    pugi::xml_node here = clearRange(place);
    pugi::xml_node paragraph = here.parent();
    const auto moveRuns = [&](const pugi::xml_node& from, pugi::xml_node into, pugi::xml_node before) {
        for (pugi::xml_node c = from.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            if (!is(c, "w:pPr")) {
                const bool plain = is(c, "w:r") && !c.child("w:drawing") && !c.child("w:pict") &&
                                   !c.child("mc:AlternateContent");
                pugi::xml_node moved = before ? into.insert_move_before(c, before) : into.append_move(c);
                // Content in scratch may hold bookmarks that aren't in the tables yet. Plain runs
                // are skipped by the same test as in remove().
                if (!plain)
                    index(moved);
            }
            c = next;
        }
    };
    // Goes in before the content. All that is later inserted in front of the anchor then lies
    // behind N_Start, and after a split N_Start stays in the front paragraph.
    insertMarker(here, name + "_Start");
    // One paragraph needs no split. It also has to be handled apart because it would be both the
    // first and the last block below, and its runs would be moved twice.
    if (blocks.size() == 1 && is(blocks.front(), "w:p")) {
        moveRuns(blocks.front(), paragraph, here);
    } else if (!blocks.empty()) {
        pugi::xml_node front = splitAt(here);
        const bool joinFirst = is(blocks.front(), "w:p");
        const bool joinLast = is(blocks.back(), "w:p");
        if (joinFirst)
            moveRuns(blocks.front(), front, {});
        pugi::xml_node pPr = paragraph.child("w:pPr");
        // Only blocks that don't join a neighbour are moved whole. For paragraph, table, paragraph
        // that is index 1 alone; for two paragraphs none; for a single table index 0.
        for (size_t i = joinFirst ? 1 : 0; i < blocks.size() - (joinLast ? 1 : 0); ++i) {
            pugi::xml_node b = paragraph.parent().insert_move_before(blocks[i], paragraph);
            // The copied properties must not bring a section break along, or each such line would
            // end a section.
            if (copyParagraphs && pPr && is(b, "w:p") && !b.child("w:pPr"))
                removeSection(b.prepend_copy(pPr));
            index(b);
        }
        if (joinLast)
            moveRuns(blocks.back(), paragraph, here);
    }
    insertMarker(here, name + "_End");
    // A marker at the very end of a note would be lost on the office's way back.
    if (is(paragraph.parent(), "w:footnote") || is(paragraph.parent(), "w:endnote")) {
        // The marker counts as last when no paragraph or table follows and only ignorable nodes
        // stand behind the anchor. A run with one space is then put after it.
        bool atEnd = !paragraph.next_sibling("w:p") && !paragraph.next_sibling("w:tbl");
        for (pugi::xml_node n = here.next_sibling(); n && atEnd; n = n.next_sibling())
            atEnd = isIgnorable(n);
        if (atEnd) {
            pugi::xml_node run = paragraph.insert_child_after("w:r", here);
            run.append_child("w:t").append_child(pugi::node_pcdata).set_value(" ");
            // Without this attribute Word drops a text that is only a space.
            run.child("w:t").append_attribute("xml:space").set_value("preserve");
        }
    }
    paragraph.remove_child(here);
    if (m_scratch) {
        m_root.remove_child(m_scratch);
        m_scratch = {};
    }
    m_changed = true;
    return true;
}

} // namespace fill::ooxml
