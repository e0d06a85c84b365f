// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolkit's own message boxes, file dialogs, settings store and clipboard.

#include "platform/ui.h"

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

class QtSettings : public Settings {
public:
    QString get(const QString& app, const QString& section, const QString& key, const QString& defaultValue) override;
    void set(const QString& app, const QString& section, const QString& key, const QString& value) override;
};

class QtClipboard : public Clipboard {
public:
    bool hasText() override;
    std::optional<QString> text() override;
    bool clear() override;
    bool setText(const QString& text) override;
};

} // namespace platform
