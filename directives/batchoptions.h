#pragma once
// The batch directives: REM lines in which a batch file carries its title, its usage text and
// two flags. The reader finds a tag anywhere in the text; the writer recognises a directive
// only at the start of a line. Both work on the editor text (lines joined by CR LF).

#include <QString>

namespace directives {

// Tags the reader searches for (any letter case, anywhere in the text).
inline const QString TitleTag = QStringLiteral("REM TITLE ");
inline const QString UsageTag = QStringLiteral("REM USAGE ");
inline const QString PauseTag = QStringLiteral("REM PAUSE ");
inline const QString UppercaseTag = QStringLiteral("REM UPPERCASE ");

// The value of the first occurrence of tag in text, letter case ignored: the characters after
// the tag up to the first one below 32 or the end of the text, as they stand. Sets found to
// true when the tag occurs (the value may then be empty); leaves it alone otherwise.
QString ReadBatchOption(const QString& text, const QString& tag, bool& found);

// A flag directive's value means on when it is exactly "YES" upper-cased: the one test of the
// dialog's check boxes and of a run's prompt.
bool isOn(const QString& value);

// The text with the four directive lines written, replaced or removed.
QString WriteBatchOptions(const QString& text, const QString& title, const QString& usage, bool pause,
                          bool uppercase);

} // namespace directives
