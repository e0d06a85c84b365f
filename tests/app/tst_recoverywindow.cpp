// SPDX-License-Identifier: GPL-3.0-or-later
// Crash recovery through the window: the unsaved text of an editor that ended without a clean
// save or close comes back at the next start byte for byte, with its name, code page and line
// ends, as the user answers; a clean save or close leaves no file behind; another editor's
// file is never taken while that editor runs.
#include "platform/ui.h"
#include "tests/fakes/windowfixture.h"

#include <QDir>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(editor::Form)

namespace {

// The answers of the recovery question, as the scripted message box gives them.
constexpr int Recover = 0;
constexpr int Discard = 1;
constexpr int Later = 2;

// Windows over one state folder of a test's own, as the starts of one user's editors.
struct Starts {
    QTemporaryDir state;
    QString folder() const
    {
#ifdef _WIN32
        return QDir::toNativeSeparators(state.path() + QStringLiteral("/Quillan/Recovery"));
#else
        return state.path() + QStringLiteral("/quillan/recovery");
#endif
    }
    std::unique_ptr<fakes::WindowFixture> start(const QList<int>& answers = {}, const QString& commandLine = {})
    {
        auto f = std::make_unique<fakes::WindowFixture>(fakes::WindowFixture::Later{});
#ifdef _WIN32
        f->platform.env.vars["LOCALAPPDATA"] = QDir::toNativeSeparators(state.path()).toStdString();
#else
        f->platform.env.vars["XDG_STATE_HOME"] = state.path().toStdString();
#endif
        f->platform.messages.answers = answers;
        f->open(commandLine);
        return f;
    }
    QStringList files() const { return QDir(folder()).entryList({QStringLiteral("*.qrec")}, QDir::Files); }
};

// What the recovery timer does, and the writer's thread done with it.
void writeNow(fakes::WindowFixture& f)
{
    f.window->writeRecovery();
    f.window->recoveryWriter()->flush();
}

} // namespace

class TestRecoveryWindow : public QObject {
    Q_OBJECT
private slots:
    void textComesBackByteForByte_data();
    void textComesBackByteForByte();
    void answers_data();
    void answers();
    void cleanEndRemovesTheFile_data();
    void cleanEndRemovesTheFile();
    void runningEditorsFileIsNotOffered();
    void changeStartsTheTimer();
    void noFolderNoFile();
};

void TestRecoveryWindow::textComesBackByteForByte_data()
{
    QTest::addColumn<QString>("page");   // "" for the system's
    QTest::addColumn<QByteArray>("fileBytes");   // the document's file; empty: an unnamed one
    QTest::addColumn<QString>("typed");   // what the user's text became, as the editor text
    QTest::addColumn<editor::Form>("lineEnds");
    QTest::newRow("1252") << "1252" << QByteArray("echo caf\xe9\r\n") << QStringLiteral("echo caf\u00e9s\r\n")
                          << editor::Form::CrLf;
    QTest::newRow("850") << "850" << QByteArray("echo \xc9\xcd\r\n")
                         << QStringLiteral("echo \u2554\u2550\u2557\r\necho \u00e9\r\n") << editor::Form::CrLf;
    QTest::newRow("932") << "932" << QByteArray() << QStringLiteral("echo \u65e5\u672c\r\n") << editor::Form::CrLf;
    QTest::newRow("system page") << "" << QByteArray() << QStringLiteral("@echo off\r\n") << editor::Form::CrLf;
    QTest::newRow("lone LF kept in a line") << "1252" << QByteArray("a\nb\n")
                                            << QStringLiteral("a\nb\nc") << editor::Form::LfInside;
    QTest::newRow("CR only") << "1252" << QByteArray("a\rb\r") << QStringLiteral("a\rb\rc\r") << editor::Form::Cr;
    QTest::newRow("NUL inside a line") << "437" << QByteArray() << QStringLiteral("a") + QChar(0) + QStringLiteral("b")
                                       << editor::Form::CrLf;
    QTest::newRow("emptied") << "1252" << QByteArray("echo\r\n") << QString() << editor::Form::CrLf;
    QTest::newRow("not in the page") << "437" << QByteArray() << QStringLiteral("echo \u20ac\r\n")
                                     << editor::Form::CrLf;
}

