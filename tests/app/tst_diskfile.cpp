// SPDX-License-Identifier: GPL-3.0-or-later
// The document's file on disk: Save As and Copy To ask before replacing a file; Copy To never
// writes the document's own file; a change or removal by another program is asked about on
// focus and before a save; read-only files are not replaced unasked; the dialogs start in the
// document's folder; names that are not UTF-8 open and save as themselves.
#include "platform/filesystem.h"
#include "platform/pathtext.h"
#include "tests/fakes/windowfixture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#endif

using fakes::readAll;
using fakes::writeAll;

using Fixture = fakes::WindowFixture;

namespace {

// The exact sum is compared, so another icon or default button fails the test. With the second
// button, No, as the default, pressing Enter keeps the file that is there.
constexpr int ReplaceStyle = platform::mb::YesNo + platform::mb::Exclamation + platform::mb::DefaultButton2;
// The order counts: the tests answer this question with a button's position, and the enum below
// gives those positions.
const QStringList ChangeButtons = {"&Reload", "&Keep my text", "Cancel"};
// Positions in ChangeButtons: Reload is 0, KeepText 1, Cancel 2. Questions asked in a message-box
// style take platform::mb values instead, so the two kinds of answer must not be mixed.
enum Change { Reload, KeepText, Cancel };

// The window opened on a file of the test's folder.
void openFile(Fixture& f, const QString& name, const QByteArray& bytes)
{
    // The file has to exist before the command runs, or the window would start a new document
    // under the name.
    writeAll(f.path(name), bytes);
    // The answer is queued first because the whole Open runs inside trigger, and the dialog takes
    // its answer from this queue.
    f.platform.dialogs.answers << f.path(name);
    f.trigger("mnuFileOpen");
    // A failed check in a helper returns from the helper alone. The calling test is marked as
    // failed but goes on with its next line.
    QCOMPARE(f.window->BatchFilename(), f.path(name));
}

// Another program writes the file, keeping its time when asked to (a coarse clock, a copy
// that keeps times).
void changeOnDisk(const QString& path, const QByteArray& bytes, bool sameTime = false)
{
#ifndef _WIN32
    // The times are taken before the write, since the write itself moves the modification time.
    struct stat before = {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &before) == 0);
    QVERIFY(writeAll(path, bytes));
    if (sameTime) {
        // utimensat takes the access time first and the modification time second, both to the
        // nanosecond, so the file gets back exactly the time the window noted when it opened it.
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
    }
#else
    // The toolkit gives times to the millisecond: the file is given a whole second first.
    const QDateTime time = QFileInfo(path).lastModified();
    // Holds whenever the time need not be kept. Otherwise a time such as 12:00:05.250 stops the
    // helper here, so a caller that passes sameTime calls wholeSecond on the file beforehand.
    QVERIFY(time.time().msec() == 0 || !sameTime);
    QVERIFY(writeAll(path, bytes));
    if (sameTime) {
        QFile file(path);
        // ReadWrite leaves the bytes just written in place; WriteOnly alone would truncate the
        // file. setFileTime needs the file open.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
#endif
}

// A file's time set to a whole second, which every clock and every toolkit call can give back
// exactly.
void wholeSecond(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // A minute back, so that a later write which does not restore the time leaves a clearly
    // different one.
    QDateTime t = QDateTime::currentDateTime().addSecs(-60);
    // Rebuilding the time from hour, minute and second drops the milliseconds: 12:34:56.789
    // becomes 12:34:56.000.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    QVERIFY(file.setFileTime(t, QFileDevice::FileModificationTime));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table of rows for
// the one it is named after. A fixture is local to its test, so no window, queued answer or folder
// carries over to the next. The usual course is to queue the answers, trigger a command, then
// compare the questions asked, the bytes on disk and the state of the window.
class TestDiskFile : public QObject {
    Q_OBJECT
private slots:
    void saveAsAsksBeforeReplacing_data();
    void saveAsAsksBeforeReplacing();
    void saveAsUnderItsOwnNameIsASave();
    void fileMadeMeanwhileUnderTheNameIsAskedAbout();
    void copyToNeverWritesTheOwnFile_data();
    void copyToNeverWritesTheOwnFile();
    void copyToAsksBeforeReplacing();
    void pasteFromTheOwnFileReadsIt();
    void changeOnDiskIsAskedAbout_data();
    void changeOnDiskIsAskedAbout();
    void keptTextIsAskedAboutOnceMoreAtSave();
    void changeWithTheSameSizeAndTimeIsFoundAtSave();
    void newTimeAloneIsNoChange();
    void removedFileLeavesTheTextModified();
    void readOnlyFileIsNotSavedUnasked_data();
    void readOnlyFileIsNotSavedUnasked();
    void dialogsStartInTheDocumentsFolder();
    void nameThatIsNotUtf8OpensAndSaves();
};

// The answer goes to the question about replacing; the second column says whether the other file's
// bytes should give way to the document's.
void TestDiskFile::saveAsAsksBeforeReplacing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("yes replaces") << platform::mb::Yes << true;
    QTest::newRow("no shows the dialog again") << platform::mb::No << false;
}

// Saves an unnamed document over a file that is already there, and follows both answers through
// the disk, the document's name and its modified state.
void TestDiskFile::saveAsAsksBeforeReplacing()
{
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    Fixture f;
    const QString other = f.path(QStringLiteral("other.bat"));
    writeAll(other, "THEIRS\r\n");
    f.type(QStringLiteral("mine"));
    f.platform.dialogs.answers << other;
    // Queued before the command, as the question is asked and answered while trigger is still
    // running.
    f.platform.messages.answers << answer;
    f.trigger("mnuFileSaveAs");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QCOMPARE(f.platform.messages.asked[0].text, other + QStringLiteral(" already exists. Replace it?"));
    QCOMPARE(f.platform.messages.asked[0].style, ReplaceStyle);
    // The typed text has no line end, and the save adds one: "mine" is written as "mine" with CR
    // LF after it.
    QCOMPARE(readAll(other), replaced ? QByteArray("mine\r\n") : QByteArray("THEIRS\r\n"));
    // After No the document must stay as it was, without a name and still modified. Taking the
    // name too early would make the next Save aim at the other program's file.
    QCOMPARE(f.window->BatchFilename(), replaced ? other : QString());
    QCOMPARE(f.window->isDirty(), !replaced);
    // After No the dialog comes again at the name chosen (here cancelled).
    QCOMPARE(f.platform.dialogs.asked.size(), replaced ? 1 : 2);
    // The second dialog exists in the No row alone, so reading it in the other row would go past
    // the end of the list.
    if (!replaced)
        QCOMPARE(f.platform.dialogs.asked[1].fileName, other);
}

// The chosen file exists, yet it is the document's own, so no question may come. The caret stands
// at the start after opening, which is why "new " lands before "old".
void TestDiskFile::saveAsUnderItsOwnNameIsASave()
{
    Fixture f;
    openFile(f, QStringLiteral("own.bat"), "old\r\n");
    f.type(QStringLiteral("new "));
    f.platform.dialogs.answers << f.path(QStringLiteral("own.bat"));
    f.trigger("mnuFileSaveAs");
    QCOMPARE(f.platform.messages.asked.size(), 0);
    QCOMPARE(readAll(f.path(QStringLiteral("own.bat"))), QByteArray("new old\r\n"));
    QVERIFY(!f.window->isDirty());
}

// A plain Save has to ask here too: the document has a name, but it never read or wrote the file
// that now bears it.
void TestDiskFile::fileMadeMeanwhileUnderTheNameIsAskedAbout()
{
    Fixture f;
    // Opened by a name with no file: a new document under it.
    const QString file = f.path(QStringLiteral("new.bat"));
    f.platform.dialogs.answers << file;
    f.trigger("mnuFileOpen");
    QCOMPARE(f.window->BatchFilename(), file);
    f.type(QStringLiteral("mine"));
    // Written after the open and before the save, so the window cannot have known of this file
    // when it took the name.
    writeAll(file, "THEIRS\r\n");
    f.platform.messages.answers << platform::mb::No;
    f.trigger("mnuFileSave");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QCOMPARE(f.platform.messages.asked[0].text, file + QStringLiteral(" already exists. Replace it?"));
    QCOMPARE(readAll(file), QByteArray("THEIRS\r\n"));
    // Refusing the replacement must not count as a save, or the typed text could be closed without
    // a question.
    QVERIFY(f.window->isDirty());
}

void TestDiskFile::copyToNeverWritesTheOwnFile_data()
{
    QTest::addColumn<bool>("byAnotherName");
    QTest::newRow("its name") << false;
#ifndef _WIN32
    // Comparing paths as text would miss this row, since link.bat and own.bat differ as names but
    // lead to one file. It is left out on Windows, where QFile::link makes a shortcut file.
    QTest::newRow("a link to it") << true;
#endif
}

// Saves the document first so that it has a file of its own, then tries to copy the selection onto
// that file, by its name or through a link.
void TestDiskFile::copyToNeverWritesTheOwnFile()
{
    QFETCH(bool, byAnotherName);
    Fixture f;
    // After a Save As the save dialog holds the document's own name.
    f.type(QStringLiteral("AB\r\nCD"));
    const QString own = f.path(QStringLiteral("own.bat"));
    f.platform.dialogs.answers << own;
    f.trigger("mnuFileSaveAs");
    QCOMPARE(readAll(own), QByteArray("AB\r\nCD\r\n"));
    QString chosen = own;
    if (byAnotherName) {
        chosen = f.path(QStringLiteral("link.bat"));
        // The link is made after the save, when its target exists. From here a write to link.bat
        // would land in own.bat.
        QVERIFY(QFile::link(own, chosen));
    }
    f.window->editor()->selectAll();
    f.platform.dialogs.answers << chosen;
    f.trigger("mnuEditCopyTo");
    // Not offered, and refused when chosen; then the dialog again (cancelled).
    QCOMPARE(f.platform.dialogs.asked.size(), 3);
    QCOMPARE(f.platform.dialogs.asked[1].fileName, QString());
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QVERIFY2(f.platform.messages.asked[0].text.contains(
                 QStringLiteral("that is the file you are editing; use Save")),
             qPrintable(f.platform.messages.asked[0].text));
    // The message names the path that was chosen, so in the link row the user reads link.bat and
    // not the name in the title.
    QVERIFY(f.platform.messages.asked[0].text.contains(chosen));
    QCOMPARE(readAll(own), QByteArray("AB\r\nCD\r\n"));
    QVERIFY(!f.window->isDirty());
}

// Copy To asks the same question as Save As, with the same default. No leaves the file alone and
// brings the dialog back, hence two dialogs for one command.
void TestDiskFile::copyToAsksBeforeReplacing()
{
    Fixture f;
    const QString other = f.path(QStringLiteral("other.bat"));
    writeAll(other, "THEIRS\r\n");
    f.type(QStringLiteral("mine"));
    f.window->editor()->selectAll();
    f.platform.dialogs.answers << other;
    f.platform.messages.answers << platform::mb::No;
    f.trigger("mnuEditCopyTo");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QCOMPARE(f.platform.messages.asked[0].style, ReplaceStyle);
    QCOMPARE(readAll(other), QByteArray("THEIRS\r\n"));
    QCOMPARE(f.platform.dialogs.asked.size(), 2);
}

// The refusal in Copy To guards writing. Reading the own file does no harm to it, so its content
// simply goes in at the caret, ahead of the same line already there.
void TestDiskFile::pasteFromTheOwnFileReadsIt()
{
    Fixture f;
    openFile(f, QStringLiteral("own.bat"), "X\r\n");
    f.platform.dialogs.answers << f.path(QStringLiteral("own.bat"));
    f.trigger("mnuEditPasteFrom");
    QCOMPARE(f.platform.messages.asked.size(), 0);
    QCOMPARE(f.window->text(), QStringLiteral("X\r\nX\r\n"));
}

// Cancel and keeping the text leave the same text behind. They differ in the last column: Cancel
// settles nothing, so the question returns at the next focus.
void TestDiskFile::changeOnDiskIsAskedAbout_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<bool>("askedAgain");   // at the next focus
    QTest::newRow("reload") << int(Reload) << "A\r\nB\r\nTHEIRS\r\n" << false;
    QTest::newRow("keep my text") << int(KeepText) << "mine A\r\nB\r\n" << false;
    QTest::newRow("cancel") << int(Cancel) << "mine A\r\nB\r\n" << true;
}

