// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtprinting.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace platform {

// Runs the toolkit's modal dialogs on the caller's own printer object, so the choices made in them
// stay there after the dialog is gone. Each dialog lives on the stack for one call, and exec()
// holds that call until the user closes it.
bool QtPrinting::choose(QWidget* parent, QPrinter& printer, const QString& title)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog.exec() == QDialog::Accepted;
}

void QtPrinting::preview(QWidget* parent, QPrinter& printer, const QString& title,
                         const std::function<void(QPrinter&)>& paint)
{
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("frmPrintPreview"));
    dialog.setWindowTitle(title);
    // Holding paint by reference is enough: the connection ends with the dialog, before this call
    // returns.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter* p) { paint(*p); });
    dialog.exec();
}

} // namespace platform
