// SPDX-License-Identifier: GPL-3.0-or-later
// The Edit menu: Copy, Cut, Paste and Select all on the selection and the clipboard; the
// clipboard timer; Copy To and Paste From.
#include "editor/batchedit.h"
#include "tests/fakes/windowfixture.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTimer>
#include <QtTest>

using fakes::readAll;
using fakes::writeAll;

namespace {

// Runs the Edit menu's commands on a real main window whose clipboard, file dialogs and message
// boxes are fakes under f.platform. A test puts text and selection in place with start() where it
// needs them, sets the clipboard content or queues the dialog answers, and then triggers the
// command. Afterwards it looks at the text, the modified state, the clipboard and the questions
// that were asked. Answers must be queued before the command that uses them, because the dialog is
// answered while the command runs.
struct Fixture : fakes::WindowFixture {
    // The text as an unnamed document without changes, with [start, start + length) selected.
    void start(const QString& text, int selStart, int selLength)
    {
        window->setText(text);
        // The modified mark is taken off after the text is set, so a later isDirty() tells only of
        // the command under test.
        window->document().setModified(false);
        QTextCursor c = window->editor()->textCursor();
        // The anchor goes to the start and the caret to the end of the selection. Both count in
        // the editor's positions, where a line break is one, although text() gives it as two
        // characters.
        c.setPosition(selStart);
        c.setPosition(selStart + selLength, QTextCursor::KeepAnchor);
        window->editor()->setTextCursor(c);
    }
};

} // namespace

// Each row of a _data slot runs the test of the same name once, and every test builds its own
// Fixture.
class TestEdit : public QObject {
    Q_OBJECT
private slots:
    void clipboardCommands_data();
    void clipboardCommands();
    void cutOfManyLinesUndoesExactly_data();
    void cutOfManyLinesUndoesExactly();
    void pastedLineEndsBecomeCrLf_data();
    void pastedLineEndsBecomeCrLf();
    void lockedClipboardChangesNothing();
    void selectAllOnEmptyEditor();
    void keysGoThroughTheCommands();
    void otherClipboardKeys_data();
    void otherClipboardKeys();
    void timerFollowsTheClipboard();
    void draggedTextIsTheEditorText_data();
    void draggedTextIsTheEditorText();
    void copyTo_data();
    void copyTo();
    void copyToTitlesAreRestored();
    void pasteFrom_data();
    void pasteFrom();
    void pasteFromALargeFileIsOneStepOfUndo();
};

// Positions count widget characters: a line break is one.
void TestEdit::clipboardCommands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("clipboardBefore");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<QString>("clipboardAfter");
    QTest::addColumn<bool>("dirty");
    // Positions 1 to 4 cover "B", the break and "C". The clipboard gets four characters for them,
    // as the break leaves the editor as CR LF.
    QTest::newRow("copy") << "AB\r\nCD" << 1 << 3 << "mnuEditCopy" << "" << "AB\r\nCD" << "B\r\nC" << false;
    // Copying without a selection does not keep the old clipboard content but replaces it with an
    // empty string.
    QTest::newRow("copy nothing selected") << "AB" << 1 << 0 << "mnuEditCopy" << "old" << "AB" << "" << false;
    QTest::newRow("cut") << "AB\r\nCD" << 1 << 3 << "mnuEditCut" << "" << "AD" << "B\r\nC" << true;
    // Cut empties the clipboard in the same way, yet the document must not count as modified.
    QTest::newRow("cut nothing selected") << "AB" << 1 << 0 << "mnuEditCut" << "old" << "AB" << "" << false;
    QTest::newRow("paste over a selection") << "AB\r\nCD" << 1 << 3 << "mnuEditPaste" << "xy" << "AxyD" << "xy" << true;
    QTest::newRow("paste at the caret") << "AB" << 1 << 0 << "mnuEditPaste" << "x\r\ny" << "Ax\r\nyB" << "x\r\ny" << true;
}

void TestEdit::clipboardCommands()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, command);
    QFETCH(QString, clipboardBefore);
    QFETCH(QString, textAfter);
    QFETCH(QString, clipboardAfter);
    QFETCH(bool, dirty);
    Fixture f;
    f.start(text, selStart, selLength);
    f.platform.clipboard.content = clipboardBefore;
    f.trigger(command.toLatin1().constData());
    QCOMPARE(f.window->text(), textAfter);
    // The marker text tells a clipboard without text from one that holds an empty string.
    QCOMPARE(f.platform.clipboard.content.value_or(QStringLiteral("<none>")), clipboardAfter);
    QCOMPARE(f.window->isDirty(), dirty);
}

