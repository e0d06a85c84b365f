// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the document, the File commands, the unsaved-changes question, the byte
// rules of reading and writing, the load step's modes and the stored placement.
#include "platform/filesystem.h"
#include "tests/fakes/windowfixture.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#ifndef _WIN32
#include <sys/fsuid.h>
#include <unistd.h>
#endif

using fakes::readAll;
using fakes::writeAll;

using Fixture = fakes::WindowFixture;

namespace {

// File rights are checked as another user for as long as this lives: the superuser, who runs
// the tests on some machines, may read every file.
class ReadAsAnotherUser {
public:
#ifndef _WIN32
    // setfsuid changes only the user that file access is checked against, for the calling thread,
    // and returns the one before. Only the superuser may switch freely; for anyone else nothing is
    // changed and -1 is kept.
    ReadAsAnotherUser() : m_old(::geteuid() == 0 ? ::setfsuid(65534) : -1) {}
    ~ReadAsAnotherUser()
    {
        // Without the way back, later tests would go on with the other user's rights and fail on
        // their own files.
        if (m_old >= 0)
            ::setfsuid(uid_t(m_old));
    }
#else
    // Changes nothing on Windows; it lets the tests declare the object on both systems.
    ReadAsAnotherUser() : m_old(-1) {}
#endif

private:
    // The file-system user to go back to, or -1 when none was switched.
    int m_old;
};

} // namespace

// Tests of the window against fake platform services. The usual pattern is to queue the answers
// for dialogs and messages, trigger a command, and then compare what was asked, written and
// stored. Answers are used in the order they were queued, and std::nullopt is a cancelled dialog.
// A Fixture made with false as its second argument leaves Load to the test, so that files, rights
// or settings can be put in place before it runs.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void menuBar_data();
    void menuBar();
    void captionFollowsTheName_data();
    void captionFollowsTheName();
    void everyChangeSetsTheFlag();
    void saveUnmodifiedDoesNothing();
    void saveUnnamedAsksForAName();
    void saveAsWritesEvenWhenUnmodified();
    void dialogsKeepTheirValues();
    void questionAnswers_data();
    void questionAnswers();
    void openReadsTheFileAndItsFolderBecomesCurrent();
    void openOfAFileThatCannotBeRead_data();
    void openOfAFileThatCannotBeRead();
    void startWithAFileThatCannotBeRead_data();
    void startWithAFileThatCannotBeRead();
    void openOfMissingFileIntoEmptyEditorKeepsTheFlag();
    void everyByteSurvivesOpenAndSave();
    void saveKeepsTheBytesTheUserDidNotChange_data();
    void saveKeepsTheBytesTheUserDidNotChange();
    void failedWriteKeepsTheOldFileAndTheFlag();
    void unstorableCharacterIsRefused();
    void closeStep_data();
    void closeStep();
    void exitAsksOnce();
    void loadModes_data();
    void loadModes();
    void placementFirstStartIsCentred();
    void placementIsRestoredAndStored();
    void placementIgnoresBadValues_data();
    void placementIgnoresBadValues();
};

// An empty shortcut means the action has none. A help number of 0 also matches an action without
// the property, because an invalid QVariant converts to 0.
void TestMainWindow::menuBar_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<int>("help");
    QTest::newRow("new") << "mnuFileNew" << "&New" << "Ctrl+N" << 101;
    QTest::newRow("save as") << "mnuFileSaveAs" << "Save &as..." << "" << 104;
    QTest::newRow("exit") << "mnuFileExit" << "E&xit" << "" << 105;
    QTest::newRow("paste from") << "mnuEditPasteFrom" << "Paste &From..." << "" << 206;
    QTest::newRow("options") << "mnuOptionsBatch" << "&Batch file" << "Ctrl+B" << 0;
    QTest::newRow("go") << "mnuRecRun" << "&Go batch" << "Ctrl+G" << 301;
    QTest::newRow("shell") << "mnuDOSShell" << "MS-&DOS Shell" << "Ctrl+D" << 302;
    QTest::newRow("record") << "mnuRecStart" << "&Start Recording..." << "Ctrl+R" << 303;
    QTest::newRow("about") << "mnuHelpAbout" << "&About" << "" << 404;
}

