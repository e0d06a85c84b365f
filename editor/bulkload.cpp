// SPDX-License-Identifier: GPL-3.0-or-later
#include "bulkload.h"

#include "platform/memory.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>
#include <QtGlobal>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The fast path needs the document's private header, and is written against one version's
// layout of it.
#if defined(__has_include)
#if defined(QUILLAN_FAST_LOAD) && __has_include(<private/qtextdocument_p.h>) && QT_VERSION == QT_VERSION_CHECK(6, 4, 2)
#define QUILLAN_BULKLOAD 1
#include <private/qtextdocument_p.h>
#include <private/qtextengine_p.h>
#endif
#endif

namespace editor {

#ifdef QUILLAN_BULKLOAD

namespace {

constexpr char RuntimeVersion[] = "6.4.2";

// Fewer lines than this go in through Qt's own insertion, which is quick enough for them.
constexpr int MinBulkLines = 64;

// Access to a few private members without redefining any class: an explicit instantiation may
// name a private member, and the friend function it defines hands the member pointer out.
template <typename Tag, typename Tag::type Member>
struct Expose {
    friend typename Tag::type member(Tag) { return Member; }
};

using FragmentMapData = QFragmentMapData<QTextFragmentData>;
using BlockMapData = QFragmentMapData<QTextBlockData>;

struct DocText {
    using type = QString QTextDocumentPrivate::*;
    friend type member(DocText);
};
struct DocChangeFrom {
    using type = int QTextDocumentPrivate::*;
    friend type member(DocChangeFrom);
};
struct DocChangeOldLength {
    using type = int QTextDocumentPrivate::*;
    friend type member(DocChangeOldLength);
};
struct DocChangeLength {
    using type = int QTextDocumentPrivate::*;
    friend type member(DocChangeLength);
};
struct FragmentTree {
    using type = FragmentMapData QTextDocumentPrivate::FragmentMap::*;
    friend type member(FragmentTree);
};
struct BlockTree {
    using type = BlockMapData QTextDocumentPrivate::BlockMap::*;
    friend type member(BlockTree);
};

struct DocRevision {
    using type = int QTextDocumentPrivate::*;
    friend type member(DocRevision);
};
struct DocAdjust {
    using type = void (QTextDocumentPrivate::*)(int, int, QTextUndoCommand::Operation);
    friend type member(DocAdjust);
};

template struct Expose<DocText, &QTextDocumentPrivate::text>;
template struct Expose<DocRevision, &QTextDocumentPrivate::revision>;
template struct Expose<DocAdjust, &QTextDocumentPrivate::adjustDocumentChangesAndCursors>;
template struct Expose<DocChangeFrom, &QTextDocumentPrivate::docChangeFrom>;
template struct Expose<DocChangeOldLength, &QTextDocumentPrivate::docChangeOldLength>;
template struct Expose<DocChangeLength, &QTextDocumentPrivate::docChangeLength>;
template struct Expose<FragmentTree, &QTextDocumentPrivate::FragmentMap::data>;
template struct Expose<BlockTree, &QTextDocumentPrivate::BlockMap::data>;

FragmentMapData& fragmentTree(QTextDocumentPrivate* d) { return d->fragmentMap().*member(FragmentTree{}); }
BlockMapData& blockTree(QTextDocumentPrivate* d) { return d->blockMap().*member(BlockTree{}); }
const FragmentMapData& fragmentTree(const QTextDocumentPrivate* d) { return d->fragmentMap().*member(FragmentTree{}); }
const BlockMapData& blockTree(const QTextDocumentPrivate* d) { return d->blockMap().*member(BlockTree{}); }

// The tree's colours (its own enum is private).
constexpr quint32 Red = 0;
constexpr quint32 Black = 1;

inline bool isBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// The first line break in p[i, size), or size: eight characters at a time where the processor
// can, since most of a text is none.
inline qsizetype nextBreak(const char16_t* p, qsizetype i, qsizetype size)
{
#ifdef __SSE2__
    // A break is at most CR or at least U+2029: a saturated difference of zero tells either.
    const __m128i low = _mm_set1_epi16(u'\r');
    const __m128i high = _mm_set1_epi16(short(0x2029));
    const __m128i zero = _mm_setzero_si128();
    for (;;) {
        for (; i + 8 <= size; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i candidates =
                _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(v, low), zero), _mm_cmpeq_epi16(_mm_subs_epu16(high, v), zero));
            if (const int mask = _mm_movemask_epi8(candidates)) {
                i += __builtin_ctz(unsigned(mask)) / 2;
                break;
            }
        }
        for (const qsizetype stop = std::min(size, i + 8); i < stop; ++i)
            if (isBreak(p[i]))
                return i;
        if (i >= size)
            return size;
    }
#else
    for (; i < size; ++i)
        if (isBreak(p[i]))
            return i;
    return size;
#endif
}

bool hasBreak(const QString& text)
{
    for (QChar c : text)
        if (isBreak(c.unicode()))
            return true;
    return false;
}

