// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A DOS session recorded: the recorder beside this program started on a file nobody has yet,
// waited for, and the file it leaves deleted once its lines are in the editor. The window asks
// for each step and shows what comes of it.

#include "platform/services.h"

#include <QString>
#include <optional>

namespace run {

class Recorder {
public:
    explicit Recorder(const platform::Services& services) : m_services(services) {}

    // What an empty editor starts with before the recorded lines.
    static QString header();

    // A name nobody has yet in our own temporary folder, and not `avoid` (the document's own
    // file): the recorder makes the file new, so what it leaves there is its recording alone.
    // Nothing when there is no temporary folder; error says why.
    std::optional<QString> newRecordingFile(const QString& avoid, QString& error) const;
    // The recorder's command line for the file; empty when the recorder is not beside this
    // program (error says so).
    QString commandLine(const QString& recordingFile, QString& error) const;
    // Starts a command line and waits for its end, the program's windows alive meanwhile.
    bool startAndWait(const QString& commandLine, QString& error) const;
    void discard(const QString& recordingFile) const;

private:
    platform::Services m_services;
};

} // namespace run
