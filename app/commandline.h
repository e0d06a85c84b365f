#pragma once
// The four modes of the command line.

#include <QString>

namespace commandline {

enum class Mode { NewDocument, Register, Run, Edit };

struct Parsed {
    Mode mode = Mode::NewDocument;
    QString fileName;   // for Run and Edit
};

// line: the text after the program's own name.
Parsed parse(const QString& line);

// A relative name resolved against the folder the program was started in; an absolute name
// or an empty one comes back as it is.
QString resolve(const QString& name, const QString& startDir);

} // namespace commandline