void TestMainWindow::menuBar()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(int, help);
    Fixture f;
    QAction* a = f.window->findChild<QAction*>(name);
    // findChild gives null for an unknown name; QVERIFY then leaves the test before the pointer is
    // used.
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->shortcut().toString(), shortcut);
    QCOMPARE(a->property("HelpContextID").toInt(), help);
}

void TestMainWindow::captionFollowsTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("named") << "C:\\BAT\\GO.BAT" << "C:\\BAT\\GO.BAT - Quillan";
    QTest::newRow("unnamed") << "" << "Quillan";
}

// The name is set directly and no file is touched, so a Windows path serves on every system.
// Without a name the caption has no " - " either.
void TestMainWindow::captionFollowsTheName()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    Fixture f;
    f.window->setBatchFilename(name);
    QCOMPARE(f.window->windowTitle(), caption);
    QCOMPARE(f.window->BatchFilename(), name);
}

void TestMainWindow::everyChangeSetsTheFlag()
{
    Fixture f;
    QVERIFY(!f.window->isDirty());
    f.type(QStringLiteral("x"));
    QVERIFY(f.window->isDirty());
    // Clears the flag that the typing set, so that the check after setText can only see what
    // setText itself did.
    f.window->NewBatchFile();
    QVERIFY(!f.window->isDirty());
    f.window->setText(QStringLiteral("A\r\nB"));
    QVERIFY(f.window->isDirty());
    // Text set this way comes back as it was, with no line end added after "B"; reading or writing
    // a file is what completes the last line.
    QCOMPARE(f.window->text(), QStringLiteral("A\r\nB"));
}

// The document is unnamed as well, yet Save asks for no name: the unchanged state is looked at
// first.
void TestMainWindow::saveUnmodifiedDoesNothing()
{
    Fixture f;
    f.trigger("mnuFileSave");
    QVERIFY(f.platform.dialogs.asked.isEmpty());
    QVERIFY(f.platform.messages.asked.isEmpty());
}

// Save on an unnamed document goes through the save dialog. A successful write then sets the name,
// the caption, the flag and the current folder together, and shows no message.
void TestMainWindow::saveUnnamedAsksForAName()
{
    Fixture f;
    f.type(QStringLiteral("@echo off"));
    f.platform.dialogs.answers << f.path(QStringLiteral("go"));
    f.trigger("mnuFileSave");
    QCOMPARE(f.platform.dialogs.asked.size(), 1);
    QCOMPARE(f.platform.dialogs.asked[0].kind, platform::FileDialogRequest::Save);
    QVERIFY(f.platform.messages.asked.isEmpty());
    // A name without an extension gets ".bat".
    const QString saved = f.path(QStringLiteral("go.bat"));
    // The typed line had no line end; the write adds it.
    QCOMPARE(readAll(saved), QByteArray("@echo off\r\n"));
    QCOMPARE(f.window->BatchFilename(), saved);
    QCOMPARE(f.window->windowTitle(), saved + QStringLiteral(" - Quillan"));
    QVERIFY(!f.window->isDirty());
    // The current folder may come back with symbolic links resolved, as a temporary folder can lie
    // behind one, so the expected path is made canonical too.
    QCOMPARE(QDir::fromNativeSeparators(QString::fromStdString(f.platform.files.currentDir())), QDir(f.dir.path()).canonicalPath());
}

// Unlike Save, Save As does not look at the flag. An empty document is written as one empty line,
// not as an empty file.
void TestMainWindow::saveAsWritesEvenWhenUnmodified()
{
    Fixture f;
    f.platform.dialogs.answers << f.path(QStringLiteral("empty.bat"));
    f.trigger("mnuFileSaveAs");
    QCOMPARE(readAll(f.path(QStringLiteral("empty.bat"))), QByteArray("\r\n"));
}

