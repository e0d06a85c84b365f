// SPDX-License-Identifier: GPL-3.0-or-later
// Completion in the editor: the places and choices are the reader's (language/completion.h);
// this shows them in a list under the caret and puts the one taken into the text.
#include "editor/batchedit.h"

#include "language/completion.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>

namespace editor {

namespace {

struct Caret {
    QTextBlock block;
    int column = 0;
};

Caret caretOf(const QPlainTextEdit* edit)
{
    const QTextCursor cursor = edit->textCursor();
    return {cursor.block(), cursor.positionInBlock()};
}

} // namespace

// Made at the first key that may need it: a widget that is never typed in has none.
static QCompleter* makeCompleter(BatchEdit* edit)
{
    auto* completer = new QCompleter(new QStringListModel(edit), edit);
    completer->setObjectName(QStringLiteral("completer"));
    completer->setWidget(edit);
    // The choices come ranked from the reader's lists; the completer shows them as they are.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setMaxVisibleItems(10);
    return completer;
}

bool BatchEdit::completionKey(QKeyEvent* event)
{
    if (!m_completer || !m_completer->popup()->isVisible())
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        // The list's own: it takes the choice or closes.
        event->ignore();
        return true;
    default:
        return false;
    }
}

void BatchEdit::afterKey(QKeyEvent* event)
{
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    const bool erased = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (typed || (erased && m_completer && m_completer->popup()->isVisible()))
        updateCompletion();
    else if (m_completer && m_completer->popup()->isVisible() && !event->text().isEmpty())
        m_completer->popup()->hide();
}

void BatchEdit::updateCompletion()
{
    if (isReadOnly() || textCursor().hasSelection()) {
        if (m_completer)
            m_completer->popup()->hide();
        return;
    }
    const Caret caret = caretOf(this);
    const language::Script& lines = script();
    const int number = caret.block.blockNumber();
    const language::CompletionPlace place =
        language::completionPlace(caret.block.text(), caret.column, lines.stateBefore(number));
    QStringList choices;
    if (place.kind != language::CompletionPlace::None) {
        QStringList variables;
        if (place.kind == language::CompletionPlace::Variables) {
            // The blocks in order, each asked for once.
            QTextBlock block = document()->firstBlock();
            variables = language::setVariables(lines, [&block](int line) {
                while (block.isValid() && block.blockNumber() < line)
                    block = block.next();
                return block.isValid() && block.blockNumber() == line ? block.text() : QString();
            });
        }
        choices = language::completionChoices(place, lines.labels(), variables);
    }
    if (choices.isEmpty()) {
        if (m_completer)
            m_completer->popup()->hide();
        return;
    }
    if (!m_completer) {
        m_completer = makeCompleter(this);
        connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this, &BatchEdit::takeCompletion);
    }
    static_cast<QStringListModel*>(m_completer->model())->setStringList(choices);
    m_completer->setCompletionPrefix(QString());
    QTextCursor start = textCursor();
    start.setPosition(caret.block.position() + place.start);
    QRect at = cursorRect(start);
    QAbstractItemView* popup = m_completer->popup();
    at.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width() + 8);
    m_completer->complete(at);
    popup->setCurrentIndex(m_completer->completionModel()->index(0, 0));
}

void BatchEdit::takeCompletion(const QString& choice)
{
    const Caret caret = caretOf(this);
    const QString text = caret.block.text();
    const language::CompletionPlace place =
        language::completionPlace(text, caret.column, script().stateBefore(caret.block.blockNumber()));
    if (place.kind == language::CompletionPlace::None || isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    cursor.setPosition(caret.block.position() + place.start);
    cursor.setPosition(caret.block.position() + caret.column, QTextCursor::KeepAnchor);
    // One edit: one undo step.
    cursor.insertText(language::completionText(place, choice, QStringView(text).mid(caret.column)));
    setTextCursor(cursor);
}

} // namespace editor
