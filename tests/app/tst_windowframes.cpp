// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's stored placement and the centring of the dialogs, with real frames: the
// frame is known only once a window manager has framed the shown window, so this runs on a
// display of its own with one (scripts/with-window-manager.sh).
#include "app/placement.h"
#include "platform/qt/forms.h"
#include "run/frmParams.h"
#include "tests/fakes/windowfixture.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <functional>

using Fixture = fakes::WindowFixture;

namespace {

// Frames come within milliseconds; this is for a loaded machine. A wait that fails waits as
// long again twice over, to tell whether more time would have helped.
constexpr int Timeout = 20000;

// The window as the window system last told it, frame included; the widget's own idea of its
// frame is brought up to date later. A frame has a title bar.
QRect outer(const QWidget* w) { return w->windowHandle() ? w->windowHandle()->frameGeometry() : QRect(); }
bool framed(const QWidget* w) { return w->windowHandle() && w->windowHandle()->frameMargins().top() > 0; }

// Acts on the first dialog of type T that shows, from within its own event loop; a dialog the
// action leaves open (a failed check) is cancelled, so that the test goes on.
template <class T>
class WhenShown : public QObject {
public:
    explicit WhenShown(std::function<void(T*)> act) : m_act(std::move(act)) { qApp->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !seen)
            if (T* dialog = qobject_cast<T*>(watched)) {
                seen = true;
                qApp->removeEventFilter(this);
                QPointer<T> d(dialog);
                QTimer::singleShot(0, dialog, [this, d] {
                    m_act(d);
                    if (d && d->isVisible())
                        d->reject();
                });
            }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(T*)> m_act;
};

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The frame's centre is the screen's, to a pixel or two.
bool centredByFrame(const QWidget* d, const QRect& area)
{
    const QRect f = outer(d);
    const double dx = (f.x() + f.width() / 2.0) - (area.x() + area.width() / 2.0);
    const double dy = (f.y() + f.height() / 2.0) - (area.y() + area.height() / 2.0);
    return framed(d) && qAbs(dx) <= 1.5 && qAbs(dy) <= 1.5;
}

void checkCentred(QDialog* d)
{
    const QWidget* owner = d->parentWidget();
    const QRect area = (owner ? owner->screen() : QGuiApplication::primaryScreen())->geometry();
    QTRY_VERIFY2_WITH_TIMEOUT(centredByFrame(d, area),
                              qPrintable(QStringLiteral("frame %1, client %2, screen %3")
                                             .arg(describe(outer(d)), describe(d->geometry()),
                                                  describe(area))),
                              Timeout);
}

} // namespace

class TestWindowFrames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void placementRoundTrips_data();
    void placementRoundTrips();
    void dialogIsCentredByItsFrame_data();
    void dialogIsCentredByItsFrame();
};

void TestWindowFrames::initTestCase()
{
    const QByteArray why = qgetenv("QUILLAN_NO_WINDOW_MANAGER");
    if (!why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no window manager: ") + QString::fromLocal8Bit(why)));
    QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
             "needs an X display with a window manager: run it through scripts/with-window-manager.sh");
}

void TestWindowFrames::placementRoundTrips_data()
{
    QTest::addColumn<QString>("commandLine");   // %1: the file
    QTest::addColumn<bool>("edit");             // the parameters dialog comes first: Edit Bat File
    QTest::newRow("plain start") << "%1" << false;
    QTest::newRow("run mode, Edit Bat File") << "RUN %1" << true;
}

// Every start shows the window at the stored outer rectangle, and a close stores that rectangle
// again: the placement does not creep from start to start.
void TestWindowFrames::placementRoundTrips()
{
    QFETCH(QString, commandLine);
    QFETCH(bool, edit);
    Fixture f{Fixture::Later{}};
    const QString file = f.path(QStringLiteral("go.bat"));
    QVERIFY(fakes::writeAll(file, "copy %1 a:\r\n"));

    // Stored in whole pixels at this screen's resolution, so that the values come back as written.
    const QRect wanted(200, 100, 600, 400);
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    auto& values = f.platform.settings.values;
    auto store = [&](const char* key, int px) {
        values.insert(QStringLiteral("Quillan/Window/") + QLatin1String(key),
                      app::formatStored(float(platform::toTwips(px, dpi))));
    };
    store("Top", wanted.top());
    store("Left", wanted.left());
    store("Height", wanted.height());
    store("Width", wanted.width());
    auto stored = [&] {
        QStringList v;
        for (const char* key : {"Top", "Left", "Height", "Width"})
            v << values.value(QStringLiteral("Quillan/Window/") + QLatin1String(key));
        return v;
    };
    const QStringList before = stored();

    for (int start = 1; start <= 3; ++start) {
        WhenShown<run::frmParams> chooseEdit([](run::frmParams* d) {
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdEdit")), Qt::LeftButton);
        });
        frmBatEditor* w = f.open(commandLine.arg(file));
        QCOMPARE(chooseEdit.seen, edit);
        QCOMPARE(w->gblnShowEditor, edit);
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(framed(w), Timeout);
        QTRY_COMPARE_WITH_TIMEOUT(outer(w), wanted, Timeout);
        QVERIFY(w->close());
        QCOMPARE(stored(), before);
    }
}

enum class Opening { About, Options, GoBatch, RunMode };
Q_DECLARE_METATYPE(Opening)

void TestWindowFrames::dialogIsCentredByItsFrame_data()
{
    QTest::addColumn<Opening>("opening");
    QTest::newRow("About box") << Opening::About;
    QTest::newRow("Batch File Options") << Opening::Options;
    QTest::newRow("parameters of Go batch") << Opening::GoBatch;
    QTest::newRow("parameters of a run mode start") << Opening::RunMode;
}

void TestWindowFrames::dialogIsCentredByItsFrame()
{
    QFETCH(Opening, opening);
    Fixture f{Fixture::Later{}};
    const QString file = f.path(QStringLiteral("go.bat"));
    QVERIFY(fakes::writeAll(file, "copy %1 a:\r\n"));
    WhenShown<QDialog> check(checkCentred);
    if (opening == Opening::RunMode) {
        f.open(QStringLiteral("RUN ") + file);
    } else {
        frmBatEditor* w = f.open(file);
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(framed(w), Timeout);
        f.trigger(opening == Opening::About ? "mnuHelpAbout" : opening == Opening::Options ? "mnuOptionsBatch" : "mnuRecRun");
    }
    QVERIFY(check.seen);
}

QTEST_MAIN(TestWindowFrames)
#include "tst_windowframes.moc"