void TestRecoveryWindow::textComesBackByteForByte()
{
    QFETCH(QString, page);
    QFETCH(QByteArray, fileBytes);
    QFETCH(QString, typed);
    QFETCH(editor::Form, lineEnds);
    Starts starts;
    QString file;
    QByteArray saveBefore;
    {
        // A file read answers No to the LF question: its lines stay as they were.
        auto first = starts.start({platform::mb::No});
        if (!fileBytes.isEmpty()) {
            file = first->path(QStringLiteral("go.bat"));
            QVERIFY(fakes::writeAll(file, fileBytes));
            first->window->OpenFile(file);
        }
        first->window->ChooseCodePage(page);
        first->window->replaceText(typed);
        QVERIFY(first->window->isDirty());
        QCOMPARE(first->window->text(), typed);
        writeNow(*first);
        QCOMPARE(starts.files().size(), 1);
        if (!file.isEmpty()) {
            // What a save would have written then, in a copy: the file itself stays as it was.
            QVERIFY(first->window->document().writeCopy(first->path(QStringLiteral("copy.bat")), typed) == std::nullopt
                    || page == "437");
            saveBefore = fakes::readAll(first->path(QStringLiteral("copy.bat")));
        }
        // The editor ends without a clean close.
    }
    QCOMPARE(starts.files().size(), 1);

    auto next = starts.start({Recover});
    QCOMPARE(next->platform.messages.asked.size(), 1);
    // The name as the system shows it (a dropped or opened "C:/..." is shown "C:\...").
    QVERIFY2(next->platform.messages.asked.front().text.contains(file.isEmpty() ? QStringLiteral("a new batch file")
                                                                                 : QDir::toNativeSeparators(file)),
             qPrintable(next->platform.messages.asked.front().text));
    frmBatEditor& w = *next->window;
    QCOMPARE(w.text(), typed);
    QCOMPARE(w.BatchFilename(), QDir::toNativeSeparators(file));
    QCOMPARE(w.codePageNumber(), page);
    QCOMPARE(w.document().lineEnds(), lineEnds);
    QVERIFY(w.isDirty());
    // The file it came from has gone; this editor's own holds the text.
    const QStringList kept = starts.files();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(QDir(starts.folder()).filePath(kept.front()),
             QDir::fromNativeSeparators(QString::fromStdString(w.recoveryWriter()->path())));
    if (!saveBefore.isEmpty()) {
        QVERIFY(w.document().writeCopy(next->path(QStringLiteral("copy2.bat")), w.text()) == std::nullopt);
        QCOMPARE(fakes::readAll(next->path(QStringLiteral("copy2.bat"))), saveBefore);
    }
}

void TestRecoveryWindow::answers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("recovered");
    QTest::addColumn<bool>("offeredAgain");
    QTest::newRow("Recover") << Recover << true << false;
    QTest::newRow("Discard") << Discard << false << false;
    QTest::newRow("Later") << Later << false << true;
}

void TestRecoveryWindow::answers()
{
    QFETCH(int, answer);
    QFETCH(bool, recovered);
    QFETCH(bool, offeredAgain);
    Starts starts;
    {
        auto first = starts.start();
        first->type(QStringLiteral("echo unsaved"));
        writeNow(*first);
    }
    {
        auto second = starts.start({answer});
        QCOMPARE(second->platform.messages.asked.size(), 1);
        QCOMPARE(second->platform.messages.asked.front().title, QStringLiteral("Quillan"));
        QCOMPARE(second->window->text(), recovered ? QStringLiteral("echo unsaved") : QString());
        QCOMPARE(second->window->isDirty(), recovered);
        // Closed cleanly; a recovered text is not kept, so the close asks, and No discards it.
        second->platform.messages.answers = {platform::mb::No};
        QVERIFY(second->window->close());
    }
    auto third = starts.start({Later});
    QCOMPARE(third->platform.messages.asked.size(), offeredAgain ? 1 : 0);
    QCOMPARE(starts.files().size(), offeredAgain ? 1 : 0);
}

