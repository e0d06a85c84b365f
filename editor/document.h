// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The open batch file apart from its widget: its name, whether its text has changed since it
// was last read or written, its code page, and the round trip between the editor text and the
// file's bytes. The text itself stays in the widget, which tells the document of each change.

#include "editor/batchtext.h"
#include "editor/lineends.h"
#include "platform/codepage.h"
#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace editor {

// Why a file was not read or written, in words for the user.
struct FileError {
    enum Kind { Unreadable, Unencodable, Unwritable, Exists, ReadOnly, TooLarge };
    Kind kind;
    QString message;
};

// What a file held on disk when it was read or written, to tell later whether another
// program has changed it since.
struct DiskState {
    bool known = false;
    platform::FileSystem::Stamp stamp;
    QByteArray hash;   // of the bytes
};

// A file's lines as the editor takes them, or why there are none.
struct ReadResult {
    QString lines;
    editor::Counts lineEnds;   // of the file's bytes, before the lines were collected
    DiskState disk;
    editor::ByteNotes notes;  // of the file's bytes
    QString pageGuess;           // the code page the bytes look like, as a number ("850"); empty: none
    bool inWidgetForm = false;   // lines is in the widget's form (editor::toWidget) already
    std::optional<FileError> error;
    explicit operator bool() const { return !error; }
};

// The memory that the text of a file takes on its way into the editor: the bytes pass through a
// few copies (read, lines collected, decoded, the widget's), and each line costs the widget
// some 107 bytes of its own.
std::uint64_t memoryToRead(std::uint64_t bytes, std::uint64_t lines);

class Document {
public:
    // What a file is read for, as a refusal words it.
    enum class Reading { Open, Paste };

    Document(platform::FileSystem& files, const platform::CodePage& codePage);

    // The file of the document, a full path; empty for an unnamed document.
    QString fileName() const { return mstrBatchFilename; }
    // Another name starts another file's story on disk.
    void setFileName(const QString& name);

    bool isModified() const { return mblnDirty; }
    // Every change of the text; and a new, empty document, which is unmodified.
    void setModified(bool modified);
    // Told each time the modified state changes, whatever changed it.
    void setModifiedObserver(std::function<void(bool)> observer) { m_modifiedObserver = std::move(observer); }

    // The line ends of the document's file as last read or written; a new document's are CR LF.
    editor::Form lineEnds() const { return m_lineEnds; }
    void setLineEnds(editor::Form form) { m_lineEnds = form; }

    const platform::CodePage& codePage() const { return m_codePage; }
    void setCodePage(const platform::CodePage& codePage) { m_codePage = codePage; }

    // The folder file dialogs start in: the document's own, else that of the last file the
    // document was read from or written to, else the user's documents folder.
    QString folder() const;
    // The folder of the last file, as a start of the program knows it (the recent files).
    void setLastFolder(const QString& folder) { m_lastFolder = folder; }

    // Whether another program changed or removed the document's file since it was last read or
    // written. Size and time are compared, and the bytes when those differ; forSave compares
    // the bytes always, and asks again about a change the user chose to keep the text over.
    enum class DiskChange { None, Changed, Gone };
    DiskChange diskChange(bool forSave);
    // Whether the document's file was read or written by the document (a name given for a
    // new file is not, until its first save).
    bool knowsDiskFile() const { return m_disk.known; }
    // The user keeps the text over the change just found: no more questions about it until
    // the next save.
    void keepText();
    // The same file, by whatever name (a link, another spelling).
    bool isOwnFile(const QString& fileName) const;

    // The lines of a file by the batch text rules, each followed by CR LF, decoded from the
    // code page. Nothing about the document changes.
    // A file too large for the memory there is is refused, before its bytes are read when its
    // size says so, else once its lines are counted.
    // widgetFormUpTo > 0: when the bytes are their own lines and none is longer than that, in an
    // 8-bit code page, the lines come in the widget's form, decoded and converted in one pass.
    ReadResult readLines(const QString& fileName, Reading purpose = Reading::Open, qsizetype widgetFormUpTo = 0) const;
    // The size of the file in words when pasting it takes much of the memory there is (or it
    // is large in any case), but fits: before it goes into a text with unsaved changes, the
    // user is asked.
    std::optional<QString> largeFileSize(const QString& fileName) const;
    // The memory the process can still take; the system's by default.
    void setAvailableMemory(std::function<std::uint64_t()> available) { m_available = std::move(available); }
    // The lines read from fileName are now the editor text. Its folder becomes the current one;
    // read from the document's own file they are its unchanged content, read from another file
    // (a recording) they are a change like any other. disk: what the read found on disk.
    void linesRead(const QString& fileName, const DiskState& disk = DiskState());

    // Writes the whole editor text, CR LF and, when asked, the pause trailer, all or nothing,
    // and makes the file's folder the current one. Written to the document's own file this is
    // a save and leaves the document unmodified; written elsewhere (the run file) it is a copy
    // and leaves the modified state as it was.
    std::optional<FileError> write(const QString& fileName, const QString& text, bool withPause);
    // Writes a text that is not the document's (the selection), all or nothing.
    std::optional<FileError> writeCopy(const QString& fileName, const QString& text) const;

    // The same, the text coming in pieces of whole lines, in order: each call sets piece, or
    // returns false when all is given. A large text then needs no buffer of its size.
    using TextPieces = std::function<bool(QString& piece)>;
    std::optional<FileError> write(const QString& fileName, const TextPieces& text, bool withPause);
    std::optional<FileError> writeCopy(const QString& fileName, const TextPieces& text) const;

    // Writes the text as write() does into a new file that this call makes, never over one
    // that is there (Exists then): the run copy. Its folder becomes the current one; the
    // modified state stays as it was. endToken: the run's own token in the trailer's
    // announcement (see editor::pauseTrailer).
    std::optional<FileError> writeNewCopy(const QString& fileName, const QString& text, bool withPause,
                                          const std::string& endToken = std::string());
    std::optional<FileError> writeNewCopy(const QString& fileName, const TextPieces& text, bool withPause,
                                          const std::string& endToken = std::string());

private:
    // Document: the final CR LF only when the text does not end in a line break; Selection:
    // always; NewFile: as Document, into a file made by the write, never over one.
    enum class Shape { Document, Selection, NewFile };
    std::optional<FileError> writeFile(const QString& fileName, const TextPieces& text, bool withPause, Shape shape,
                                       editor::Form* written = nullptr, QByteArray* hash = nullptr,
                                       const std::string& endToken = {}) const;
    void enterFolderOf(const QString& fileName);
    std::optional<FileError> refusal(const QString& fileName, bool save) const;
    // The hash of the file's bytes as they are now; empty when it cannot be read.
    QByteArray hashOf(const QString& fileName) const;

    platform::FileSystem& m_files;
    platform::CodePage m_codePage;
    QString mstrBatchFilename;
    bool mblnDirty = false;
    std::function<void(bool)> m_modifiedObserver;
    editor::Form m_lineEnds = editor::Form::CrLf;
    QString m_lastFolder;
    DiskState m_disk;
    std::optional<platform::FileSystem::Stamp> m_kept;   // the change the user keeps the text over
    std::function<std::uint64_t()> m_available;
};

} // namespace editor