// Three dialogs in a row: an open that succeeds, then an open and a save that are both cancelled.
// What the later two offer must come from the first.
void TestMainWindow::dialogsKeepTheirValues()
{
    Fixture f;
    const QString first = f.path(QStringLiteral("one.bat"));
    writeAll(first, "A\r\n");
    f.platform.dialogs.answers << first;
    f.trigger("mnuFileOpen");
    f.platform.dialogs.answers << std::nullopt;
    f.trigger("mnuFileOpen");
    f.platform.dialogs.answers << std::nullopt;
    f.trigger("mnuFileSaveAs");
    const auto& asked = f.platform.dialogs.asked;
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked[0].title, QStringLiteral("Open Batch File"));
    QCOMPARE(asked[0].filter, QStringLiteral("Batch Files (*.bat)|*.bat|Batch and Command Files (*.bat;*.cmd)|"
                                             "*.bat;*.cmd|(All files (*.*)|*.*"));
    QCOMPARE(asked[0].defaultExt, QStringLiteral(".bat"));
    // Nothing has been opened yet, so the first dialog starts without a name.
    QCOMPARE(asked[0].fileName, QString());
    // The open dialog offers the name it last held, in the document's folder.
    QCOMPARE(asked[1].fileName, first);
    QCOMPARE(asked[1].initDir, f.dir.path());
    QCOMPARE(asked[2].title, QStringLiteral("Save Batch File As..."));
    QCOMPARE(asked[2].fileName, first);
    QCOMPARE(asked[2].initDir, f.dir.path());
    // A cancelled dialog changed nothing.
    QCOMPARE(f.window->BatchFilename(), first);
    QCOMPARE(f.window->text(), QStringLiteral("A\r\n"));
}

// The unsaved-changes question, for New, Open and the close, with each answer. A save that
// did not happen (its dialog cancelled) keeps the text.
void TestMainWindow::questionAnswers_data()
{
    // Yes alone does not decide the outcome: the document is unnamed, so a save dialog follows,
    // and its result settles whether the command goes on.
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveDialogConfirmed");
    QTest::addColumn<bool>("textKept");
    QTest::addColumn<bool>("saved");
    for (const char* cmd : {"mnuFileNew", "mnuFileOpen"}) {
        const QByteArray c(cmd);
        QTest::newRow(c + " cancel") << QString(cmd) << platform::mb::Cancel << false << true << false;
        QTest::newRow(c + " no") << QString(cmd) << platform::mb::No << false << false << false;
        QTest::newRow(c + " yes, saved") << QString(cmd) << platform::mb::Yes << true << false << true;
        QTest::newRow(c + " yes, save cancelled") << QString(cmd) << platform::mb::Yes << false << true << false;
    }
}

void TestMainWindow::questionAnswers()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, saveDialogConfirmed);
    QFETCH(bool, textKept);
    QFETCH(bool, saved);
    Fixture f;
    const QString other = f.path(QStringLiteral("other.bat"));
    writeAll(other, "OTHER\r\n");
    f.type(QStringLiteral("changed"));
    f.platform.messages.answers << answer;
    // The save dialog comes before the open dialog, so its answer has to be queued first. In the
    // other order the text would be saved over other.bat.
    if (answer == platform::mb::Yes)
        f.platform.dialogs.answers << (saveDialogConfirmed ? std::optional<QString>(f.path(QStringLiteral("s.bat")))
                                                           : std::optional<QString>());
    // Left unused by New, and by an Open that is stopped at the question or at the save dialog.
    f.platform.dialogs.answers << other;   // the open dialog, if it comes
    f.trigger(command.toLatin1().constData());

    // Exactly one question, also when a save was made or cancelled on the way.
    QCOMPARE(f.platform.messages.asked.size(), 1);
    const fakes::AskedMessage& q = f.platform.messages.asked[0];
    QCOMPARE(q.text, QStringLiteral("This batch file has been edited, do you want to save?"));
    QCOMPARE(q.style, 35);
    QCOMPARE(q.title, QStringLiteral("Quillan"));
    if (textKept) {
        QCOMPARE(f.window->text(), QStringLiteral("changed"));
        QVERIFY(f.window->isDirty());
    } else if (command == QLatin1String("mnuFileOpen")) {
        QCOMPARE(f.window->text(), QStringLiteral("OTHER\r\n"));
    } else {
        QCOMPARE(f.window->text(), QString());
    }
    // The file appears only after Yes with a confirmed dialog; No and Cancel must leave nothing on
    // the disk.
    QCOMPARE(QFile::exists(f.path(QStringLiteral("s.bat"))), saved);
}

