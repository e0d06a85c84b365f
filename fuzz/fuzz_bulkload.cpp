// Loads arbitrary texts through the fast loader and through the widget's own setPlainText, then
// applies the same arbitrary edits, undos and redos to both: the documents must agree after
// every step and the fast one's trees must hold. Input: the text, one byte a character from a
// small alphabet rich in line breaks, up to the first 0xFF byte; then edits of three bytes each,
// among them insertions of many lines at once.
#include "editor/bulkload.h"
#include "tests/editor/docdiff.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const char16_t Alphabet[] = {u'a', u'b', u' ', u'\n', u'\r', 0x2029, 0x2028, 0xFDD0, 0xFDD1,
                             u'x', 0,    0xE00A, u'\t', 0x00E9, 0xD83D, 0xDE00};

QString fromBytes(const std::uint8_t* data, std::size_t size)
{
    QString s;
    s.reserve(qsizetype(size));
    for (std::size_t i = 0; i < size; ++i)
        s += QChar(Alphabet[data[i] % (sizeof Alphabet / sizeof Alphabet[0])]);
    return s;
}

// Once many lines went in at once, the fast document counts fewer undo steps.
bool bulkInserted = false;

void check(QPlainTextEdit& fast, QPlainTextEdit& plain, const char* after)
{
    const QString diff = docdiff::firstDifference(fast.document(), plain.document(), !bulkInserted);
    QString why;
    const bool trees = bulkload::checkTrees(fast.document(), &why);
    if (diff.isEmpty() && trees)
        return;
    std::fprintf(stderr, "after %s: %s%s\n", after, qPrintable(diff), qPrintable(why));
    std::abort();
}

void edit(QTextDocument* doc, bool fast, std::uint8_t kind, std::uint8_t a, std::uint8_t b)
{
    const int length = doc->characterCount() - 1;
    const int from = length ? a * length / 255 : 0;
    const int to = length ? b * length / 255 : 0;
    QTextCursor c(doc);
    switch (kind % 7) {
    case 0: // insert
        c.setPosition(from);
        c.insertText(fromBytes(&b, 1) + fromBytes(&a, 1));
        break;
    case 1: // remove
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        break;
    case 2:
        doc->undo();
        break;
    case 3:
        doc->redo();
        break;
    case 4: // new line
        c.setPosition(from);
        c.insertBlock();
        break;
    case 6: { // many lines over a range, in one piece where the fast path takes them
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        QString lines;
        const std::uint8_t seed[] = {a, b, std::uint8_t(a + b), std::uint8_t(a ^ b)};
        for (int i = 0; i < 70 + a; ++i)
            lines += fromBytes(&seed[i % 4], 1) + (i % 5 == 2 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        lines += fromBytes(&b, 1);
        if (fast)
            bulkInserted = bulkload::insertText(c, lines) == bulkload::Path::Fast || bulkInserted;
        else
            c.insertText(lines);
        break;
    }
    default: // replace a range in one edit block
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        c.beginEditBlock();
        c.insertText(QStringLiteral("r\nr"));
        c.endEditBlock();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QPlainTextEdit fast, plain;
    std::size_t split = 0;
    while (split < size && data[split] != 0xFF)
        ++split;
    const QString text = fromBytes(data, split);
    bulkload::setPlainText(&fast, text);
    bulkload::setPlainText(&plain, text, bulkload::Path::Public);
    bulkInserted = false;
    check(fast, plain, "load");
    for (std::size_t i = split + 1; i + 2 < size; i += 3) {
        edit(fast.document(), true, data[i], data[i + 1], data[i + 2]);
        edit(plain.document(), false, data[i], data[i + 1], data[i + 2]);
        check(fast, plain, "edit");
    }
    return 0;
}
