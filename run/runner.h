// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of the edited text: names the run copy, writes it, starts it, waits for it, deletes
// it and reports how it ended. The window asks for a run and shows what it reports; the runs of
// this session are kept here, for the Runs panel and for running again.

#include "editor/batchedit.h"
#include "editor/document.h"
#include "platform/processes.h"
#include "platform/services.h"
#include "run/stops.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <vector>

class QTextDocument;
class QWidget;
namespace editor {
class LineAnchors;
}

namespace run {

// How a run ended, as the user is told it.
enum class Ending { Reached, Early, Unknown, WindowClosed, NotStarted };
QString endingText(Ending ending);

// What a run is asked to do.
struct Request {
    QString folder;         // the document's folder: the run copy goes there, and the run starts there
    QString documentFile;   // the document's own file; empty for an unnamed one
    QString parameters;     // as passed on the command line
    bool pause = false;     // the pause trailer is written
    bool uppercase = true;  // the Uppercase choice the parameters were given with
    // The editor text, read afresh from its start by each reader this gives.
    std::function<editor::Document::TextPieces()> text;
    // The document that holds it, if any: the lines that the run's messages name follow its
    // edits. Without one they stay the lines they were at the end of the run.
    QTextDocument* document = nullptr;
};

// One run of this session.
struct Record {
    QString file;          // the document's file; empty for an unnamed document
    QString parameters;
    bool pause = false;
    bool uppercase = true;
    QDateTime start;
    qint64 durationMs = -1;   // -1 while it goes
    platform::BatchOutcome outcome;
    Ending ending = Ending::Unknown;
    QString transcript;       // what the run showed, decoded; empty when nothing could be kept
    QString transcriptNote;   // why there is none, or that only its end is kept
    bool transcriptCut = false;   // only its end is kept
    // The interpreter's messages that name a label, a command or a file; their lines follow the
    // edits of the text, and a line deleted is no longer among them.
    std::vector<Stop> stops;
    QStringList environment;  // NAME=VALUE of the variables it set or changed, when it reached its end
    bool going() const { return durationMs < 0; }
};

// The text with a line first that writes the variables into before, and one last that writes them
// into after, each with SET (paths as the interpreter names them).
editor::Document::TextPieces
capturingVariables(const std::function<editor::Document::TextPieces()>& text, const QString& before, const QString& after);
// The NAME=VALUE lines of after whose variable was not in before, or had another value there;
// names compared ignoring letter case, as the interpreter does, and in their order.
QStringList changedVariables(const QString& before, const QString& after);

// The gutter's marks of the lines where a run stopped, with their messages for tips.
std::vector<editor::BatchEdit::Mark> stopMarks(const Record& run);

// At most this many lines of the runs' messages follow edits; past it, the oldest runs' lines
// are let go, and their messages no longer lead anywhere.
inline constexpr int MaxHeldStopLines = 5000;

class Runner : public QObject {
    Q_OBJECT
public:
    // window: the parent of the messages it shows.
    Runner(const platform::Services& services, editor::Document& document, QWidget* window);

    enum class Result { Ran, NotWritten, NotStarted };
    // Writes, starts and waits (the program's windows stay alive), then deletes the run copy.
    // A failure to write is told to the user here; a failure to start is handed back in
    // startError for the caller to tell. NotWritten and NotStarted leave nothing behind.
    Result run(const Request& request, QString& startError);

    // The name the run copy of a text in folder takes when that name is free.
    static QString firstRunFilePath(const QString& folder, char separator);

    // Stops the run that goes, or lets it go on without this program (see Processes).
    void stop();
    bool letGo();

    bool going() const { return m_going; }
    const std::vector<Record>& runs() const { return m_runs; }
    // The last run of a file (its documentFile, or "" for an unnamed document), or null.
    const Record* lastRunOf(const QString& file) const;

signals:
    void runStarted(int index);
    void runEnded(int index);
    // The lines that a run's messages lead to moved with an edit, or went.
    void stopsMoved(int index);

private:
    void tell(const QString& message);
    Ending endingOf(const platform::BatchOutcome& outcome) const;
    QString readVariables(const std::string& file);
    // Writes the run copy under the first free name in folder; nothing when it could not.
    std::optional<editor::FileError> writeCopy(const std::string& folder, const Request& request,
                                               const std::string& token, std::string& runFile);
    // The folder cannot take the run copy: whether to run it from our temporary folder.
    bool agreeToRunFromTemp(const Request& request, const QString& why);
    void holdStops(Record& record, QTextDocument* document);
    void followStops();
    void letGoOfStops(Record& record);

    platform::Services m_services;
    editor::Document& m_document;
    QWidget* m_window;
    bool m_going = false;
    std::vector<Record> m_runs;
    std::set<QString> m_tempAgreed;   // files the user let run from the temporary folder
    editor::LineAnchors* m_anchors = nullptr;   // the stops' lines, on the document of the last run
};

} // namespace run
