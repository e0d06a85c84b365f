// SPDX-License-Identifier: GPL-3.0-or-later
// Printing: printed to a PDF file and read back, page by page: the header on every page, every
// line once in order with its number, the colours of the highlighting, the chosen pages, long
// lines wrapped whole.
#include "editor/batchedit.h"
#include "editor/printing.h"
#include "tests/fakes/pdftext.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include "tests/fakes/testfonts.h"

#include <QApplication>
#include <QtTest>

namespace {

// Line breaks go between the lines, not after the last: a final one would give the document an
// extra empty line with a number of its own.
QString numbered(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("echo line %1").arg(i);
    return out.join(QLatin1Char('\n'));
}

// Pairs what the print call reported with what was read back from its file, so a test can hold one
// against the other.
struct Printed {
    editor::printing::Result result;
    pdftext::Document pdf;
};

// Options come by value: font and colours are set on a copy, so a caller can change one field and
// print again with the same object. Colours set by the caller are overwritten.
Printed printToPdf(const QString& text, editor::printing::Options options, const QString& file)
{
    QTextDocument document;
    document.setPlainText(text);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setDocName(options.title);
    // A font sized in pixels has a point size of -1, so it is replaced too.
    if (options.font.family().isEmpty() || options.font.pointSizeF() <= 0) {
        options.font = QFont(QStringLiteral("Courier New"));
        options.font.setStyleHint(QFont::TypeWriter);
        options.font.setPointSizeF(10);
    }
    options.colors = editor::BatchEdit::paperColors();
    Printed p;
    p.result = editor::printing::print(document, printer, options);
    // Read while the printer still exists, so the print call must have completed the PDF by the
    // time it returns. If the file can't be opened, pdf stays as constructed.
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        p.pdf = pdftext::read(f.readAll());
    return p;
}

// The rows of every page after its header, in order.
QStringList bodyRows(const pdftext::Document& pdf)
{
    QStringList out;
    // Drops the first row as the header; a page printed without one would lose a line of text here
    // and fail the comparison with the expected rows.
    for (const pdftext::Page& page : pdf.pages)
        out += page.rows().mid(1);
    return out;
}

} // namespace

class tst_Printing : public QObject {
    Q_OBJECT
private slots:
    void everyLineOnceWithItsHeader_data();
    void everyLineOnceWithItsHeader();
    void highlightingColours();
    void chosenPagesOnly();
    void longLineWrapsWhole();
    void unwritableFileIsReported();

private:
    // Shared by the tests, so each print that is compared with another needs its own file name.
    // The folder goes when the test object does.
    QTemporaryDir m_dir;
};

void tst_Printing::everyLineOnceWithItsHeader_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("numbers");
    QTest::addColumn<QString>("title");
    QTest::newRow("one page") << 3 << true << QStringLiteral("C:\\BAT\\GO.BAT");
    QTest::newRow("several pages") << 250 << true << QStringLiteral("/home/me/build.bat");
    QTest::newRow("no line numbers") << 250 << false << QStringLiteral("/home/me/build.bat");
    QTest::newRow("a name beyond ASCII") << 5 << true << QStringLiteral("C:\\Bätch\\Überall.bat");
}

void tst_Printing::everyLineOnceWithItsHeader()
{
    QFETCH(int, lines);
    QFETCH(bool, numbers);
    QFETCH(QString, title);
    editor::printing::Options options;
    options.title = title;
    options.lineNumbers = numbers;
    const Printed p = printToPdf(numbered(lines), options, m_dir.filePath(QStringLiteral("lines.pdf")));
    QVERIFY(p.result.ok);
    QVERIFY(p.pdf.ok);
    QCOMPARE(p.pdf.pages.size(), p.result.pages);
    QCOMPARE(p.pdf.title, title);
    // Makes sure that the 250-line rows check the header on a second page too.
    if (lines > 100)
        QVERIFY(p.result.pages > 1);
    for (int i = 0; i < p.pdf.pages.size(); ++i) {
        const QStringList rows = p.pdf.pages.at(i).rows();
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.first(), title + editor::printing::pageCaption(i + 1));
    }
    QStringList expected;
    for (int i = 1; i <= lines; ++i)
        expected << (numbers ? QString::number(i) : QString()) + QStringLiteral("echo line %1").arg(i);
    // Comparing whole lists catches a line lost, doubled or moved at a page break.
    QCOMPARE(bodyRows(p.pdf), expected);
}

