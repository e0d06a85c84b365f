// SPDX-License-Identifier: GPL-3.0-or-later
#include "parameterprompt.h"

#include "run/batchparameters.h"
#include "run/frmParams.h"
#include "run/parameterhistory.h"

namespace run {

// Reads the directives from the batch text, lets choosePrompt pick the prompt, runs the dialog and
// copies its state into the answer. When there is nothing to ask, the run goes ahead with the
// default answer, except that optionFound is already filled in.
PromptAnswer askBeforeRun(QWidget* parent, platform::Settings& settings, const QString& text, const QString& file,
                          bool showEditButton)
{
    PromptAnswer answer;
    const Directives d = readDirectives(text, answer.optionFound);
    const Prompt prompt = choosePrompt(text, d, showEditButton);
    if (prompt.kind == Prompt::None) {
        answer.go = true;
        return answer;
    }
    run::frmParams dlg(parent);
    dlg.apply(prompt);
    if (prompt.kind == Prompt::Parameters)
        dlg.offerParameters(loadParameters(settings, file));
    // The answer is declared before the dialog and outlives it, so the captured reference stays
    // valid.
    QObject::connect(&dlg, &run::frmParams::editChosen, &dlg, [&answer] { answer.editChosen = true; });
    dlg.exec();
    // Without OK, go stays false, while editChosen and optionFound still reach the caller.
    if (!dlg.OK())
        return answer;
    answer.go = true;
    if (prompt.kind == Prompt::Parameters)
        answer.parameters = dlg.Text();
    answer.pause = dlg.pauseTicked();
    answer.uppercase = dlg.upperTicked();
    return answer;
}

} // namespace run
