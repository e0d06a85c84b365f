#include "batchedit.h"

#include <QResizeEvent>

BatchEdit::BatchEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void BatchEdit::resizeEvent(QResizeEvent* event)
{
    // The base class lays out every block again when the width changes, which nothing needs
    // while lines do not wrap: on a large file that is most of a load's time and memory. So,
    // without wrapping, it is told that only the height changed.
    if (lineWrapMode() == NoWrap && event->oldSize().width() != event->size().width()) {
        QResizeEvent heightOnly(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QPlainTextEdit::resizeEvent(&heightOnly);
        return;
    }
    QPlainTextEdit::resizeEvent(event);
}
