#include "help.h"

#include "platform/helpviewer.h"

#include <QWidget>

namespace help {

namespace {
QString& storage()
{
    static QString path;
    return path;
}

platform::HelpViewer*& viewerStorage()
{
    static platform::HelpViewer* v = nullptr;
    return v;
}

void call(QWidget* form, unsigned command, std::uintptr_t data)
{
    platform::HelpViewer* v = viewerStorage();
    if (!v)
        return;
    // The handle of a window, never of a control: asking a control for one would make it native.
    QWidget* window = form ? form->window() : nullptr;
    const std::uintptr_t handle = window ? std::uintptr_t(window->winId()) : 0;
    // The viewer's answer is of no use to the program.
    v->winHelp(handle, helpFile().toStdString(), command, data);
}

// Context numbers are signed 32-bit values; the data word carries their bits.
std::uintptr_t contextData(std::int32_t id) { return std::uintptr_t(std::uint32_t(id)); }
} // namespace

void setHelpFile(const QString& path) { storage() = path; }
QString helpFile() { return storage(); }

void setViewer(platform::HelpViewer* viewer) { viewerStorage() = viewer; }
platform::HelpViewer* viewer() { return viewerStorage(); }

void HelpSearch(QWidget* form) { call(form, HELP_PARTIALKEY, 0); }
void HelpQuit(QWidget* form) { call(form, HELP_QUIT, 0); }
void HelpContents(QWidget* form) { call(form, HELP_CONTENTS, 0); }
void HelpContext(QWidget* form, std::int32_t id) { call(form, HELP_CONTEXT, contextData(id)); }
void HelpContextPopup(QWidget* form, std::int32_t id) { call(form, HELP_CONTEXTPOPUP, contextData(id)); }

} // namespace help
