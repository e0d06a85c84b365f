// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rename Label and Find References: the label at the caret (on its definition or on a jump to
// it), the jumps that reach it, and the places a new name goes. Jumps made of variables are
// left alone: where they go is known only when the batch runs.

#include "language/reader.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace language {

// The label a caret at column of line names: the label the line defines, when the caret is on
// its name, or the target of a GOTO or CALL : the caret is on. Its name as the label has it
// (the jump's spelling when no label of that name exists).
struct LabelAtCaret {
    QString name;
    bool defined = false;   // a label of that name exists
};
std::optional<LabelAtCaret> labelAt(const Script& script, int line, QStringView text, int column);

// The jumps to the label, letter case ignored (not GOTO :EOF, not the computed ones), in line order.
std::vector<Jump> referencesOf(const Script& script, QStringView name);

// Why newName cannot be the new name of label `name`, or empty when it can.
QString renameRefusal(const Script& script, QStringView name, const QString& newName);

struct TextEdit {
    int line = 0;
    int column = 0;
    int length = 0;
};
// The spans of the label's definitions and of every jump's target (past its colons) that the new
// name replaces, in text order. lineText gives each line's text.
std::vector<TextEdit> renameSpans(const Script& script, QStringView name,
                                  const std::function<QString(int)>& lineText);

} // namespace language