void TestDiskFile::changeOnDiskIsAskedAbout()
{
    QFETCH(int, answer);
    QFETCH(QString, textAfter);
    QFETCH(bool, askedAgain);
    Fixture f;
    openFile(f, QStringLiteral("go.bat"), "A\r\nB\r\n");
    // An answer left over in the queue would be taken in place of the row's own.
    f.platform.messages.answers.clear();
    f.type(QStringLiteral("mine "));
    // The file grows from 6 to 14 bytes, so the change shows in its size even when the clock has
    // not moved on since the open.
    changeOnDisk(f.path(QStringLiteral("go.bat")), "A\r\nB\r\nTHEIRS\r\n");
    f.platform.messages.answers << answer;
    // Called directly, in place of the window getting the focus, so the test does not depend on a
    // window system.
    f.window->CheckFileOnDisk();
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QCOMPARE(f.platform.messages.asked[0].buttons, ChangeButtons);
    QVERIFY(f.platform.messages.asked[0].text.contains(f.path(QStringLiteral("go.bat"))));
    QCOMPARE(f.window->text(), textAfter);
    // After a reload the text equals the file and is not modified. The other two answers keep
    // "mine " in the text, which is not on disk.
    QCOMPARE(f.window->isDirty(), answer != Reload);
    if (answer == Reload) {
        // One step of undo brings the user's text back.
        f.trigger("mnuEditUndo");
        QCOMPARE(f.window->text(), QStringLiteral("mine A\r\nB\r\n"));
    }
    // The second focus, with the file untouched since the first. In the reload row the undo has
    // changed the text, but that must not raise the question, which is about the file.
    f.window->CheckFileOnDisk();
    QCOMPARE(f.platform.messages.asked.size(), askedAgain ? 2 : 1);
}

