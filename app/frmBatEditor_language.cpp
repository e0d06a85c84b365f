// SPDX-License-Identifier: GPL-3.0-or-later
// The batch language (language/ and language/ui/): the labels of the text, Go to Label, Check
// Batch and the check before a run; Rename Label and Find References; the live check with its
// marks in the text, the Problems panel, the count in the status bar and Options > Checks.
#include "frmBatEditor.h"
#include "platform/programname.h"

#include "language/ui/frmReferences.h"
#include "editor/standins.h"
#include "language/labelrename.h"
#include "language/targetcheck.h"
#include "language/ui/frmCheck.h"
#include "language/ui/frmChecks.h"
#include "language/ui/frmLabels.h"
#include "language/ui/labeltracker.h"
#include "language/ui/livecheck.h"
#include "language/ui/problemspanel.h"
#include "platform/qt/forms.h"
#include "platform/ui.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTreeView>

// Connects the batch language services to the editor window: jumps to labels, renaming,
// references, and the list of problems. Label commands read the parsed script, either from the
// label tracker or from the editor itself, and end in goToLine or in an edit through a cursor.
// Problems come from the live check, whose checked signal leads to showProblems, which passes one
// list on to the gutter marks, the panel and the status bar. wireLabelCommands must run before
// labels() is used, and makeProblemsPanel before wireProblems, which connects to the panel. Rule
// choices and the panel's visibility are kept in the settings.
void frmBatEditor::wireLabelCommands()
{
    m_labelTracker = new language::LabelTracker(txtEditor, this);
}

const language::Script& frmBatEditor::labels() { return m_labelTracker->index(); }

void frmBatEditor::goToLine(int line, int column)
{
    const QTextBlock block =
        txtEditor->document()->findBlockByNumber(std::clamp(line, 0, txtEditor->document()->blockCount() - 1));
    QTextCursor cursor(block);
    // A block's length counts its separator, hence the -1: "echo" has length 5, so column 9 ends
    // up at 4, just after the last letter.
    cursor.setPosition(block.position() + std::clamp(column, 0, block.length() - 1));
    txtEditor->setTextCursor(cursor);
    txtEditor->centerCursor();
    txtEditor->setFocus();
}

void frmBatEditor::GoToLabel()
{
    std::vector<language::Label> found = labels().labels();
    if (found.empty()) {
        tell(QStringLiteral("This batch file has no labels."));
        return;
    }
    language::frmLabels dlg(std::move(found), labels().lineCount(), this);
    // An accepted dialog can still have no line chosen, which a negative number shows.
    if (dlg.exec() == QDialog::Accepted && dlg.chosenLine() >= 0)
        goToLine(dlg.chosenLine(), 0);
}

void frmBatEditor::CheckBatch()
{
    // The list the Problems panel shows, checked now if a change is waiting, with every rule
    // that is on (also when the live check is off).
    const bool live = m_liveCheck->isEnabled();
    // The check is switched on just for this call and off again below; the stored setting is not
    // touched.
    if (!live)
        m_liveCheck->setEnabled(true);
    std::vector<language::Diagnostic> problems = m_liveCheck->checkNow();
    if (!live)
        m_liveCheck->setEnabled(false);
    // A line feed inside a line is the widget's stand-in, which the text the rules read has not.
    if (m_liveCheck->rulesInUse().isOn(language::Rule::LineFeedInLine)) {
        for (const int line : editor::linesWithLineFeeds(txtEditor->document())) {
            language::Diagnostic d;
            d.rule = language::Rule::LineFeedInLine;
            d.line = line;
            d.length = 1;
            d.message = QStringLiteral("a line feed (LF) inside the line - cmd reads it as a line break, so the rest "
                                       "of the line runs as a command of its own");
            problems.push_back(std::move(d));
        }
        // The added entries stand at the end of the list and have to be merged into line order.
        language::sortByLine(problems, txtEditor->document()->blockCount());
    }
    if (problems.empty()) {
        tell(QStringLiteral("No problems found."));
        return;
    }
    language::frmCheck dlg(problems, this);
    dlg.exec();
    if (dlg.outcome() == language::frmCheck::GoToLine)
        goToLine(dlg.chosen().line, dlg.chosen().column);
}

// Returns true when the run may go ahead: no jump target is missing, or the user chose to run
// anyway. Going to a line and cancelling both stop the run.
bool frmBatEditor::CheckTargetsBeforeRun()
{
    std::vector<language::Problem> missing = language::missingTargets(labels());
    if (missing.empty())
        return true;
    language::frmCheck dlg(std::move(missing), language::frmCheck::BeforeRun, this);
    dlg.exec();
    switch (dlg.outcome()) {
    case language::frmCheck::RunAnyway:
        return true;
    case language::frmCheck::GoToLine:
        // In the run mode the editor is then shown, at the line.
        gblnShowEditor = true;
        goToLine(dlg.chosen().line, dlg.chosen().column);
        return false;
    case language::frmCheck::Cancelled:
        break;
    }
    return false;
}

