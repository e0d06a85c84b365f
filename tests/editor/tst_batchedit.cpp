// SPDX-License-Identifier: GPL-3.0-or-later
// The editor widget: highlighting only what is shown, the gutter, the current line, zoom,
// wrap and drops.
#include "editor/batchedit.h"
#include "editor/editortext.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMimeData>
#include <QToolTip>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QtTest>

using language::TokenKind;

namespace {

// Puts texts into a real editor widget, lets it paint, and compares the colours, repainted areas,
// gutter, marks, current line, zoom, wrapping and drops with what is expected. Colours are read
// from the formats in each block's layout and matched against the editor's own colour for each
// token kind. The formats come with painting, so a test that edits or scrolls paints, or waits for
// a paint, before it reads them. Tests that measure painting first let pending events run, so that
// older paints are not counted. Long texts are one line repeated and joined without a last break,
// which gives exactly as many blocks as asked for.
QString lines(int n, const QString& line)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << line;
    return out.join(QLatin1Char('\n'));
}

// The formats a block was given, as "start+length" with the kind whose colour it has.
QStringList formatsOf(const editor::BatchEdit& edit, int blockNumber)
{
    const QTextBlock block = edit.document()->findBlockByNumber(blockNumber);
    QStringList out;
    // These ranges lie in the block's layout and not in the document's text formats, so reading
    // them shows the highlighting alone.
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        QString kind = QStringLiteral("?");
        // The kind is found again by its colour; a colour that belongs to none of these kinds
        // stays "?". The loop runs on after a match, so of two kinds with one colour the later
        // would be named.
        for (TokenKind k : {TokenKind::Keyword, TokenKind::Label, TokenKind::Comment, TokenKind::Variable,
                            TokenKind::String, TokenKind::Operator, TokenKind::EchoOff})
            if (r.format.foreground().color() == edit.colorOf(k))
                kind = QString::number(int(k));
        // For a line that starts with a coloured "echo" this gives "0+4:0": start 0, length 4,
        // kind 0.
        out << QStringLiteral("%1+%2:%3").arg(r.start).arg(r.length).arg(kind);
    }
    return out;
}

// A block's colours as the reader's tables show them: each coloured span in brackets, its
// colour class first (K keyword, L label, C comment, V variable, S string, O operator, @).
QString colouredOf(const editor::BatchEdit& edit, int blockNumber)
{
    const QTextBlock block = edit.document()->findBlockByNumber(blockNumber);
    const QString text = block.text();
    // Indexed by the number of the kind, so the letters must stand in the order of the TokenKind
    // values; a kind added among them shifts the letters after it.
    static const char* const names[] = {"K", "L", "C", "V", "S", "O", "@"};
    QString out;
    int at = 0;
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        QString kind = QStringLiteral("?");
        for (TokenKind k : {TokenKind::Keyword, TokenKind::Label, TokenKind::Comment, TokenKind::Variable,
                            TokenKind::String, TokenKind::Operator, TokenKind::EchoOff})
            if (r.format.foreground().color() == edit.colorOf(k))
                kind = QLatin1String(names[int(k)]);
        // Text between the end of the last span and this one is copied without brackets. This
        // needs the ranges in ascending order and not overlapping. "echo b)" with its first word
        // and its ")" coloured becomes "[K:echo] b[O:)]".
        out += text.mid(at, r.start - at) + QLatin1Char('[') + kind + QLatin1Char(':') + text.mid(r.start, r.length)
            + QLatin1Char(']');
        at = r.start + r.length;
    }
    return out + text.mid(at);
}

QPalette darkPalette()
{
    // Roles not set here keep the values of the default palette. Base is the one the contrast test
    // measures against.
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
    p.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Text, QColor(0xdc, 0xdc, 0xdc));
    p.setColor(QPalette::Highlight, QColor(0x26, 0x4f, 0x78));
    return p;
}