// Many lines cut go out in one pass; Undo brings back the very text, and the file is as saved.
void TestEdit::cutOfManyLinesUndoesExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selEnd");   // -1: to the end
    QString lines;
    for (int i = 0; i < 400; ++i)
        lines += QStringLiteral("echo line %1 & set x%1=%%1\r\n").arg(i);
    QTest::newRow("the whole text") << lines << 0 << -1;
    QTest::newRow("inside lines at both ends") << lines << 5 << int(lines.size()) / 2;
    // A lone LF and a NUL are no line breaks for the editor, so Undo has to bring them back as
    // characters within their line.
    QTest::newRow("with a lone LF and a NUL inside lines")
        << QStringLiteral("a\nb") + QChar(0) + QStringLiteral("c\r\n") + lines << 1 << -1;
}

void TestEdit::cutOfManyLinesUndoesExactly()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selEnd);
    Fixture f;
    f.start(text, 0, 0);
    QTextCursor all = f.window->editor()->textCursor();
    all.setPosition(selStart);
    // Moves to the end only to learn the last position. The cursor is then set back to the start
    // before the real selection is made.
    all.movePosition(QTextCursor::End);
    const int end = selEnd < 0 ? all.position() : selEnd;
    all.setPosition(selStart);
    all.setPosition(end, QTextCursor::KeepAnchor);
    f.window->editor()->setTextCursor(all);
    // Copy runs first to get the selected text as a reference; Cut must leave the same text on the
    // clipboard.
    f.trigger("mnuEditCopy");
    const QString cut = f.platform.clipboard.content.value_or(QString());
    f.trigger("mnuEditCut");
    QCOMPARE(f.platform.clipboard.content.value_or(QString()), cut);
    // A rough check that the selection went out. The exact size is compared after Redo, which has
    // to repeat the same cut.
    QVERIFY(f.window->text().size() < text.size() - cut.size() / 2);
    QVERIFY(f.window->isDirty());
    f.trigger("mnuEditUndo");
    QCOMPARE(f.window->text(), text);
    // Undo must also bring back the unmodified state, not just the text.
    QVERIFY(!f.window->isDirty());
    f.trigger("mnuEditRedo");
    QCOMPARE(f.window->text().size(), text.size() - cut.size());
}

// What a drag or the X11 selection carries is what Copy puts on the clipboard.
void TestEdit::draggedTextIsTheEditorText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("dragged");
    QTest::newRow("lines") << "AB\r\nCD" << 1 << 3 << "B\r\nC";
    // Six positions give eight characters, since each of the two breaks is one position and two
    // characters.
    QTest::newRow("whole lines") << "AB\r\nCD\r\n" << 0 << 6 << "AB\r\nCD\r\n";
    // The lone LF is an ordinary character within the first line and must not become CR LF on its
    // way out.
    QTest::newRow("a lone LF inside a line") << "A\nB\r\nC" << 0 << 5 << "A\nB\r\nC";
    QTest::newRow("a NUL") << QStringLiteral("x") + QChar(0) + QStringLiteral("y") << 0 << 3
                           << QStringLiteral("x") + QChar(0) + QStringLiteral("y");
    QTest::newRow("nothing selected") << "AB" << 1 << 0 << "";
}

void TestEdit::draggedTextIsTheEditorText()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, dragged);
    Fixture f;
    f.start(text, selStart, selLength);
    auto* edit = qobject_cast<editor::BatchEdit*>(f.window->editor());
    QVERIFY(edit);
    // The caller owns the returned data, so the unique_ptr deletes it.
    const std::unique_ptr<QMimeData> data(edit->createMimeDataFromSelection());
    QCOMPARE(data->text(), dragged);
    f.trigger("mnuEditCopy");
    QCOMPARE(f.platform.clipboard.content.value_or(QString()), dragged);
}

void TestEdit::pastedLineEndsBecomeCrLf_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::newRow("LF") << "1\n2\n";
    QTest::newRow("CR") << "1\r2\r";
    QTest::newRow("CR LF") << "1\r\n2\r\n";
}

// Pastes into an empty editor, so the whole text is the converted clipboard content. All three
// kinds of line end must give the same result.
void TestEdit::pastedLineEndsBecomeCrLf()
{
    QFETCH(QString, pasted);
    Fixture f;
    f.platform.clipboard.content = pasted;
    f.trigger("mnuEditPaste");
    QCOMPARE(f.window->text(), QStringLiteral("1\r\n2\r\n"));
}

