// SPDX-License-Identifier: GPL-3.0-or-later
// Pelnor, the recorder: a command session whose lines are kept for Quillan. Each line typed
// at its prompt runs at once through the command interpreter, as a line of a batch file, in
// the folder and with the variables the session's earlier lines left; every line that runs is
// recorded as typed. The file Quillan named is made new when the session begins (a name that is
// taken is refused); each recorded line is written into it as it is typed.
#include "console.h"
#include "recording.h"

#include "platform/codepage.h"
#include "platform/codepages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <mutex>

using namespace recorder;

namespace {

const QString Title = QStringLiteral("Quillan Recorder");

void say(const QString& text) { console::write(text + u'\n'); }

// A message the user must read before the window goes.
int failAndWait(const QString& message)
{
    say(QString());
    say(message);
    if (console::interactive()) {
        say(QStringLiteral("Press Enter to close this window."));
        console::waitForEnter();
    }
    return 1;
}

class Session {
public:
    explicit Session(const QString& file) : m_file(file) {}

    // Makes the recording file, new: a file or link of that name that is there already,
    // whoever's it is, is refused and stays as it is. Done before anything is typed, so that a
    // session that could keep nothing is never begun.
    bool create(QString& error)
    {
        m_out.setFileName(m_file);
        if (m_out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        const QFileInfo there(m_file);
        error = there.exists() || there.isSymLink()
            ? QStringLiteral("a file of that name is there already, and it is left as it is")
            : m_out.errorString();
        return false;
    }

    // Each line goes into the file as it is typed, handed to the system at once: closing the
    // window, which ends this program where it stands, loses nothing typed before. A write that
    // fails leaves the file empty, and nothing more is written.
    void record(const QByteArray& line)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.append(line);
        if (m_finished || m_failed)
            return;
        const QByteArray bytes = recordingBytes({line});
        if (m_out.write(bytes) != bytes.size() || !m_out.flush()) {
            m_failed = true;
            m_error = m_out.errorString();
            m_out.resize(0);
        }
    }

    // Ends the recording file. Safe to call from the window's end.
    bool finish(QString& error)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_finished) {
            m_finished = true;
            if (!m_failed && !m_out.flush()) {
                m_failed = true;
                m_error = m_out.errorString();
                m_out.resize(0);
            }
            m_out.close();
        }
        error = m_error;
        return !m_failed;
    }

    // Takes back the file made, before anything was recorded.
    void discard() { console::removeMade(m_out); }

    qsizetype count() const { return m_commands.size(); }
    QString file() const { return m_file; }

private:
    QString m_file;
    QFile m_out;
    QList<QByteArray> m_commands;
    std::mutex m_mutex;
    bool m_finished = false;
    bool m_failed = false;
    QString m_error;
};

Session* g_session = nullptr;

QString cannotWrite(const QString& file, const QString& reason)
{
    return QStringLiteral("The recording file \"%1\" cannot be written: %2. Nothing is recorded.").arg(file, reason);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    console::setUp([] {
        QString ignored;
        if (g_session)
            g_session->finish(ignored);
    });

    QString file, error;
    if (!recordingPath(console::arguments(argc, argv), file, error)) {
        say(Title + QStringLiteral(": ") + error);
        return 2;
    }
    Session session(file);
    const platform::CodePage codePage(platform::systemCodePage());

    console::setTitle(Title);
    say(Title);
    say(QStringLiteral("Each command you type runs at once, as a line of a batch file does, and is recorded "
                       "for Quillan."));
    say(QStringLiteral("Type EXIT, or press %1, to end the recording.").arg(console::endKeys()));
    if (!session.create(error))
        return failAndWait(cannotWrite(file, error));
    // Until the session begins a failure leaves no recording, not even an empty one.
    auto failBeforeSession = [&session](const QString& message) {
        session.discard();
        return failAndWait(message);
    };

    console::Interpreter interpreter;
    if (!console::findInterpreter(interpreter, error))
        return failBeforeSession(error + QStringLiteral(" Nothing is recorded."));

    // The steps and the state they leave live in a private folder of their own.
    QTemporaryDir work;
    if (!work.isValid())
        return failBeforeSession(
            QStringLiteral("The recorder's working folder could not be made: %1.").arg(work.errorString()));
    const QString stepFile = work.filePath(QStringLiteral("step.bat"));
    const QString stateFolder = interpreter.path(QDir::toNativeSeparators(work.path()));

    auto runStep = [&](const recorder::State& start, recorder::State& current, const QByteArray& line,
                       console::Run& run) {
        for (const char* name : {FolderFile, VariablesFile, ErrorLevelFile})
            QFile::remove(work.filePath(QLatin1String(name)));
        QFile step(stepFile);
        if (!step.open(QIODevice::WriteOnly) || step.write(stepText(start, current, line, stateFolder)) < 0) {
            error = QStringLiteral("The recorder's step file \"%1\" could not be written: %2.")
                        .arg(stepFile, step.errorString());
            run = console::Run::Failed;
            return;
        }
        step.close();
        run = console::runStep(interpreter, stepFile, error);
        if (run == console::Run::Ended)
            readState(work.path(), current);
    };

    // A first step with no command tells where the session starts and what the interpreter
    // itself sets, against which each later command's changes are carried over.
    State start, current;
    console::Run run;
    runStep(start, current, QByteArray(), run);
    if (run == console::Run::Failed)
        return failBeforeSession(error + QStringLiteral(" Nothing is recorded."));
    if (!current.known)
        return failBeforeSession(QStringLiteral("The command interpreter \"%1\" did not run the recorder's first "
                                          "command. Nothing is recorded.")
                               .arg(interpreter.program));
    start = current;
    g_session = &session;

    bool windowClosed = run == console::Run::Closed;
    while (!windowClosed) {
        console::write(u'\n' + codePage.decode(current.folder) + u'>');
        QString typed;
        const console::Input in = console::readLine(typed);
        if (in == console::Input::Closed) {
            windowClosed = true;
            break;
        }
        if (in == console::Input::End) {
            say(QString());
            break;
        }
        if (in == console::Input::Interrupted) {
            say(QString());
            continue;
        }
        const LineKind kind = classify(typed);
        if (kind == LineKind::End)
            break;
        if (kind == LineKind::Blank)
            continue;
        QByteArray bytes;
        QChar bad;
        if (!codePage.encode(typed, bytes, &bad)) {
            say(QStringLiteral("This line holds \"%1\", which code page %2 cannot store. It was not run and is "
                               "not recorded.")
                    .arg(bad, codePage.name()));
            continue;
        }
        session.record(bytes);
        runStep(start, current, bytes, run);
        if (run == console::Run::Failed)
            say(error);
        windowClosed = run == console::Run::Closed;
    }

    if (!session.finish(error)) {
        if (windowClosed)
            return 1;
        return failAndWait(cannotWrite(file, error));
    }
    if (!windowClosed)
        say(session.count() == 1 ? QStringLiteral("1 command recorded for Quillan.")
                                 : QStringLiteral("%1 commands recorded for Quillan.").arg(session.count()));
    return 0;
}
