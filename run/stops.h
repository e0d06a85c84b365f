// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a run stopped: the command interpreter's messages that name a label, a command or a
// file, each with the lines of the batch text that name it.

#include <QString>

#include <vector>

namespace run {

struct Stop {
    enum Kind { Label, Command, File };
    Kind kind = Label;
    QString message;          // the message's line, as the run showed it
    QString name;             // the label, command or file it names; empty when it names none
    int transcriptLine = 0;   // from 0
    std::vector<int> lines;   // lines of the text (from 0) that name it, in order
    std::vector<int> held;    // in step with lines: their ids where they are held across edits
};

// At most this many messages are looked at, and this many lines kept for each.
inline constexpr int MaxStops = 50;
inline constexpr int MaxStopLines = 20;

// The messages in the transcript (lines separated by LF), with the lines of text (the editor
// text, CR LF lines) they lead to. A message that names no label (one interpreter's "Target to
// GOTO not found") leads to the jumps whose labels are missing.
std::vector<Stop> findStops(const QString& transcript, const QString& text);

} // namespace run
