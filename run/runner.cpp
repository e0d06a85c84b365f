// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner.h"
#include "platform/utf8text.h"
#include "platform/programname.h"

#include "editor/lineanchors.h"
#include "platform/filesystem.h"
#include "platform/ui.h"
#include "run/runcommand.h"
#include "run/runoutcome.h"
#include "run/transcript.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <map>
#include <memory>
#include <QWidget>

namespace run {

namespace {

using platform::fromUtf8;
using platform::toUtf8;

} // namespace

// Runs the document as a batch file and keeps a record of each run. Runner::run writes a copy of
// the text, wrapped here with two SET dumps when the trailer is wanted, waits in runBatch, and
// then fills the record with the ending, transcript, stops and changed variables. Records sit in
// m_runs and the signals name them by index. The stops' lines are held by m_anchors, through which
// followStops keeps them in step with edits. While run waits, stop and letGo reach the going batch
// through m_going.
editor::Document::TextPieces
capturingVariables(const std::function<editor::Document::TextPieces()>& text, const QString& before, const QString& after)
{
    // The returned function can be copied, and its copies must go on from the same place, so the
    // source, the state and the last character are shared.
    auto pieces = std::make_shared<editor::Document::TextPieces>(text());
    auto state = std::make_shared<int>(0);   // 0: the start, 1: the text, 2: done
    auto last = std::make_shared<QChar>();
    return [=](QString& piece) {
        if (*state == 2)
            return false;
        QString p;
        const bool more = (*pieces)(p);
        if (!p.isEmpty())
            *last = p.back();
        if (*state == 0) {
            p.prepend(QStringLiteral("@set > \"%1\"\r\n").arg(before));
            *state = 1;
        }
        // When the source is finished, the closing SET still goes out with a true result, and the
        // next call returns false. A text ending in "echo hi" gets a line end first, or the SET
        // would become part of that command. An empty text leaves the last character null and
        // needs none: both SET lines then go out in a single piece.
        if (!more) {
            if (!last->isNull() && *last != u'\n' && *last != u'\r')
                p += QStringLiteral("\r\n");
            p += QStringLiteral("@set > \"%1\"").arg(after);
            *state = 2;
        }
        piece = p;
        return true;
    };
}

// Compares two SET dumps by name, ignoring case, and lists new and altered variables in the order
// of their upper-cased names. "Path=C:\A" before and "PATH=C:\B" after gives "PATH=C:\B". Only the
// later dump is walked, so a variable the run removed is not listed.
QStringList changedVariables(const QString& before, const QString& after)
{
    const auto parse = [](const QString& text) {
        std::map<QString, std::pair<QString, QString>> vars;   // upper-cased name: name as written, value
        for (const QString& line : text.split(u'\n')) {
            QString l = line;
            if (l.endsWith(u'\r'))
                l.chop(1);
            const qsizetype eq = l.indexOf(u'=', 1);   // "=C:=C:\\" names start with "="
            // Lines without an equals sign are no variables, such as the empty piece after the
            // last line feed.
            if (eq <= 0)
                continue;
            vars[l.left(eq).toUpper()] = {l.left(eq), l.mid(eq + 1)};
        }
        return vars;
    };
    const auto was = parse(before);
    QStringList changed;
    for (const auto& [key, entry] : parse(after)) {
        const auto it = was.find(key);
        if (it == was.end() || it->second.second != entry.second)
            changed << entry.first + u'=' + entry.second;
    }
    return changed;
}

// A stop whose lines were deleted or let go has an empty list and yields no mark.
std::vector<editor::BatchEdit::Mark> stopMarks(const Record& run)
{
    std::vector<editor::BatchEdit::Mark> marks;
    for (const Stop& stop : run.stops)
        for (int line : stop.lines)
            marks.push_back({line, 0, 0, QColor(200, 30, 30), QStringLiteral("Where the last run stopped: ") + stop.message});
    return marks;
}

QString endingText(Ending ending)
{
    switch (ending) {
    case Ending::Reached: return QStringLiteral("reached its end");
    case Ending::Early: return QStringLiteral("ended early");
    case Ending::Unknown: return QStringLiteral("unknown");
    case Ending::WindowClosed: return QStringLiteral("window closed");
    case Ending::NotStarted: return QStringLiteral("could not start");
    }
    return QString();
}

// The window is also the QObject parent, so it deletes the runner when it goes itself.
Runner::Runner(const platform::Services& services, editor::Document& document, QWidget* window)
    : QObject(window), m_services(services), m_document(document), m_window(window)
{
}

void Runner::tell(const QString& message)
{
    m_services.messages->show(m_window, message, platform::mb::OkOnly, QString::fromLatin1(platform::ProgramName));
}

// A closed window outranks whatever else the outcome says about the end.
Ending Runner::endingOf(const platform::BatchOutcome& outcome) const
{
    using End = platform::BatchOutcome::End;
    if (outcome.windowClosed)
        return Ending::WindowClosed;
    if (outcome.end == End::Reached)
        return Ending::Reached;
    if (outcome.end == End::Early)
        return Ending::Early;
    return Ending::Unknown;
}

// A file that cannot be read gives an empty text, which changedVariables takes as a dump without
// variables.
QString Runner::readVariables(const std::string& file)
{
    std::string bytes, error;
    if (!m_services.files->readFile(file, bytes, error))
        return QString();
    return outputText(bytes, m_document.codePage().name());
}

// Runs are appended as they start, so the search from the back finds the newest first, even one
// still going. The pointer leads into m_runs and must not be kept across the start of another run.
const Record* Runner::lastRunOf(const QString& file) const
{
    for (auto it = m_runs.rbegin(); it != m_runs.rend(); ++it)
        if (it->file == file)
            return &*it;
    return nullptr;
}

// Tries quillan.bat, quillan2.bat and so on until one can be created, and leaves its path in
// runFile. Only a taken name leads to the next attempt; any other error would not be cured by a
// new name. After an error runFile still holds the last name tried, which is not this run's file,
// so the caller must not remove it.
std::optional<editor::FileError> Runner::writeCopy(const std::string& folder, const Request& request,
                                                  const std::string& token, std::string& runFile)
{
    // The run copy goes into a file that this run makes itself, under the first free name: a
    // file of the user's, or another instance's run copy, is never written over or deleted.
    // It is not a save: the document keeps its modified state.
    std::optional<editor::FileError> error;
    for (int attempt = 1; attempt <= RunFileNames; ++attempt) {
        runFile = runFilePath(folder, m_services.files->separator(), attempt);
        // The text is asked for afresh at each attempt, because a set of pieces can be read only
        // once.
        error = m_document.writeNewCopy(fromUtf8(runFile), request.text(), request.pause,
                                        request.pause ? token : std::string());
        if (!error || error->kind != editor::FileError::Exists)
            break;
    }
    if (error && error->kind == editor::FileError::Exists)
        error->message = QStringLiteral("There is no free name for the run file in %1: %2 to %3 are all there. "
                                        "Nothing was run.")
                             .arg(fromUtf8(folder), fromUtf8(runFileName(1)), fromUtf8(runFileName(RunFileNames)));
    return error;
}

// Only a yes is remembered, per document file and for the life of this object; after a refusal the
// next run asks again.
bool Runner::agreeToRunFromTemp(const Request& request, const QString& why)
{
    if (m_tempAgreed.count(request.documentFile))
        return true;
    const QStringList buttons{QStringLiteral("Run"), QStringLiteral("Cancel")};
    // Both values go in through one arg call, so a "%2" inside the message is not replaced in
    // turn. "%~dp0" stays as written because no digit follows its percent sign.
    const int answer = m_services.messages->choose(
        m_window,
        QStringLiteral("%1\n\nThe batch file can run from a private temporary folder of yours instead, with %2 "
                       "still its working folder. %~dp0 then names the temporary folder, not %2.")
            .arg(why, request.folder),
        buttons, 0, 1, platform::mb::Question, QString::fromLatin1(platform::ProgramName));
    if (answer != 0)
        return false;
    m_tempAgreed.insert(request.documentFile);
    return true;
}

// Returns once runBatch has. NotWritten means nothing was started, and the user has either been
// told why or declined the temporary folder. NotStarted leaves the reason in startError, for the
// caller to show, and keeps a record of the attempt.
Runner::Result Runner::run(const Request& original, QString& startError)
{
    startError.clear();
    const std::string folder = toUtf8(original.folder);
    // The trailer announces the end with this run's own token, which the batch's own output
    // cannot hold.
    const std::string token = newRunToken();
    // A run with the trailer writes its variables at its start and at its end, with SET, into
    // two files of our own private folder: what it set or changed is told when it reached its
    // end. The files are read and removed once it has ended.
    Request request = original;
    std::string envBefore, envAfter;
    if (request.pause) {
        std::string temp, why;
        // Without a temporary folder the run still takes place; only its changed variables go
        // untold.
        if (m_services.processes->tempFolder(*m_services.env, temp, why)) {
            const std::string base = temp + m_services.files->separator() + "quillan-env-" + token;
            envBefore = base + ".before";
            envAfter = base + ".after";
            // The batch gets the paths as interpreterPath gives them, while this program reads and
            // removes the files under its own.
            const QString before = fromUtf8(m_services.processes->interpreterPath(envBefore));
            const QString after = fromUtf8(m_services.processes->interpreterPath(envAfter));
            // A character the interpreter would act on even inside quotes: no capture.
            if (before.contains(QRegularExpression(QStringLiteral("[%!\"^\r\n]")))) {
                // Empty names switch off the reading and removal further down, and request.text
                // stays the plain text.
                envBefore.clear();
                envAfter.clear();
            } else {
                // The lambda holds its own copies and builds a new wrapper at each call, so every
                // attempt in writeCopy begins with the opening SET again.
                request.text = [text = original.text, before, after] { return capturingVariables(text, before, after); };
            }
        }
    }
    const auto removeEnvFiles = [&] {
        for (const std::string& f : {envBefore, envAfter})
            if (!f.empty())
                m_services.files->remove(f);
    };
    std::string runFile;
    std::optional<editor::FileError> error = writeCopy(folder, request, token, runFile);
    // A folder the user cannot write into: the copy can go into our own temporary folder, the
    // run still starting in the document's folder.
    if (error && error->kind == editor::FileError::Unwritable && !folder.empty() && m_services.files->exists(folder)) {
        // The write error becomes the first paragraph of the question. A refusal returns without a
        // second message.
        if (!agreeToRunFromTemp(request, error->message))
            return Result::NotWritten;
        std::string temp, why;
        if (!m_services.processes->tempFolder(*m_services.env, temp, why))
            error = editor::FileError{editor::FileError::Unwritable, fromUtf8(why)};
        else
            error = writeCopy(temp, request, token, runFile);
    }
    if (error) {
        tell(error->message);
        return Result::NotWritten;   // there is nothing to start or delete
    }

    platform::BatchRun batch;
    batch.commandLine = runCommandLine(runFile, toUtf8(request.parameters));
    // The token must be the one writeCopy put into the trailer. Without a trailer nothing prints a
    // marker, so none is expected.
    batch.endMarker = request.pause ? endMarker(token) : "";
    batch.runFile = runFile;
    batch.workDir = folder;

    Record record;
    record.file = request.documentFile;
    record.parameters = request.parameters;
    record.pause = request.pause;
    record.uppercase = request.uppercase;
    record.start = QDateTime::currentDateTime();
    m_runs.push_back(record);
    // An index is kept across the run instead of a reference, since another append to m_runs could
    // move the records.
    const int index = int(m_runs.size()) - 1;
    QElapsedTimer clock;
    clock.start();
    // Set before the signal and the wait, because stop and letGo do nothing without it.
    m_going = true;
    emit runStarted(index);

    platform::BatchOutcome outcome;
    std::string failure;
    const bool started = m_services.processes->runBatch(batch, outcome, failure);
    // Cleared as soon as the wait is over, so a late stop no longer reaches the process service.
    m_going = false;
    // A run let go on while the program closes removes its run file itself, once it has ended.
    if (!outcome.letGo)
        m_services.files->remove(runFile);

    Record& done = m_runs[std::size_t(index)];
    done.durationMs = clock.elapsed();
    done.outcome = outcome;
    // Only the record's copy is emptied; the local outcome is still read below.
    done.outcome.output.clear();   // kept decoded, as the transcript
    done.ending = started ? endingOf(outcome) : Ending::NotStarted;
    if (outcome.outputKept || outcome.captured) {
        // Only the end of a long output is decoded: its last lines by their line feeds, which
        // hold at least as many lines as the transcript keeps.
        const std::size_t from = startOfLastLines(outcome.output, MaxTranscriptLines);
        done.transcript = plainTranscript(outputText(outcome.output.substr(from), m_document.codePage().name()));
        // Counting by line feeds can leave more lines than the maximum, so the decoded text is
        // trimmed again. A cut at either step, or one already made in the outcome, sets the note.
        const int dropped = keepLastLines(done.transcript, MaxTranscriptLines);
        done.transcriptCut = from > 0 || dropped > 0 || outcome.outputCut;
        if (done.transcriptCut)
            done.transcriptNote = QStringLiteral("Only the last %L1 lines of a longer output are kept.")
                                      .arg(MaxTranscriptLines);
        if (!done.transcript.isEmpty()) {
            QString text, piece;
            const editor::Document::TextPieces pieces = original.text();
            while (pieces(piece))
                text += piece;
            done.stops = findStops(done.transcript, text);
            holdStops(done, original.document);
        }
    } else if (started) {
        // A run that failed to start gets no note here, as its reason goes out through startError.
        done.transcriptNote = outcome.noOutputWhy.empty()
                                  ? QStringLiteral("What the run showed could not be kept.")
                                  : fromUtf8(outcome.noOutputWhy);
    }
    if (!envAfter.empty()) {
        // The closing SET stands at the end of the text, so after an early end there may be no
        // second dump to compare.
        if (started && done.ending == Ending::Reached)
            done.environment = changedVariables(readVariables(envBefore), readVariables(envAfter));
        // A run let go on may still have to write these files, so they are left alone.
        if (!outcome.letGo)
            removeEnvFiles();
    }
    // Sent for a failed start as well, so each runStarted gets its runEnded, and only after the
    // record is complete.
    emit runEnded(index);
    if (!started) {
        startError = fromUtf8(failure);
        return Result::NotStarted;
    }
    return Result::Ran;
}

// Ties the stops' lines to anchors that move with the text. Above MaxHeldStopLines the records are
// emptied from the oldest on until the count fits. The newest is exempt, so one run with very many
// stop lines can exceed the maximum alone.
void Runner::holdStops(Record& record, QTextDocument* document)
{
    if (!document || record.stops.empty())
        return;
    if (m_anchors && m_anchors->document() != document) {
        for (Record& r : m_runs)
            letGoOfStops(r);
        delete m_anchors;
        m_anchors = nullptr;
    }
    if (!m_anchors) {
        m_anchors = new editor::LineAnchors(document, this);
        // This connection is what brings edits of the document to the records.
        connect(m_anchors, &editor::LineAnchors::moved, this, &Runner::followStops);
    }
    for (Stop& stop : record.stops) {
        // Lines and held stay parallel: each id belongs to the line at the same position.
        stop.held.clear();
        for (int line : stop.lines)
            stop.held.push_back(m_anchors->hold(line));
    }
    // The oldest runs let go of theirs first; this one keeps its own.
    for (std::size_t i = 0; i + 1 < m_runs.size() && m_anchors->count() > MaxHeldStopLines; ++i)
        letGoOfStops(m_runs[i]);
}

// Clears the line numbers along with the anchors, since without them they would go stale at the
// next edit; the messages stay. The index in the signal is worked out from the record's address,
// so the record must be an element of m_runs, not a copy.
void Runner::letGoOfStops(Record& record)
{
    bool any = false;
    for (Stop& stop : record.stops) {
        for (int id : stop.held)
            if (m_anchors)
                m_anchors->release(id);
        any = any || !stop.held.empty();
        stop.held.clear();
        stop.lines.clear();
    }
    if (any)
        emit stopsMoved(int(&record - m_runs.data()));
}

// Rebuilds each stop's lines from its anchors after an edit and emits stopsMoved just for the
// records where something changed.
void Runner::followStops()
{
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        bool moved = false;
        for (Stop& stop : m_runs[i].stops) {
            std::vector<int> lines, held;
            for (int id : stop.held) {
                const int line = m_anchors->line(id);
                if (line < 0)
                    continue;   // deleted
                // Two of its lines joined into one.
                if (!lines.empty() && lines.back() == line) {
                    m_anchors->release(id);
                    continue;
                }
                lines.push_back(line);
                held.push_back(id);
            }
            if (lines != stop.lines || held != stop.held) {
                stop.lines = std::move(lines);
                stop.held = std::move(held);
                moved = true;
            }
        }
        if (moved)
            emit stopsMoved(int(i));
    }
}

// Only passes the request on; the record is completed in run, once runBatch returns.
void Runner::stop()
{
    if (m_going)
        m_services.processes->stopRun();
}

// With no run going the service is not asked and the answer is false.
bool Runner::letGo() { return m_going && m_services.processes->letRunGo(); }

// This is the name of the first attempt, quillan.bat; a run may end up with a later name or in the
// temporary folder.
QString Runner::firstRunFilePath(const QString& folder, char separator)
{
    return fromUtf8(runFilePath(toUtf8(folder), separator, 1));
}

} // namespace run