// ----------------------------------------------------------------

std::optional<QString> frmBatEditor::labelAtCaret()
{
    const QTextCursor cursor = txtEditor->textCursor();
    // Works on a label itself as well as on a jump to one. A jump whose label is not defined gets
    // its own message, so callers only receive names that the script defines.
    const auto at = language::labelAt(txtEditor->script(), cursor.blockNumber(), cursor.block().text(),
                                      cursor.positionInBlock());
    if (!at) {
        tell(QStringLiteral("Put the caret on a label or on a GOTO or CALL to one."));
        return std::nullopt;
    }
    if (!at->defined) {
        tell(QStringLiteral("This batch file has no label :%1.").arg(at->name));
        return std::nullopt;
    }
    return at->name;
}

void frmBatEditor::RenameLabel()
{
    if (!editable())
        return;
    const std::optional<QString> name = labelAtCaret();
    // The service that asks for text may be absent; the command then ends quietly.
    if (!name || !m_services.texts)
        return;
    QString typed = *name;
    for (;;) {
        const std::optional<QString> answer = m_services.texts->ask(
            this, QStringLiteral("Rename Label"), QStringLiteral("New name of the label :%1:").arg(*name), typed);
        if (!answer)
            return;
        // The trimmed answer becomes the next proposal, so a refused name can be corrected instead
        // of typed anew.
        typed = answer->trimmed();
        const QString refusal = language::renameRefusal(txtEditor->script(), *name, typed);
        if (refusal.isEmpty())
            break;
        m_services.messages->show(this, refusal, platform::mb::OkOnly | platform::mb::Exclamation,
                                  QStringLiteral("Rename Label"));
    }
    // The comparison is case-sensitive: an unchanged name makes no edit and no undo step, while
    // "loop" to "Loop" goes on.
    if (typed == *name)
        return;
    QTextBlock block = txtEditor->document()->firstBlock();
    const std::vector<language::TextEdit> spans =
        language::renameSpans(txtEditor->script(), *name, [&block](int line) {
            // The block only moves forward from call to call, which spares a search from the top
            // for each line. Lines must therefore be asked for in ascending order; an earlier line
            // would get an empty string.
            while (block.isValid() && block.blockNumber() < line)
                block = block.next();
            return block.isValid() && block.blockNumber() == line ? block.text() : QString();
        });
    if (spans.empty())
        return;
    // The positions of every span first, then the edits from the last: one step of Undo.
    std::vector<std::pair<int, int>> places;
    for (const language::TextEdit& e : spans) {
        const QTextBlock b = txtEditor->document()->findBlockByNumber(e.line);
        places.emplace_back(b.position() + e.column, e.length);
    }
    QTextCursor cursor(txtEditor->document());
    cursor.beginEditBlock();
    // Going backwards keeps the stored positions valid. With spans at 10 and 50 and a new name
    // three characters longer, replacing the one at 10 first would move the other to 53. This
    // relies on the spans being in text order.
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        cursor.setPosition(it->first);
        // Selects the old name, so that insertText replaces it.
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.insertText(typed);
    }
    cursor.endEditBlock();
}

void frmBatEditor::FindReferences()
{
    const std::optional<QString> name = labelAtCaret();
    if (!name)
        return;
    const std::vector<language::Jump> jumps = language::referencesOf(txtEditor->script(), *name);
    if (jumps.empty()) {
        tell(QStringLiteral("No GOTO or CALL jumps to :%1.").arg(*name));
        return;
    }
    std::vector<language::frmReferences::Row> rows;
    QTextBlock block = txtEditor->document()->firstBlock();
    for (const language::Jump& j : jumps) {
        // One forward walk serves the whole list, which needs the jumps in line order. Two jumps
        // in the same line leave the block where it is and get the same text.
        while (block.isValid() && block.blockNumber() < j.line)
            block = block.next();
        rows.push_back({j.line, j.column, block.text()});
    }
    language::frmReferences dlg(*name, std::move(rows), this);
    if (dlg.exec() == QDialog::Accepted && dlg.chosen())
        goToLine(dlg.chosen()->line, dlg.chosen()->column);
}

// ----------------------------------------------------------------

namespace {

// App and Section locate the stored values "Off", "Live" and "Panel", which are read in
// wireProblems and written further down.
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
    // Notes leave the switch and get this blue.
    return QColor(0x30, 0x70, 0xd0);
}

