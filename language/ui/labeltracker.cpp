// SPDX-License-Identifier: GPL-3.0-or-later
#include "labeltracker.h"

#include "editor/batchedit.h"

namespace language {

// Passes each index() call on to the editor widget's script(); no labels are stored here.
LabelTracker::LabelTracker(editor::BatchEdit* editor, QObject* parent) : QObject(parent), m_editor(editor) {}

const language::LabelIndex& LabelTracker::index() { return m_editor->script(); }

} // namespace language
