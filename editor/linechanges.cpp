// SPDX-License-Identifier: GPL-3.0-or-later
#include "linechanges.h"

#include "editor/editortext.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace editor {

namespace {
const QString CrLf = QStringLiteral("\r\n");
} // namespace

qsizetype nextBreak(QStringView text, qsizetype from)
{
    for (qsizetype lf = from + 1;; ++lf) {
        lf = text.indexOf(u'\n', lf);
        if (lf < 0 || text[lf - 1] == u'\r')
            return lf < 0 ? -1 : lf - 1;
    }
}

qsizetype lineCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    qsizetype count = 1;
    for (qsizetype at = nextBreak(text, 0); at >= 0; at = nextBreak(text, at + 2))
        ++count;
    return count;
}

QString changeLines(const QString& text, const std::vector<LineChange>& changes)
{
    if (changes.empty())
        return text;
    // The output is made of spans of whole lines, joined by CR LF: runs of the text's own lines
    // (each a span of the text) and the new lines.
    QString out;
    out.reserve(text.size() + 64);
    bool first = true;
    const auto put = [&](QStringView span) {
        if (!first)
            out += CrLf;
        out += span;
        first = false;
    };
    const qsizetype count = lineCount(text);
    qsizetype line = 0;   // the next line of the text
    qsizetype at = 0;     // where it starts
    // Moves past the lines [line, to), giving them to put when keep is set.
    const auto pass = [&](qsizetype to, bool keep) {
        if (to <= line)
            return;
        qsizetype end = at;
        for (qsizetype k = line; k < to; ++k) {
            const qsizetype e = nextBreak(text, end);
            end = k + 1 < to ? e + 2 : (e < 0 ? text.size() : e);
        }
        if (keep)
            put(QStringView(text).mid(at, end - at));
        line = to;
        at = to < count ? end + 2 : text.size();
    };
    for (const LineChange& change : changes) {
        pass(change.from, true);
        pass(change.to, false);
        for (const QString& l : change.lines)
            put(l);
    }
    pass(count, true);
    return out;
}

bool linesAreBlocks(const QTextDocument* document, qsizetype lineCount)
{
    return lineCount == (document->isEmpty() ? 0 : document->blockCount());
}

void changeLines(QTextDocument* document, const std::vector<LineChange>& changes)
{
    if (changes.empty())
        return;
    const qsizetype count = document->isEmpty() ? 0 : document->blockCount();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // From the last change to the first, so that the lines of each are still where they were.
    for (auto c = changes.rbegin(); c != changes.rend(); ++c) {
        const QString lines = toWidget(c->lines.join(CrLf));
        const bool some = !c->lines.isEmpty();
        const int end = document->characterCount() - 1;
        if (c->to < count) {
            // Whole lines, each with the break after it.
            cursor.setPosition(document->findBlockByNumber(int(c->from)).position());
            cursor.setPosition(document->findBlockByNumber(int(c->to)).position(), QTextCursor::KeepAnchor);
            cursor.insertText(some ? lines + u'\n' : QString());
        } else if (c->from > 0) {
            // On to the end: from the break after the line before.
            const QTextBlock before = document->findBlockByNumber(int(c->from - 1));
            cursor.setPosition(before.position() + before.length() - 1);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            cursor.insertText(some ? u'\n' + lines : QString());
        } else {
            cursor.setPosition(0);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            cursor.insertText(lines);
        }
    }
    cursor.endEditBlock();
}

} // namespace editor
