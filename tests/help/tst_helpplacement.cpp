// SPDX-License-Identifier: GPL-3.0-or-later
// The help window opens wholly on the screen it belongs to, wherever the system would put it.
#include "tools/helpviewer/viewer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

// Checks where a help topic window ends up on the primary screen. The rows ask for a far corner, a
// negative position and a size of 5000 by 4000, and after placing and showing it the whole frame
// must lie in the available area. The window is then moved by hand and placed again, which must
// change nothing.
class TestHelpPlacement : public QObject {
    Q_OBJECT
private slots:
    void windowOpensWhollyOnItsScreen_data();
    void windowOpensWhollyOnItsScreen();
};

void TestHelpPlacement::windowOpensWhollyOnItsScreen_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QSize>("size");
    QTest::newRow("near the far corner") << QPoint(760, 599) << QSize(520, 440);
    QTest::newRow("above and left") << QPoint(-400, -300) << QSize(520, 440);
    QTest::newRow("larger than the screen") << QPoint(0, 0) << QSize(5000, 4000);
}

void TestHelpPlacement::windowOpensWhollyOnItsScreen()
{
    QFETCH(QPoint, at);
    QFETCH(QSize, size);
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCursor::setPos(screen->geometry().center());
    help::TopicWindow window;
    window.resize(size);
    window.move(at);
    window.placeOnce();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect area = screen->availableGeometry();
    // The frame counts the title bar and borders too, so a window whose contents alone fit would
    // still fail.
    QVERIFY2(area.contains(window.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                            .arg(window.x())
                            .arg(window.y())
                            .arg(window.width())
                            .arg(window.height())
                            .arg(area.width())
                            .arg(area.height())));
    // A second showing keeps where the user put it.
    window.move(area.topLeft() + QPoint(5, 5));
    // Five pixels off the corner is a spot that placing afresh at the corner itself would give
    // away.
    window.placeOnce();
    QCOMPARE(window.pos(), area.topLeft() + QPoint(5, 5));
}

QTEST_MAIN(TestHelpPlacement)
#include "tst_helpplacement.moc"
