// SPDX-License-Identifier: GPL-3.0-or-later
// File > Print and Print Preview.
#include "frmBatEditor.h"

#include "editor/printing.h"
#include "platform/qt/qtprinting.h"

#include <QAction>
#include <QPrinter>

namespace {

// Prints the batch file, or previews it, through one routine that both paths share. PrintBatchFile
// asks the dialog for a printer and then calls printOnto; PrintPreview hands printOnto over as a
// callback that draws onto the printer it is given. The dialogs come from the window's services
// when these supply them, otherwise from a single toolkit object made on first use.
platform::Printing& toolkitPrinting()
{
    static platform::QtPrinting printing;
    return printing;
}

} // namespace

int frmBatEditor::printOnto(QPrinter& printer)
{
    editor::printing::Options options;
    options.title = BatchFilename().isEmpty() ? QStringLiteral("Untitled") : BatchFilename();
    // The chosen font at its own size: the zoom is for the screen.
    options.font = txtEditor->editorFont();
    options.lineNumbers = txtEditor->lineNumbersVisible();
    options.highlighting = txtEditor->highlighting();
    options.colors = editor::BatchEdit::paperColors();
    // The page limits are copied just for a chosen range; otherwise the options keep their
    // defaults.
    if (printer.printRange() == QPrinter::PageRange) {
        options.fromPage = printer.fromPage();
        options.toPage = printer.toPage();
    }
    return editor::printing::print(*txtEditor->document(), printer, options).pages;
}

bool frmBatEditor::PrintBatchFile()
{
    platform::Printing& dialogs = m_services.printing ? *m_services.printing : toolkitPrinting();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(BatchFilename().isEmpty() ? QStringLiteral("Untitled") : BatchFilename());
    printer.setFromTo(1, 0);
    // Ends without a message here, unlike the failure below, though the result is false in both
    // cases.
    if (!dialogs.choose(this, printer, QStringLiteral("Print")))
        return false;
    if (printOnto(printer) > 0)
        return true;
    // A file name set on the printer means output to a file, so the message names the file and not
    // the printer.
    tell(printer.outputFileName().isEmpty()
             ? QStringLiteral("The batch file could not be printed: the printer \"%1\" cannot be used.")
                   .arg(printer.printerName())
             : QStringLiteral("The batch file could not be printed to %1: the file cannot be written.")
                   .arg(printer.outputFileName()));
    return false;
}

void frmBatEditor::PrintPreview()
{
    platform::Printing& dialogs = m_services.printing ? *m_services.printing : toolkitPrinting();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(BatchFilename().isEmpty() ? QStringLiteral("Untitled") : BatchFilename());
    dialogs.preview(this, printer, QStringLiteral("Print Preview"), [this](QPrinter& p) { printOnto(p); });
}