// Relative luminance contrast, as accessibility guidelines define it.
double contrast(const QColor& a, const QColor& b)
{
    auto lum = [](const QColor& c) {
        // Undoes the sRGB curve of one channel: a straight line near black, a power above it. The
        // weights below add up to 1, so white has luminance 1 and black 0.
        auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    // The lighter colour goes on top whichever way the two are passed. Equal colours give 1, and
    // black against white gives 1.05 / 0.05 = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// A drag entering the editor and dropped there, as the toolkit delivers it.
void drop(editor::BatchEdit& edit, QMimeData& mime)
{
    const QPoint at(10, 10);
    // The enter has to come first: Qt passes the move and the drop on only to a widget that has
    // accepted the drag. Events go to the viewport, which is what the pointer is over in a scroll
    // area.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &move);
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &dropped);
}

// An editor in a window of fixed small size, so that in a long text most lines are out of view. By
// the end of the constructor the lines in view have been painted, and so have their colours.
struct Shown {
    editor::BatchEdit edit;
    explicit Shown(const QString& text)
    {
        edit.resize(500, 200);
        edit.setPlainText(text);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        paint();
    }
    // Unlike update(), repaint() paints before it returns, so the formats can be read on the next
    // line.
    void paint() { edit.viewport()->repaint(); }
};

} // namespace

// Each test makes its own editor, so no highlighting, zoom or marks carry over from one to the
// next.
class TestBatchEdit : public QObject {
    Q_OBJECT
private slots:
    void onlyShownBlocksAreFormatted();
    void highlighting_data();
    void highlighting();
    void anOpenBlockRecoloursTheLinesBelow();
    void caretMovesFormatNothing();
    void caretMoveRepaintsTwoRowsOfTheGutter();
    void anEditIsLexedAgain_data();
    void anEditIsLexedAgain();
    void paintingChangesNothingOfTheDocument();
    void typingRepaintsOnlyItsLine();
    void coloursStayReadable_data();
    void coloursStayReadable();
    void aNewPaletteRecolours();
    void gutterFollowsTheLineCount();
    void marksOfEachKind();
    void currentLine();
    void noCurrentLineOnALineTooLongToLayOut_data();
    void noCurrentLineOnALineTooLongToLayOut();
    void zoom();
    void wordWrap();
    void droppedTextKeepsTheLineRules();
    void droppedFileIsOffered();
};

void TestBatchEdit::onlyShownBlocksAreFormatted()
{
    // The %1 is not filled in: it is the batch argument itself, which is why the expected formats
    // have a variable at 5, two characters long.
    Shown s(lines(20000, QStringLiteral("echo %1 & rem x")));
    const QStringList first = formatsOf(s.edit, 0);
    QCOMPARE(first, (QStringList{"0+4:0", "5+2:3", "8+1:5", "10+5:2"}));
    // Far below the window: never shown, never formatted.
    QCOMPARE(s.edit.document()->findBlockByNumber(15000).userState(), -1);

    // The vertical scroll bar of a QPlainTextEdit counts lines, not pixels.
    s.edit.verticalScrollBar()->setValue(15000);
    s.paint();
    // The block at the top is asked for rather than assumed, since the scroll bar's value need not
    // be its exact number.
    const int shown = s.edit.cursorForPosition(QPoint(2, 2)).blockNumber();
    QVERIFY(shown > 14000);
    QCOMPARE(formatsOf(s.edit, shown), first);
    // A block that the jump passed over still has -1, Qt's state for a block that was never given
    // one: showing a far line must not format all the lines before it.
    QCOMPARE(s.edit.document()->findBlockByNumber(8000).userState(), -1);
}