// Links the nodes order(lo) .. order(hi - 1) as a balanced tree, in that order: each node takes
// the middle of its range, so all leaves lie on the last two levels. The last level, when not
// full, is red, the rest black, which makes every path hold the same number of black nodes.
// Returns the subtree's root and its sizes in sums.
template <class Node, class Order>
quint32 link(Node* nodes, const Order& order, quint32 lo, quint32 hi, quint32 parent, int depth, int redDepth,
             quint32 (&sums)[Node::size_array_max])
{
    if (lo >= hi) {
        for (quint32& s : sums)
            s = 0;
        return 0;
    }
    const quint32 mid = lo + (hi - lo) / 2;
    const quint32 self = order(mid);
    quint32 left[Node::size_array_max];
    quint32 right[Node::size_array_max];
    Node& n = nodes[self];
    n.parent = parent;
    n.left = link(nodes, order, lo, mid, self, depth + 1, redDepth, left);
    n.right = link(nodes, order, mid + 1, hi, self, depth + 1, redDepth, right);
    n.color = depth >= redDepth ? Red : Black;
    for (int k = 0; k < Node::size_array_max; ++k) {
        n.size_left_array[k] = left[k];
        sums[k] = left[k] + n.size_array[k] + right[k];
    }
    return self;
}

// The number of full levels of a balanced tree of count nodes.
int fullLevels(quint64 count)
{
    int levels = 0;
    while ((quint64(1) << (levels + 1)) <= count + 1)
        ++levels;
    return levels;
}

// Nodes 1..count of the array become the whole tree; node 0 is the tree's header.
template <class Node>
void linkAll(QFragmentMapData<Node>& tree, quint32 count, quint32 allocated)
{
    quint32 sums[Node::size_array_max];
    const quint32 root = link(tree.fragments, [](quint32 i) { return i; }, 1, count + 1, 0, 0, fullLevels(count), sums);
    tree.head->root = root;
    tree.head->node_count = count;
    tree.head->allocated = allocated;
    tree.head->freelist = count + 1;
    if (count + 1 < allocated)
        tree.fragments[count + 1].right = 0;
}

// Room for the first edits without growing the arrays at once.
quint32 withSlack(quint32 count) { return count + 1 + count / 64 + 16; }

template <class Node>
bool reserveNodes(QFragmentMapData<Node>& tree, quint32 allocated)
{
    void* grown = std::realloc(tree.fragments, std::size_t(allocated) * sizeof(Node));
    if (!grown)
        return false;
    tree.fragments = static_cast<Node*>(grown);
    // The nodes of a large text: fewer page faults while they are written.
    platform::preferLargePages(grown, std::size_t(allocated) * sizeof(Node));
    return true;
}

// Whether the document is one that emptying leaves as this code expects it (its change since
// the emptying, if the edit is still open, is the one empty block).
bool fresh(const QTextDocumentPrivate* d)
{
    return d->fragmentMap().numNodes() == 1 && d->blockMap().numNodes() == 1 && d->blockMap().firstNode() == 1
        && d->length() == 1;
}

