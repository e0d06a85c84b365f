// SPDX-License-Identifier: GPL-3.0-or-later
// The live check: the problems of the text marked in it, counted in the status bar and listed in
// the Problems panel; View > Problems and Options > Checks.
#include "frmBatEditor.h"
#include "platform/programname.h"

#include "language/ui/frmChecks.h"
#include "language/ui/livecheck.h"
#include "language/ui/problemspanel.h"
#include "platform/qt/forms.h"
#include "platform/ui.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeView>

namespace {

// Keeps a live check of the text and shows its findings in three places: marks in the editor, a
// count in the status bar and the list in the Problems panel. wireProblems creates the parts and
// connects them; when a check reports, showProblems refreshes all three from the same diagnostics.
// A fix picked in the panel changes the text and starts a new check, and chooseChecks changes the
// rules and turns the live check on or off.
const QString App = QString::fromLatin1(platform::ProgramName);
const QString Section = QStringLiteral("Checks");

QColor colorOf(language::Severity s)
{
    switch (s) {
    case language::Severity::Error:
        return QColor(0xd0, 0x20, 0x20);
    case language::Severity::Warning:
        return QColor(0xe0, 0x90, 0x00);
    case language::Severity::Note:
        break;
    }
    return QColor(0x30, 0x70, 0xd0);
}

QString countText(const language::Tally& t)
{
    if (t.errors == 0 && t.warnings == 0 && t.notes == 0)
        return QStringLiteral("No problems");
    QStringList parts;
    // Counts of zero are left out and a count of one takes the singular: 1 error, 3 warnings and 0
    // notes give "1 error, 3 warnings".
    const auto part = [&parts](int n, const char* one, const char* many) {
        if (n > 0)
            parts.append(QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many)));
    };
    part(t.errors, "error", "errors");
    part(t.warnings, "warning", "warnings");
    part(t.notes, "note", "notes");
    return parts.join(QStringLiteral(", "));
}

} // namespace

void frmBatEditor::wireProblems()
{
    platform::Settings& settings = *m_services.settings;
    m_liveCheck = new language::LiveCheck(txtEditor->document(), this);
    m_liveCheck->setRules(language::RuleSet::fromSetting(settings.get(App, Section, QStringLiteral("Off"), QString())));
    // The live check is on unless "0" is stored, so it also runs when nothing has been saved yet.
    m_liveCheck->setEnabled(settings.get(App, Section, QStringLiteral("Live"), QStringLiteral("1")) != QLatin1String("0"));

    m_problemsPanel = new language::ProblemsPanel(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_problemsPanel);
    m_problemsPanel->hide();
    connect(m_problemsPanel, &language::ProblemsPanel::goTo, this, [this](int line, int column) { goToLine(line, column); });
    connect(m_problemsPanel, &language::ProblemsPanel::applyFix, this, [this](const language::Fix& fix) {
        // Only a fix made for the text as it is now: one step of undo.
        if (!m_liveCheck->upToDate()) {
            // The positions of a fix made for older text may no longer fit, so the fix is dropped
            // and the text checked again.
            m_liveCheck->checkNow();
            return;
        }
        const QTextBlock block = txtEditor->document()->findBlockByNumber(fix.line);
        // block.length() counts the line's end mark, so a line holding "echo" has length 5 and a
        // fix may reach column 4 at most. Without the - 1 a fix could swallow the line end and
        // join two lines.
        if (!editable() || !block.isValid() || fix.column + fix.length > block.length() - 1)
            return;
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + fix.column);
        // KeepAnchor selects the range from column to column + length, and insertText replaces it;
        // with a length of 0 nothing is selected and the text is just inserted.
        cursor.setPosition(block.position() + fix.column + fix.length, QTextCursor::KeepAnchor);
        cursor.insertText(fix.text);
        m_liveCheck->checkNow();
    });

    m_problemsStatus = new QLabel(statusBar());
    m_problemsStatus->setObjectName(QStringLiteral("lblProblems"));
    m_problemsStatus->setToolTip(QStringLiteral("Problems the check found in the text (View > Problems lists them)"));
    m_problemsStatus->setContentsMargins(4, 0, 4, 0);
    statusBar()->addPermanentWidget(m_problemsStatus);

    // View > Problems shows and hides the panel; the panel's own close box unticks it.
    if (auto* view = menuBar()->findChild<QMenu*>(QStringLiteral("mnuView"))) {
        QAction* a = m_problemsPanel->toggleViewAction();
        a->setText(QStringLiteral("&Problems"));
        a->setObjectName(QStringLiteral("mnuViewProblems"));
        a->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+M")));
        a->setProperty(forms::HelpContextID, language::RulesTopic);
        view->addSeparator();
        view->addAction(a);
        connect(a, &QAction::toggled, this, [this](bool on) {
            m_services.settings->set(App, Section, QStringLiteral("Panel"), on ? QStringLiteral("1") : QStringLiteral("0"));
        });
    }
    if (auto* options = menuBar()->findChild<QMenu*>(QStringLiteral("mnuOptions"))) {
        options->addSeparator();
        QAction* a = options->addAction(QStringLiteral("C&hecks..."));
        a->setObjectName(QStringLiteral("mnuOptionsChecks"));
        a->setProperty(forms::HelpContextID, language::RulesTopic);
        connect(a, &QAction::triggered, this, &frmBatEditor::chooseChecks);
    }
    if (settings.get(App, Section, QStringLiteral("Panel"), QStringLiteral("0")) == QLatin1String("1"))
        m_problemsPanel->show();

    connect(m_liveCheck, &language::LiveCheck::checked, this, &frmBatEditor::showProblems);
    // Called once by hand, so that the label does not wait for the next check to report. The
    // label, the panel and the check must exist by now, as showProblems uses all three.
    showProblems();
}