// Each text's line as the editor colours it, with what the lines before carry.
void TestBatchEdit::highlighting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("coloured");
    // The line number counts from 0 and says which block is compared; the lines before it only set
    // the scene.
    auto row = [](const char* name, const char* text, int line, const char* coloured) {
        QTest::newRow(name) << QString::fromUtf8(text) << line << QString::fromUtf8(coloured);
    };
    // A variable inside quotes splits the string into three spans. The /i after IF is coloured as
    // a keyword, while the "/f" in quotes is part of a string.
    row(") else if at a line's start", "if \"%1\"==\"\" (\n  echo x\n) else if /i \"%1\"==\"/f\" (\n)", 2,
        "[O:)] [K:else] [K:if] [K:/i] [S:\"][V:%1][S:\"][O:==][S:\"/f\"] [O:(]");
    row("a lone ) like its (", "if exist x (\n  del x\n)", 2, "[O:)]");
    row("IF ERRORLEVEL = 1", "IF ERRORLEVEL = 1 GOTO x", 0, "[K:IF] [K:ERRORLEVEL] = 1 [K:GOTO] [L:x]");
    // A target made of a variable is coloured as the variable. In the next row the fixed part,
    // "choice-", gets no label colour either, since the whole name is not known.
    row("computed target", "GOTO %CONFIG%", 0, "[K:GOTO] [V:%CONFIG%]");
    row("partly computed target", "goto choice-%N%", 0, "[K:goto] choice-[V:%N%]");
    row("LH", "LH C:\\DOS\\MOUSE.COM", 0, "[K:LH] C:\\DOS\\MOUSE.COM");
    row("LOADHIGH", "loadhigh doskey", 0, "[K:loadhigh] doskey");
    row("CTTY", "ctty con", 0, "[K:ctty] con");
    // The same text twice: !x! is plain here and a variable in the next row, where the line before
    // it turns delayed expansion on. That has to be carried from block to block.
    row("!x! in a DOS file", "echo !x!", 0, "[K:echo] !x!");
    row("!x! after delayed expansion", "setlocal enabledelayedexpansion\necho !x!", 1, "[K:echo] [V:!x!]");
    row("2>nul at a line's start", "2>nul del x", 0, "[O:2>]nul [K:del] x");
    // The ")" must end the label: it is "fail" and not "fail)", and the ")" then closes the block
    // before ELSE.
    row("if ( goto ) else ( goto )", "if errorlevel 1 (goto fail) else (goto ok)", 0,
        "[K:if] [K:errorlevel] 1 [O:(][K:goto] [L:fail][O:)] [K:else] [O:(][K:goto] [L:ok][O:)]");
    row("(goto end)", "(goto end)", 0, "[O:(][K:goto] [L:end][O:)]");
    // In "[L::sub]" the first colon belongs to this notation and the second to the label.
    row("(call :sub)", "(call :sub)", 0, "[O:(][K:call] [L::sub][O:)]");
    // In this row and the next two a semicolon, a comma or an equals sign parts GOTO from its
    // label as a blank would, and stays uncoloured.
    row("goto;end", "goto;end", 0, "[K:goto];[L:end]");
    row("goto,end", "goto,end", 0, "[K:goto],[L:end]");
    row("goto=end", "goto=end", 0, "[K:goto]=[L:end]");
    row("a vertical tab first", "\vgoto end", 0, "\v[K:goto] [L:end]");
    // Neighbouring parentheses come out as one span, not one for each.
    row("a hundred (", "((((((((((((((((((((((((((((((((((((((((((((((((((", 0,
        "[O:((((((((((((((((((((((((((((((((((((((((((((((((((]");
}

void TestBatchEdit::highlighting()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, coloured);
    Shown s(text);
    QCOMPARE(colouredOf(s.edit, line), coloured);
}

// Typing "(" at the top makes the ")" below a block's end: it is coloured again.
void TestBatchEdit::anOpenBlockRecoloursTheLinesBelow()
{
    Shown s(QStringLiteral("echo a\necho b)\n)"));
    // With no block open the ")" is just text that ECHO prints.
    QCOMPARE(colouredOf(s.edit, 1), QStringLiteral("[K:echo] b)"));
    s.edit.moveCursor(QTextCursor::Start);
    s.edit.insertPlainText(QStringLiteral("(\n"));
    // Lets anything the edit has queued run before the paint.
    QCoreApplication::processEvents();
    s.paint();
    QCOMPARE(colouredOf(s.edit, 2), QStringLiteral("[K:echo] b[O:)]"));
    QCOMPARE(colouredOf(s.edit, 0), QStringLiteral("[O:(]"));
}