// Writes the text into an emptied document, as QTextCursor::insertText at its start would.
bool fill(QTextDocument* doc, QString&& text, const QTextCharFormat& charFormat)
{
    QTextDocumentPrivate* d = QTextDocumentPrivate::get(doc);
    if (!fresh(d))
        return false;

    // Every block separator points at the one paragraph separator after the text (the line
    // breaks in the text stay in the buffer unused, as with insertText). It goes in before the
    // text is read: the buffer may move as it grows.
    const qsizetype size = text.size();
    const int separatorAt = int(size);
    text.append(QChar::ParagraphSeparator);
    const char16_t* const p = reinterpret_cast<const char16_t*>(text.constData());
    quint32 lines = 1, filled = 0;
    qsizetype lineStart = 0;
    for (qsizetype i = nextBreak(p, 0, size); i < size; i = nextBreak(p, i + 1, size)) {
        const qsizetype lineEnd = i;
        if (p[i] == u'\r' && i + 1 < size && p[i + 1] == u'\n')
            ++i;
        if (lineEnd > lineStart)
            ++filled;
        ++lines;
        lineStart = i + 1;
    }
    if (size > lineStart)
        ++filled;

    FragmentMapData& fragments = fragmentTree(d);
    BlockMapData& blocks = blockTree(d);
    const quint32 oldFragment = fragments.minimum(fragments.root());
    const quint32 oldBlock = blocks.minimum(blocks.root());
    const int blockFormat = blocks.fragments[oldBlock].format;
    const int lastSeparatorFormat = fragments.fragments[oldFragment].format;
    const int format = d->formatCollection()->indexForFormat(charFormat);

    const quint32 fragmentCount = lines + filled;
    const quint32 fragmentRoom = withSlack(fragmentCount);
    const quint32 blockRoom = withSlack(lines);
    // The one block there is, node 1, stays the first, as with an insertion: new blocks come
    // after it. It keeps its layout (which knows its block by the node) and its user data.
    QTextLayout* const firstLayout = blocks.fragments[oldBlock].layout;
    QTextBlockUserData* const firstUserData = blocks.fragments[oldBlock].userData;
    const int firstUserState = blocks.fragments[oldBlock].userState;
    // Should memory run short, nothing has changed yet (a larger array under an unchanged
    // header is still sound): the document stays empty, and the caller hears of it. Qt's own
    // loading would run short too, and fail where it cannot be caught.
    if (!reserveNodes(fragments, fragmentRoom) || !reserveNodes(blocks, blockRoom))
        throw std::bad_alloc();

    d->beginEditBlock();
    const int revision = doc->revision();
    QTextFragmentData* f = fragments.fragments + 1;
    QTextBlockData* b = blocks.fragments + 1;
    auto addLine = [&](qsizetype from, qsizetype to, bool last) {
        const quint32 length = quint32(to - from);
        if (length) {
            f->size_array[0] = length;
            f->stringPosition = int(from);
            f->format = format;
            ++f;
        }
        f->size_array[0] = 1;
        f->stringPosition = separatorAt;
        f->format = last ? lastSeparatorFormat : format;
        ++f;
        b->size_array[0] = length + 1;
        b->size_array[1] = 1;   // blocks
        b->size_array[2] = 1;   // lines: what the plain text layout sets for a visible block
        b->format = blockFormat;
        b->initialize();
        b->revision = revision;
        if (b == blocks.fragments + 1) {
            b->layout = firstLayout;
            b->userData = firstUserData;
            b->userState = firstUserState;
        }
        ++b;
    };
    lineStart = 0;
    for (qsizetype i = nextBreak(p, 0, size); i < size; i = nextBreak(p, i + 1, size)) {
        const qsizetype lineEnd = i;
        if (p[i] == u'\r' && i + 1 < size && p[i + 1] == u'\n')
            ++i;
        addLine(lineStart, lineEnd, false);
        lineStart = i + 1;
    }
    addLine(lineStart, size, true);
    Q_ASSERT(f == fragments.fragments + fragmentCount + 1);
    Q_ASSERT(b == blocks.fragments + lines + 1);

    linkAll(fragments, fragmentCount, fragmentRoom);
    linkAll(blocks, lines, blockRoom);
    d->*member(DocText{}) = std::move(text);

    // One change from the start over the whole new document, as Qt's own load reports it; the
    // layout and the widget hear of it when the edit ends.
    d->*member(DocChangeFrom{}) = 0;
    d->*member(DocChangeOldLength{}) = 0;
    d->*member(DocChangeLength{}) = d->length();
    // The insertion would have dropped what the first block's layout knew of its old text; and
    // setPlainText selects the whole text before the edit ends, which lays out the last block.
    if (firstLayout)
        firstLayout->engine()->invalidate();
    doc->documentLayout()->blockBoundingRect(doc->lastBlock());
    d->endEditBlock();
    if (doc->isModified())
        doc->setModified(false);
    return true;
}

// ---- inserting whole lines into a document that has text

// Room for extra nodes beyond the array's end, made before any change so that a shortage of
// memory leaves the tree as it was (false). The tree's allocated count still ends at the old
// end: the room becomes the tree's only when takeNode first needs a node there.
template <class Node>
bool reserveRoom(QFragmentMapData<Node>& tree, quint32 extra, quint32& room)
{
    const quint64 wanted = quint64(tree.head->allocated) + extra;
    if (wanted >= quint64(INT_MAX))
        return false;
    if (!reserveNodes(tree, quint32(wanted)))
        return false;
    room = quint32(wanted);
    return true;
}

// A node from the free list, by the rule the tree's own allocation keeps. The list runs through
// the nodes' right links, a 0 meaning the node after; it may end at the array's end (a node
// freed while the array was full links to it), and there is nothing to read: the end is where
// the reserved room starts, whose first node is written before the walk goes on.
template <class Node>
quint32 takeNode(QFragmentMapData<Node>& tree, quint32 room)
{
    const quint32 node = tree.head->freelist;
    if (node == tree.head->allocated) {
        Q_ASSERT(node < room);
        tree.head->allocated = room;
        tree.fragments[node].right = 0;
    }
    quint32 next = tree.fragments[node].right;
    if (!next) {
        next = node + 1;
        if (next < tree.head->allocated)
            tree.fragments[next].right = 0;
    }
    tree.head->freelist = next;
    return node;
}

template <class Node>
void giveBack(QFragmentMapData<Node>& tree, quint32 node)
{
    tree.fragments[node].right = tree.head->freelist;
    tree.head->freelist = node;
}

template <class Node>
void relink(QFragmentMapData<Node>& tree, const std::vector<quint32>& order)
{
    const quint32 count = quint32(order.size());
    quint32 sums[Node::size_array_max];
    tree.head->root = link(tree.fragments, [&order](quint32 i) { return order[i]; }, 0, count, 0, 0,
                           fullLevels(count), sums);
    tree.head->node_count = count;
}

// Lines that went into a document in one piece: in the document, whole blocks from position
// `at` on (`length` characters, separators included); in its buffer, the text of the lines
// with their breaks as they came, at [from, from + size), and one paragraph separator at
// separatorAt that all their block separators point at.
struct Lines {
    int at = 0;
    int length = 0;
    int from = 0;
    int size = 0;
    int separatorAt = 0;
    int format = 0;
    int blockFormat = 0;
};

