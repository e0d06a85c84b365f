// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A step of the text's undo history that is not a change of the text: a setting that belongs
// with the text beside it (the code page it was read in, its line-end form). Added inside an
// edit block, it is undone and redone together with the text's change.

#include <QPointer>
#include <QTextDocument>
#include <functional>

namespace editor {

class UndoAction : public QAbstractUndoItem {
public:
    UndoAction(QObject* owner, std::function<void()> undo, std::function<void()> redo)
        : m_owner(owner), m_undo(std::move(undo)), m_redo(std::move(redo))
    {
    }
    void undo() override
    {
        if (m_owner)
            m_undo();
    }
    void redo() override
    {
        if (m_owner)
            m_redo();
    }

private:
    QPointer<QObject> m_owner;   // the steps outlive no one they act on
    std::function<void()> m_undo;
    std::function<void()> m_redo;
};

} // namespace editor