void TestEdit::lockedClipboardChangesNothing()
{
    Fixture f;
    f.start(QStringLiteral("ABC"), 0, 2);
    f.platform.clipboard.content = QStringLiteral("x");
    f.platform.clipboard.locked = true;
    // Cut matters most here: if it deleted the selection although the clipboard could not take it,
    // "AB" would be lost.
    for (const char* c : {"mnuEditCut", "mnuEditCopy", "mnuEditPaste"})
        f.trigger(c);
    QCOMPARE(f.window->text(), QStringLiteral("ABC"));
    QVERIFY(!f.window->isDirty());
    f.platform.clipboard.locked = false;
    QCOMPARE(f.platform.clipboard.content, std::optional<QString>(QStringLiteral("x")));
}

void TestEdit::selectAllOnEmptyEditor()
{
    Fixture f;
    f.trigger("mnuEditAll");
    QVERIFY(!f.window->editor()->textCursor().hasSelection());
    QVERIFY(!f.window->isDirty());
    f.window->setText(QStringLiteral("A\r\nB"));
    f.trigger("mnuEditAll");
    // The selection is "A", the break and "B". The cursor gives the break as a single separator
    // character, hence three and not four.
    QCOMPARE(f.window->editor()->textCursor().selectedText().size(), 3);
}

void TestEdit::keysGoThroughTheCommands()
{
    Fixture f;
    f.window->show();
    f.window->activateWindow();
    // Shortcuts reach their actions only in an active window, so the test waits for that before it
    // sends keys.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.window->editor()->setFocus();
    f.platform.clipboard.content = QStringLiteral("a\nb");
    // The text is only on the fake clipboard, so its arrival in the editor shows that the key ran
    // the menu's command and not the widget's own paste, which reads the system clipboard.
    QTest::keyClick(f.window->editor(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.window->text(), QStringLiteral("a\r\nb"));
    QTest::keyClick(f.window->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.window->editor(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(f.platform.clipboard.content, std::optional<QString>(QStringLiteral("a\r\nb")));
    // With Paste disabled, the key does not paste behind the command's back.
    f.action("mnuEditPaste")->setEnabled(false);
    QTest::keyClick(f.window->editor(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.window->text(), QStringLiteral("a\r\nb"));
}

void TestEdit::otherClipboardKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");        // after the key, "AB|CD" with "B" selected before
    QTest::addColumn<QString>("clipboard");   // after the key
    QTest::newRow("Ctrl+Insert copies") << int(Qt::Key_Insert) << int(Qt::ControlModifier) << "ABCD" << "B";
    // Shift+Insert converts the lone LF just as the menu's Paste does, while the clipboard keeps
    // its content unchanged.
    QTest::newRow("Shift+Insert pastes") << int(Qt::Key_Insert) << int(Qt::ShiftModifier) << "Ax\r\nyCD"
                                          << "x\ny";
    QTest::newRow("Shift+Delete cuts") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << "ACD" << "B";
}

// The keys of the older convention work as Copy, Paste and Cut, through the same commands.
void TestEdit::otherClipboardKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);
    Fixture f;
    f.window->show();
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.window->editor()->setFocus();
    f.start(QStringLiteral("ABCD"), 1, 1);
    f.platform.clipboard.content = QStringLiteral("x\ny");
    // The row stores key and modifiers as plain integers, which are turned back into Qt's types
    // here.
    QTest::keyClick(f.window->editor(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.window->text(), text);
    QCOMPARE(f.platform.clipboard.content, std::optional<QString>(clipboard));
}

// The timer runs once a second; its ticks are given here rather than waited for.
void TestEdit::timerFollowsTheClipboard()
{
    Fixture f;
    auto* timer = f.window->findChild<QTimer*>(QStringLiteral("tmrClipboard"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    // Emits the signal by name, since QTimer's timeout cannot be emitted from outside the class in
    // the usual way. The direct connection runs the connected code before the call returns, so the
    // result can be checked at once.
    const auto tick = [timer] { QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection)); };
    QAction* paste = f.action("mnuEditPaste");
    // Paste starts out enabled even though the clipboard is empty; only a tick looks at the
    // clipboard.
    QVERIFY(paste->isEnabled());   // until the first tick
    tick();
    QVERIFY(!paste->isEnabled());
    f.platform.clipboard.content = QStringLiteral("x");
    tick();
    QVERIFY(paste->isEnabled());
    // Takes the text off the clipboard altogether, which is not the same as setting an empty
    // string.
    f.platform.clipboard.content.reset();
    tick();
    QVERIFY(!paste->isEnabled());
    // Copy To depends on no clipboard content, so the ticks must leave it enabled.
    QVERIFY(f.action("mnuEditCopyTo")->isEnabled());
}

void TestEdit::copyTo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("writtenName");
    QTest::addColumn<QByteArray>("file");
    // The command writes the selection and then a line break, so an empty selection still gives a
    // file of two bytes.
    QTest::newRow("nothing selected") << "AB" << 1 << 0 << "sel.bat" << "sel.bat" << QByteArray("\r\n");
    // The break that ends the selection is kept and another follows it, which leaves an empty line
    // at the end of the file.
    QTest::newRow("selection ending in a break") << "AB\r\nCD" << 0 << 3 << "sel.bat" << "sel.bat"
                                                 << QByteArray("AB\r\n\r\n");
    QTest::newRow("onto an existing file") << "AB" << 0 << 2 << "old.bat" << "old.bat" << QByteArray("AB\r\n");
    // A name without an extension gets .bat, so the file is looked for under a different name than
    // the one typed.
    QTest::newRow("name without extension") << "AB" << 0 << 1 << "plain" << "plain.bat" << QByteArray("A\r\n");
}

void TestEdit::copyTo()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QString, typedName);
    QFETCH(QString, writtenName);
    QFETCH(QByteArray, file);
    Fixture f;
    // The file is there in every row, but only the row that names it should lead to a question.
    writeAll(f.path(QStringLiteral("old.bat")), "OLD CONTENT\r\n");
    f.start(text, selStart, selLength);
    const std::string dirBefore = f.platform.files.currentDir();
    // Has to be asked before the command runs, since afterwards the file exists in any case.
    const bool existed = QFile::exists(f.path(writtenName));
    f.platform.dialogs.answers << f.path(typedName);
    if (existed)
        f.platform.messages.answers << platform::mb::Yes;
    f.trigger("mnuEditCopyTo");
    // Compares the bytes on disk. For the existing file this also shows that nothing of the longer
    // old content is left behind.
    QCOMPARE(readAll(f.path(writtenName)), file);
    // An existing file is replaced only when the user says so, No being the default.
    QCOMPARE(f.platform.messages.asked.size(), existed ? 1 : 0);
    if (existed) {
        QCOMPARE(f.platform.messages.asked[0].text, f.path(writtenName) + QStringLiteral(" already exists. Replace it?"));
        QCOMPARE(f.platform.messages.asked[0].style,
                 platform::mb::YesNo + platform::mb::Exclamation + platform::mb::DefaultButton2);
    }
    // The dialog starts where the document is, never in the current folder (the program's).
    QCOMPARE(f.platform.dialogs.asked[0].initDir, f.window->DefaultPathName());
    QVERIFY(f.platform.dialogs.asked[0].initDir != QString::fromStdString(dirBefore));
    QCOMPARE(f.window->text(), text);
    QVERIFY(!f.window->isDirty());
    // Writing the selection to a file must not give the document that file's name.
    QCOMPARE(f.window->BatchFilename(), QString());
    QCOMPARE(f.platform.files.currentDir(), dirBefore);
}