void TestBatchEdit::caretMovesFormatNothing()
{
    Shown s(QStringLiteral("(").repeated(100) + QStringLiteral("\nif a==b (echo x) else (echo y)\n")
            + lines(30, QStringLiteral("echo %1 & goto :eof")));
    QCoreApplication::processEvents();
    s.paint();
    // Taken once the first paints have settled, so that a later rise can come only from the caret
    // moves or their repaints.
    const int formatted = s.edit.formattedBlocks();
    QVERIFY(formatted > 0);
    QTextCursor c = s.edit.textCursor();
    // Places inside the run of "(", at its end at 100, in the IF line that starts at 101, and in
    // the ECHO lines, going back and forth so that lines already left are entered again.
    for (const int position : {0, 50, 100, 105, 120, 3, 200, 0}) {
        c.setPosition(position);
        s.edit.setTextCursor(c);
        QCoreApplication::processEvents();
        s.paint();
    }
    QCOMPARE(s.edit.formattedBlocks(), formatted);
}

namespace {

// The area each paint of a widget covered.
class Painted : public QObject {
public:
    QRegion region;
    // The result is the base class's, which is false, so the widget still gets the event and
    // really paints.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// A move of the caret to another line in view repaints the rows of the two numbers only; a
// move that scrolls repaints the whole gutter.
void TestBatchEdit::caretMoveRepaintsTwoRowsOfTheGutter()
{
    Shown s(lines(60, QStringLiteral("echo %1")));
    QWidget* gutter = s.edit.findChild<QWidget*>(QStringLiteral("lineNumbers"));
    QVERIFY(gutter);
    // Paints still pending from showing the window are delivered before the filter is set, and so
    // are not counted.
    QCoreApplication::processEvents();
    Painted painted;
    gutter->installEventFilter(&painted);
    const int row = s.edit.fontMetrics().height();
    QTextCursor c = s.edit.textCursor();
    c.movePosition(QTextCursor::Down);
    c.movePosition(QTextCursor::Down);
    // The cursor is a copy, so the two steps down reach the editor as one move, from row 0 to row
    // 2.
    s.edit.setTextCursor(c);
    QCoreApplication::processEvents();
    QVERIFY(!painted.region.isEmpty());
    // The rectangle around rows 0 and 2 takes in the row between them as well, three rows in all;
    // the fourth is leeway.
    QVERIFY2(painted.region.boundingRect().height() <= 4 * row, qPrintable(QString::number(painted.region.boundingRect().height())));
    painted.region = QRegion();
    c.movePosition(QTextCursor::End);
    s.edit.setTextCursor(c);
    QCoreApplication::processEvents();
    // Sixty lines do not fit the window, so going to the end scrolls and the numbers of all rows
    // change.
    QVERIFY(painted.region.boundingRect().height() >= gutter->height() - row);
}

void TestBatchEdit::anEditIsLexedAgain_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("formats");
    // "rem " before the nine characters of "set A=%B%" makes one comment of 13; the variable in it
    // loses its own colour.
    QTest::newRow("a comment") << QStringLiteral("rem ") << QStringList{"0+13:2"};
    // The label ends at the blank; the nine characters after it, from position 3, are coloured as
    // a comment.
    QTest::newRow("a label") << QStringLiteral(":x ") << QStringList{"0+2:1", "3+9:2"};
    // Only the first block is compared. The break has moved the old text to the line below.
    QTest::newRow("a line break") << QStringLiteral("goto end\n") << QStringList{"0+4:0", "5+3:1"};
}

void TestBatchEdit::anEditIsLexedAgain()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, formats);
    Shown s(lines(50, QStringLiteral("set A=%B%")));
    s.edit.moveCursor(QTextCursor::Start);
    s.edit.insertPlainText(typed);
    // No events run between the edit and this paint, so the paint itself has to show the new
    // colours.
    s.paint();
    QCOMPARE(formatsOf(s.edit, 0), formats);
}

