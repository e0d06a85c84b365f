// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The help file: plain UTF-8 text of our own.
//
//   QUILLAN HELP 1                 the first line, always
//   Title: Quillan Help            header lines, up to the first topic
//   Contents: 1                    the topic HELP_CONTENTS shows
//   # a comment                    (header only)
//
//   @topic 500 The editor          a topic: its context number and title
//   @keywords editor; text; typing index entries, "; " between them (optional, repeatable)
//   Body text. A blank line ends a paragraph.
//   * a bullet line
//     two leading blanks: a line shown as it stands (examples of batch text)
//   {{102|Open}} links to topic 102.

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

namespace help {

struct Topic {
    int id = 0;
    QString title;
    QStringList keywords;
    QStringList body;   // the lines as written
    int line = 0;       // where the topic starts, for messages
};

struct Keyword {
    QString text;
    std::vector<int> topics;   // in file order
};

struct HelpFile {
    QString title;
    int contents = 0;
    QMap<int, Topic> topics;
    std::vector<Keyword> index;   // sorted, letter case ignored
    QStringList problems;         // "line N: ..." for what was written wrong

    const Topic* topic(int id) const;
    // The first index entry at or after text, comparing without letter case; -1 when none.
    int findKeyword(const QString& text) const;
};

// Reads the file's text. Problems are reported in problems; what could be read is kept.
HelpFile parse(const QString& text);
// The most a help file may hold; ours is a small fraction of it.
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// Reads the file whole, when it is an ordinary file of at most MaxFileSize bytes; never waits
// on a pipe nor reads a device. False with a message naming the file and the cause otherwise.
bool readFile(const QString& path, QByteArray& bytes, QString& error);
// Reads the file from disk. Returns false and sets error when it cannot be read or is not a
// help file at all.
bool load(const QString& path, HelpFile& out, QString& error);
// Whether the absolute path names a file in one of the folders or below them, links resolved.
bool liesIn(const QString& path, const QStringList& folders);

// The topic's body as HTML for the viewer: links become "topic:N" anchors.
QString bodyHtml(const Topic& topic);
// The text of the body with the markup removed, for popups and searches.
QString plainText(const Topic& topic);

} // namespace help