// Calls visit(start, end) for each line of a run of text that ends in a break.
template <class Visit>
void forEachLine(const char16_t* p, qsizetype size, Visit visit)
{
    qsizetype lineStart = 0;
    for (qsizetype i = nextBreak(p, 0, size); i < size; i = nextBreak(p, i + 1, size)) {
        const qsizetype lineEnd = i;
        if (p[i] == u'\r' && i + 1 < size && p[i + 1] == u'\n')
            ++i;
        visit(lineStart, lineEnd);
        lineStart = i + 1;
    }
}

// Whether position at starts a block and a fragment.
bool atBlockStart(const QTextDocumentPrivate* d, int at)
{
    const FragmentMapData& fragments = fragmentTree(d);
    const BlockMapData& blocks = blockTree(d);
    const quint32 f = fragments.findNode(at);
    const quint32 b = blocks.findNode(at);
    return f && b && fragments.position(f) == quint32(at) && blocks.position(b) == quint32(at);
}

// The slow way, for a document that is not as the lines left it: Qt's own insertion, one line
// after the other (inside an undo or redo, where it records nothing).
void insertOneByOne(QTextDocumentPrivate* d, const Lines& l)
{
    const QString& buffer = d->*member(DocText{});
    int at = l.at;
    forEachLine(reinterpret_cast<const char16_t*>(buffer.constData()) + l.from, l.size,
                [&](qsizetype start, qsizetype end) {
                    d->insert(at, l.from + int(start), int(end - start), l.format);
                    at += int(end - start);
                    d->insertBlock(at, l.blockFormat, l.format);
                    ++at;
                });
}

// Puts the lines into the document's trees before the block at l.at: the new nodes are spliced
// into each tree's order, and both trees are linked again as balanced trees. That costs one
// pass over the trees, against some fifteen tree walks a line for an insertion line by line.
void insertLines(QTextDocumentPrivate* d, const Lines& l)
{
    FragmentMapData& fragments = fragmentTree(d);
    BlockMapData& blocks = blockTree(d);
    const char16_t* const p = reinterpret_cast<const char16_t*>((d->*member(DocText{})).constData()) + l.from;
    quint32 lines = 0, filled = 0;
    forEachLine(p, l.size, [&](qsizetype start, qsizetype end) {
        ++lines;
        filled += end > start ? 1 : 0;
    });
    quint32 fragmentRoom = 0, blockRoom = 0;
    if (!atBlockStart(d, l.at) || !reserveRoom(fragments, lines + filled, fragmentRoom)
        || !reserveRoom(blocks, lines, blockRoom)) {
        insertOneByOne(d, l);
        return;
    }
    const quint32 fragmentAt = fragments.findNode(l.at);
    const quint32 blockAt = blocks.findNode(l.at);
    const int revision = d->*member(DocRevision{});

    std::vector<quint32> order;
    order.reserve(std::size_t(fragments.head->node_count) + lines + filled);
    for (quint32 n = fragments.minimum(fragments.root()); n; n = fragments.next(n)) {
        if (n == fragmentAt) {
            forEachLine(p, l.size, [&](qsizetype start, qsizetype end) {
                if (end > start) {
                    const quint32 f = takeNode(fragments, fragmentRoom);
                    QTextFragmentData& F = fragments.fragments[f];
                    F.size_array[0] = quint32(end - start);
                    F.stringPosition = l.from + int(start);
                    F.format = l.format;
                    order.push_back(f);
                }
                const quint32 s = takeNode(fragments, fragmentRoom);
                QTextFragmentData& S = fragments.fragments[s];
                S.size_array[0] = 1;
                S.stringPosition = l.separatorAt;
                S.format = l.format;
                order.push_back(s);
            });
        }
        order.push_back(n);
    }
    relink(fragments, order);

    order.clear();
    order.reserve(std::size_t(blocks.head->node_count) + lines);
    for (quint32 n = blocks.minimum(blocks.root()); n; n = blocks.next(n)) {
        if (n == blockAt) {
            forEachLine(p, l.size, [&](qsizetype start, qsizetype end) {
                const quint32 b = takeNode(blocks, blockRoom);
                QTextBlockData& B = blocks.fragments[b];
                B.size_array[0] = quint32(end - start) + 1;
                B.size_array[1] = 1;   // blocks
                B.size_array[2] = 1;   // lines, as for any new block until it is laid out
                B.format = l.blockFormat;
                B.initialize();
                B.revision = revision;
                order.push_back(b);
            });
        }
        order.push_back(n);
    }
    relink(blocks, order);

    // The cursors move, and the change is recorded for the signals, as for one insertion.
    (d->*member(DocAdjust{}))(l.at, l.length, QTextUndoCommand::MoveCursor);
}

