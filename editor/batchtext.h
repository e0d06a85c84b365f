#pragma once
// The rules of batch text: how a file's lines become editor text and how editor text becomes
// a file. The editor text is lines joined by CR LF.

#include <QString>

namespace batchtext {

inline const QString CrLf = QStringLiteral("\r\n");

// The lines of decoded file text, each followed by CR LF. A line ends at CR LF or at a lone
// CR; a lone LF stays inside its line; the last line may lack a break.
QString collectLines(const QString& fileText);

// The editor text after a read: the old text, CR LF when the old text is not empty, the lines.
QString appendRead(const QString& oldText, const QString& collected);

// The trailer that makes a run announce its end and wait for a key.
QString pauseTrailer();

// The text of a file written from the editor: the editor text, CR LF, and the trailer if asked.
QString fileText(const QString& editorText, bool withPause);

} // namespace batchtext
