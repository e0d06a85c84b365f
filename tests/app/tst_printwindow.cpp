// SPDX-License-Identifier: GPL-3.0-or-later
// File > Print and Print Preview through the main window: what is printed (read back from the
// PDF file the printer was set to), and what a cancel or a file that cannot be written does.
#include "editor/batchedit.h"
#include "platform/printing.h"
#include "tests/fakes/pdftext.h"
#include "tests/fakes/windowfixture.h"

#include <QPrinter>
#include "tests/fakes/testfonts.h"

#include <QApplication>
#include <QtTest>

using Fixture = fakes::WindowFixture;

namespace {

// Answers the print dialog with a PDF file, or a cancel; the preview paints onto a PDF file.
struct FakePrinting : platform::Printing {
    QString file;           // empty: the user cancels
    int chosen = 0;
    int previews = 0;
    // The count goes up before the answer is known, so a cancelled dialog counts as well. On a
    // cancel the printer is left untouched.
    bool choose(QWidget*, QPrinter& printer, const QString&) override
    {
        ++chosen;
        if (file.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    }
    // Runs paint before it returns, so a test can read the PDF file straight after the menu
    // command. It writes to the same path that choose would print to.
    void preview(QWidget*, QPrinter& printer, const QString&, const std::function<void(QPrinter&)>& paint) override
    {
        ++previews;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        paint(printer);
    }
};

// A file that cannot be opened is no failure here: the caller gets a default Document and has to
// check what it holds.
pdftext::Document readPdf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? pdftext::read(f.readAll()) : pdftext::Document();
}

} // namespace

class TestPrintWindow : public QObject {
    Q_OBJECT
private slots:
    void printsTheTextUnderItsName();
    void cancelPrintsNothing();
    void unwritableFileIsTold();
    void previewPaintsThePages();
};

void TestPrintWindow::printsTheTextUnderItsName()
{
    // Later leaves the opening of the window to f.open, so the fake printing is in the services
    // before the window exists.
    Fixture f(Fixture::Later{});
    FakePrinting printing;
    f.services.printing = &printing;
    const QString bat = f.path(QStringLiteral("go.bat"));
    // Three lines, each closed by CR LF, leave an empty fourth line in the editor. It is printed
    // too, which is why the rows expected below end with a bare "4".
    fakes::writeAll(bat, "@echo off\r\n:start\r\necho %1\r\n");
    f.open(bat);
    printing.file = f.path(QStringLiteral("out.pdf"));
    // Zoomed in on the screen: the print keeps the chosen font's size.
    f.window->batchEdit()->zoomBy(5);
    QVERIFY(f.window->PrintBatchFile());
    QCOMPARE(printing.chosen, 1);
    const pdftext::Document pdf = readPdf(printing.file);
    QVERIFY(pdf.ok);
    QCOMPARE(pdf.title, bat);
    QCOMPARE(pdf.pages.size(), 1);
    // Pieces that stand side by side on the page are read back as one row with no gap: the file
    // name runs into "Page 1", and line number 2 with ":start" gives "2:start".
    QCOMPARE(pdf.pages.at(0).rows(),
             (QStringList{bat + QStringLiteral("Page 1"), QStringLiteral("1@echo off"), QStringLiteral("2:start"),
                          QStringLiteral("3echo %1"), QStringLiteral("4")}));
    QVERIFY(f.platform.messages.asked.isEmpty());
    // Printing changes nothing of the document.
    QVERIFY(!f.window->isDirty());
}

void TestPrintWindow::cancelPrintsNothing()
{
    Fixture f(Fixture::Later{});
    FakePrinting printing;
    f.services.printing = &printing;
    f.open();
    f.type(QStringLiteral("echo"));
    f.trigger("mnuFilePrint");
    // Shows that the command got as far as the dialog; without this the two checks below would
    // also pass if the menu item did nothing.
    QCOMPARE(printing.chosen, 1);
    QVERIFY(f.platform.messages.asked.isEmpty());
    QVERIFY(QDir(f.dir.path()).entryList(QDir::Files).isEmpty());
}

void TestPrintWindow::unwritableFileIsTold()
{
    Fixture f(Fixture::Later{});
    FakePrinting printing;
    f.services.printing = &printing;
    f.open();
    f.type(QStringLiteral("echo"));
    // The folder "missing" is never made, so the file cannot be created. The dialog itself still
    // answers yes, which keeps this case apart from a cancel.
    printing.file = f.path(QStringLiteral("missing/out.pdf"));
    QVERIFY(!f.window->PrintBatchFile());
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QVERIFY2(f.platform.messages.asked.at(0).text.contains(printing.file), qPrintable(f.platform.messages.asked.at(0).text));
}

void TestPrintWindow::previewPaintsThePages()
{
    Fixture f(Fixture::Later{});
    FakePrinting printing;
    f.services.printing = &printing;
    f.open();
    f.type(QStringLiteral("echo one\necho two"));
    printing.file = f.path(QStringLiteral("preview.pdf"));
    f.trigger("mnuFilePrintPreview");
    QCOMPARE(printing.previews, 1);
    const pdftext::Document pdf = readPdf(printing.file);
    QCOMPARE(pdf.pages.size(), 1);
    // The heading row is skipped here and compared on its own below. The text has no line end
    // after "echo two", so no third number follows.
    QCOMPARE(pdf.pages.at(0).rows().mid(1), (QStringList{QStringLiteral("1echo one"), QStringLiteral("2echo two")}));
    QCOMPARE(pdf.pages.at(0).rows().at(0), QStringLiteral("UntitledPage 1"));
}

int main(int argc, char* argv[])
{
    // QTEST_MAIN would make the application itself and leave no room for a call ahead of it, hence
    // the main written out here.
    fakes::useHostFontsOnWindows();
    QApplication app(argc, argv);
    TestPrintWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_printwindow.moc"