// Keep at a focus silences later focus checks but does not permit overwriting; the save asks for
// itself.
void TestDiskFile::keptTextIsAskedAboutOnceMoreAtSave()
{
    Fixture f;
    const QString file = f.path(QStringLiteral("go.bat"));
    openFile(f, QStringLiteral("go.bat"), "A\r\n");
    f.type(QStringLiteral("mine "));
    changeOnDisk(file, "THEIRS\r\n");
    // Two answers for two questions, taken in order: KeepText by the focus check, Cancel by the
    // save.
    f.platform.messages.answers << KeepText << Cancel;
    f.window->CheckFileOnDisk();
    f.trigger("mnuFileSave");   // asked once more: cancelled
    QCOMPARE(f.platform.messages.asked.size(), 2);
    QCOMPARE(readAll(file), QByteArray("THEIRS\r\n"));
    QVERIFY(f.window->isDirty());
    // The cancelled save decided nothing, so the next save asks a third time and needs an answer
    // of its own.
    f.platform.messages.answers << KeepText;
    f.trigger("mnuFileSave");   // asked again: kept, so written
    QCOMPARE(f.platform.messages.asked.size(), 3);
    QCOMPARE(readAll(file), QByteArray("mine A\r\n"));
    QVERIFY(!f.window->isDirty());
    // Its own save is no change of another program's.
    f.window->CheckFileOnDisk();
    // A further change and save prove that the window now knows the bytes it wrote itself; the
    // count of questions stays at 3.
    f.type(QStringLiteral("x"));
    f.trigger("mnuFileSave");
    QCOMPARE(f.platform.messages.asked.size(), 3);
}

