#include "document.h"

#include "editor/batchtext.h"
#include "editor/paths.h"
#include "platform/filesystem.h"

namespace editor {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }
std::string toUtf8(const QString& text) { return text.toStdString(); }

// What stood in the way as the platform words it, to go after a colon in a sentence of ours.
QString plainCause(QString cause, const char* unknown)
{
    cause = cause.trimmed();
    while (cause.endsWith(u'.'))
        cause.chop(1);
    if (cause.isEmpty())
        cause = QString::fromLatin1(unknown);
    else if (cause.size() > 1 && cause.at(0).isUpper() && cause.at(1).isLower())
        cause[0] = cause.at(0).toLower();
    return cause;
}

// The file, what stood in the way, and what became of the file.
QString unwrittenMessage(const QString& fileName, const QString& platformCause, bool save, bool existed)
{
    const QString cause = plainCause(platformCause, "the system refused the write");
    return QStringLiteral("%1 could not be %2: %3. %4")
        .arg(fileName, save ? QStringLiteral("saved") : QStringLiteral("written"), cause,
             existed ? QStringLiteral("The file on disk is unchanged.") : QStringLiteral("Nothing was written."));
}

} // namespace

Document::Document(platform::FileSystem& files, const platform::CodePage& codePage)
    : m_files(files), m_codePage(codePage)
{
}

QString Document::folder() const
{
    if (!mstrBatchFilename.isEmpty())
        return paths::fnDir(mstrBatchFilename, QChar::fromLatin1(m_files.separator()));
    return fromUtf8(m_files.currentDir());
}

ReadResult Document::readLines(const QString& fileName) const
{
    ReadResult result;
    std::string bytes, error;
    if (fileName.isEmpty() || !m_files.readFile(toUtf8(fileName), bytes, error)) {
        result.error = FileError{FileError::Unreadable,
                                 QStringLiteral("%1 could not be opened: %2.")
                                     .arg(fileName, plainCause(fromUtf8(error), "the system refused to read it"))};
        return result;
    }
    result.lineEnds = lineends::count(bytes);
    result.notes = batchtext::noteBytes(bytes, result.lineEnds);
    const std::string lines = batchtext::collectLines(bytes);
    result.lines = m_codePage.decode(QByteArray::fromRawData(lines.data(), qsizetype(lines.size())));
    return result;
}

void Document::setModified(bool modified)
{
    if (modified == mblnDirty)
        return;
    mblnDirty = modified;
    if (m_modifiedObserver)
        m_modifiedObserver(modified);
}

void Document::linesRead(const QString& fileName)
{
    enterFolderOf(fileName);
    if (isOwnFile(fileName))
        setModified(false);
}

namespace {

// A text given whole, as one piece.
Document::TextPieces wholeText(const QString& text)
{
    return [&text, given = false](QString& piece) mutable {
        if (given)
            return false;
        piece = text;
        given = true;
        return true;
    };
}

// The line ends of bytes that come in pieces: a CR ending one piece and an LF starting the
// next are one CR LF.
struct PieceCounts {
    lineends::Counts counts;
    bool endsInCr = false;
    void add(std::string_view bytes)
    {
        if (bytes.empty())
            return;
        const lineends::Counts c = lineends::count(bytes);
        counts.crlf += c.crlf;
        counts.cr += c.cr;
        counts.lf += c.lf;
        if (endsInCr && bytes.front() == '\n') {
            --counts.cr;
            --counts.lf;
            ++counts.crlf;
        }
        endsInCr = bytes.back() == '\r';
    }
};

} // namespace

std::optional<FileError> Document::write(const QString& fileName, const QString& text, bool withPause)
{
    return write(fileName, wholeText(text), withPause);
}

std::optional<FileError> Document::writeCopy(const QString& fileName, const QString& text) const
{
    return writeCopy(fileName, wholeText(text));
}

std::optional<FileError> Document::write(const QString& fileName, const TextPieces& text, bool withPause)
{
    lineends::Form written = m_lineEnds;
    if (std::optional<FileError> error = writeFile(fileName, text, withPause, Shape::Document, &written))
        return error;
    enterFolderOf(fileName);
    if (isOwnFile(fileName)) {
        m_lineEnds = written;
        setModified(false);
    }
    return std::nullopt;
}

