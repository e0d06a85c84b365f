// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A request from the system to end the program (SIGTERM, SIGINT, SIGHUP on POSIX systems),
// delivered as an ordinary event so that the main window can close in an orderly way: asking
// about unsaved changes and storing its placement, instead of dying with them.

#include <QObject>

namespace platform {

// True from a request's arrival until it has been delivered as requested(). Long work done
// before the event loop runs (the start-up's loading) looks at it to give up early.
bool terminationPending();

class TerminationRequests : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; call once, early in main().
    explicit TerminationRequests(QObject* parent = nullptr);
    ~TerminationRequests() override;

signals:
    void requested();

private:
    struct Impl;
    Impl* d;
};

} // namespace platform