void TestMainWindow::openReadsTheFileAndItsFolderBecomesCurrent()
{
    Fixture f;
    QDir(f.dir.path()).mkdir(QStringLiteral("sub"));
    const QString file = f.path(QStringLiteral("sub/go.bat"));
    // The last line has no line end on purpose. Reading completes it in the text, and that must
    // not count as a change by the user.
    writeAll(file, "A\r\nB");
    f.platform.dialogs.answers << file;
    f.trigger("mnuFileOpen");
    QCOMPARE(f.window->text(), QStringLiteral("A\r\nB\r\n"));
    QCOMPARE(f.window->BatchFilename(), file);
    QVERIFY(!f.window->isDirty());
    QCOMPARE(QDir::fromNativeSeparators(QString::fromStdString(f.platform.files.currentDir())), QDir(f.path(QStringLiteral("sub"))).canonicalPath());
    // The default path keeps the spelling that was chosen, whereas the current folder above is
    // compared with links resolved.
    QCOMPARE(f.window->DefaultPathName(), f.path(QStringLiteral("sub")));
}

void TestMainWindow::openOfAFileThatCannotBeRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");   // there but unreadable: told, and not taken
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing: a new document") << "missing.bat" << false << "";
    // 300 characters are more than the 255 that common file systems allow in a name. The system
    // reports this differently from a missing file, but no such file can exist, so it is treated
    // as missing.
    QTest::newRow("a long name: a new document") << QString(300, u'n') << false << "";
    QTest::newRow("a folder") << "folder" << true << "it is a folder";
    QTest::newRow("no right to read") << "locked.bat" << true << "you do not have permission to read it";
}

// Two outcomes are told apart. A name with no file behind it gives a new document under that name,
// with no error. Something that is there but cannot be read gives an error and leaves the old
// document in place; taking its name with an empty text would let the next save destroy it.
void TestMainWindow::openOfAFileThatCannotBeRead()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(QString, cause);
#ifdef _WIN32
    if (name == QLatin1String("locked.bat"))
        QSKIP("file rights are made differently on Windows");
#endif
    Fixture f;
    QDir(f.dir.path()).mkdir(QStringLiteral("folder"));
    const QString locked = f.path(QStringLiteral("locked.bat"));
    writeAll(locked, "the user's own\r\n");
    // Only the right to write is left, so a read fails for the owner as well, while a careless
    // save could still overwrite the file.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    // Others may look into the folder; only the file is closed to them.
    QVERIFY(QFile::setPermissions(f.dir.path(), QFileDevice::Permissions(0x7755)));
    // The typed text makes the open ask first. The answer No lets it go on to the read, and the
    // text is there to show whether a failed read keeps it.
    f.type(QStringLiteral("old"));
    f.platform.messages.answers << platform::mb::No;
    f.platform.dialogs.answers << f.path(name);
    {
        // The superuser reads everything: the read is made as another user.
        const ReadAsAnotherUser other;
        // Only the command runs with the other user's rights; the set-up above and the checks
        // below keep the test's own.
        f.trigger("mnuFileOpen");
    }
    if (!exists) {
        QCOMPARE(f.window->text(), QString());
        QVERIFY(f.window->windowTitle().startsWith(f.path(name)));
        QVERIFY(!f.window->isDirty());
        QCOMPARE(f.platform.messages.asked.size(), 1);   // only the question, no error
        return;
    }
    // The question about the changes, then the error, which is therefore at index 1.
    QCOMPARE(f.platform.messages.asked.size(), 2);
    const QString message = f.platform.messages.asked[1].text;
#ifdef _WIN32
    // Every string contains the empty one, so the check of the cause passes whatever the system's
    // wording is.
    cause.clear();   // the cause is in the system's own words there
#endif
    // The message must name the file and the cause. Two full stops in a row are refused, as they
    // would appear if one were added to a cause that ends in its own.
    QVERIFY2(message.contains(f.path(name)) && message.contains(cause) && !message.contains(QLatin1String("..")),
             qPrintable(message));
    // Not taken: the document is the one before, text and all, and the user's file is intact.
    QCOMPARE(f.window->text(), QStringLiteral("old"));
    QCOMPARE(f.window->BatchFilename(), QString());
    QVERIFY(f.window->isDirty());
    // The kept text is still unsaved, so closing asks again; No lets the window go without
    // writing.
    f.platform.messages.answers << platform::mb::No;
    f.window->close();
    // The test needs the right to read back before it can compare the content.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(readAll(locked), QByteArray("the user's own\r\n"));
}

