// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One main window over the fake platform, with a temporary folder of its own for files.

#include "app/frmBatEditor.h"
#include "tests/fakes/fakes.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <memory>

namespace fakes {

struct WindowFixture {
    Platform platform;
    platform::Services services = platform.services();
    QTemporaryDir dir;
    std::unique_ptr<frmBatEditor> window;

    // load: run the load step, as a start of the program does.
    explicit WindowFixture(const QString& commandLine = QString(), bool load = true) { open(commandLine, load); }
    // No window yet: a test that puts other services in first makes it with open().
    struct Later {};
    explicit WindowFixture(Later) {}

    frmBatEditor* open(const QString& commandLine = QString(), bool load = true)
    {
        window.reset();
        window = std::make_unique<frmBatEditor>(services, commandLine, dir.path());
        if (load)
            window->Load();
        return window.get();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QAction* action(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }
    void trigger(const char* name) const { action(name)->trigger(); }
    void type(const QString& text) const { window->editor()->insertPlainText(text); }
};

} // namespace fakes
