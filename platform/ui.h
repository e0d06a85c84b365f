// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolkit side of the platform: message boxes, the open and save dialogs, the settings
// store and the clipboard. Everything above platform/ reaches them through these interfaces,
// so that tests can answer them from a script.

#include <QString>
#include <QList>
#include <QStringList>
#include <optional>
#include <utility>

class QFont;
class QWidget;

namespace platform {

// Message box style numbers and answers, as the Windows message box has them.
namespace mb {
// Buttons, in the low four bits.
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int ButtonsMask = 0x0F;
// Icons, in the next four.
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int IconMask = 0xF0;
// The default button, in the next four: the first unless one of these is given.
constexpr int DefaultButton2 = 0x100;
constexpr int DefaultButton3 = 0x200;
constexpr int DefaultMask = 0xF00;
// Answers.
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace mb

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows a modal message box; style is a button code plus an icon code. Returns the answer.
    virtual int show(QWidget* parent, const QString& text, int style, const QString& title) = 0;
    // A question whose answers are buttons of its own (captions with their access keys, in
    // order). Returns the index of the one chosen: Enter chooses defaultIndex, Esc and the
    // close box escapeIndex. This fallback asks through show(), the first three buttons
    // standing as Yes, No and Cancel.
    virtual int choose(QWidget* parent, const QString& text, const QStringList& buttons, int defaultIndex,
                       int escapeIndex, int icon, const QString& title)
    {
        Q_UNUSED(defaultIndex);
        const int answer = show(parent, text, (buttons.size() > 2 ? mb::YesNoCancel : mb::YesNo) | icon, title);
        return answer == mb::Yes ? 0 : answer == mb::No ? 1 : answer == mb::Cancel && buttons.size() > 2 ? 2
                                                                                                    : escapeIndex;
    }
};

// What one showing of a file dialog is asked to do.
struct FileDialogRequest {
    enum Kind { Open, Save } kind = Open;
    QString title;
    QString filter;        // "Description|pattern|Description|pattern"
    QString defaultExt;    // ".bat"
    QString initDir;
    QString fileName;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Shows the dialog modally. Returns the chosen path, or nothing when the user cancelled
    // or the dialog failed.
    virtual std::optional<QString> show(QWidget* parent, const FileDialogRequest& request) = 0;
};

class FontDialogs {
public:
    virtual ~FontDialogs() = default;
    // Shows the font dialog modally, starting at initial. Returns the chosen font, or nothing
    // when the user cancelled.
    virtual std::optional<QFont> show(QWidget* parent, const QFont& initial, const QString& title) = 0;
};

class TextDialogs {
public:
    virtual ~TextDialogs() = default;
    // Asks for one line of text, starting with initial (selected). Returns what was typed, or
    // nothing when the user cancelled.
    virtual std::optional<QString> ask(QWidget* parent, const QString& title, const QString& prompt,
                                       const QString& initial) = 0;
};

class Settings {
public:
    virtual ~Settings() = default;
    virtual QString get(const QString& app, const QString& section, const QString& key,
                        const QString& defaultValue) = 0;
    virtual void set(const QString& app, const QString& section, const QString& key, const QString& value) = 0;
    // Several keys of one section that change together (the recent files, the window's place):
    // one change, stored in one write.
    using Values = QList<std::pair<QString, QString>>;
    virtual void set(const QString& app, const QString& section, const Values& values)
    {
        for (const auto& v : values)
            set(app, section, v.first, v.second);
    }
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Standard text only. Each returns false (or nothing) when the clipboard cannot be used.
    virtual bool hasText() = 0;
    virtual std::optional<QString> text() = 0;
    virtual bool clear() = 0;
    virtual bool setText(const QString& text) = 0;
};

} // namespace platform
