// SPDX-License-Identifier: GPL-3.0-or-later
#include "helpkeys.h"

#include "app/help.h"
#include "platform/qt/forms.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWhatsThis>

namespace help {

namespace {

using platform::HelpContextID;
using platform::WhatsThisHelpID;

std::int32_t number(const QObject* o, const char* property)
{
    if (!o)
        return 0;
    bool ok = false;
    const int v = o->property(property).toInt(&ok);
    return ok ? v : 0;
}

// The window a menu belongs to: a popup menu is a window of its own, but help is asked for
// the window whose menu bar (or whose widget) opened it.
QWidget* ownerWindow(QWidget* menu)
{
    QWidget* w = menu;
    while (w && (qobject_cast<QMenu*>(w) || qobject_cast<QMenuBar*>(w)) && w->parentWidget())
        w = w->parentWidget();
    return w ? w->window() : nullptr;
}

void closeMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
}

void showContext(QWidget* window, std::int32_t id)
{
    help::HelpContext(window, id ? id : help::ContentsTopic);
}

// F1 while a menu item is highlighted.
void helpOnMenu(QMenu* menu)
{
    const std::int32_t id = contextForMenuItem(menu->activeAction(), menu->menuAction());
    QWidget* window = ownerWindow(menu);
    closeMenus();
    showContext(window, id);
}

// F1 on the menu bar with a menu title highlighted (keyboard navigation, nothing open).
void helpOnMenuBar(QMenuBar* bar)
{
    const std::int32_t id = contextForMenuItem(bar->activeAction(), nullptr);
    showContext(bar->window(), id);
}

class Filter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress(watched, static_cast<QKeyEvent*>(event));
        case QEvent::WhatsThis:
        case QEvent::QueryWhatsThis:
            return whatsThis(watched, static_cast<QHelpEvent*>(event));
        default:
            return false;
        }
    }

private:
    static bool keyPress(QObject* watched, QKeyEvent* key)
    {
        // Key events reach the window object first and then the widget; only the widget counts.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || key->key() != Qt::Key_F1 || key->isAutoRepeat())
            return false;
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier) {
            if (auto* menu = qobject_cast<QMenu*>(widget))
                helpOnMenu(menu);
            else if (auto* bar = qobject_cast<QMenuBar*>(widget); bar && bar->activeAction())
                helpOnMenuBar(bar);
            else
                helpOnF1(widget);
            return true;
        }
        if (mods == Qt::ShiftModifier && !qobject_cast<QMenu*>(widget) && !qobject_cast<QMenuBar*>(widget)) {
            // The focused control's note, as a click in What's This mode would give it.
            const QPoint centre = widget->rect().center();
            QHelpEvent help(QEvent::WhatsThis, centre, widget->mapToGlobal(centre));
            QCoreApplication::sendEvent(widget, &help);
            return true;
        }
        return false;
    }

    // The application passes an unanswered What's This event on to the parent, up to the
    // window, so one widget at a time is looked at here.
    static bool whatsThis(QObject* watched, QHelpEvent* event)
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        const std::int32_t id = number(widget, WhatsThisHelpID);
        if (!widget || id <= 0)
            return false;
        if (event->type() == QEvent::WhatsThis) {
            help::HelpContextPopup(widget->window(), id);
            // The note is shown by the viewer, not by the toolkit, which would otherwise stay in
            // What's This mode. Left after the click that is being handled now.
            QMetaObject::invokeMethod(qApp, [] {
                if (QWhatsThis::inWhatsThisMode())
                    QWhatsThis::leaveWhatsThisMode();
            }, Qt::QueuedConnection);
        }
        event->accept();
        return true;
    }
};

QPointer<Filter>& installed()
{
    static QPointer<Filter> filter;
    return filter;
}

} // namespace

void install()
{
    if (installed() || !qApp)
        return;
    auto* filter = new Filter(qApp);
    qApp->installEventFilter(filter);
    installed() = filter;
}

std::int32_t contextFor(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const std::int32_t id = number(w, HelpContextID); id > 0)
            return id;
        if (w->isWindow())
            break;
    }
    return 0;
}

std::int32_t contextForMenuItem(const QAction* item, const QAction* menu)
{
    if (const std::int32_t id = number(item, HelpContextID); id > 0)
        return id;
    return std::max<std::int32_t>(number(menu, HelpContextID), 0);
}

void helpOnF1(QWidget* focus)
{
    if (!focus)
        focus = QApplication::activeWindow();
    if (!focus)
        return;
    showContext(focus->window(), contextFor(focus));
}

} // namespace help
