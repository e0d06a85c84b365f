// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The labels and jumps of the text in the editor widget: the widget's own reading of its text.

#include "language/labels.h"

#include <QObject>

namespace editor {
class BatchEdit;
}

namespace language {

class LabelTracker : public QObject {
public:
    LabelTracker(editor::BatchEdit* editor, QObject* parent);
    const language::LabelIndex& index();

private:
    editor::BatchEdit* m_editor;
};

} // namespace language
