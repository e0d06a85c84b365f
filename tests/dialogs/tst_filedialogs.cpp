// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's file dialogs as the commands get them: what the type list shows, and a name
// with no file that the open dialog lets through to the command.
#include "platform/qt/qtui.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString Filter = QStringLiteral("Batch Files (*.bat)|*.bat|(All files (*.*)|*.*");

// Runs while the dialog is up: looks at it, types the name and presses Enter. A warning box
// that comes up instead is noted and closed.
struct Driver {
    QStringList shownTypes;
    QStringList warnings;
    QString typed;
    bool entered = false;
    int waits = 0;

    void start()
    {
        QTimer::singleShot(0, [this] { step(); });
    }
    void step()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                warnings << box->text();
                box->reject();
                // The dialog did not take the name: it goes too, or the test would wait on it.
                QTimer::singleShot(0, [] {
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible())
                            d->reject();
                });
                return;
            }
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (!entered)
                QTimer::singleShot(10, [this] { step(); });
            return;
        }
        if (entered) {
            // Still up after Enter: the name was not taken, unless the dialog is slow to go.
            if (++waits < 200) {
                QTimer::singleShot(50, [this] { step(); });
                return;
            }
            warnings << QStringLiteral("the dialog stayed open");
            dialog->reject();
            return;
        }
        if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i)
                shownTypes << types->itemText(i);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            dialog->reject();
            return;
        }
        edit->setText(typed);
        entered = true;
        QTimer::singleShot(0, [edit] { QTest::keyClick(edit, Qt::Key_Return); });
        QTimer::singleShot(50, [this] { step(); });
    }
};

} // namespace

class tst_FileDialogs : public QObject {
    Q_OBJECT
private slots:
    void openTakesANewNameAndTypesShowOnce_data();
    void openTakesANewNameAndTypesShowOnce();
};

void tst_FileDialogs::openTakesANewNameAndTypesShowOnce_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");   // in the dialog's folder
    QTest::addColumn<QString>("chosen");
    QTest::newRow("open, a name with no file") << int(platform::FileDialogRequest::Open) << "new.bat" << "new.bat";
    QTest::newRow("open, an existing file") << int(platform::FileDialogRequest::Open) << "there.bat" << "there.bat";
    QTest::newRow("save") << int(platform::FileDialogRequest::Save) << "saved.bat" << "saved.bat";
    // The command asks before replacing; the dialog must not ask first.
    QTest::newRow("save over an existing file, no question of the dialog's")
        << int(platform::FileDialogRequest::Save) << "there.bat" << "there.bat";
    // An existing file without an extension is taken as named, not as README.bat.
    QTest::newRow("open, an existing file without an extension")
        << int(platform::FileDialogRequest::Open) << "README" << "README";
}

void tst_FileDialogs::openTakesANewNameAndTypesShowOnce()
{
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    for (const char* name : {"there.bat", "README"}) {
        QFile there(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(there.open(QIODevice::WriteOnly));
        there.close();
    }
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Kind(kind);
    request.title = QStringLiteral("Open Batch File");
    request.filter = Filter;
    request.defaultExt = QStringLiteral(".bat");
    request.initDir = dir.path();
    Driver driver;
    driver.typed = typed;
    driver.start();
    platform::QtFileDialogs dialogs;
    const std::optional<QString> result = dialogs.show(nullptr, request);
    QCOMPARE(driver.warnings, QStringList());
    QCOMPARE(driver.shownTypes, (QStringList{"Batch Files (*.bat)", "(All files (*.*)"}));
    QVERIFY(result);
    QCOMPARE(*result, QDir::toNativeSeparators(dir.filePath(chosen)));
}

QTEST_MAIN(tst_FileDialogs)
#include "tst_filedialogs.moc"