void TestRecoveryWindow::cleanEndRemovesTheFile_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("save") << "save";
    QTest::newRow("close, saving") << "close yes";
    QTest::newRow("close, not saving") << "close no";
    QTest::newRow("new, not saving") << "new no";
    QTest::newRow("undo back to nothing") << "new";
}

void TestRecoveryWindow::cleanEndRemovesTheFile()
{
    QFETCH(QString, end);
    Starts starts;
    {
        auto f = starts.start();
        const QString file = f->path(QStringLiteral("go.bat"));
        QVERIFY(fakes::writeAll(file, "echo\r\n"));
        f->window->OpenFile(file);
        f->type(QStringLiteral("rem more "));
        writeNow(*f);
        QCOMPARE(starts.files().size(), 1);
        if (end == "save") {
            f->trigger("mnuFileSave");
        } else if (end.startsWith("close")) {
            f->platform.messages.answers = {end.endsWith("yes") ? platform::mb::Yes : platform::mb::No};
            QVERIFY(f->window->close());
        } else if (end == "new no") {
            f->platform.messages.answers = {platform::mb::No};
            f->trigger("mnuFileNew");
        } else {
            f->window->document().setModified(false);
        }
        f->window->recoveryWriter()->flush();
        QCOMPARE(starts.files(), QStringList());
        // The timer that was set by the change writes nothing for a text that is not changed.
        if (!f->window->isDirty()) {
            writeNow(*f);
            QCOMPARE(starts.files(), QStringList());
        }
        QCOMPARE(fakes::readAll(file), end.endsWith("yes") || end == "save" ? QByteArray("rem more echo\r\n")
                                                                            : QByteArray("echo\r\n"));
    }
    QCOMPARE(QDir(starts.folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    auto next = starts.start();
    QCOMPARE(next->platform.messages.asked.size(), 0);
}

void TestRecoveryWindow::runningEditorsFileIsNotOffered()
{
    Starts starts;
    auto running = starts.start();
    running->type(QStringLiteral("echo mine"));
    writeNow(*running);
    {
        // Another editor of the same user, started meanwhile, leaves it alone.
        auto other = starts.start({Recover});
        QCOMPARE(other->platform.messages.asked.size(), 0);
        QCOMPARE(other->window->text(), QString());
        QCOMPARE(starts.files().size(), 1);
        // Its own file stands beside the first one's.
        other->type(QStringLiteral("echo other"));
        writeNow(*other);
        QCOMPARE(starts.files().size(), 2);
        QCOMPARE(running->window->recoveryWriter()->writes(), 1);
    }
    // The other ended without a clean close: the running one took nothing at its start, and
    // the next start offers only the other's.
    auto next = starts.start({Recover});
    QCOMPARE(next->platform.messages.asked.size(), 1);
    QCOMPARE(next->window->text(), QStringLiteral("echo other"));
}

void TestRecoveryWindow::changeStartsTheTimer()
{
    Starts starts;
    auto f = starts.start();
    auto* timer = f->window->findChild<QTimer*>(QStringLiteral("tmrRecovery"));
    QVERIFY(timer);
    QVERIFY(!timer->isActive());
    f->type(QStringLiteral("x"));
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    f->window->document().setModified(false);
    QVERIFY(!timer->isActive());
}

void TestRecoveryWindow::noFolderNoFile()
{
    // An environment that names no folder for it: the editor works without recovery.
    fakes::WindowFixture f;
    QVERIFY(!f.window->recoveryWriter());
    f.type(QStringLiteral("x"));
    f.window->writeRecovery();
    QVERIFY(f.window->isDirty());
}

QTEST_MAIN(TestRecoveryWindow)
#include "tst_recoverywindow.moc"