void TestBatchEdit::paintingChangesNothingOfTheDocument()
{
    Shown s(lines(100, QStringLiteral("@echo off & goto :eof")));
    s.edit.document()->setModified(false);
    QSignalSpy contents(s.edit.document(), &QTextDocument::contentsChange);
    QSignalSpy changed(&s.edit, &QPlainTextEdit::textChanged);
    const int undo = s.edit.document()->availableUndoSteps();
    // Brings lines into view that have not been formatted yet, so that the paints below have
    // highlighting to do while the spies listen.
    s.edit.verticalScrollBar()->setValue(50);
    s.paint();
    s.paint();
    QCOMPARE(contents.count(), 0);
    QCOMPARE(changed.count(), 0);
    // Highlighting recorded as an edit would add undo steps and make an untouched file look
    // changed.
    QCOMPARE(s.edit.document()->availableUndoSteps(), undo);
    QVERIFY(!s.edit.document()->isModified());
}

namespace {
// Adds up the regions of successive paints until the test resets it, so that several paints for
// one keystroke count together.
class PaintedArea : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

// A keystroke colours its line again without the whole window being repainted for it.
void TestBatchEdit::typingRepaintsOnlyItsLine()
{
    Shown s(lines(200, QStringLiteral("echo %1 & goto :eof")));
    QCoreApplication::processEvents();
    PaintedArea area;
    s.edit.viewport()->installEventFilter(&area);
    QTextCursor c = s.edit.textCursor();
    c.setPosition(s.edit.document()->findBlockByNumber(3).position());
    s.edit.setTextCursor(c);
    QCoreApplication::processEvents();
    // Moving the caret has painted its old and new line; that is dropped here so that only the
    // typing is measured.
    area.painted = QRegion();
    s.edit.insertPlainText(QStringLiteral("rem "));
    // Waits for the paint that the edit itself asks for. Calling paint() here would cover the
    // whole viewport and spoil the measure.
    QTRY_VERIFY(!area.painted.isEmpty());
    // Four typed characters and the 19 of "echo %1 & goto :eof" make one comment of 23.
    QCOMPARE(formatsOf(s.edit, 3), QStringList{"0+23:2"});
    const int lineHeight = s.edit.fontMetrics().height();
    QVERIFY2(area.painted.boundingRect().height() <= 3 * lineHeight,
             qPrintable(QStringLiteral("%1 px painted for a line of %2").arg(area.painted.boundingRect().height()).arg(lineHeight)));
}

void TestBatchEdit::coloursStayReadable_data()
{
    QTest::addColumn<QPalette>("palette");
    // QPalette works out the other roles, Base among them, from this one button colour.
    QTest::newRow("light") << QPalette(QColor(0xf0, 0xf0, 0xf0));
    QTest::newRow("dark") << darkPalette();
}

void TestBatchEdit::coloursStayReadable()
{
    QFETCH(QPalette, palette);
    editor::BatchEdit edit;
    // This editor is never shown: setting the palette must be enough to change what colorOf
    // returns.
    edit.setPalette(palette);
    const QColor base = palette.color(QPalette::Base);
    for (TokenKind k : {TokenKind::Keyword, TokenKind::Label, TokenKind::Comment, TokenKind::Variable,
                        TokenKind::String, TokenKind::Operator, TokenKind::EchoOff})
        QVERIFY2(contrast(edit.colorOf(k), base) >= 3.0,
                 qPrintable(QStringLiteral("kind %1: %2 on %3").arg(int(k)).arg(edit.colorOf(k).name(), base.name())));
}

void TestBatchEdit::aNewPaletteRecolours()
{
    Shown s(lines(10, QStringLiteral("echo x")));
    const QColor light = s.edit.colorOf(TokenKind::Keyword);
    s.edit.setPalette(darkPalette());
    s.paint();
    QVERIFY(s.edit.colorOf(TokenKind::Keyword) != light);
    // The formats are matched against the new colours, so a block still painted in the old ones
    // would give "?" in place of 0.
    QCOMPARE(formatsOf(s.edit, 0), QStringList{"0+4:0"});
}

void TestBatchEdit::gutterFollowsTheLineCount()
{
    editor::BatchEdit edit;
    edit.setPlainText(lines(9, QStringLiteral("x")));
    const int small = edit.gutterWidth();
    QVERIFY(small > 0);
    // The highest line number grows from one digit to six, and the gutter has to widen with it.
    edit.setPlainText(lines(123456, QStringLiteral("x")));
    QVERIFY(edit.gutterWidth() > small);
    // The viewport must start just where the gutter ends, or the numbers would cover the text.
    QCOMPARE(edit.viewport()->geometry().left() - edit.contentsRect().left(), edit.gutterWidth());
    edit.setLineNumbersVisible(false);
    QCOMPARE(edit.gutterWidth(), 0);
    QCOMPARE(edit.viewport()->geometry().left(), edit.contentsRect().left());
}

// Each kind of mark is set by its owner, who replaces only those of its kind; a line's bar
// in the gutter has the colour of the mark that says most, and its tip tells of all of them.
void TestBatchEdit::marksOfEachKind()
{
    using Kind = editor::BatchEdit::MarkKind;
    Shown s(QStringLiteral("echo a\ngoto fial\necho c\necho d"));
    const QColor stopped(200, 30, 30), error(0, 0, 220), warning(0, 160, 0);
    s.edit.setMarks(Kind::Problem, {{1, 5, 4, error, QStringLiteral("E1: no label fial")},
                                    {2, 0, 4, warning, QStringLiteral("W2: c")}});
    s.edit.setMarks(Kind::RunStop, {{1, 0, 0, stopped, QStringLiteral("Where the last run stopped: fial")}});
    QCOMPARE(s.edit.marks(Kind::Problem).size(), std::size_t(2));
    QCOMPARE(s.edit.marks(Kind::RunStop).size(), std::size_t(1));
    // The run's stop comes first though it was set last, so the order follows the kind and not the
    // order of the calls.
    QCOMPARE(s.edit.markTips(1), QStringLiteral("Where the last run stopped: fial\nE1: no label fial"));
    QCOMPARE(s.edit.markTips(0), QString());
    QWidget* gutter = s.edit.findChild<QWidget*>(QStringLiteral("lineNumbers"));
    // The pointer resting on the line's place in the gutter shows them.
    const int y = s.edit.cursorRect(QTextCursor(s.edit.document()->findBlockByNumber(1))).center().y();
    QHelpEvent help(QEvent::ToolTip, QPoint(2, y), gutter->mapToGlobal(QPoint(2, y)));
    QApplication::sendEvent(gutter, &help);
    QTRY_COMPARE(QToolTip::text(), s.edit.markTips(1));
    // Takes a fresh picture of the gutter and reads the pixel in column 1 at half the height of
    // the line's row, where the bar is drawn.
    const auto barOf = [&](int line) {
        const QRect r = s.edit.cursorRect(QTextCursor(s.edit.document()->findBlockByNumber(line)));
        return QColor(gutter->grab().toImage().pixel(1, r.center().y()));
    };
    QCOMPARE(barOf(1), stopped);
    QCOMPARE(barOf(2), warning);
    QVERIFY(barOf(0) != stopped && barOf(0) != error && barOf(0) != warning);
    // A new check replaces the problems only; where the run stopped stays.
    s.edit.setMarks(Kind::Problem, {{1, 5, 4, error, QStringLiteral("E1: no label fial")}});
    QCOMPARE(s.edit.marks(Kind::RunStop).size(), std::size_t(1));
    QCOMPARE(barOf(2), barOf(0));
    // A new run without a stop clears its own marks only.
    s.edit.setMarks(Kind::RunStop, {});
    QCOMPARE(s.edit.marks(Kind::Problem).size(), std::size_t(1));
    // With the stop gone, the error that was there all along gets the bar.
    QCOMPARE(barOf(1), error);
    QCOMPARE(s.edit.markTips(1), QStringLiteral("E1: no label fial"));
    // Marks given out of line order are kept in it.
    s.edit.setMarks(Kind::RunStop, {{3, 0, 0, stopped, QStringLiteral("d")}, {0, 0, 0, stopped, QStringLiteral("a")}});
    const std::vector<editor::BatchEdit::Mark> stops = s.edit.marks(Kind::RunStop);
    QCOMPARE(stops.front().line, 0);
    QCOMPARE(stops.back().line, 3);
    QCOMPARE(barOf(3), stopped);
}

void TestBatchEdit::currentLine()
{
    editor::BatchEdit edit;
    edit.setPlainText(QStringLiteral("one\ntwo\nthree"));
    QTextCursor c = edit.textCursor();
    // The second line starts at 4, so position 5 is inside "two", in block 1.
    c.setPosition(5);
    edit.setTextCursor(c);
    QCOMPARE(edit.extraSelections().size(), 1);
    const QTextEdit::ExtraSelection line = edit.extraSelections().first();
    QCOMPARE(line.cursor.blockNumber(), 1);
    // A cursor without a selection and the full-width property together make Qt colour the whole
    // row, not just the text.
    QVERIFY(!line.cursor.hasSelection());
    QVERIFY(line.format.property(QTextFormat::FullWidthSelection).toBool());
    edit.setCurrentLineHighlighted(false);
    QVERIFY(edit.extraSelections().isEmpty());
}

void TestBatchEdit::noCurrentLineOnALineTooLongToLayOut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("highlighted");
    const QString line10 = QStringLiteral("0123456789");
    // The test sets the bound to ten characters: this line has exactly ten and keeps its
    // highlight, the one in the next row has eleven and loses it.
    QTest::newRow("at the bound") << line10 + "\nab" << 3 << QStringList{} << true;
    QTest::newRow("one past the bound") << line10 + "x\nab" << 3 << QStringList{} << false;
    QTest::newRow("moved to a short line") << line10 + "x\nab" << 3 << QStringList{"down"} << true;
    QTest::newRow("typed past the bound") << line10 + "\nab" << 10 << QStringList{"y"} << false;
    // Delete at the end of the first line pulls "ab" up and makes it twelve long while the caret
    // stays at 10. A check made only when the caret moves would miss this and the next row.
    QTest::newRow("joined past the bound, the caret unmoved") << line10 + "\nab" << 10 << QStringList{"delete"} << false;
    QTest::newRow("shortened to the bound, the caret unmoved") << line10 + "x" << 10 << QStringList{"delete"} << true;
    QTest::newRow("a paste that makes the line long") << QStringLiteral("ab") << 1 << QStringList{"paste"} << false;
}

