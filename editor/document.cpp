#include "document.h"

#include "editor/batchtext.h"
#include "editor/paths.h"
#include "platform/filesystem.h"

namespace editor {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }
std::string toUtf8(const QString& text) { return text.toStdString(); }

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
        result.error = FileError{FileError::Unreadable, fileName + QStringLiteral(": ") + fromUtf8(error)};
        return result;
    }
    result.lineEnds = lineends::count(bytes);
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

std::optional<FileError> Document::write(const QString& fileName, const QString& text, bool withPause)
{
    lineends::Form written = m_lineEnds;
    if (std::optional<FileError> error = writeFile(fileName, text, withPause, &written))
        return error;
    enterFolderOf(fileName);
    if (isOwnFile(fileName)) {
        m_lineEnds = written;
        setModified(false);
    }
    return std::nullopt;
}

std::optional<FileError> Document::writeCopy(const QString& fileName, const QString& text) const
{
    return writeFile(fileName, text, false);
}

std::optional<FileError> Document::writeFile(const QString& fileName, const QString& text, bool withPause,
                                             lineends::Form* written) const
{
    QByteArray encoded;
    QChar bad;
    if (!m_codePage.encode(text, encoded, &bad))
        return FileError{FileError::Unencodable,
                         QStringLiteral("The text holds the character \"%1\" (U+%2), which the code page %3 "
                                        "cannot store. Nothing was written to %4.")
                             .arg(bad)
                             .arg(bad.unicode(), 4, 16, QLatin1Char('0'))
                             .arg(m_codePage.name(), fileName)};
    const std::string file =
        batchtext::fileBytes(std::string_view(encoded.constData(), std::size_t(encoded.size())), withPause);
    std::string error;
    if (!m_files.writeFile(toUtf8(fileName), file, error))
        return FileError{FileError::Unwritable, fromUtf8(error)};
    if (written)
        *written = lineends::count(file).form();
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