std::optional<FileError> Document::writeCopy(const QString& fileName, const TextPieces& text) const
{
    return writeFile(fileName, text, false, Shape::Selection);
}

std::optional<FileError> Document::writeNewCopy(const QString& fileName, const QString& text, bool withPause)
{
    return writeNewCopy(fileName, wholeText(text), withPause);
}

std::optional<FileError> Document::writeNewCopy(const QString& fileName, const TextPieces& text, bool withPause)
{
    if (std::optional<FileError> error = writeFile(fileName, text, withPause, Shape::NewFile))
        return error;
    enterFolderOf(fileName);
    return std::nullopt;
}

std::optional<FileError> Document::writeFile(const QString& fileName, const TextPieces& text, bool withPause,
                                             Shape shape, lineends::Form* written) const
{
    // Each piece is encoded and written in turn; the end of the text brings CR LF (unless the
    // text ends in a line break already; a selection always gets it) and the trailer. A
    // character the code page cannot store stops the write before anything is replaced.
    using Piece = platform::FileSystem::Piece;
    QString piece;
    QByteArray encoded;
    QChar bad;
    bool unencodable = false;
    bool textDone = false;
    bool tailDone = false;
    PieceCounts ends;
    std::string lastBytes;   // the text's last two bytes: whether it ends in a line break
    const auto next = [&](std::string& bytes) {
        if (!textDone) {
            if (text(piece)) {
                if (!m_codePage.encode(piece, encoded, &bad)) {
                    unencodable = true;
                    return Piece::Abort;
                }
                bytes.assign(encoded.constData(), std::size_t(encoded.size()));
                ends.add(bytes);
                lastBytes += bytes.size() > 2 ? bytes.substr(bytes.size() - 2) : bytes;
                if (lastBytes.size() > 2)
                    lastBytes.erase(0, lastBytes.size() - 2);
                return Piece::More;
            }
            textDone = true;
        }
        if (tailDone)
            return Piece::End;
        tailDone = true;
        bytes = shape == Shape::Selection ? batchtext::selectionBytes(std::string_view())
                                          : batchtext::fileBytes(lastBytes, withPause).substr(lastBytes.size());
        ends.add(bytes);
        return Piece::More;
    };
    const std::string name = toUtf8(fileName);
    const bool existed = shape != Shape::NewFile && m_files.exists(name);
    std::string error;
    bool ok = true, taken = false;
    if (shape == Shape::NewFile) {
        const platform::FileSystem::Creation made = m_files.createNewFile(name, next, error);
        ok = made == platform::FileSystem::Creation::Created;
        taken = made == platform::FileSystem::Creation::Exists;
    } else {
        ok = m_files.writePieces(name, next, error);
    }
    if (!ok) {
        if (taken)
            return FileError{FileError::Exists, fileName + QStringLiteral(" is there already.")};
        if (unencodable)
            return FileError{FileError::Unencodable,
                             QStringLiteral("The text holds the character \"%1\" (U+%2), which the code page %3 "
                                            "cannot store. Nothing was written to %4.")
                                 .arg(bad)
                                 .arg(bad.unicode(), 4, 16, QLatin1Char('0'))
                                 .arg(m_codePage.name(), fileName)};
        return FileError{FileError::Unwritable,
                         unwrittenMessage(fileName, fromUtf8(error), isOwnFile(fileName), existed)};
    }
    if (written)
        *written = ends.counts.form();
    return std::nullopt;
}

void Document::enterFolderOf(const QString& fileName)
{
    const QString drive = paths::fnDrive(fileName);
    if (!drive.isEmpty())
        m_files.setCurrentDrive(toUtf8(drive));
    const QString dir = paths::fnDir(fileName, QChar::fromLatin1(m_files.separator()));
    if (!dir.isEmpty())
        m_files.setCurrentDir(toUtf8(dir));
}

} // namespace editor