// Takes the lines out of the document again: the whole blocks of [at, at + length).
void removeLines(QTextDocumentPrivate* d, const Lines& l)
{
    if (!atBlockStart(d, l.at) || !atBlockStart(d, l.at + l.length)) {
        d->remove(l.at, l.length);
        return;
    }
    FragmentMapData& fragments = fragmentTree(d);
    BlockMapData& blocks = blockTree(d);
    const auto without = [](auto& tree, quint32 first, quint32 end, std::vector<quint32>& kept,
                            std::vector<quint32>& gone) {
        kept.reserve(tree.head->node_count);
        bool inside = false;
        for (quint32 n = tree.minimum(tree.root()); n; n = tree.next(n)) {
            if (n == first)
                inside = true;
            if (n == end)
                inside = false;
            (inside ? gone : kept).push_back(n);
        }
    };
    std::vector<quint32> kept, gone;
    without(fragments, fragments.findNode(l.at), fragments.findNode(l.at + l.length), kept, gone);
    // Nodes go back to the free list only once the walk, which follows their links, is over.
    for (quint32 n : gone)
        giveBack(fragments, n);
    relink(fragments, kept);

    kept.clear();
    gone.clear();
    without(blocks, blocks.findNode(l.at), blocks.findNode(l.at + l.length), kept, gone);
    for (quint32 n : gone) {
        blocks.fragments[n].free();
        giveBack(blocks, n);
    }
    relink(blocks, kept);

    (d->*member(DocAdjust{}))(l.at, -l.length, QTextUndoCommand::MoveCursor);
}

// The undo step of lines put in by insertText: taking them out and putting them back, each in
// one pass. The document's own undo runs it, between the steps of the edges it recorded itself.
class PastedLines final : public QAbstractUndoItem {
public:
    PastedLines(QTextDocument* document, const Lines& lines) : m_document(document), m_lines(lines) {}
    void undo() override { removeLines(QTextDocumentPrivate::get(m_document), m_lines); }
    void redo() override { insertLines(QTextDocumentPrivate::get(m_document), m_lines); }

private:
    QTextDocument* m_document;
    Lines m_lines;
};

// The undo step of lines taken out by removeText: putting them back from the copy of them kept
// in the buffer, and taking them out again.
class CutLines final : public QAbstractUndoItem {
public:
    CutLines(QTextDocument* document, const Lines& lines) : m_document(document), m_lines(lines) {}
    void undo() override { insertLines(QTextDocumentPrivate::get(m_document), m_lines); }
    void redo() override { removeLines(QTextDocumentPrivate::get(m_document), m_lines); }

private:
    QTextDocument* m_document;
    Lines m_lines;
};

template <class Node>
bool checkTree(const QFragmentMapData<Node>& tree, const char* name, QString* why)
{
    auto fail = [&](const QString& what) {
        if (why)
            *why = QString::fromLatin1(name) + QStringLiteral(": ") + what;
        return false;
    };
    const quint32 root = tree.head->root;
    if (root && (tree.fragments[root].parent != 0 || tree.fragments[root].color != Black))
        return fail(QStringLiteral("bad root"));
    quint32 visited = 0;
    int blackHeight = -1;
    // Depth-first over the tree with an explicit stack: node, its black count so far.
    struct Item {
        quint32 node;
        int blacks;
    };
    std::vector<Item> stack;
    if (root)
        stack.push_back({root, 0});
    while (!stack.empty()) {
        const Item it = stack.back();
        stack.pop_back();
        const Node& n = tree.fragments[it.node];
        if (it.node >= tree.head->allocated)
            return fail(QStringLiteral("node outside the array"));
        ++visited;
        const int blacks = it.blacks + (n.color == Black ? 1 : 0);
        for (quint32 child : {n.left, n.right}) {
            if (!child) {
                if (blackHeight < 0)
                    blackHeight = blacks;
                else if (blackHeight != blacks)
                    return fail(QStringLiteral("black heights differ"));
                continue;
            }
            if (tree.fragments[child].parent != it.node)
                return fail(QStringLiteral("parent link broken at %1").arg(child));
            if (n.color == Red && tree.fragments[child].color == Red)
                return fail(QStringLiteral("red under red at %1").arg(child));
            stack.push_back({child, blacks});
        }
        if (visited > tree.head->node_count)
            return fail(QStringLiteral("more nodes than counted (a cycle?)"));
    }
    if (visited != tree.head->node_count)
        return fail(QStringLiteral("%1 nodes reached, %2 counted").arg(visited).arg(tree.head->node_count));
    // Each node's left sizes must be the sums over its left subtree.
    struct Sum {
        static bool run(const QFragmentMapData<Node>& t, quint32 n, quint64 (&out)[Node::size_array_max])
        {
            if (!n) {
                for (quint64& s : out)
                    s = 0;
                return true;
            }
            quint64 l[Node::size_array_max], r[Node::size_array_max];
            if (!run(t, t.fragments[n].left, l) || !run(t, t.fragments[n].right, r))
                return false;
            for (int k = 0; k < Node::size_array_max; ++k) {
                if (t.fragments[n].size_left_array[k] != l[k])
                    return false;
                out[k] = l[k] + t.fragments[n].size_array[k] + r[k];
            }
            return true;
        }
    };
    quint64 sums[Node::size_array_max];
    if (!Sum::run(tree, root, sums))
        return fail(QStringLiteral("a left size is wrong"));
    return true;
}

} // namespace

