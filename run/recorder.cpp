// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder.h"
#include "platform/utf8text.h"

#include "platform/filesystem.h"
#include "platform/processes.h"
#include "run/runcommand.h"

#include <QRandomGenerator>

namespace run {

namespace {

using platform::fromUtf8;
using platform::toUtf8;

} // namespace

// Carries a recording through its steps, turning the window's Qt strings into the UTF-8 that the
// platform services take and their error texts back. The caller gets a file name from
// newRecordingFile, passes it to commandLine, starts the result with startAndWait and hands the
// same name to discard at the end. Nothing is remembered between the steps, so the caller keeps
// the name.
QString Recorder::header() { return QStringLiteral("@Echo Off\r\nRem Title Quillan Recorded Batch File\r\n"); }

std::optional<QString> Recorder::newRecordingFile(const QString& avoid, QString& error) const
{
    std::string folder, why;
    if (!m_services.processes->tempFolder(*m_services.env, folder, why)) {
        error = fromUtf8(why);
        return std::nullopt;
    }
    const char separator = m_services.files->separator();
    std::string recording;
    // A clash draws a new random name. The avoided name is compared as well, because a document's
    // file need not be on the disk, and then exists would let its name through.
    do
        recording = recordingFilePath(folder, separator, QRandomGenerator::system()->generate64());
    while (m_services.files->exists(recording) || fromUtf8(recording) == avoid);
    return fromUtf8(recording);
}

QString Recorder::commandLine(const QString& recordingFile, QString& error) const
{
    platform::FileSystem& fs = *m_services.files;
    const std::string program = fs.programDir() + fs.separator() + m_services.processes->programFileName("Pelnor");
    // Looking first lets the error name the full path that was expected.
    if (!fs.exists(program)) {
        error = QStringLiteral("The recorder \"%1\" was not found. It records a DOS session and must lie in the "
                               "folder of this program.")
                    .arg(fromUtf8(program));
        return QString();
    }
    return fromUtf8(recorderCommandLine(program, toUtf8(recordingFile)));
}

bool Recorder::startAndWait(const QString& commandLine, QString& error) const
{
    std::string why;
    if (m_services.processes->startAndWait(toUtf8(commandLine), std::string(), why))
        return true;
    error = fromUtf8(why);
    return false;
}

void Recorder::discard(const QString& recordingFile) const { m_services.files->remove(toUtf8(recordingFile)); }

} // namespace run