void TestBatchEdit::noCurrentLineOnALineTooLongToLayOut()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QStringList, keys);
    QFETCH(bool, highlighted);
    QVERIFY(editor::BatchEdit::LongestHighlightedLine < 60'000'000);
    editor::BatchEdit edit;
    edit.setLongestHighlightedLine(10);
    edit.setPlainText(text);
    QTextCursor c = edit.textCursor();
    c.setPosition(caret);
    edit.setTextCursor(c);
    // "down", "delete" and "paste" stand for actions; any other entry is typed as text. The paste
    // inserts ten characters directly and leaves the clipboard alone.
    for (const QString& key : keys) {
        if (key == QLatin1String("down"))
            QTest::keyClick(&edit, Qt::Key_Down);
        else if (key == QLatin1String("delete"))
            QTest::keyClick(&edit, Qt::Key_Delete);
        else if (key == QLatin1String("paste"))
            edit.insertPlainText(QStringLiteral("0123456789"));
        else
            QTest::keyClicks(&edit, key);
    }
    // Asked before the widget is shown, so the decision cannot wait for a paint.
    QCOMPARE(!edit.extraSelections().isEmpty(), highlighted);
    edit.show();
    edit.viewport()->repaint();
}

void TestBatchEdit::zoom()
{
    editor::BatchEdit edit;
    QFont f(QStringLiteral("Courier New"));
    f.setPointSizeF(10);
    edit.setEditorFont(f);
    QSignalSpy spy(&edit, &editor::BatchEdit::zoomChanged);
    edit.zoomBy(2);
    // One step is one point: 10 + 2 = 12. The editor's own font stays at 10, the size that
    // resetting goes back to.
    QCOMPARE(edit.font().pointSizeF(), 12.0);
    QCOMPARE(edit.editorFont().pointSizeF(), 10.0);
    // An angle of 120 is one notch of a common mouse wheel; with Ctrl it zooms by one step, from 2
    // to 3.
    QWheelEvent wheel(QPointF(5, 5), edit.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit.viewport(), &wheel);
    QCOMPARE(edit.zoom(), 3);
    // Far more steps down than there are points, so the size has to stop at a lower limit and not
    // reach zero or below.
    edit.zoomBy(-100);
    QVERIFY(edit.font().pointSizeF() >= 4.0);
    edit.resetZoom();
    QCOMPARE(edit.font().pointSizeF(), 10.0);
    // One signal for each of the four changes: two calls of zoomBy, the wheel and the reset.
    QCOMPARE(spy.count(), 4);
}

