// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help module: one call per help command, each passing the asking window, the
// application's help file and the command's data to the help viewer.

#include "platform/helpviewer.h"

#include <QString>
#include <cstdint>

class QWidget;

namespace help {

using platform::HELP_CONTENTS;
using platform::HELP_CONTEXT;
using platform::HELP_CONTEXTPOPUP;
using platform::HELP_PARTIALKEY;
using platform::HELP_QUIT;

// The topic Help > Contents and F1 without a number of its own show.
constexpr std::int32_t ContentsTopic = 1;

// The program's help: its help file and the viewer that shows it. The main window holds one;
// from its making to its end it is the one every call of the module goes to, so that no call
// reaches a viewer that has gone. Without one the calls do nothing.
class Help {
public:
    explicit Help(platform::HelpViewer* viewer, const QString& helpFile = QString());
    ~Help();
    Help(const Help&) = delete;
    Help& operator=(const Help&) = delete;

    static Help* current();

    // Empty in the register mode, which shows no help.
    QString helpFile() const { return m_helpFile; }
    void setHelpFile(const QString& path) { m_helpFile = path; }
    platform::HelpViewer* viewer() const { return m_viewer; }

    // Passes the command for the window of form (the form itself when it is a window).
    void call(QWidget* form, unsigned command, std::uintptr_t data) const;

private:
    platform::HelpViewer* m_viewer;
    QString m_helpFile;
};

// Each passes the window of form (the form itself when it is a window).
void HelpSearch(QWidget* form);
void HelpQuit(QWidget* form);
void HelpContents(QWidget* form);
void HelpContext(QWidget* form, std::int32_t id);
void HelpContextPopup(QWidget* form, std::int32_t id);

} // namespace help
