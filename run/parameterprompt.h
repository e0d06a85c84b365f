// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a run asks of the user before it starts, asked: the directives read from the text, the
// prompt they call for (none, the parameters or the confirmation) shown, with the parameters
// last used for the file offered.

#include "platform/services.h"

#include <QString>

class QWidget;

namespace run {

struct PromptAnswer {
    bool go = false;           // the run goes ahead (no prompt, or OK)
    QString parameters;        // typed in the parameters prompt
    bool pause = false;        // the pause trailer is to be written
    bool uppercase = true;     // the Uppercase tick; true when no prompt asked
    bool editChosen = false;   // the prompt's Edit Bat File button was pressed
    bool optionFound = false;  // the text holds one of the directives
};

PromptAnswer askBeforeRun(QWidget* parent, platform::Settings& settings, const QString& text, const QString& file,
                          bool showEditButton);

} // namespace run
