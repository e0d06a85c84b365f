#include "document.h"

#include "editor/batchtext.h"
#include "editor/paths.h"
#include "platform/filesystem.h"

namespace editor {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }
std::string toUtf8(const QString& text) { return text.toStdString(); }

// The file, what stood in the way as the platform words it, and what became of the file.
QString unwrittenMessage(const QString& fileName, QString cause, bool save, bool existed)
{
    cause = cause.trimmed();
    while (cause.endsWith(u'.'))
        cause.chop(1);
    if (cause.isEmpty())
        cause = QStringLiteral("the system refused the write");
    else if (cause.size() > 1 && cause.at(0).isUpper() && cause.at(1).isLower())
        cause[0] = cause.at(0).toLower();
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
                                 QStringLiteral("%1 could not be opened: %2.").arg(fileName, fromUtf8(error))};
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
    if (std::optional<FileError> error = writeFile(fileName, text, withPause, false, &written))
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
    return writeFile(fileName, text, false, true);
}

std::optional<FileError> Document::fileBytes(const QString& fileName, const QString& text, bool withPause,
                                             bool selection, std::string& file) const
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
    const std::string_view bytes(encoded.constData(), std::size_t(encoded.size()));
    file = selection ? batchtext::selectionBytes(bytes) : batchtext::fileBytes(bytes, withPause);
    return std::nullopt;
}

std::optional<FileError> Document::writeFile(const QString& fileName, const QString& text, bool withPause,
                                             bool selection, lineends::Form* written) const
{
    std::string file;
    if (std::optional<FileError> error = fileBytes(fileName, text, withPause, selection, file))
        return error;
    const bool existed = m_files.exists(toUtf8(fileName));
    std::string error;
    if (!m_files.writeFile(toUtf8(fileName), file, error))
        return FileError{FileError::Unwritable, unwrittenMessage(fileName, fromUtf8(error), isOwnFile(fileName),
                                                                 existed)};
    if (written)
        *written = lineends::count(file).form();
    return std::nullopt;
}

std::optional<FileError> Document::writeNewCopy(const QString& fileName, const QString& text, bool withPause)
{
    std::string file;
    if (std::optional<FileError> error = fileBytes(fileName, text, withPause, false, file))
        return error;
    std::string error;
    switch (m_files.createNewFile(toUtf8(fileName), file, error)) {
    case platform::FileSystem::Creation::Created:
        enterFolderOf(fileName);
        return std::nullopt;
    case platform::FileSystem::Creation::Exists:
        return FileError{FileError::Exists, fileName + QStringLiteral(" is there already.")};
    case platform::FileSystem::Creation::Failed:
        break;
    }
    return FileError{FileError::Unwritable, unwrittenMessage(fileName, fromUtf8(error), false, false)};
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
