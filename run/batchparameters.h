// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a run asks of the user before it starts: nothing, the parameters prompt or the run
// confirmation, decided from the editor text and its directives.

#include <QString>
#include <optional>

namespace run {

// Whether the text refers to a parameter: "%1" to "%9" anywhere, letter case as it stands;
// the same with "~" and modifiers ("%~1", "%~dpn1", "%~$PATH:1"); "%*"; or a SHIFT command.
bool hasParameterReference(const QString& text);

// A directive value as a check box: nothing when empty (the box keeps its design tick), else
// ticked when the directive is on (directives::isOn).
std::optional<bool> tickFromValue(const QString& value);

// The directives as read from the text. found: at least one of title, usage and pause is
// present, even with an empty value.
struct Directives {
    QString title;
    QString usage;
    QString pause;
    QString uppercase;   // read only when the text refers to a parameter
    bool found = false;
};

// The directives of the text as a run reads them: Uppercase only when the text refers to a
// parameter. anyFound: one of them is present, Uppercase included.
Directives readDirectives(const QString& text, bool& anyFound);

struct Prompt {
    enum Kind { None, Parameters, Confirmation } kind = None;
    QString caption;                 // empty: the dialog's design caption
    QString usage;                   // empty: the dialog's design text
    std::optional<bool> uppercase;   // nothing: leave the design tick
    std::optional<bool> pause;
    bool showEdit = false;
};

// The prompt a run needs. The uppercase value plays a part only in the parameters prompt.
Prompt choosePrompt(const QString& text, const Directives& directives, bool showEditButton);

} // namespace run
