// SPDX-License-Identifier: GPL-3.0-or-later
// A caret move, with its repaint, on lines that colour many pieces each (a line of 100 "(", of
// carets, of delayed variables), in the main window beside the bare widget with the same text.
#include "app/frmBatEditor.h"
#include "tests/fakes/fakes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>

namespace {

QString linesOf(int kind)
{
    QString line;
    switch (kind) {
    case 0:
        line = QString(100, u'(');
        break;
    case 1:
        for (int i = 0; i < 50; ++i)
            line += QStringLiteral("^&");
        break;
    default:
        for (int i = 0; i < 12; ++i)
            line += QStringLiteral("!var%1! ").arg(i);
        break;
    }
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << line;
    return lines.join(u'\n');
}

// Each move repainted whole (the editor and its children: scroll bars, gutter), or only what the
// widget asks to repaint for it (asked).
void press(QWidget* editor, int k, bool asked)
{
    QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(editor, &down);
    QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(editor, &up);
    if (asked)
        QCoreApplication::processEvents();
    else
        editor->repaint();
}

void moveAround(benchmark::State& state, QWidget& window, QPlainTextEdit* editor)
{
    const bool asked = state.range(1) != 0;
    window.resize(900, 700);
    window.show();
    editor->setFocus();
    editor->moveCursor(QTextCursor::Start);
    QCoreApplication::processEvents();
    int k = 0;
    for (auto _ : state)
        press(editor, (k++ / 8) % 2 ? Qt::Key_Up : Qt::Key_Down, asked);
}

void BM_BareCaretMove(benchmark::State& state)
{
    QMainWindow window;
    auto* edit = new QPlainTextEdit(&window);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    window.setCentralWidget(edit);
    edit->setPlainText(linesOf(int(state.range(0))));
    moveAround(state, window, edit);
}

void BM_CaretMove(benchmark::State& state)
{
    fakes::Platform platform;
    frmBatEditor window(platform.services(), QString(), QString());
    window.Load();
    window.editor()->setPlainText(linesOf(int(state.range(0))));
    moveAround(state, window, window.editor());
}

} // namespace

// 0: "(" x 100; 1: "^&" x 50; 2: "!var!" x 12; then 0: repainted whole, 1: what the move asks
BENCHMARK(BM_BareCaretMove)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaretMove)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
