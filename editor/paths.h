// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small path functions on the platform's form of a path. The separator is a parameter so that
// the Windows forms can be checked on any platform.

#include <QString>

namespace editor::paths {

// Blanks (spaces only, not tabs or line breaks) removed at both ends.
QString trimBlanks(const QString& s);

// The drive prefix of a path ("C:"), or an empty text.
QString fnDrive(const QString& spec);
// The folder of a path: the text before its last separator, or an empty text. Where the
// separator is the backslash, a slash separates too, as Windows takes both.
QString fnDir(const QString& path, QChar separator);

// A path as Windows tells files apart: "/" taken as "\\", doubled separators, "." and ".."
// resolved, letters upper-cased (both sides upper-cased, then compared exactly). Two paths
// of one file in different spellings give one key; a network path keeps its leading "\\\\".
QString windowsKey(const QString& path);

// The path in the platform's own form: on Windows (separator '\\') every "/" becomes "\\", as
// the system itself shows names; elsewhere the path as it is.
QString nativePath(const QString& path, QChar separator);

} // namespace editor::paths