bool builtIn() { return true; }

namespace {
Path insertWhole(QTextCursor& cursor, const QString& text);
bool treesHold(const QTextDocument* document, QString* why);
bool selfTest();
} // namespace

bool available()
{
    static const bool works = std::strcmp(qVersion(), RuntimeVersion) == 0 && selfTest();
    return works;
}

Path setPlainText(QPlainTextEdit* edit, QString text, Path wanted)
{
    QTextDocument* doc = edit->document();
    // A text of one line goes in as one piece either way; and left to the public path, it sits
    // at the end of the document's buffer as there, so that typing after it joins its piece.
    const bool fast = wanted == Path::Fast && available() && hasBreak(text) && doc->maximumBlockCount() <= 0
        && qobject_cast<QPlainTextDocumentLayout*>(doc->documentLayout())
        && !QTextDocumentPrivate::get(doc)->isInEditBlock() && text.size() < INT_MAX / 2;
    if (!fast) {
        edit->setPlainText(text);
        return Path::Public;
    }
    // The format the widget would give the text, taken before the document is emptied.
    QTextCharFormat format = edit->textCursor().charFormat();
    format.clearProperty(QTextFormat::ObjectIndex);
    // Emptied and filled in one edit, so that the document tells of the load as in Qt's own:
    // the old text removed, then the whole new document inserted. And as there, undo is off
    // while it goes in, which makes the document modified until the load is over: that is how
    // the window learns of a new text.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    bool filled = false;
    {
        struct Edit {
            QTextCursor cursor;
            explicit Edit(QTextDocument* doc) : cursor(doc) { cursor.beginEditBlock(); }
            ~Edit() { cursor.endEditBlock(); }
            Edit(const Edit&) = delete;
            Edit& operator=(const Edit&) = delete;
        } edit_(doc);
        edit->setPlainText(QString());
        filled = fill(doc, std::move(text), format);
    }
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
    if (filled) {
        // As setPlainText does last: the caret's block is laid out and scrolled to.
        edit->ensureCursorVisible();
        return Path::Fast;
    }
    edit->setPlainText(text);
    return Path::Public;
}

Path insertText(QTextCursor& cursor, const QString& text, Path wanted)
{
    QTextDocument* doc = cursor.document();
    if (wanted != Path::Fast || !doc || !available() || doc->maximumBlockCount() > 0
        || !qobject_cast<QPlainTextDocumentLayout*>(doc->documentLayout()) || !doc->rootFrame()->childFrames().isEmpty()
        || text.size() >= INT_MAX / 4 || doc->characterCount() >= INT_MAX / 4) {
        cursor.insertText(text);
        return Path::Public;
    }
    return insertWhole(cursor, text);
}

