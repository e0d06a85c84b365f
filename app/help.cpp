// SPDX-License-Identifier: GPL-3.0-or-later
#include "help.h"

#include <QWidget>

namespace help {

namespace {

Help* g_current = nullptr;

void call(QWidget* form, unsigned command, std::uintptr_t data)
{
    if (const Help* h = Help::current())
        h->call(form, command, data);
}

// Context numbers are signed 32-bit values; the data word carries their bits.
std::uintptr_t contextData(std::int32_t id) { return std::uintptr_t(std::uint32_t(id)); }

} // namespace

Help::Help(platform::HelpViewer* viewer, const QString& helpFile)
    : m_viewer(viewer), m_helpFile(helpFile)
{
    g_current = this;
}

Help::~Help()
{
    // A later one that has gone leaves nobody to call, not the one it took over from, whose
    // window may have gone meanwhile.
    if (g_current == this)
        g_current = nullptr;
}

Help* Help::current() { return g_current; }

void Help::call(QWidget* form, unsigned command, std::uintptr_t data) const
{
    if (!m_viewer)
        return;
    // The handle of a window, never of a control: asking a control for one would make it native.
    QWidget* window = form ? form->window() : nullptr;
    const std::uintptr_t handle = window ? std::uintptr_t(window->winId()) : 0;
    // The viewer's answer is of no use to the program.
    m_viewer->winHelp(handle, m_helpFile.toStdString(), command, data);
}

void HelpSearch(QWidget* form) { call(form, HELP_PARTIALKEY, 0); }
void HelpQuit(QWidget* form) { call(form, HELP_QUIT, 0); }
void HelpContents(QWidget* form) { call(form, HELP_CONTENTS, 0); }
void HelpContext(QWidget* form, std::int32_t id) { call(form, HELP_CONTEXT, contextData(id)); }
void HelpContextPopup(QWidget* form, std::int32_t id) { call(form, HELP_CONTEXTPOPUP, contextData(id)); }

} // namespace help
