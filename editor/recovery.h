// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Crash recovery: the unsaved text of a document, kept in a file of the user's own a few
// seconds after each change, so that a crash loses at most those seconds; and, at the next
// start, the files whose writers ended without a clean save or close.
//
// A recovery file is a small header of text lines and then the document's text:
//   QUILLAN-RECOVERY 1
//   name <n>            then a line of the n bytes of the document's path in UTF-8, any
//                       bytes at all (n = 0: an unnamed document)
//   codepage <number>   as chosen in Options > Code Page; empty for the system's page
//   converter <name>    the converter the page stood for when the file was written
//   lineends <form>     crlf, cr, lf, none or mixed: what the document's file had
//   body <encoding> <length>
//                       codepage: the text in the document's page, as a save writes it
//                       (without the final line break or the pause a save may add), taken
//                       only when reading it back gives the very same text; else utf-8, or
//                       utf-16le for a text that holds a lone surrogate, which UTF-8 cannot
//   checksum <16 hex digits>
//                       FNV-1a (64 bits) of every header byte before this line and the body
//   (an empty line)
//   <length bytes of the body>
// The code page form lets a person who has nothing but the file still use it as the batch
// file; the fall-backs keep every text exact.

#include "editor/lineends.h"
#include "platform/codepage.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class FileSystem;
class FileLock;
} // namespace platform

namespace editor::recovery {

// What a recovery file holds.
struct State {
    QString fileName;
    QString codePageNumber;
    QString codePageName;   // filled in by encode(), from the page it is given
    editor::Form lineEnds = editor::Form::CrLf;
    QString text;   // the editor text: lines joined by CR LF
};

// The bytes of a recovery file of the state, whose text is in the page given (a code page is
// made on the user-interface thread; a copy of one may go to another).
QByteArray encode(const State& state, const platform::CodePage& page);
// The state a recovery file holds; nothing, with why in words, when the bytes are not one
// whole and unchanged.
std::optional<State> decode(const QByteArray& bytes, QString& why);

// The recovery file of one running editor, written on a thread of its own so that a large text
// never holds up the window. Each instance names its file by the time it started, its process
// and a random part, and holds a lock beside it while it lives: a file whose lock is held is
// another running editor's, never offered. The folder is made on the first write.
class Writer {
public:
    // How the text of a state comes: as the editor text, or in the widget's raw form (blocks
    // separated by U+2029, stand-ins for the characters the widget would break at), which the
    // writer's thread turns into the editor text. The raw form is one copy out of the widget.
    enum class Form { Editor, Widget };

    explicit Writer(std::string folder);
    ~Writer();   // waits for what is queued
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Queued for the thread; a state that was not yet taken up is replaced by a newer one.
    void save(State state, const platform::CodePage& page, Form form = Form::Editor);
    // Removes the file (and lets its lock go) once what was queued before is done; a state
    // queued and not yet taken up is dropped.
    void remove();
    // Waits until the thread has done all that was queued.
    void flush();
    // The widget-form text of the last write, done with: its room, reused for the next
    // snapshot, spares the window's thread the allocation of a text of that size. Empty when
    // there is none.
    QString takeSpare();

    // The file and its lock; empty before the first write, and again after a removal.
    std::string path() const;
    // The cause of the last write that failed; empty once one succeeds.
    std::string lastError() const;
    // The writes done, counted: lets a test know that a write happened.
    int writes() const;

private:
    struct Job;
    void run();
    void write(Job job);
    void removeFile();

    const std::string m_folder;
    std::string m_stem;   // the folder and the file's name without its suffix
    std::unique_ptr<platform::FileLock> m_lock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::unique_ptr<Job> m_pending;
    bool m_removePending = false;
    bool m_busy = false;
    bool m_stop = false;
    std::string m_path;
    std::string m_error;
    QString m_spare;
    int m_writes = 0;
    std::thread m_thread;
};

// The recovery files of editors that ended without removing them, newest first; a file whose
// writer still runs is left out, and so is except (this editor's own).
struct Waiting {
    std::string path;
    std::string lockPath;
};
std::vector<Waiting> waitingFiles(const std::string& folder, const std::string& except = std::string());

// Reads one; nothing, with the message for the user (naming the file), when it cannot be used.
std::optional<State> read(platform::FileSystem& files, const Waiting& file, QString& message);
// Removes a file that was recovered or discarded, with its lock file.
void discard(const Waiting& file);

} // namespace editor::recovery