// Builds the status bar text and leaves out zero counts: 1 error, 0 warnings and 3 notes give "1
// error, 3 notes".
QString countText(const language::Tally& t)
{
    if (t.errors == 0 && t.warnings == 0 && t.notes == 0)
        return QStringLiteral("No problems");
    QStringList parts;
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
    // The check is on unless "0" is stored, so a missing value means on.
    m_liveCheck->setEnabled(settings.get(App, Section, QStringLiteral("Live"), QStringLiteral("1")) != QLatin1String("0"));
    m_liveCheck->setDocumentCodePage(m_document.codePage());

    connect(m_problemsPanel, &language::ProblemsPanel::goTo, this, [this](int line, int column) { goToLine(line, column); });
    connect(m_problemsPanel, &language::ProblemsPanel::applyFix, this, [this](const language::Fix& fix) {
        // Only a fix made for the text as it is now: one step of undo.
        if (!m_liveCheck->upToDate()) {
            // The text has changed since the fix was made, so its line and column may point
            // elsewhere. The fix is dropped and the list renewed.
            m_liveCheck->checkNow();
            return;
        }
        // Such a fix concerns the code page of the text, not a span in a line, so the replacement
        // below is skipped.
        if (!fix.codePage.isEmpty())
            return keepTextInCodePage(fix.codePage);
        const QTextBlock block = txtEditor->document()->findBlockByNumber(fix.line);
        // The span must end within the line's text, without the separator. In a line of 10
        // characters, column 7 with length 3 fits and length 4 is refused.
        if (!editable() || !block.isValid() || fix.column + fix.length > block.length() - 1)
            return;
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + fix.column);
        cursor.setPosition(block.position() + fix.column + fix.length, QTextCursor::KeepAnchor);
        cursor.insertText(fix.text);
        // Checks again at once, so that the next fix is not turned down as outdated.
        m_liveCheck->checkNow();
    });

    m_problemsStatus = new QLabel(statusBar());
    m_problemsStatus->setObjectName(QStringLiteral("lblProblems"));
    m_problemsStatus->setToolTip(QStringLiteral("Problems the check found in the text (View > Problems lists them)"));
    m_problemsStatus->setContentsMargins(4, 0, 4, 0);
    statusBar()->addPermanentWidget(m_problemsStatus);

    if (settings.get(App, Section, QStringLiteral("Panel"), QStringLiteral("0")) == QLatin1String("1"))
        m_problemsPanel->show();

    connect(m_liveCheck, &language::LiveCheck::checked, this, &frmBatEditor::showProblems);
    // Fills the marks, the panel and the label from the present list, without waiting for the
    // first signal.
    showProblems();
}

// Made with the menus, whose View > Problems is the panel's own toggle: the panel's close box
// unticks it.
language::ProblemsPanel* frmBatEditor::makeProblemsPanel()
{
    // The panel is made on the first call; later calls return the same one. It starts hidden, and
    // wireProblems shows it if the setting says so.
    if (!m_problemsPanel) {
        m_problemsPanel = new language::ProblemsPanel(this);
        addDockWidget(Qt::BottomDockWidgetArea, m_problemsPanel);
        m_problemsPanel->hide();
    }
    return m_problemsPanel;
}

void frmBatEditor::problemsPanelShown(bool on)
{
    m_services.settings->set(App, Section, QStringLiteral("Panel"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmBatEditor::showProblems()
{
    const std::vector<language::Diagnostic>& found = m_liveCheck->diagnostics();
    // The gutter shows the most severe mark of a line first.
    std::vector<editor::BatchEdit::Mark> marks;
    marks.reserve(found.size());
    for (std::size_t k = 0; k < found.size();) {
        std::size_t end = k;
        while (end < found.size() && found[end].line == found[k].line)
            ++end;
        // One pass per severity keeps the order within each: a note, an error and a warning in one
        // line come out as error, warning, note.
        for (const language::Severity s : {language::Severity::Error, language::Severity::Warning, language::Severity::Note})
            for (std::size_t i = k; i < end; ++i)
                if (found[i].severity() == s)
                    marks.push_back({found[i].line, found[i].column, found[i].length, colorOf(s),
                                     QLatin1String(found[i].code()) + QStringLiteral(": ") + found[i].message});
        k = end;
    }
    txtEditor->setMarks(editor::BatchEdit::MarkKind::Problem, std::move(marks));
    // The panel gets the list in its own order, not regrouped by severity.
    m_problemsPanel->setDiagnostics(found);
    // An empty label tells a check that is off from one that found nothing, which reads "No
    // problems".
    if (!m_liveCheck->isEnabled())
        m_problemsStatus->setText(QString());
    else
        m_problemsStatus->setText(countText(language::tally(found)));
}

void frmBatEditor::chooseChecks()
{
    language::frmChecks dlg(m_liveCheck->rulesInUse(), m_liveCheck->isEnabled(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const language::RuleSet rules = dlg.rules();
    // Only values that differ are written, so both comparisons must come before the live check
    // takes over the new ones below.
    if (rules != m_liveCheck->rulesInUse())
        m_services.settings->set(App, Section, QStringLiteral("Off"), rules.toSetting());
    if (dlg.live() != m_liveCheck->isEnabled())
        m_services.settings->set(App, Section, QStringLiteral("Live"), dlg.live() ? QStringLiteral("1") : QStringLiteral("0"));
    // The rules go in before the switch, as in wireProblems, so a check turned on here starts with
    // the new set.
    m_liveCheck->setRules(rules);
    m_liveCheck->setEnabled(dlg.live());
}
