// SPDX-License-Identifier: GPL-3.0-or-later
// The line-end form of a file as read, over the bytes as they are on disk.
#include "editor/lineends.h"

#include <QtTest>

// Makes the enum known to QVariant, which the "form" column and its QFETCH need to carry it.
Q_DECLARE_METATYPE(editor::Form)

class TestLineEnds : public QObject {
    Q_OBJECT
private slots:
    void forms_data();
    void forms();
};

// Each break is counted once, as a CR LF pair, a lone CR or a lone LF, and the form follows from
// which counts are above zero.
void TestLineEnds::forms_data()
{
    using editor::Form;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crlf");
    QTest::addColumn<int>("cr");
    QTest::addColumn<int>("lf");
    QTest::addColumn<Form>("form");
    QTest::newRow("empty") << QByteArray() << 0 << 0 << 0 << Form::None;
    QTest::newRow("one line, no break") << QByteArray("echo") << 0 << 0 << 0 << Form::None;
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << 2 << 0 << 0 << Form::CrLf;
    QTest::newRow("CR LF, last line open") << QByteArray("a\r\nb") << 1 << 0 << 0 << Form::CrLf;
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << 0 << 2 << 0 << Form::Cr;
    QTest::newRow("LF only stays inside") << QByteArray("a\nb\n") << 0 << 0 << 2 << Form::LfInside;
    QTest::newRow("CR LF and LF") << QByteArray("a\r\nb\nc\r\n") << 2 << 0 << 1 << Form::Mixed;
    // The second CR belongs to the LF and the first stands alone, so one pair and one CR make it
    // Mixed.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << 1 << 1 << 0 << Form::Mixed;
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << 0 << 1 << 1 << Form::Mixed;
    QTest::newRow("CR at the very end") << QByteArray("a\r\nb\r") << 1 << 1 << 0 << Form::Mixed;
    QTest::newRow("LF at the very start") << QByteArray("\na") << 0 << 0 << 1 << Form::LfInside;
    // The length 6 is given because the text starts with NUL, where a plain C string would end.
    QTest::newRow("NUL and high bytes pass") << QByteArray("\0\xff\r\n\x0d\x0a", 6) << 2 << 0 << 0 << Form::CrLf;
}

void TestLineEnds::forms()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, crlf);
    QFETCH(int, cr);
    QFETCH(int, lf);
    QFETCH(editor::Form, form);
    // The view carries its size, so counting goes past a NUL byte.
    const editor::Counts c = editor::count(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QCOMPARE(int(c.crlf), crlf);
    QCOMPARE(int(c.cr), cr);
    QCOMPARE(int(c.lf), lf);
    QCOMPARE(c.form(), form);
}

// Counting bytes needs no application object, so none is created.
QTEST_APPLESS_MAIN(TestLineEnds)
#include "tst_lineends.moc"
