// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The labels and jumps of the text in the editor widget: the widget's own reading of its text.

#include "language/labels.h"

#include <QObject>

class BatchEdit;

class LabelTracker : public QObject {
public:
    LabelTracker(BatchEdit* editor, QObject* parent);
    const language::LabelIndex& index();

private:
    BatchEdit* m_editor;
};