void TestMainWindow::startWithAFileThatCannotBeRead_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("edit") << "";
    // The blank belongs to the prefix, because RUN is a mode only with a name after it: the line
    // becomes "RUN " and then the path.
    QTest::newRow("run") << "RUN ";
}

// The same failed read, but at the start of the program, where there is no earlier document to
// keep.
void TestMainWindow::startWithAFileThatCannotBeRead()
{
    QFETCH(QString, mode);
#ifdef _WIN32
    QSKIP("file rights are made differently on Windows");
#endif
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("locked.bat"));
    writeAll(locked, "echo %1\r\n");
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    // A QTemporaryDir is open to its owner alone. Without this the other user could not even reach
    // the file, and the test would see a different failure.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755)));
    // Load is left to the block below, so that the read in it happens as the other user.
    Fixture f(mode + locked, false);
    bool shows;
    {
        const ReadAsAnotherUser other;
        shows = f.window->Load();
    }
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QVERIFY(f.platform.messages.asked[0].text.contains(locked));
    // Edit: an unnamed new document; run: nothing to run, the program ends.
    QCOMPARE(shows, mode.isEmpty());
    // The name is dropped, so a later save asks for one and cannot write over the file that could
    // not be read.
    QCOMPARE(f.window->BatchFilename(), QString());
    // A batch file that could not be read must not be started.
    QVERIFY(f.platform.processes.started.empty());
    QVERIFY(!f.window->isDirty());
}

// Emptying an editor that is already empty is no change: a failed open leaves the flag alone.
void TestMainWindow::openOfMissingFileIntoEmptyEditorKeepsTheFlag()
{
    // Nothing was typed, so no question comes either; a missing file is a new document and brings
    // no message.
    Fixture f;
    f.platform.dialogs.answers << f.path(QStringLiteral("missing.bat"));
    f.trigger("mnuFileOpen");
    QVERIFY(!f.window->isDirty());
    QVERIFY(f.platform.messages.asked.isEmpty());
}

// Every byte value except CR passes through the text and back. That includes the five values that
// windows-1252 leaves undefined, which must not be replaced on the way.
void TestMainWindow::everyByteSurvivesOpenAndSave()
{
    Fixture f;
    QByteArray all;
    // The values stand in rising order, so a CR would be alone, between 12 and 14. The LF does
    // stand alone and has to come back as a lone LF, not as CR LF.
    for (int i = 0; i < 256; ++i)
        if (i != '\r')
            all.append(char(i));
    const QString file = f.path(QStringLiteral("bytes.bat"));
    writeAll(file, all);
    f.platform.dialogs.answers << file;
    // It holds a NUL: it opens read-only, with no question about its lone LF.
    f.trigger("mnuFileOpen");
    QVERIFY(f.window->editor()->isReadOnly());
    const QString copy = f.path(QStringLiteral("copy.bat"));
    f.platform.dialogs.answers << copy;
    // Read-only concerns the editing; a copy under another name can still be written.
    f.trigger("mnuFileSaveAs");
    // Read and written back: the same bytes, and the line end that the last line lacked.
    QCOMPARE(readAll(copy), all + "\r\n");
    QVERIFY(f.platform.messages.asked.isEmpty());
}

void TestMainWindow::saveKeepsTheBytesTheUserDidNotChange_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("two lines") << QByteArray("A\r\nB\r\n");
    // The final empty line is the delicate case: taking the last line end for a mere ending, or
    // adding one more, would change the file.
    QTest::newRow("ending in an empty line") << QByteArray("A\r\nB\r\n\r\n");
}

