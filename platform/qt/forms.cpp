// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cmath>

namespace platform {

int toPixels(double twips, double dpi) { return int(std::lround(twips * (dpi > 0 ? dpi : 96.0) / 1440.0)); }

double toTwips(double pixels, double dpi) { return pixels * 1440.0 / (dpi > 0 ? dpi : 96.0); }

void place(QWidget* control, int left, int top, int width, int height)
{
    const double dx = control->logicalDpiX(), dy = control->logicalDpiY();
    control->setGeometry(toPixels(left, dx), toPixels(top, dy), toPixels(width, dx), toPixels(height, dy));
}

void setClientSize(QWidget* form, int width, int height)
{
    form->setFixedSize(toPixels(width, form->logicalDpiX()), toPixels(height, form->logicalDpiY()));
}

// The toolkit's own frame of a widget is brought up to date only when the window moves or is
// resized; the window's margins follow the window manager's every word, so they are read here.
std::optional<QMargins> knownFrame(const QWidget* form)
{
    const QWindow* window = form->isVisible() ? form->windowHandle() : nullptr;
    if (!window)
        return std::nullopt;
    const QMargins m = window->frameMargins();
    // Before the window manager has framed the window, a size asked for and not yet taken can
    // show as a frame at the right and bottom alone: a frame has a title bar or a border at
    // the top or the left.
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0 || (m.left() == 0 && m.top() == 0))
        return std::nullopt;
    return m;
}

QRect outerRect(const QWidget* form)
{
    const std::optional<QMargins> frame = knownFrame(form);
    return frame ? form->geometry().marginsAdded(*frame) : form->frameGeometry();
}

namespace {

void centreNow(QWidget* form)
{
    QWidget* owner = form->parentWidget();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const std::optional<QMargins> frame = knownFrame(form);
    const QSize outer = frame ? form->size().grownBy(*frame) : form->frameGeometry().size();
    const QPoint topLeft(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
    // A framed window is placed by its client area, whose place the frame fixes.
    if (frame)
        form->setGeometry(QRect(topLeft + QPoint(frame->left(), frame->top()), form->size()));
    else
        form->move(topLeft);
}

// The frame of a form is known only once the window system has framed it after it is shown;
// until then the form can be centred by its client area alone. This centres it again, by its
// frame, the first time the frame is known, and then goes.
class CentreByFrame : public QObject {
public:
    explicit CentreByFrame(QWidget* form) : QObject(form), m_form(form) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The frame may come without a move or a resize of the form: its first painting
        // follows.
        if (watched == m_form
            && (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize
                || event->type() == QEvent::Paint)
            && knownFrame(m_form)) {
            QWidget* form = m_form;
            form->removeEventFilter(this);
            deleteLater();
            QTimer::singleShot(0, form, [form] { centreNow(form); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_form;
};

} // namespace

void centre(QWidget* form)
{
    centreNow(form);
    // Once is enough: a form centred again before it is shown keeps the one watcher.
    if (!knownFrame(form) && !form->property("centreByFrame").toBool()) {
        form->setProperty("centreByFrame", true);
        new CentreByFrame(form);
    }
}

void setHelpNumbers(QWidget* control, int helpContext, int whatsThis)
{
    if (helpContext)
        control->setProperty(HelpContextID, helpContext);
    if (whatsThis)
        control->setProperty(WhatsThisHelpID, whatsThis);
}

namespace {

constexpr int ButtonFrame = 12;

// The width a caption needs. A push button's own size hint has a minimum width whatever its
// text, so for it the text itself is measured, with the room its frame takes.
int neededWidth(QWidget* w)
{
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        QString text = button->text();
        text.remove(u'&');
        return button->fontMetrics().horizontalAdvance(text) + ButtonFrame;
    }
    return w->sizeHint().width();
}

// How much of its caption a control can show: its width over the width the caption needs.
double worstFit(QWidget* form)
{
    double worst = 1.0;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->testAttribute(Qt::WA_SetFont) || w->isWindow())
            continue;
        bool caption = false;
        if (auto* label = qobject_cast<QLabel*>(w))
            caption = !label->wordWrap() && !label->text().isEmpty() && label->pixmap().isNull();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            caption = !button->text().isEmpty();
        if (!caption)
            continue;
        const int needed = neededWidth(w);
        if (needed > w->width() && needed > 0)
            worst = std::min(worst, double(w->width()) / needed);
    }
    return worst;
}

} // namespace

void fitCaptions(QWidget* form)
{
    constexpr double Smallest = 6.0;
    for (int round = 0; round < 4; ++round) {
        const double fit = worstFit(form);
        if (fit >= 1.0)
            return;
        QFont font = form->font();
        const double size = font.pointSizeF();
        if (size <= Smallest)
            return;
        // Rounded down to a quarter point, and at least a quarter point smaller each round.
        font.setPointSizeF(std::max(Smallest, std::min(size - 0.25, std::floor(size * fit * 4) / 4)));
        form->setFont(font);
    }
}

} // namespace platform