void tst_Printing::highlightingColours()
{
    editor::printing::Options options;
    options.title = QStringLiteral("x.bat");
    const Printed p = printToPdf(QStringLiteral("echo %1\n:end\nrem note"), options,
                                 m_dir.filePath(QStringLiteral("colours.pdf")));
    QVERIFY(p.pdf.ok);
    const std::array<QColor, 7> colors = editor::BatchEdit::paperColors();
    // The text of a run must match exactly, so a token printed together with its neighbour, or
    // split in two, gives "none" and fails.
    auto colourOf = [&](const QString& text) {
        for (const pdftext::Run& r : p.pdf.pages.value(0).runs)
            if (r.text == text)
                return r.color.name();
        return QStringLiteral("none");
    };
    QCOMPARE(colourOf(QStringLiteral("echo")), colors[std::size_t(language::TokenKind::Keyword)].name());
    QCOMPARE(colourOf(QStringLiteral("%1")), colors[std::size_t(language::TokenKind::Variable)].name());
    QCOMPARE(colourOf(QStringLiteral(":end")), colors[std::size_t(language::TokenKind::Label)].name());
    QCOMPARE(colourOf(QStringLiteral("rem note")), colors[std::size_t(language::TokenKind::Comment)].name());

    // The palette is still passed in; just the switch is off, so black here means that the palette
    // was ignored.
    options.highlighting = false;
    const Printed plain = printToPdf(QStringLiteral("echo %1"), options, m_dir.filePath(QStringLiteral("plain.pdf")));
    for (const pdftext::Run& r : plain.pdf.pages.value(0).runs)
        if (r.text.contains(QLatin1String("echo")))
            QCOMPARE(r.color.name(), QColor(Qt::black).name());
}

void tst_Printing::chosenPagesOnly()
{
    editor::printing::Options options;
    options.title = QStringLiteral("x.bat");
    const Printed all = printToPdf(numbered(400), options, m_dir.filePath(QStringLiteral("all.pdf")));
    QVERIFY(all.pdf.pages.size() >= 4);
    options.fromPage = 2;
    options.toPage = 3;
    const Printed some = printToPdf(numbered(400), options, m_dir.filePath(QStringLiteral("some.pdf")));
    QCOMPARE(some.result.pages, 2);
    QCOMPARE(some.pdf.pages.size(), 2);
    // Page 2 of the full print has index 1, hence i + 1. The rows include the header, so a partial
    // print must keep the page numbers of the full one.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(some.pdf.pages.at(i).rows(), all.pdf.pages.at(i + 1).rows());
}

void tst_Printing::longLineWrapsWhole()
{
    editor::printing::Options options;
    options.title = QStringLiteral("x.bat");
    // 903 characters without a space: the wrap has to break inside a word, and END shows whether
    // the tail survived.
    const QString longLine = QString(900, QLatin1Char('x')) + QStringLiteral("END");
    const Printed p = printToPdf(longLine + QStringLiteral("\necho after"), options,
                                 m_dir.filePath(QStringLiteral("long.pdf")));
    const QStringList rows = bodyRows(p.pdf);
    QVERIFY(rows.size() > 3);   // wrapped onto rows of its own
    QCOMPARE(rows.last(), QStringLiteral("2echo after"));
    // Joined again, the rows hold one "1" in front, so continuation rows carry no number and no
    // character is lost or repeated.
    QCOMPARE(rows.mid(0, rows.size() - 1).join(QString()), QStringLiteral("1") + longLine);
}

void tst_Printing::unwritableFileIsReported()
{
    editor::printing::Options options;
    options.title = QStringLiteral("x.bat");
    // The parent folders don't exist, so the printer can't create its file.
    const Printed p = printToPdf(QStringLiteral("echo"), options, m_dir.filePath(QStringLiteral("no/such/folder/x.pdf")));
    QVERIFY(!p.result.ok);
    QCOMPARE(p.result.pages, 0);
}

int main(int argc, char* argv[])
{
    // QTEST_MAIN would build the application itself and leave no place for this call ahead of it.
    fakes::useHostFontsOnWindows();
    QApplication app(argc, argv);
    tst_Printing test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_printing.moc"