void TestEdit::copyToTitlesAreRestored()
{
    Fixture f;
    // Six answers for the six commands below, used in order; nullopt stands for a cancelled
    // dialog.
    f.platform.dialogs.answers << std::nullopt << f.path(QStringLiteral("a.bat")) << std::nullopt
                               << std::nullopt << f.path(QStringLiteral("missing.bat")) << std::nullopt;
    f.trigger("mnuEditCopyTo");      // cancelled
    f.trigger("mnuEditCopyTo");      // confirmed
    f.trigger("mnuFileSaveAs");
    f.trigger("mnuEditPasteFrom");   // cancelled
    f.trigger("mnuEditPasteFrom");   // confirmed, no such file
    f.trigger("mnuFileOpen");
    QStringList titles;
    for (const platform::FileDialogRequest& r : f.platform.dialogs.asked)
        titles << r.title;
    // Copy To and Paste From have titles of their own. The ordinary Save As and Open dialogs that
    // follow must show theirs again, whether the one before was cancelled or confirmed.
    QCOMPARE(titles, QStringList({"Save Selected Text To...", "Save Selected Text To...", "Save Batch File As...",
                                  "Paste Text From...", "Paste Text From...", "Open Batch File"}));
    // The save dialog offers the name it last held.
    QCOMPARE(f.platform.dialogs.asked[2].fileName, QString());
    // The Open dialog offers the name last chosen in Paste From, even though that file could not
    // be read. Save As above offers no name, although Copy To had just written a.bat.
    QCOMPARE(f.platform.dialogs.asked[5].fileName, f.path(QStringLiteral("missing.bat")));
    QCOMPARE(f.window->text(), QString());
}

