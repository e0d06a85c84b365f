#pragma once
// The open batch file apart from its widget: its name, whether its text has changed since it
// was last read or written, its code page, and the round trip between the editor text and the
// file's bytes. The text itself stays in the widget, which tells the document of each change.

#include "editor/batchtext.h"
#include "editor/lineends.h"
#include "platform/codepage.h"

#include <QString>
#include <functional>
#include <optional>

namespace platform {
class FileSystem;
}

namespace editor {

// Why a file was not read or written, in words for the user.
struct FileError {
    enum Kind { Unreadable, Unencodable, Unwritable, Exists };
    Kind kind;
    QString message;
};

// A file's lines as the editor takes them, or why there are none.
struct ReadResult {
    QString lines;
    lineends::Counts lineEnds;   // of the file's bytes, before the lines were collected
    batchtext::ByteNotes notes;  // of the file's bytes
    std::optional<FileError> error;
    explicit operator bool() const { return !error; }
};

class Document {
public:
    Document(platform::FileSystem& files, const platform::CodePage& codePage);

    // The file of the document, a full path; empty for an unnamed document.
    QString fileName() const { return mstrBatchFilename; }
    void setFileName(const QString& name) { mstrBatchFilename = name; }

    bool isModified() const { return mblnDirty; }
    // Every change of the text; and a new, empty document, which is unmodified.
    void setModified(bool modified);
    // Told each time the modified state changes, whatever changed it.
    void setModifiedObserver(std::function<void(bool)> observer) { m_modifiedObserver = std::move(observer); }

    // The line ends of the document's file as last read or written; a new document's are CR LF.
    lineends::Form lineEnds() const { return m_lineEnds; }
    void setLineEnds(lineends::Form form) { m_lineEnds = form; }

    const platform::CodePage& codePage() const { return m_codePage; }
    void setCodePage(const platform::CodePage& codePage) { m_codePage = codePage; }

    // The folder file dialogs start in: the document's own, else the current folder.
    QString folder() const;

    // The lines of a file by the batch text rules, each followed by CR LF, decoded from the
    // code page. Nothing about the document changes.
    ReadResult readLines(const QString& fileName) const;
    // The lines read from fileName are now the editor text. Its folder becomes the current one;
    // read from the document's own file they are its unchanged content, read from another file
    // (a recording) they are a change like any other.
    void linesRead(const QString& fileName);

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
    // modified state stays as it was.
    std::optional<FileError> writeNewCopy(const QString& fileName, const QString& text, bool withPause);
    std::optional<FileError> writeNewCopy(const QString& fileName, const TextPieces& text, bool withPause);

private:
    // Document: the final CR LF only when the text does not end in a line break; Selection:
    // always; NewFile: as Document, into a file made by the write, never over one.
    enum class Shape { Document, Selection, NewFile };
    std::optional<FileError> writeFile(const QString& fileName, const TextPieces& text, bool withPause, Shape shape,
                                       lineends::Form* written = nullptr) const;
    void enterFolderOf(const QString& fileName);
    bool isOwnFile(const QString& fileName) const { return !fileName.isEmpty() && fileName == mstrBatchFilename; }

    platform::FileSystem& m_files;
    platform::CodePage m_codePage;
    QString mstrBatchFilename;
    bool mblnDirty = false;
    std::function<void(bool)> m_modifiedObserver;
    lineends::Form m_lineEnds = lineends::Form::CrLf;
};

} // namespace editor
