// SPDX-License-Identifier: GPL-3.0-or-later
#include "document.h"
#include "platform/utf8text.h"

#include "editor/codepageguess.h"

#include "editor/batchtext.h"
#include "editor/editortext.h"
#include "editor/paths.h"
#include "platform/filesystem.h"
#include "platform/memory.h"
#include "platform/pathtext.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace editor {

namespace {

// Platform messages are UTF-8; names are the system's own bytes.
using platform::fromUtf8;
std::string toPath(const QString& name) { return platform::pathBytes(name); }

// A digest of a file's bytes, to tell whether another program changed them: the toolkit's own
// byte hash (hardware-assisted where the processor has it), taken over fixed blocks so that the
// digest of the same bytes is the same however they come in pieces. A cryptographic digest cost
// a load of 100,000 lines more than its decoding; nobody forges a collision against themselves.
class ContentHash {
public:
    void addData(QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            if (m_pending.isEmpty() && bytes.size() >= Block) {
                take(bytes.first(Block));
                bytes = bytes.sliced(Block);
                continue;
            }
            const qsizetype n = std::min(Block - m_pending.size(), bytes.size());
            m_pending.append(bytes.first(n));
            bytes = bytes.sliced(n);
            if (m_pending.size() == Block) {
                take(m_pending);
                m_pending.clear();
            }
        }
    }
    QByteArray result()
    {
        take(m_pending);
        m_pending.clear();
        const std::uint64_t digest[2] = {std::uint64_t(m_state), m_size};
        return QByteArray(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    static QByteArray of(QByteArrayView bytes)
    {
        ContentHash h;
        h.addData(bytes);
        return h.result();
    }

private:
    static constexpr qsizetype Block = 64 * 1024;
    void take(QByteArrayView block)
    {
        m_state = qHash(block, m_state * 0x9E3779B97F4A7C15ull + 1);
        m_size += std::uint64_t(block.size());
    }
    QByteArray m_pending;
    std::size_t m_state = 0;
    std::uint64_t m_size = 0;
};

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

// Copies of the file's size that reading it holds at once: its bytes and their collected lines,
// then the decoded text and the widget's copy of it, two bytes a character each.
constexpr std::uint64_t CopiesOfTheText = 6;
constexpr std::uint64_t BytesPerLine = 107;
// Pasted from, a file of this size is large whatever the memory.
constexpr std::uint64_t LargeFile = 64ull << 20;

// "1.5 GB (1,610,612,736 bytes)" and the like.
QString sizeInWords(std::uint64_t bytes, bool exact)
{
    static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    const QLocale english(QLocale::English);
    QString words = unit == 0 ? english.toString(qulonglong(bytes)) + QStringLiteral(" bytes")
                              : QString::number(value, 'f', 1) + u' ' + QLatin1String(units[unit]);
    if (exact && unit > 0)
        words += QStringLiteral(" (%1 bytes)").arg(english.toString(qulonglong(bytes)));
    return words;
}

QString tooLargeMessage(const QString& fileName, Document::Reading purpose, std::uint64_t size, std::uint64_t needed,
                        std::uint64_t available)
{
    return QStringLiteral("%1 is too large to %2: it is %3, and reading it takes about %4 of memory, more than "
                          "the %5 there is. Nothing was read.")
        .arg(fileName, purpose == Document::Reading::Paste ? QStringLiteral("paste") : QStringLiteral("open"),
             sizeInWords(size, true), sizeInWords(needed, false), sizeInWords(available, false));
}

} // namespace

std::uint64_t memoryToRead(std::uint64_t bytes, std::uint64_t lines)
{
    return bytes * CopiesOfTheText + lines * BytesPerLine;
}

Document::Document(platform::FileSystem& files, const platform::CodePage& codePage)
    : m_files(files), m_codePage(codePage)
{
}

QString Document::folder() const
{
    const QChar separator = QChar::fromLatin1(m_files.separator());
    if (!mstrBatchFilename.isEmpty())
        return editor::paths::fnDir(mstrBatchFilename, separator);
    // Never the current folder: at a start it is the program's, after a recording a private
    // temporary one, and nothing of the user's belongs in either.
    if (!m_lastFolder.isEmpty())
        return m_lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
    return separator == u'\\' ? QDir::toNativeSeparators(folder) : folder;
}

void Document::setFileName(const QString& name)
{
    if (name != mstrBatchFilename) {
        m_disk = DiskState();
        m_kept.reset();
    }
    mstrBatchFilename = name;
}

bool Document::isOwnFile(const QString& fileName) const
{
    if (fileName.isEmpty() || mstrBatchFilename.isEmpty())
        return false;
    return fileName == mstrBatchFilename || m_files.sameFile(toPath(fileName), toPath(mstrBatchFilename));
}

QByteArray Document::hashOf(const QString& fileName) const
{
    ContentHash hash;
    std::string error;
    if (!m_files.readPieces(toPath(fileName), [&hash](const char* bytes, std::size_t size) {
            hash.addData(QByteArrayView(bytes, qsizetype(size)));
        }, error))
        return QByteArray();
    return hash.result();
}

Document::DiskChange Document::diskChange(bool forSave)
{
    if (!m_disk.known || mstrBatchFilename.isEmpty())
        return DiskChange::None;
    const platform::FileSystem::Stamp now = m_files.stamp(toPath(mstrBatchFilename));
    if (!forSave && m_kept && *m_kept == now)
        return DiskChange::None;
    if (!now.exists)
        return DiskChange::Gone;
    if (!forSave && now == m_disk.stamp)
        return DiskChange::None;
    // A new time alone (a touch, a copy back) is no change of the text.
    const QByteArray hash = hashOf(mstrBatchFilename);
    if (!hash.isEmpty() && hash == m_disk.hash) {
        m_disk.stamp = now;
        return DiskChange::None;
    }
    return DiskChange::Changed;
}

void Document::keepText() { m_kept = m_files.stamp(toPath(mstrBatchFilename)); }

ReadResult Document::readLines(const QString& fileName, Reading purpose, qsizetype widgetFormUpTo) const
{
    ReadResult result;
    const auto available = [this] { return m_available ? m_available() : platform::availableMemory(); };
    std::uint64_t size = 0;
    if (!fileName.isEmpty() && m_files.fileSize(toPath(fileName), size)) {
        const std::uint64_t needed = memoryToRead(size, 1), free = available();
        if (needed > free) {
            result.error = FileError{FileError::TooLarge, tooLargeMessage(fileName, purpose, size, needed, free)};
            return result;
        }
    }
    try {
        // What the bytes tell, wherever they are held; false when they are too many for the memory.
        const auto noteOf = [&](std::string_view bytes, std::uint64_t held) {
            result.disk.known = true;
            result.disk.stamp = m_files.stamp(toPath(fileName));
            result.disk.hash = ContentHash::of(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
            result.lineEnds = editor::count(bytes);
            result.notes = editor::noteBytes(bytes, result.lineEnds);
            result.pageGuess = QString::fromLatin1(editor::number(editor::guess(bytes)));
            // The lines tell what the widget will take; the bytes already read are held.
            const std::uint64_t lines = result.lineEnds.crlf + result.lineEnds.cr + result.lineEnds.lf + 1;
            const std::uint64_t needed = memoryToRead(bytes.size(), lines), free = available() + held;
            if (needed <= free)
                return true;
            result.error = FileError{FileError::TooLarge, tooLargeMessage(fileName, purpose, bytes.size(), needed, free)};
            return false;
        };
        // The widget's form of bytes with no lone CR, in place when out is where they are, and
        // back to lines when one is too long to be shown whole.
        const auto toWidgetForm = [&](std::string_view bytes, QString& out) {
            qsizetype longest = 0;
            const bool lastBreak = bytes.empty() || bytes.back() == '\n';   // before the bytes are written over
            out.truncate(editor::decodeToWidget(m_codePage.page(), bytes.data(), bytes.size(),
                                                    reinterpret_cast<char16_t*>(out.data()), &longest));
            if (!lastBreak)
                out.append(u'\n');
            result.inWidgetForm = longest <= widgetFormUpTo;
            result.lines = result.inWidgetForm ? std::move(out) : editor::fromWidget(out);
        };
        // Asked for the widget's form in an 8-bit code page: the bytes are read into the upper half
        // of the buffer their characters will take, and decoded in place there, with no buffer of
        // their own. A file that changed size meanwhile, or has lone CRs, is read the usual way.
        if (widgetFormUpTo > 0 && !m_codePage.page().isMultibyte() && size > 0 && size < std::uint64_t(INT_MAX / 2)) {
            // Room for a break after the last line and the widget's own separator after that.
            QString text(qsizetype(size) + 2, Qt::Uninitialized);
            platform::preferLargePages(text.data(), std::size_t(size) * sizeof(QChar));
            char* const upper = reinterpret_cast<char*>(text.data()) + size;
            std::size_t got = 0;
            bool over = false;
            std::string ignored;
            const bool read = m_files.readPieces(toPath(fileName), [&](const char* piece, std::size_t n) {
                if (over || n > size - got) {
                    over = true;
                    return;
                }
                std::memcpy(upper + got, piece, n);
                got += n;
            }, ignored);
            const std::string_view bytes(upper, got);
            if (read && !over && got == size) {
                if (!noteOf(bytes, size * sizeof(QChar)))
                    return result;
                if (result.lineEnds.cr == 0) {
                    toWidgetForm(bytes, text);
                    return result;
                }
            }
            result = ReadResult();
        }
        std::string bytes, error;
        if (fileName.isEmpty() || !m_files.readFile(toPath(fileName), bytes, error)) {
            result.error = FileError{FileError::Unreadable,
                                     QStringLiteral("%1 could not be opened: %2.")
                                         .arg(fileName, plainCause(fromUtf8(error), "the system refused to read it"))};
            return result;
        }
        if (!noteOf(bytes, bytes.size()))
            return result;
        if (result.lineEnds.cr == 0 && widgetFormUpTo > 0 && !m_codePage.page().isMultibyte()) {
            QString text(qsizetype(bytes.size()) + 2, Qt::Uninitialized);
            platform::preferLargePages(text.data(), bytes.size() * sizeof(QChar));
            toWidgetForm(bytes, text);
            return result;
        }
        // Bytes with no lone CR that end in a line feed are their own collected lines (CR LF
        // throughout, or an LF kept inside the last line): decoded as read, with no copy.
        std::string collected;
        const bool asRead = result.lineEnds.cr == 0 && (bytes.empty() || bytes.back() == '\n');
        if (!asRead) {
            collected = editor::collectLines(bytes);
            std::string().swap(bytes);
        }
        const std::string& text = asRead ? bytes : collected;
        result.lines = m_codePage.decode(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
    } catch (const std::bad_alloc&) {
        result.lines = QString();
        result.error = FileError{FileError::TooLarge,
                                 QStringLiteral("%1 could not be read: there is not enough memory for it (it is %2). "
                                                "Nothing was read.")
                                     .arg(fileName, sizeInWords(size, true))};
    }
    return result;
}

std::optional<QString> Document::largeFileSize(const QString& fileName) const
{
    std::uint64_t size = 0;
    if (fileName.isEmpty() || !m_files.fileSize(toPath(fileName), size))
        return std::nullopt;
    const std::uint64_t free = m_available ? m_available() : platform::availableMemory();
    // One that does not fit at all is refused by the read, without a question.
    const std::uint64_t needed = memoryToRead(size, 1);
    if ((size < LargeFile && needed <= free / 2) || needed > free)
        return std::nullopt;
    return sizeInWords(size, true);
}

void Document::setModified(bool modified)
{
    if (modified == mblnDirty)
        return;
    mblnDirty = modified;
    if (m_modifiedObserver)
        m_modifiedObserver(modified);
}

void Document::linesRead(const QString& fileName, const DiskState& disk)
{
    enterFolderOf(fileName);
    if (isOwnFile(fileName)) {
        m_disk = disk;
        m_kept.reset();
        m_lastFolder = folder();
        setModified(false);
    }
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
    editor::Counts counts;
    bool endsInCr = false;
    void add(std::string_view bytes)
    {
        if (bytes.empty())
            return;
        const editor::Counts c = editor::count(bytes);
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
    editor::Form written = m_lineEnds;
    QByteArray hash;
    if (std::optional<FileError> error = refusal(fileName, isOwnFile(fileName)))
        return error;
    if (std::optional<FileError> error = writeFile(fileName, text, withPause, Shape::Document, &written, &hash))
        return error;
    enterFolderOf(fileName);
    if (isOwnFile(fileName)) {
        m_lineEnds = written;
        m_disk = DiskState{true, m_files.stamp(toPath(fileName)), hash};
        m_kept.reset();
        m_lastFolder = folder();
        setModified(false);
    }
    return std::nullopt;
}

std::optional<FileError> Document::writeCopy(const QString& fileName, const TextPieces& text) const
{
    if (std::optional<FileError> error = refusal(fileName, false))
        return error;
    return writeFile(fileName, text, false, Shape::Selection);
}

// A file that is there and may not be written: refused before anything is encoded.
std::optional<FileError> Document::refusal(const QString& fileName, bool save) const
{
    if (!m_files.isReadOnly(toPath(fileName)))
        return std::nullopt;
    return FileError{FileError::ReadOnly,
                     QStringLiteral("%1 is read-only, so it was not %2. The file on disk is unchanged.")
                         .arg(fileName, save ? QStringLiteral("saved") : QStringLiteral("written"))};
}

std::optional<FileError> Document::writeNewCopy(const QString& fileName, const QString& text, bool withPause,
                                                const std::string& endToken)
{
    return writeNewCopy(fileName, wholeText(text), withPause, endToken);
}

std::optional<FileError> Document::writeNewCopy(const QString& fileName, const TextPieces& text, bool withPause,
                                                const std::string& endToken)
{
    if (std::optional<FileError> error = writeFile(fileName, text, withPause, Shape::NewFile, nullptr, nullptr, endToken))
        return error;
    enterFolderOf(fileName);
    return std::nullopt;
}

std::optional<FileError> Document::writeFile(const QString& fileName, const TextPieces& text, bool withPause,
                                             Shape shape, editor::Form* written, QByteArray* hash,
                                             const std::string& endToken) const
{
    ContentHash hasher;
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
                if (hash)
                    hasher.addData(encoded);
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
        bytes = shape == Shape::Selection ? editor::selectionBytes(std::string_view())
                                          : editor::fileBytes(lastBytes, withPause, endToken).substr(lastBytes.size());
        if (hash)
            hasher.addData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        ends.add(bytes);
        return Piece::More;
    };
    const std::string name = toPath(fileName);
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
    if (hash)
        *hash = hasher.result();
    return std::nullopt;
}

void Document::enterFolderOf(const QString& fileName)
{
    const QString drive = editor::paths::fnDrive(fileName);
    if (!drive.isEmpty())
        m_files.setCurrentDrive(toPath(drive));
    const QString dir = editor::paths::fnDir(fileName, QChar::fromLatin1(m_files.separator()));
    if (!dir.isEmpty())
        m_files.setCurrentDir(toPath(dir));
}

} // namespace editor