void TestEdit::pasteFrom_data()
{
    QTest::addColumn<QByteArray>("file");   // "<none>": no such file
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<bool>("dirty");
    // An empty file is still pasted: it replaces "B", the break and "C" with nothing, which leaves
    // "AD".
    QTest::newRow("empty file deletes the selection") << QByteArray() << "AD" << true;
    QTest::newRow("two lines with a final break") << QByteArray("x\r\ny\r\n") << "Ax\r\ny\r\nD" << true;
    // A last line without a break gets one, so this row ends with the same text as the row before.
    QTest::newRow("two lines without") << QByteArray("x\r\ny") << "Ax\r\ny\r\nD" << true;
    QTest::newRow("lone LF stays inside its line") << QByteArray("x\ny") << "Ax\ny\r\nD" << true;
    // A missing file leaves text and selection alone and shows no message, which the test checks
    // for all rows.
    QTest::newRow("no such file") << QByteArray("<none>") << "AB\r\nCD" << false;
}

void TestEdit::pasteFrom()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, textAfter);
    QFETCH(bool, dirty);
    Fixture f;
    const QString source = f.path(QStringLiteral("in.bat"));
    if (file != "<none>")
        writeAll(source, file);
    f.start(QStringLiteral("AB\r\nCD"), 1, 3);
    const std::string dirBefore = f.platform.files.currentDir();
    f.platform.dialogs.answers << source;
    f.trigger("mnuEditPasteFrom");
    QCOMPARE(f.window->text(), textAfter);
    QCOMPARE(f.window->isDirty(), dirty);
    QCOMPARE(f.platform.files.currentDir(), dirBefore);
    QVERIFY(f.platform.messages.asked.isEmpty());
}

// Many lines go in at once; Undo gives back the text as it was, Redo the pasted lines, and the
// editor goes on as after any paste.
void TestEdit::pasteFromALargeFileIsOneStepOfUndo()
{
    Fixture f;
    QByteArray file;
    QString lines;
    // Builds the file and the expected text side by side. Every hundredth line is a label, so the
    // 3,000 lines include 30 of them.
    for (int i = 0; i < 3000; ++i) {
        const QByteArray line = i % 100 == 0 ? ":label" + QByteArray::number(i) : "echo " + QByteArray::number(i);
        file += line + "\r\n";
        lines += QString::fromLatin1(line) + QStringLiteral("\r\n");
    }
    const QString source = f.path(QStringLiteral("big.bat"));
    writeAll(source, file);
    const QString before = QStringLiteral("@echo off\r\nrem old line\r\ngoto end");
    // "@echo off" and its break take ten positions and "rem " four more, so the selection is "old
    // line".
    f.start(before, 14, 8);
    f.platform.dialogs.answers << source;
    f.trigger("mnuEditPasteFrom");
    // The pasted lines end in a break and nothing was left of the line behind the selection, so an
    // empty line stands before "goto end".
    const QString after = QStringLiteral("@echo off\r\nrem ") + lines + QStringLiteral("\r\ngoto end");
    QCOMPARE(f.window->text(), after);
    QVERIFY(f.window->isDirty());
    // The text had three lines, and the 3,000 pasted breaks add one each.
    QCOMPARE(f.window->editor()->document()->blockCount(), 3003);
    // The caret stands behind the pasted text. Each break counts two in the string but one in the
    // editor, so 3,000 are taken off.
    QCOMPARE(f.window->editor()->textCursor().position(), 14 + lines.size() - 3000);
    f.trigger("mnuEditUndo");
    QCOMPARE(f.window->text(), before);
    QVERIFY(!f.window->editor()->document()->isModified());
    f.trigger("mnuEditRedo");
    QCOMPARE(f.window->text(), after);
    f.type(QStringLiteral("x"));
    QVERIFY(f.window->text().endsWith(QStringLiteral("echo 2999\r\nx\r\ngoto end")));
    // The typed letter must be a step of its own: this undo removes only the "x", and the next one
    // removes all the pasted lines together.
    f.trigger("mnuEditUndo");
    QCOMPARE(f.window->text(), after);
    f.trigger("mnuEditUndo");
    QCOMPARE(f.window->text(), before);
}

QTEST_MAIN(TestEdit)
#include "tst_edit.moc"