// A change that size and time cannot show must still stop a save, because the save would destroy
// it.
void TestDiskFile::changeWithTheSameSizeAndTimeIsFoundAtSave()
{
    Fixture f;
    const QString file = f.path(QStringLiteral("go.bat"));
    writeAll(file, "AAAA\r\n");
    // Set between the write and the open, so that the window notes this time. openFile leaves no
    // room for that step, so the open is spelled out here.
    wholeSecond(file);
    f.platform.dialogs.answers << file;
    f.trigger("mnuFileOpen");
    QCOMPARE(f.window->text(), QStringLiteral("AAAA\r\n"));
    f.type(QStringLiteral("mine "));
    // Both contents are 6 bytes long and the old time is put back, which leaves the bytes as the
    // one difference to find.
    changeOnDisk(file, "BBBB\r\n", true);
    // Size and time say nothing; the bytes do, before the save replaces them.
    f.window->CheckFileOnDisk();
    QCOMPARE(f.platform.messages.asked.size(), 0);
    f.platform.messages.answers << Cancel;
    f.trigger("mnuFileSave");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QCOMPARE(f.platform.messages.asked[0].buttons, ChangeButtons);
    QCOMPARE(readAll(file), QByteArray("BBBB\r\n"));
}

// The reverse case: the time differs but the bytes do not. Neither the focus check nor the save
// may ask, or a tool that just touches files would cause needless questions.
void TestDiskFile::newTimeAloneIsNoChange()
{
    Fixture f;
    const QString file = f.path(QStringLiteral("go.bat"));
    openFile(f, QStringLiteral("go.bat"), "A\r\n");
    QFile touched(file);
    QVERIFY(touched.open(QIODevice::ReadWrite));
    QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    // Closed before the check, so that the test holds no open handle while the window reads and
    // replaces the file.
    touched.close();
    f.window->CheckFileOnDisk();
    f.type(QStringLiteral("x"));
    f.trigger("mnuFileSave");
    QCOMPARE(f.platform.messages.asked.size(), 0);
    QCOMPARE(readAll(file), QByteArray("xA\r\n"));
}