void TestMainWindow::saveKeepsTheBytesTheUserDidNotChange()
{
    QFETCH(QByteArray, file);
    Fixture f;
    const QString name = f.path(QStringLiteral("ab.bat"));
    writeAll(name, file);
    // The second round opens what the first one saved, so a line end added or lost at each save
    // would show. The save cleared the flag, so this second open asks nothing.
    for (int round = 0; round < 2; ++round) {
        f.platform.dialogs.answers << name;
        f.trigger("mnuFileOpen");
        // A character typed and taken back: a change, and yet the same text.
        f.type(QStringLiteral("x"));
        // The flag follows the act of changing and is not worked out by comparing texts. It has to
        // stay set here, or the save below would do nothing and prove nothing.
        QTest::keyClick(f.window->editor(), Qt::Key_Backspace);
        QVERIFY(f.window->isDirty());
        f.trigger("mnuFileSave");
        QCOMPARE(readAll(name), file);
    }
}

// A write can fail in two ways here: the folder does not exist, or it is closed to new files. In
// neither may the flag be cleared, since the text is still nowhere on the disk.
void TestMainWindow::failedWriteKeepsTheOldFileAndTheFlag()
{
    Fixture f;
    const std::string before = f.platform.files.currentDir();
    f.type(QStringLiteral("new text"));
    const QString target = f.path(QStringLiteral("no/such/folder/x.bat"));
    f.platform.dialogs.answers << target;
    f.trigger("mnuFileSaveAs");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QCOMPARE(f.platform.messages.asked[0].title, QStringLiteral("Quillan"));
    QCOMPARE(f.platform.messages.asked[0].style, 0);
    // Only the presence of a text is checked, not its wording.
    QVERIFY(!f.platform.messages.asked[0].text.isEmpty());
    QVERIFY(f.window->isDirty());
    // The chosen name is taken before the write and stays after the failure, while the current
    // folder moves only once a write has succeeded.
    QCOMPARE(f.window->BatchFilename(), target);
    QCOMPARE(f.platform.files.currentDir(), before);

#ifndef _WIN32
    // A file that exists but cannot be replaced keeps its old content. (A folder closed by its
    // mode is POSIX's.)
    const QString locked = f.path(QStringLiteral("locked"));
    QDir(f.dir.path()).mkdir(QStringLiteral("locked"));
    writeAll(locked + QStringLiteral("/x.bat"), "OLD\r\n");
    // Without the right to write, no file can be created or renamed in the folder, though those in
    // it can still be read.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    f.platform.dialogs.answers << locked + QStringLiteral("/x.bat");
    f.trigger("mnuFileSaveAs");
    // Given back before the checks, whatever their outcome, so that the temporary folder can be
    // removed at the end.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) {   // root writes anywhere
        QCOMPARE(readAll(locked + QStringLiteral("/x.bat")), QByteArray("OLD\r\n"));
        QVERIFY(f.window->isDirty());
    }
#endif
}

// The typed character U+4E2D has no place in windows-1252. The save is refused as a whole, before
// the old file is touched; a substitute such as "?" would lose the text without a word. The
// message names the encoding so the user can tell why.
void TestMainWindow::unstorableCharacterIsRefused()
{
    Fixture f;
    const QString file = f.path(QStringLiteral("x.bat"));
    writeAll(file, "OLD\r\n");
    f.platform.dialogs.answers << file;
    f.trigger("mnuFileOpen");
    f.type(QStringLiteral("echo \u4e2d"));
    f.trigger("mnuFileSave");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QVERIFY(f.platform.messages.asked[0].text.contains(QStringLiteral("windows-1252")));
    QCOMPARE(readAll(file), QByteArray("OLD\r\n"));
    QVERIFY(f.window->isDirty());
}

// The close goes through unless the user cancels, either at the question or in the save dialog
// that Yes leads to.
void TestMainWindow::closeStep_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveConfirmed");
    QTest::addColumn<bool>("closes");
    QTest::newRow("unmodified") << false << 0 << false << true;
    QTest::newRow("cancel") << true << platform::mb::Cancel << false << false;
    QTest::newRow("no") << true << platform::mb::No << false << true;
    QTest::newRow("yes") << true << platform::mb::Yes << true << true;
    QTest::newRow("yes, save cancelled") << true << platform::mb::Yes << false << false;
}

