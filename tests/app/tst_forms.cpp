// SPDX-License-Identifier: GPL-3.0-or-later
// The forms laid out in twips: places convert at the screen's resolution, and on a system
// whose font is wider than the design's no caption is cut off.
#include "app/frmAbout.h"
#include "directives/frmOptions.h"
#include "platform/qt/forms.h"
#include "run/frmParams.h"
#include "tests/fakes/fakes.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>

class TestForms : public QObject {
    Q_OBJECT
private slots:
    void twips_data();
    void twips();
    void everyCaptionFits_data();
    void everyCaptionFits();
    void fitShrinksOnlyAsFarAsNeeded();
};

void TestForms::twips_data()
{
    QTest::addColumn<double>("twips");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("pixels");
    // An inch is 1440 twips, so pixels are twips * dpi / 1440: here 7170 * 96 / 1440 = 478.
    QTest::newRow("15 twips a pixel at 96") << 7170.0 << 96.0 << 478;
    QTest::newRow("120 dpi") << 1440.0 << 120.0 << 120;
    // 100 * 96 / 1440 is 6.67, which must round to 7 and not be cut to 6.
    QTest::newRow("rounded") << 100.0 << 96.0 << 7;
    // A resolution of 0 has to count as 96: 150 twips at 15 a pixel give 10.
    QTest::newRow("no resolution known") << 150.0 << 0.0 << 10;
}

void TestForms::twips()
{
    QFETCH(double, twips);
    QFETCH(double, dpi);
    QFETCH(int, pixels);
    QCOMPARE(platform::toPixels(twips, dpi), pixels);
}

using FormMaker = std::function<QWidget*()>;
// Lets the maker travel through a test data column, which stores its values as QVariant.
Q_DECLARE_METATYPE(FormMaker)

void TestForms::everyCaptionFits_data()
{
    // Both are static because the makers run later, after this function has returned, and the
    // frmAbout lambda uses services without capturing it.
    static fakes::Platform platform;
    static const platform::Services services = platform.services();
    QTest::addColumn<FormMaker>("make");
    QTest::addColumn<double>("pointSize");
    for (double size : {9.0, 12.0, 16.0}) {
        const QByteArray at = " at " + QByteArray::number(size) + "pt";
        QTest::newRow("frmOptions" + at) << FormMaker([] { return new directives::frmOptions; }) << size;
        QTest::newRow("frmParams" + at) << FormMaker([] { return new run::frmParams; }) << size;
        QTest::newRow("frmAbout" + at) << FormMaker([] { return new app::frmAbout(services); }) << size;
    }
}

void TestForms::everyCaptionFits()
{
#ifdef _WIN32
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("The offscreen platform on Windows reads no system fonts; captions are measured with none.");
#endif
    QFETCH(FormMaker, make);
    QFETCH(double, pointSize);
    // The font is set before the form is made, so that the form is built and laid out with it. It
    // is put back before the checks, since a failing check returns at once and would leave the
    // wide font to later rows.
    const QFont before = QApplication::font();
    QFont wide = before;
    wide.setPointSizeF(pointSize);
    QApplication::setFont(wide);
    std::unique_ptr<QWidget> form(make());
    QApplication::setFont(before);
    for (QWidget* w : form->findChildren<QWidget*>()) {
        QString caption;
        // Labels that wrap are passed over, as they can break their text onto more lines. Widgets
        // that are neither labels nor buttons keep an empty caption and are skipped below.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap())
            caption = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            caption = button->text();
        // A widget with a font set on it directly is left out of the check.
        if (caption.isEmpty() || w->testAttribute(Qt::WA_SetFont))
            continue;
        // A push button's size hint has a minimum of its own; its text is what must fit.
        const QPushButton* push = qobject_cast<QPushButton*>(w);
        // The ampersand marking a shortcut key takes no room when drawn, so "&OK" is measured as
        // "OK".
        const int needed = push ? push->fontMetrics().horizontalAdvance(caption.remove(u'&')) : w->sizeHint().width();
        QVERIFY2(needed <= w->width(),
                 qPrintable(QStringLiteral("%1 \"%2\": needs %3, has %4")
                                .arg(w->objectName(), caption)
                                .arg(needed)
                                .arg(w->width())));
    }
}

// Fits the same form twice: first with a caption that has room to spare, then with one that cannot
// fit at 10 points.
void TestForms::fitShrinksOnlyAsFarAsNeeded()
{
    QWidget form;
    QFont font = form.font();
    font.setPointSizeF(10);
    form.setFont(font);
    auto* roomy = new QLabel(QStringLiteral("OK"), &form);
    roomy->setGeometry(0, 0, 400, 20);
    platform::fitCaptions(&form);
    QCOMPARE(form.font().pointSizeF(), 10.0);   // nothing to fit: left alone

    auto* tight = new QLabel(QStringLiteral("Enter parameters:"), &form);
    // Three quarters of the width needed at 10 points calls for a font of roughly 7.5, which is
    // above the lower bound of 6 checked below.
    tight->setGeometry(0, 30, tight->sizeHint().width() * 3 / 4, 20);
    platform::fitCaptions(&form);
    QVERIFY(form.font().pointSizeF() < 10.0);
    QVERIFY(form.font().pointSizeF() >= 6.0);
    // The size hint is worked out again in the reduced font, so this checks the result of the fit
    // and not just that the font changed.
    QVERIFY(tight->sizeHint().width() <= tight->width());
}

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