void TestDiskFile::removedFileLeavesTheTextModified()
{
    Fixture f;
    const QString file = f.path(QStringLiteral("go.bat"));
    openFile(f, QStringLiteral("go.bat"), "A\r\n");
    // Clean before the removal, which makes the modified state checked below a result of the
    // removal and not of typing.
    QVERIFY(!f.window->isDirty());
    QVERIFY(QFile::remove(file));
    f.window->CheckFileOnDisk();
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QVERIFY(f.platform.messages.asked[0].text.contains(file));
    QVERIFY(f.window->isDirty());
    // Told once; Save writes it again without a question.
    f.window->CheckFileOnDisk();
    // The text was never edited, so this writes only because the removal marked it as modified.
    f.trigger("mnuFileSave");
    QCOMPARE(f.platform.messages.asked.size(), 1);
    QCOMPARE(readAll(file), QByteArray("A\r\n"));
    QVERIFY(!f.window->isDirty());
}

// The answer is a button's position, as in the question about a changed file. Just the first row
// may alter the read-only file itself.
void TestDiskFile::readOnlyFileIsNotSavedUnasked_data()
{
    QTest::addColumn<int>("answer");   // 0: make writable, 1: Save As, 2: Cancel
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::newRow("made writable and saved") << 0 << QByteArray("x old\r\n");
    QTest::newRow("saved under another name") << 1 << QByteArray("old\r\n");
    QTest::newRow("cancelled") << 2 << QByteArray("old\r\n");
}

void TestDiskFile::readOnlyFileIsNotSavedUnasked()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, fileAfter);
    Fixture f;
    const QString file = f.path(QStringLiteral("kept.bat"));
    openFile(f, QStringLiteral("kept.bat"), "old\r\n");
    // Takes the write permission from the owner as well, while the test can still read the file
    // back.
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    f.type(QStringLiteral("x "));
    f.platform.messages.answers << answer;
    const QString copy = f.path(QStringLiteral("copy.bat"));
    // Queued in each row, though just the Save As answer opens a dialog. In the other rows it
    // stays unused, and the missing copy proves that.
    f.platform.dialogs.answers << copy;
    f.trigger("mnuFileSave");
    QVERIFY(f.platform.messages.asked.size() >= 1);
    QVERIFY2(f.platform.messages.asked[0].text.contains(QStringLiteral("read-only")),
             qPrintable(f.platform.messages.asked[0].text));
    QCOMPARE(f.platform.messages.asked[0].buttons.size(), 3);
    QCOMPARE(readAll(file), fileAfter);
    QCOMPARE(f.window->isDirty(), answer == 2);
    // readAll gives "<missing>" for a file that is not there, so this also checks that no copy
    // appears unless asked for.
    QCOMPARE(readAll(copy), answer == 1 ? QByteArray("x old\r\n") : QByteArray("<missing>"));
    QCOMPARE(f.window->BatchFilename(), answer == 1 ? copy : file);
    // Made writable again so that the temporary folder can be removed; Windows does not delete
    // read-only files.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestDiskFile::dialogsStartInTheDocumentsFolder()
{
    Fixture f;
    const std::string current = f.platform.files.currentDir();
    // nullopt stands for a cancelled dialog. The test needs just the folder the dialog was given,
    // not a file.
    f.platform.dialogs.answers << std::nullopt;
    f.trigger("mnuFileOpen");
    const QString first = f.platform.dialogs.asked[0].initDir;
    // Not the program's folder, where the start left the current folder.
    QVERIFY(first != QString::fromStdString(current));
    QVERIFY(first != QString::fromStdString(f.platform.files.programDir()));
    // The expected folder is the documents folder if it exists, else the home folder. The
    // separators are evened out because Qt's own paths use forward slashes.
    QCOMPARE(QDir::fromNativeSeparators(first),
             QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).exists()
                 ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                 : QDir::homePath());
    // A file opened, then a new document: the file's folder. A later start: the same, from
    // the recent files.
    QDir(f.dir.path()).mkdir(QStringLiteral("sub"));
    openFile(f, QStringLiteral("sub/go.bat"), "A\r\n");
    // The new document has no name to take a folder from, so the folder must be remembered apart
    // from the document.
    f.trigger("mnuFileNew");
    f.platform.dialogs.answers << std::nullopt;
    f.trigger("mnuFileOpen");
    QCOMPARE(f.platform.dialogs.asked.last().initDir, f.path(QStringLiteral("sub")));
    f.open();
    f.platform.dialogs.answers << std::nullopt;
    f.trigger("mnuFileSaveAs");
    QCOMPARE(f.platform.dialogs.asked.last().initDir, f.path(QStringLiteral("sub")));
}

