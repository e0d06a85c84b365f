// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names between the program's texts and the system. A name on Linux is any bytes but '/'
// and NUL; the bytes that are not UTF-8 travel in the text as U+DC80..U+DCFF (lone surrogates,
// which no UTF-8 text holds), so that every name the system allows comes back as it was. On
// Windows the names are UTF-16 already and this is plain UTF-8.

#include <QString>
#include <QStringList>
#include <string>

namespace platform {

QString pathText(const std::string& name);
std::string pathBytes(const QString& text);

// The program's arguments after its name, file names kept byte for byte. Called after the
// toolkit has taken its own options out of argv.
QStringList programArguments(int argc, char** argv);

// The whole command line as the system keeps it, the program's name first, where the system
// keeps one (Windows: GetCommandLineW); empty elsewhere, where a program gets its words alone.
QString wholeCommandLine();

// A name chosen in a dialog that decoded the system's names lossily (U+FFFD in place of what
// is not UTF-8): the one file of its folder that it stands for, else the name as it is.
QString systemName(const QString& chosen);

} // namespace platform