Path removeText(QTextCursor& cursor, Path wanted)
{
    QTextDocument* doc = cursor.document();
    const auto publicPath = [&] {
        cursor.removeSelectedText();
        return Path::Public;
    };
    if (wanted != Path::Fast || !doc || !cursor.hasSelection() || !available() || doc->maximumBlockCount() > 0
        || !qobject_cast<QPlainTextDocumentLayout*>(doc->documentLayout()) || !doc->rootFrame()->childFrames().isEmpty()
        || doc->characterCount() >= INT_MAX / 4)
        return publicPath();
    // The whole blocks inside the selection go in one pass; the ends around them, Qt takes out.
    const int start = cursor.selectionStart();
    const QTextBlock startBlock = doc->findBlock(start);
    const QTextBlock first = startBlock.position() == start ? startBlock : startBlock.next();
    const QTextBlock end = doc->findBlock(cursor.selectionEnd());
    if (!first.isValid() || end.blockNumber() - first.blockNumber() < MinBulkLines)
        return publicPath();
    QTextDocumentPrivate* d = QTextDocumentPrivate::get(doc);
    Lines l;
    l.at = first.position();
    l.length = end.position() - l.at;
    // Put back in one pass, the lines must be of one format and one block format, as the lines
    // insertText puts in are: text that holds others goes the public way.
    const FragmentMapData& fragments = fragmentTree(d);
    const BlockMapData& blocks = blockTree(d);
    const quint32 firstFragment = fragments.findNode(l.at);
    l.format = fragments.fragments[firstFragment].format;
    l.blockFormat = blocks.fragments[blocks.findNode(l.at)].format;
    // The runs in order, counted by their sizes (a position is a walk up the tree).
    const auto forEachRun = [&](auto&& visit) {
        qint64 left = l.length;
        for (quint32 n = firstFragment; n && left > 0; n = fragments.next(n)) {
            left -= fragments.fragments[n].size_array[0];
            visit(fragments.fragments[n]);
        }
    };
    bool one = true;
    forEachRun([&](const QTextFragmentData& f) { one = one && f.format == l.format; });
    const int count = end.blockNumber() - first.blockNumber();
    quint32 b = blocks.findNode(l.at);
    for (int k = 0; one && k < count; ++k, b = blocks.next(b))
        one = blocks.fragments[b].format == l.blockFormat;
    if (!one)
        return publicPath();

    QString& buffer = d->*member(DocText{});
    const char16_t* const text = reinterpret_cast<const char16_t*>(buffer.constData());
    // Lines as a load or a paste left them lie in the buffer in order, with their breaks
    // between them: their undo reads them there. The buffer is read as insertLines splits it,
    // and each line must be the block's text.
    bool inPlace = true;
    qint64 from = -1;    // where the first line starts in the buffer
    qint64 at = -1;      // where the next line starts
    forEachRun([&](const QTextFragmentData& f) {
        if (!inPlace)
            return;
        if (f.size_array[0] != 1 || text[f.stringPosition] != 0x2029) {
            // Text of a line: where the line, or its text so far, ends.
            if (from < 0)
                from = at = f.stringPosition;
            inPlace = f.stringPosition == at;
            at += f.size_array[0];
            return;
        }
        // The block's end: its text must be followed by a break in the buffer, read as one
        // break as insertLines reads it.
        inPlace = from >= 0 && at < buffer.size() && isBreak(text[at]);
        if (!inPlace)
            return;
        at += text[at] == u'\r' && at + 1 < buffer.size() && text[at + 1] == u'\n' ? 2 : 1;
        l.separatorAt = f.stringPosition;
    });
    if (inPlace) {
        l.from = int(from);
        l.size = int(at - from);
    } else {
        // A copy of the lines for their undo, at the end of the buffer, where Qt's own removal
        // would keep them too. Room made first: the runs are copied from the buffer into
        // itself, which then stays put.
        l.from = int(buffer.size());
        l.size = l.length;
        l.separatorAt = l.from + l.size;
        buffer.reserve(buffer.size() + l.length + 1);
        forEachRun([&](const QTextFragmentData& f) {
            buffer.append(QStringView(buffer.constData() + f.stringPosition, f.size_array[0]));
        });
        buffer.append(QChar::ParagraphSeparator);
    }

    d->beginEditBlock();
    removeLines(d, l);
    if (d->isUndoRedoEnabled())
        d->appendUndoItem(new CutLines(doc, l));
    // The cursor's selection moved with the text: what is left of it is the ends.
    cursor.removeSelectedText();
    d->endEditBlock();
    return Path::Fast;
}