// Follows a file name holding a byte that is not valid UTF-8 from start to save and reopening. A
// plain decode to text would lose the byte, and the save would then go to a different name.
void TestDiskFile::nameThatIsNotUtf8OpensAndSaves()
{
#ifdef _WIN32
    QSKIP("names on Windows are UTF-16 text");
#else
    QTemporaryDir dir;
    // In UTF-8 the byte E9 must be followed by two continuation bytes, and here a full stop
    // follows. The escape ends at that stop, as it is no hexadecimal digit.
    const std::string name = QFile::encodeName(dir.path()).toStdString() + "/caf\xe9.bat";
    // Made with the system call, which takes the name as raw bytes. O_EXCL makes the call fail if
    // the file is already there.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "echo old\r\n", 10), ssize_t(10));
    ::close(fd);
    const QString text = platform::pathText(name);
    // The text form must lead back to exactly the same bytes, for the save has nothing else to
    // find the file by.
    QCOMPARE(platform::pathBytes(text), name);
    Fixture f(text);
    QCOMPARE(f.window->text(), QStringLiteral("echo old\r\n"));
    QVERIFY(!f.window->isDirty());
    f.type(QStringLiteral("rem "));
    f.trigger("mnuFileSave");
    QCOMPARE(f.platform.messages.asked.size(), 0);
    // The same file written, no second one beside it.
    int files = 0;
    DIR* folder = ::opendir(QFile::encodeName(dir.path()).constData());
    QVERIFY(folder);
    // Skipping names with a leading dot leaves out the folder's own two entries. A save under a
    // changed name would make the count 2.
    while (const dirent* entry = ::readdir(folder))
        files += entry->d_name[0] != '.';
    ::closedir(folder);
    QCOMPARE(files, 1);
    std::string bytes, error;
    QVERIFY(f.platform.files.readFile(name, bytes, error));
    QCOMPARE(bytes, std::string("rem echo old\r\n"));
    // A dialog, a drop or the recent files that hold the name lossily still name the file.
    const QString lossy = QFile::decodeName(QByteArray::fromStdString(name));
    // Makes sure that the lossy form really differs; otherwise the checks after it would prove
    // nothing.
    QVERIFY(lossy != text);
    QCOMPARE(platform::systemName(lossy), text);
    // The document was just saved, so opening over it raises no question about unsaved text.
    f.window->OpenFile(lossy);
    QCOMPARE(f.window->BatchFilename(), text);
    QCOMPARE(f.window->text(), QStringLiteral("rem echo old\r\n"));
#endif
}

// Supplies main with a QApplication and runs the slots. The include after it brings in the moc
// code, needed because the Q_OBJECT class stands in a .cpp file.
QTEST_MAIN(TestDiskFile)
#include "tst_diskfile.moc"
