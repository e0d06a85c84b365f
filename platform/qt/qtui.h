// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolkit's own message boxes, file dialogs, settings store and clipboard.

#include "platform/ui.h"

#include <memory>
#include <vector>

class QTimer;

namespace platform {

class QtMessageBoxes : public MessageBoxes {
public:
    int show(QWidget* parent, const QString& text, int style, const QString& title) override;
    int choose(QWidget* parent, const QString& text, const QStringList& buttons, int defaultIndex, int escapeIndex,
               int icon, const QString& title) override;
};

class QtFileDialogs : public FileDialogs {
public:
    std::optional<QString> show(QWidget* parent, const FileDialogRequest& request) override;
    // "Desc|pattern|Desc|pattern" in the toolkit's form "Desc (pattern);;Desc (pattern)".
    static QString toolkitFilter(const QString& filter);
};

class QtFontDialogs : public FontDialogs {
public:
    std::optional<QFont> show(QWidget* parent, const QFont& initial, const QString& title) override;
};

class QtTextDialogs : public TextDialogs {
public:
    std::optional<QString> ask(QWidget* parent, const QString& title, const QString& prompt,
                               const QString& initial) override;
};

// The toolkit's settings store, opened once per application name and read from memory after
// that. A change is kept until the event loop has had a moment (so that none is written on the
// way to showing the window, and the keys that change together go in one write), or until
// flush() or the end of this object; a value set to what the store holds writes nothing.
class QtSettings : public Settings {
public:
    QtSettings();
    ~QtSettings() override;
    QtSettings(const QtSettings&) = delete;
    QtSettings& operator=(const QtSettings&) = delete;

    QString get(const QString& app, const QString& section, const QString& key, const QString& defaultValue) override;
    void set(const QString& app, const QString& section, const QString& key, const QString& value) override;
    void set(const QString& app, const QString& section, const Values& values) override;
    // Writes the changes not yet written, one write per application name.
    void flush();
    // How long a change waits for the next ones before it is written.
    static constexpr int WriteDelayMs = 1000;

private:
    struct Store;
    Store& store(const QString& app);
    void put(Store& s, const QString& key, const QString& value);

    std::vector<std::unique_ptr<Store>> m_stores;
    std::unique_ptr<QTimer> m_timer;
};

class QtClipboard : public Clipboard {
public:
    bool hasText() override;
    std::optional<QString> text() override;
    bool clear() override;
    bool setText(const QString& text) override;
};

} // namespace platform
