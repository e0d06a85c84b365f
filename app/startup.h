// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What start-up sets before the main window is built, shared by main() and the start-up
// benchmark so that both measure the same start.

#include <QObject>

class QWidget;

namespace app {

// The application's names and version.
void prepareApplication();

// A request from the system to end (SIGTERM, SIGHUP, SIGINT), for a window that may not be
// shown yet. A shown window closes through its close step. Before that, in the load step, the
// only thing of the user's is an answer not yet given: the dialog that is up is cancelled, and
// so is any that comes up after, and the program ends once the load step returns, as after a
// Cancel.
class EndRequest : public QObject {
public:
    explicit EndRequest(QWidget& window);
    void request();
    // A request came before the window was shown: end instead of showing it.
    bool endsBeforeShown() const { return m_beforeShown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    bool m_beforeShown = false;
};

} // namespace app
