// SPDX-License-Identifier: GPL-3.0-or-later
// The font dialog starts on the font the editor shows: OK alone gives that font back, also
// when its family is named by another name than the one the system has it under.
#include "platform/qt/qtui.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QTimer>
#include <QtTest>

class TestFontDialog : public QObject {
    Q_OBJECT
private slots:
    void okAloneKeepsTheFont_data();
    void okAloneKeepsTheFont();
};

void TestFontDialog::okAloneKeepsTheFont_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("points");
    // The editor's own default, which this system may have under another name.
    QTest::newRow("editor's default") << "Courier New" << 8.25;
    QTest::newRow("a family the system has") << QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family()
                                             << 11.0;
}

void TestFontDialog::okAloneKeepsTheFont()
{
    QFETCH(QString, family);
    QFETCH(qreal, points);
    QFont editorFont(family);
    editorFont.setPointSizeF(points);
    editorFont.setStyleHint(QFont::TypeWriter);
    const QFontInfo shown(editorFont);

    bool accepted = false;
    QTimer::singleShot(0, [&accepted] {
        if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
            accepted = true;
            dialog->accept();
        }
    });
    platform::QtFontDialogs fonts;
    const std::optional<QFont> chosen = fonts.show(nullptr, editorFont, QStringLiteral("Font"));
    QVERIFY(accepted);
    QVERIFY(chosen);
    const QFontInfo got(*chosen);
    QCOMPARE(got.family(), shown.family());
    QCOMPARE(got.fixedPitch(), shown.fixedPitch());
    QCOMPARE(chosen->pointSizeF(), points);
}

QTEST_MAIN(TestFontDialog)
#include "tst_fontdialog.moc"