void frmBatEditor::showProblems()
{
    const std::vector<language::Diagnostic>& found = m_liveCheck->diagnostics();
    // The gutter shows the most severe mark of a line first.
    std::vector<BatchEdit::Mark> marks;
    marks.reserve(found.size());
    for (std::size_t k = 0; k < found.size();) {
        std::size_t end = k;
        while (end < found.size() && found[end].line == found[k].line)
            ++end;
        for (const language::Severity s : {language::Severity::Error, language::Severity::Warning, language::Severity::Note})
            for (std::size_t i = k; i < end; ++i)
                if (found[i].severity() == s)
                    marks.push_back({found[i].line, found[i].column, found[i].length, colorOf(s)});
        k = end;
    }
    txtEditor->setMarks(std::move(marks));
    m_problemsPanel->setDiagnostics(found);
    // An empty label means the check is off, and the long-file message keeps a text that was not
    // followed from being reported as having no problems.
    if (!m_liveCheck->isEnabled())
        m_problemsStatus->setText(QString());
    else if (m_liveCheck->tooLongToFollow() && found.empty())
        m_problemsStatus->setText(QStringLiteral("Not checked as you type (a long file): Check Batch checks it"));
    else
        m_problemsStatus->setText(countText(language::tally(found)));
}

void frmBatEditor::chooseChecks()
{
    frmChecks dlg(m_liveCheck->rulesInUse(), m_liveCheck->isEnabled(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const language::RuleSet rules = dlg.rules();
    // Compared before setRules below, which replaces the rules in use. An unchanged choice is not
    // written to the settings.
    if (rules != m_liveCheck->rulesInUse())
        m_services.settings->set(App, Section, QStringLiteral("Off"), rules.toSetting());
    if (dlg.live() != m_liveCheck->isEnabled())
        m_services.settings->set(App, Section, QStringLiteral("Live"), dlg.live() ? QStringLiteral("1") : QStringLiteral("0"));
    m_liveCheck->setRules(rules);
    m_liveCheck->setEnabled(dlg.live());
}