void TestMainWindow::closeStep()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, saveConfirmed);
    QFETCH(bool, closes);
    Fixture f;
    f.window->show();
    if (modified)
        f.type(QStringLiteral("x"));
    // Queued for the unmodified row too, where it must stay unused: the count of messages below is
    // 0 there.
    f.platform.messages.answers << answer;
    // In the row with the cancelled save no answer is queued, and the fake dialog then behaves as
    // cancelled.
    if (saveConfirmed)
        f.platform.dialogs.answers << f.path(QStringLiteral("saved.bat"));
    QCOMPARE(f.window->close(), closes);
    QCOMPARE(f.platform.messages.asked.size(), modified ? 1 : 0);
    // The placement is stored only by a close that goes through.
    QCOMPARE(f.platform.settings.writesIn(QStringLiteral("Window")), closes ? 4 : 0);
    // One change for the placement, one for the recent list of a file saved on the way.
    QCOMPARE(f.platform.settings.changes, closes ? (saveConfirmed ? 2 : 1) : 0);
    // The rows that do not close are all modified ones, so the typed "x" must still be there.
    if (!closes) {
        QCOMPARE(f.window->text(), QStringLiteral("x"));
        QVERIFY(f.window->isDirty());
    }
}

// Exit also ends in the window's close, which asks by itself. A second question on the way would
// show in the count, and only one answer is queued.
void TestMainWindow::exitAsksOnce()
{
    Fixture f;
    f.window->show();
    f.type(QStringLiteral("x"));
    f.platform.messages.answers << platform::mb::No;
    f.trigger("mnuFileExit");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QVERIFY(!f.window->isVisible());
}

// The whole way from a command line to the loaded window. Only a file that was really read brings
// a text; a missing one gives its name to an empty document, and register shows no window at all.
void TestMainWindow::loadModes_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("shows");
    QTest::addColumn<QString>("name");     // relative to the start folder; "" unnamed
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "" << true << "" << "";
    QTest::newRow("register") << "register" << false << "" << "";
    QTest::newRow("edit") << "go.bat" << true << "go.bat" << "@echo off\r\n";
    QTest::newRow("edit missing file") << "none.bat" << true << "none.bat" << "";
    QTest::newRow("lower-case run is a file name") << "run go.bat" << true << "run go.bat" << "";
}

void TestMainWindow::loadModes()
{
    QFETCH(QString, commandLine);
    QFETCH(bool, shows);
    QFETCH(QString, name);
    QFETCH(QString, text);
    Fixture f(commandLine, false);
    // The fixture's folder exists only once the fixture does, so the file is written between its
    // construction and Load.
    writeAll(f.path(QStringLiteral("go.bat")), "@echo off");
    QCOMPARE(f.window->Load(), shows);
    if (!shows) {
        // A start that shows no window leaves the settings as they were, the recent files
        // included.
        QCOMPARE(f.platform.settings.writes, 0);
        return;
    }
    // A name from the command line is made whole with the system's separator.
    QCOMPARE(QDir::fromNativeSeparators(f.window->BatchFilename()), name.isEmpty() ? QString() : f.path(name));
    // The file has no line end, so the expected "@echo off\r\n" shows one added on reading, and
    // the flag still clear.
    QCOMPARE(f.window->text(), text);
    QVERIFY(!f.window->isDirty());
    // A file read joins the recent ones in one change of the settings, the whole list at once.
    const bool read = !text.isEmpty();
    // The counter of changes counts groups of writes, the other the single values. One file read
    // gives 1 change with 8 values, since the whole list is rewritten; a missing file joins
    // nothing.
    QCOMPARE(f.platform.settings.changes, read ? 1 : 0);
    QCOMPARE(f.platform.settings.writesIn(QStringLiteral("Recent Files")), read ? 8 : 0);
}

// With nothing stored, the default size applies, in the middle of the primary screen. At 96 dots
// per inch it is 478 by 309 pixels; on a screen of 1024 by 768 that puts it at (273, 229), the odd
// pixel being dropped by the integer division.
void TestMainWindow::placementFirstStartIsCentred()
{
    Fixture f;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const double dpi = f.window->logicalDpiX();
    const int w = qRound(7170 * dpi / 1440), h = qRound(4635 * dpi / 1440);
    QCOMPARE(f.window->size(), QSize(w, h));
    QCOMPARE(f.window->pos(), QPoint(screen.x() + (screen.width() - w) / 2, screen.y() + (screen.height() - h) / 2));
}

