// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything the program reaches outside itself, handed to the main window as one bundle.
// main() fills it with the real backends; tests fill it with fakes.

namespace platform {

class FileSystem;
class Environment;
class Processes;
class Registry;
class HelpViewer;
class MessageBoxes;
class FileDialogs;
class FontDialogs;
class TextDialogs;
class Settings;
class Clipboard;
class Printing;

struct Services {
    FileSystem* files = nullptr;
    Environment* env = nullptr;
    Processes* processes = nullptr;
    Registry* registry = nullptr;
    HelpViewer* help = nullptr;
    MessageBoxes* messages = nullptr;
    FileDialogs* dialogs = nullptr;
    FontDialogs* fonts = nullptr;
    TextDialogs* texts = nullptr;
    Settings* settings = nullptr;
    Clipboard* clipboard = nullptr;
    // None: the toolkit's own dialogs.
    Printing* printing = nullptr;
};

// The bundle of a struct that holds one of each, under these names.
template <typename Holder>
Services servicesOf(Holder& h)
{
    Services s;
    s.files = &h.files;
    s.env = &h.env;
    s.processes = &h.processes;
    s.registry = &h.registry;
    s.help = &h.help;
    s.messages = &h.messages;
    s.dialogs = &h.dialogs;
    s.fonts = &h.fonts;
    s.texts = &h.texts;
    s.settings = &h.settings;
    s.clipboard = &h.clipboard;
    return s;
}

} // namespace platform