void TestBatchEdit::wordWrap()
{
    editor::BatchEdit edit;
    edit.setWordWrap(false);
    QCOMPARE(edit.lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    edit.setWordWrap(true);
    QVERIFY(edit.wordWrap());
    QCOMPARE(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    // Lines wrap at the width, by the widget's policy, only while wrapping is on.
    edit.resize(300, 200);
    edit.show();
    // Wrapping needs the width of a widget that is really shown. The checks above do not, and have
    // run by now.
    if (!QTest::qWaitForWindowExposed(&edit))
        QSKIP("the widget is never shown here");
    edit.setPlainText(QStringLiteral("echo ") + QStringLiteral("word ").repeated(100) + QStringLiteral("\nrem"));
    const auto lines = [&edit] {
        const QTextBlock first = edit.document()->firstBlock();
        // Asking for the rectangle makes the layout lay the block out now; without it the line
        // count could still be that of the setting before.
        edit.document()->documentLayout()->blockBoundingRect(first);
        return first.lineCount();
    };
    QVERIFY(lines() > 1);
    edit.setWordWrap(false);
    QCOMPARE(lines(), 1);
    edit.setWordWrapMode(QTextOption::WordWrap);
    // A wrap mode chosen while wrapping is off must not wrap anything yet, but it is kept and
    // applies once wrapping is on again.
    QCOMPARE(lines(), 1);
    edit.setWordWrap(true);
    QVERIFY(lines() > 1);
    QCOMPARE(edit.document()->defaultTextOption().wrapMode(), QTextOption::WordWrap);
}

void TestBatchEdit::droppedTextKeepsTheLineRules()
{
    // Braces, because with parentheses this would declare a function.
    Shown s{QString()};
    QMimeData mime;
    // All three kinds of line end in one text. Each must become one break, so the pair \r\n must
    // not count as two.
    mime.setText(QStringLiteral("a\nb\r\nc\rd"));
    drop(s.edit, mime);
    QCOMPARE(editor::fromWidget(s.edit.document()->toRawText()), QStringLiteral("a\r\nb\r\nc\r\nd"));
}

void TestBatchEdit::droppedFileIsOffered()
{
    Shown s(QStringLiteral("keep"));
    QSignalSpy spy(&s.edit, &editor::BatchEdit::fileDropped);
    QMimeData mime;
    // Only the path is handed over and the file need not exist: the editor reports it by a signal
    // and does not put it into the text.
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/some file.bat"))});
    drop(s.edit, mime);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), QStringLiteral("/tmp/some file.bat"));
    QCOMPARE(s.edit.toPlainText(), QStringLiteral("keep"));
}

QTEST_MAIN(TestBatchEdit)
#include "tst_batchedit.moc"
