// SPDX-License-Identifier: GPL-3.0-or-later
// Other windows: File > New Window, and the batch file a CALL or START names opened in one
// (F12, or Ctrl and a click on the line). Each window is a program of its own with its own
// document; the file's name is passed to it as one argument, never through a shell.
#include "frmBatEditor.h"

#include "language/calledfile.h"
#include "platform/filesystem.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTextBlock>

namespace {

// Ctrl and a click on the editor's text: the caret goes there, then the called file opens.
class CtrlClick : public QObject {
public:
    CtrlClick(QPlainTextEdit* edit, std::function<void()> open) : QObject(edit), m_edit(edit), m_open(std::move(open)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || !(e->modifiers() & Qt::ControlModifier))
            return false;
        m_edit->setTextCursor(m_edit->cursorForPosition(e->position().toPoint()));
        m_open();
        return true;
    }

private:
    QPlainTextEdit* m_edit;
    std::function<void()> m_open;
};

} // namespace

void frmBatEditor::wireWindowCommands()
{
    txtEditor->viewport()->installEventFilter(new CtrlClick(txtEditor, [this] { OpenCalledFile(); }));
}

bool frmBatEditor::StartWindow(const QString& fileName)
{
    platform::FileSystem& fs = *m_services.files;
    const std::string program = fs.programDir() + fs.separator() + m_services.processes->programFileName("quillan");
    std::vector<std::string> arguments;
    if (!fileName.isEmpty())
        arguments = {"--", fileName.toStdString()};
    std::string error;
    if (!m_services.processes->startProgram(program, arguments, error)) {
        tell(QStringLiteral("A new window of Quillan could not be opened: %1").arg(QString::fromStdString(error)));
        return false;
    }
    return true;
}

void frmBatEditor::OpenCalledFile()
{
    const QTextCursor caret = txtEditor->textCursor();
    const QTextBlock block = caret.block();
    const std::optional<language::CalledFile> called = language::calledFileAt(
        block.text(), txtEditor->script().stateBefore(block.blockNumber()), caret.positionInBlock());
    if (!called) {
        tell(QStringLiteral("There is no CALL or START of a batch file (.bat or .cmd) at the cursor."));
        return;
    }
    QString name = called->name;
    const QChar separator = QChar::fromLatin1(m_services.files->separator());
    if (separator == u'/')
        name.replace(u'\\', u'/');
    QString path = name;
    const QString folder = DefaultPathName();
    if (QFileInfo(name).isRelative() && !folder.isEmpty())
        path = QDir(folder).filePath(name);
    // In the system's own form, as the other window shows it in its caption.
    if (separator == u'\\')
        path = QDir::toNativeSeparators(path);
    if (!m_services.files->exists(path.toStdString())) {
        tell(QStringLiteral("%1 cannot be found: CALL and START name it as %2, which is taken from the folder of "
                            "this batch file.")
                 .arg(path, called->name));
        return;
    }
    StartWindow(path);
}