namespace {

Path insertWhole(QTextCursor& cursor, const QString& text)
{
    QTextDocument* doc = cursor.document();
    const auto publicPath = [&] {
        cursor.insertText(text);
        return Path::Public;
    };
    // The lines between the first break and the last go in as whole blocks; what comes before
    // and after them, Qt puts in itself.
    const char16_t* const p = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype firstLine = -1, firstEnd = -1, lastEnd = -1;
    int breaks = 0;
    forEachLine(p, text.size(), [&](qsizetype, qsizetype end) {
        const qsizetype after = end + (p[end] == u'\r' && end + 1 < text.size() && p[end + 1] == u'\n' ? 2 : 1);
        if (firstEnd < 0) {
            firstLine = end;
            firstEnd = after;
        }
        lastEnd = after;
        ++breaks;
    });
    const int middle = breaks - 1;
    if (middle < MinBulkLines || qint64(middle) * 16 < doc->blockCount())
        return publicPath();

    QTextDocumentPrivate* d = QTextDocumentPrivate::get(doc);
    // The formats insertText would use, taken before the selection goes.
    QTextCharFormat format = cursor.charFormat();
    format.clearProperty(QTextFormat::ObjectType);
    format.clearProperty(QTextFormat::ObjectIndex);
    d->beginEditBlock();
    cursor.removeSelectedText();
    const int formatIndex = d->formatCollection()->indexForFormat(format);
    const int blockFormatIndex = d->formatCollection()->indexForFormat(cursor.blockFormat());
    // The buffer as insertText leaves it: the whole text, then the separators it adds. So
    // the last piece does not end where the next typed text will start, which would make the
    // typing part of this step of undo.
    QString& buffer = d->*member(DocText{});
    const int textAt = int(buffer.size());
    buffer.append(text);
    d->insert(cursor.position(), textAt, int(firstLine), formatIndex);
    d->insertBlock(cursor.position(), blockFormatIndex, formatIndex);

    Lines l;
    l.at = cursor.position();
    l.from = textAt + int(firstEnd);
    l.size = int(lastEnd - firstEnd);
    l.separatorAt = int(buffer.size());
    buffer.append(QChar::ParagraphSeparator);
    forEachLine(p + firstEnd, l.size, [&l](qsizetype start, qsizetype end) { l.length += int(end - start) + 1; });
    l.format = formatIndex;
    l.blockFormat = blockFormatIndex;
    insertLines(d, l);
    if (d->isUndoRedoEnabled())
        d->appendUndoItem(new PastedLines(doc, l));

    if (lastEnd < text.size())
        d->insert(cursor.position(), textAt + int(lastEnd), int(text.size() - lastEnd), formatIndex);
    d->endEditBlock();
    // As insertText ends: the caret's place for moves up and down is taken again.
    cursor.setPosition(cursor.position());
    return Path::Fast;
}

bool treesHold(const QTextDocument* document, QString* why)
{
    const QTextDocumentPrivate* d = QTextDocumentPrivate::get(document);
    const FragmentMapData& fragments = fragmentTree(d);
    const BlockMapData& blocks = blockTree(d);
    if (!checkTree(fragments, "fragments", why) || !checkTree(blocks, "blocks", why))
        return false;
    if (fragments.length() != blocks.length()) {
        if (why)
            *why = QStringLiteral("the trees' lengths differ");
        return false;
    }
    // Each block ends in a separator of its own fragment, and every fragment lies in the buffer.
    const QString& buffer = d->*member(DocText{});
    for (quint32 n = fragments.minimum(fragments.root()); n; n = fragments.next(n)) {
        const QTextFragmentData& f = fragments.fragments[n];
        if (f.stringPosition < 0 || qsizetype(f.stringPosition) + f.size_array[0] > buffer.size()) {
            if (why)
                *why = QStringLiteral("a fragment outside the buffer");
            return false;
        }
    }
    for (quint32 n = blocks.minimum(blocks.root()); n; n = blocks.next(n)) {
        const int end = int(blocks.position(n) + blocks.fragments[n].size_array[0]) - 1;
        const quint32 f = fragments.findNode(end);
        if (!f || fragments.size(f) != 1 || fragments.position(f) != quint32(end)
            || buffer.at(fragments.fragments[f].stringPosition) != QChar::ParagraphSeparator) {
            if (why)
                *why = QStringLiteral("block at %1 does not end in a separator").arg(blocks.position(n));
            return false;
        }
    }
    return true;
}

// The trees written for a tiny text, lines put into it, and their undo and redo, checked: where
// the internals differ from those this was written for in a way the version does not tell,
// the public path is taken for good.
bool selfTest()
{
    QTextDocument doc;
    doc.setDocumentLayout(new QPlainTextDocumentLayout(&doc));
    const auto sound = [&doc](int blocks, const QString& raw) {
        return treesHold(&doc, nullptr) && doc.blockCount() == blocks && doc.toRawText() == raw;
    };
    const QChar sep = QChar::ParagraphSeparator;
    const QString loaded = QStringLiteral("a%1bc%1%1d").arg(sep);
    if (!fill(&doc, QStringLiteral("a\nbc\r\n\nd"), QTextCharFormat()) || !sound(4, loaded))
        return false;
    QString lines, raw;
    for (int i = 0; i < MinBulkLines + 8; ++i) {
        lines += QStringLiteral("x%1\n").arg(i);
        raw += QStringLiteral("x%1").arg(i) + sep;
    }
    QTextCursor cursor(&doc);
    cursor.setPosition(doc.findBlockByNumber(1).position());
    if (insertWhole(cursor, lines) != Path::Fast || !sound(4 + MinBulkLines + 8, QString(loaded).insert(2, raw)))
        return false;
    doc.undo();
    if (!sound(4, loaded))
        return false;
    doc.redo();
    return sound(4 + MinBulkLines + 8, QString(loaded).insert(2, raw));
}

} // namespace

bool checkTrees(const QTextDocument* document, QString* why) { return !available() || treesHold(document, why); }

RawReader::RawReader(const QTextDocument* document, int from) : m_document(document), m_position(from)
{
    if (!available())
        return;
    const QTextDocumentPrivate* d = QTextDocumentPrivate::get(document);
    const FragmentMapData& fragments = fragmentTree(d);
    m_buffer = &(d->*member(DocText{}));
    m_node = fragments.findNode(from);
    m_offset = m_node ? from - int(fragments.position(m_node)) : 0;
}

QStringView RawReader::next(int to)
{
    if (!m_buffer || !m_node || m_position >= to)
        return {};
    const FragmentMapData& fragments = fragmentTree(QTextDocumentPrivate::get(m_document));
    const QTextFragmentData& f = fragments.fragments[m_node];
    const int count = std::min(int(f.size_array[0]) - m_offset, to - m_position);
    const QStringView run(m_buffer->constData() + f.stringPosition + m_offset, count);
    m_position += count;
    m_offset += count;
    if (m_offset == int(f.size_array[0])) {
        m_node = fragments.next(m_node);
        m_offset = 0;
    }
    return run;
}

#else // no fast path in this build

RawReader::RawReader(const QTextDocument*, int) {}

QStringView RawReader::next(int) { return {}; }

bool builtIn() { return false; }

bool available() { return false; }

Path setPlainText(QPlainTextEdit* edit, QString text, Path)
{
    edit->setPlainText(text);
    return Path::Public;
}

Path insertText(QTextCursor& cursor, const QString& text, Path)
{
    cursor.insertText(text);
    return Path::Public;
}

Path removeText(QTextCursor& cursor, Path)
{
    cursor.removeSelectedText();
    return Path::Public;
}

bool checkTrees(const QTextDocument*, QString*) { return true; }

#endif

} // namespace editor