// Stored twips become pixels at Load, and the close writes them back. At 96 dots per inch the
// window stands at (200, 100) and measures 600 by 400.
void TestMainWindow::placementIsRestoredAndStored()
{
    Fixture first(QString(), false);
    // A reference, not a copy: the checks at the end have to see what the close wrote.
    auto& values = first.platform.settings.values;
    values.insert(QStringLiteral("Quillan/Window/Top"), QStringLiteral("1500"));
    values.insert(QStringLiteral("Quillan/Window/Left"), QStringLiteral("3000"));
    values.insert(QStringLiteral("Quillan/Window/Height"), QStringLiteral("6000"));
    values.insert(QStringLiteral("Quillan/Window/Width"), QStringLiteral("9000"));
    first.window->Load();
    const double dpi = first.window->logicalDpiX();
    QCOMPARE(first.window->pos(), QPoint(qRound(3000 * dpi / 1440), qRound(1500 * dpi / 1440)));
    QCOMPARE(first.window->size(), QSize(qRound(9000 * dpi / 1440), qRound(6000 * dpi / 1440)));
    first.window->show();
    // Once framed, the outer rectangle is the stored one.
    const QRect outer(qRound(3000 * dpi / 1440), qRound(1500 * dpi / 1440), qRound(9000 * dpi / 1440),
                      qRound(6000 * dpi / 1440));
    // The window system adds the frame some time after show, so this waits for it. The stored size
    // includes the frame, so the inside has to give way for the outer rectangle to come out equal.
    QTRY_COMPARE(first.window->frameGeometry(), outer);
    QVERIFY(first.window->close());
    // Elsewhere rounding to whole pixels may shift the values: at 110 dots per inch 1500 twips
    // become 115 pixels, and those are about 1505 twips. At 96 the values are multiples of 15 and
    // come back exactly.
    if (qFuzzyCompare(dpi, 96.0)) {
        QCOMPARE(values.value(QStringLiteral("Quillan/Window/Top")), QStringLiteral("1500"));
        QCOMPARE(values.value(QStringLiteral("Quillan/Window/Width")), QStringLiteral("9000"));
    }
}

// Each row spoils one value and leaves the other three unset, so a bad entry has to work together
// with the defaults.
void TestMainWindow::placementIgnoresBadValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("not a number") << "Width" << "wide";
    // At 96 dots per inch this is 600000 pixels: a valid number, but on no screen. The far larger
    // places below do not even fit an int and have to be refused earlier.
    QTest::newRow("off every screen") << "Left" << "9000000";
    QTest::newRow("negative height") << "Height" << "-50";
    QTest::newRow("height beyond any number of pixels") << "Height" << "-99999999999";
    QTest::newRow("width not a number") << "Width" << "nan";
    QTest::newRow("huge height") << "Height" << "99999999999";
    QTest::newRow("huge width") << "Width" << "1e30";
    QTest::newRow("top beyond any number of pixels") << "Top" << "-99999999999";
    QTest::newRow("left beyond any number of pixels") << "Left" << "99999999999";
    QTest::newRow("zero width") << "Width" << "0";
    // At 96 dots per inch this is 6000 pixels, a size that is accepted as stored and has to be cut
    // to the screen afterwards.
    QTest::newRow("taller than any screen") << "Height" << "90000";
}

void TestMainWindow::placementIgnoresBadValues()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    Fixture f(QString(), false);
    f.platform.settings.values.insert(QStringLiteral("Quillan/Window/") + key, value);
    f.window->Load();
    // A window a user can see and use.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect placed(f.window->pos(), f.window->size());
    // The whole window has to lie on the screen, not just a visible part, and the message shows
    // the rectangle when it does not.
    QVERIFY2(screen.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(placed.x()).arg(placed.y())
                                                     .arg(placed.width()).arg(placed.height())));
    // A window of a few pixels would also lie within the screen, hence the lower bound.
    QVERIFY(f.window->width() >= 100 && f.window->height() >= 100);
}

// Widgets need an application object before the first window is made; this main creates it, and
// the event loop that the wait for the frame relies on.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
