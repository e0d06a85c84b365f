// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real platform of this system, as one bundle for the main window.

#include "platform/helpchannel.h"
#include "platform/qt/qtprinting.h"
#include "platform/qt/qtui.h"
#include "platform/services.h"
#ifdef _WIN32
#include "platform/win32/win32environment.h"
#include "platform/win32/win32filesystem.h"
#include "platform/win32/win32processes.h"
#include "platform/win32/win32registry.h"
#else
#include "platform/posix/posixdesktop.h"
#include "platform/posix/posixenvironment.h"
#include "platform/posix/posixfilesystem.h"
#include "platform/posix/posixprocesses.h"
#include "platform/posix/posixregistry.h"
#endif

namespace app {

#ifdef _WIN32
using FileSystem = platform::Win32FileSystem;
using Environment = platform::Win32Environment;
using Processes = platform::Win32Processes;
using Registry = platform::Win32Registry;
#else
using FileSystem = platform::PosixFileSystem;
using Environment = platform::PosixEnvironment;
using Processes = platform::PosixProcesses;
using Registry = platform::PosixRegistry;
// Where the desktop keeps its associations apart from the registry.
#define QUILLAN_DESKTOP_FILES 1
using DesktopFiles = platform::PosixDesktopFiles;
#endif

// Owns one object for each service the program asks of its system, held by value, so they live and
// end with this struct. The file system, environment, processes and registry are picked at compile
// time for Windows or POSIX; the help channel and the Qt parts are the same on both. services()
// gathers them into the bundle that the rest of the program takes.
struct Platform {
    FileSystem files;
    Environment env;
    Processes processes;
    Registry registry;
    platform::HelpChannelViewer help;
    platform::QtMessageBoxes messages;
    platform::QtFileDialogs dialogs;
    platform::QtFontDialogs fonts;
    platform::QtTextDialogs texts;
    platform::QtSettings settings;
    platform::QtClipboard clipboard;
    platform::QtPrinting printing;

    platform::Services services()
    {
        platform::Services s = platform::servicesOf(*this);
        // This stores the address of a member, so the Platform must outlive the bundle and stay
        // where it is. A copy of the struct has a printing object of its own, which this bundle
        // does not follow.
        s.printing = &printing;
        return s;
    }
};

} // namespace app
