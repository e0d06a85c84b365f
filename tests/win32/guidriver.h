// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the driven checks of the installed program do as a user and see as one, with the
// system's own interfaces: the visible windows and their captions, keys and clicks sent as the
// keyboard and the mouse send them, files, the registry, processes, the text of a console and
// a picture of the screen. Every wait is on a state, with a time limit.

#include <windows.h>

#include <string>
#include <vector>

namespace guidriver {

struct Window {
    HWND handle = nullptr;
    DWORD process = 0;
    std::wstring caption;
    std::wstring className;
};

// Every visible top-level window.
std::vector<Window> windows();
// The first visible window whose caption holds the text; null for none.
HWND windowWith(const std::wstring& captionPart);
// The first visible window whose caption is the text; null for none.
HWND windowNamed(const std::wstring& caption);
// Whether a process has an open menu (a pop-up window of the toolkit's).
bool menuOpen(DWORD process);

// True once the condition is, false when the time is up; the condition is tried every 50 ms.
template <class Condition>
bool waitFor(double seconds, Condition condition)
{
    const ULONGLONG until = GetTickCount64() + ULONGLONG(seconds * 1000);
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount64() >= until)
            return false;
        Sleep(50);
    }
}

// Makes the window the one that takes the keys, and waits until its thread runs its loop.
bool activate(HWND window);

// Keys as "ctrl+End", "alt+f", "Return", "F1", "bracketright", "x": pressed in order.
void keys(const std::vector<std::string>& names);
inline void key(const std::string& name) { keys({name}); }
// Text typed as on the keyboard of the system's layout.
void type(const std::wstring& text);
// A click (or two) of the left button at a point of the screen.
void click(int x, int y, int count = 1);

// A file dropped on the window at a point of the screen, as the shell drops one; true when
// that window took it.
bool dropFile(const std::wstring& path, int x, int y);

// Files by their bytes.
bool exists(const std::wstring& path);
bool readBytes(const std::wstring& path, std::string& bytes);
bool writeBytes(const std::wstring& path, const std::string& bytes);

// The text of a registry value; empty when there is none.
std::wstring registryText(HKEY root, const std::wstring& key, const std::wstring& value);

// Starts a command line; with a time limit, waits and gives its exit status (-1: not started
// or not ended in time).
bool start(const std::wstring& commandLine);
int run(const std::wstring& commandLine, double seconds);
// Ends every process of the program (its file name); how many were ended.
int endAll(const std::wstring& program);

// The rows of the console of the first process of the program that has one, each row ended by
// a line feed; and that console's window.
std::wstring consoleText(const std::wstring& program, HWND* window = nullptr);

// The clipboard's text.
std::wstring clipboardText();

// A picture of the whole screen, after every window has painted.
bool screenshot(const std::wstring& pngPath);

// A path of the build (a Unix path) as this system names it.
std::wstring systemPath(const std::wstring& unixPath);
// A text as UTF-8.
std::string utf8(const std::wstring& text);

} // namespace guidriver
