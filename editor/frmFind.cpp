// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmFind.h"

#include "platform/qt/forms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace editor {

namespace {
// Builds the dialog, hands out what the user entered and passes button clicks on as signals; the
// search itself is left to whoever is connected. Edits to the search text and to the options other
// than wrapping run through updateButtons, which enables the buttons, resets the message line and
// emits patternChanged. The progress and result of a count go to that same line, with Stop
// Counting beside it until the count ends.
constexpr int FindTopic = 720;
constexpr int ReplaceTopic = 721;
} // namespace

frmFind::frmFind(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFind"));
    setModal(false);

    auto* findLabel = new QLabel(tr("F&ind what:"), this);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    findLabel->setBuddy(txtFind);
    m_replaceLabel = new QLabel(tr("Replace wi&th:"), this);
    txtReplace = new QLineEdit(this);
    txtReplace->setObjectName(QStringLiteral("txtReplace"));
    m_replaceLabel->setBuddy(txtReplace);

    chkMatchCase = new QCheckBox(tr("Match &case"), this);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    chkWholeWord = new QCheckBox(tr("&Whole word"), this);
    chkWholeWord->setObjectName(QStringLiteral("chkWholeWord"));
    chkWrap = new QCheckBox(tr("Wrap aroun&d"), this);
    chkWrap->setObjectName(QStringLiteral("chkWrap"));
    chkWrap->setChecked(true);
    chkRegex = new QCheckBox(tr("Regular e&xpression"), this);
    chkRegex->setObjectName(QStringLiteral("chkRegex"));
    chkHighlight = new QCheckBox(tr("&Highlight all matches"), this);
    chkHighlight->setObjectName(QStringLiteral("chkHighlight"));
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto button = [this](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // A dialog's push buttons are auto-default unless told otherwise, and the focused one
        // would then take the Enter key. With this off, Enter in a text box goes to Find Next, the
        // default set below.
        b->setAutoDefault(false);
        return b;
    };
    cmdFindNext = button(tr("Find &Next"), "cmdFindNext");
    cmdFindNext->setDefault(true);
    cmdFindPrevious = button(tr("Find &Previous"), "cmdFindPrevious");
    cmdReplace = button(tr("&Replace"), "cmdReplace");
    cmdReplaceAll = button(tr("Replace &All"), "cmdReplaceAll");
    // Close has no Alt letter: C belongs to Match case, and each letter in this dialog is used
    // once.
    cmdClose = button(tr("Close"), "cmdClose");
    cmdStopCount = button(tr("&Stop Counting"), "cmdStopCount");
    cmdStopCount->hide();

    auto* grid = new QGridLayout;
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(txtFind, 0, 1);
    grid->addWidget(m_replaceLabel, 1, 0);
    grid->addWidget(txtReplace, 1, 1);
    auto* options = new QVBoxLayout;
    options->addWidget(chkMatchCase);
    options->addWidget(chkWholeWord);
    options->addWidget(chkWrap);
    options->addWidget(chkRegex);
    options->addWidget(chkHighlight);
    options->addStretch();
    grid->addLayout(options, 2, 0, 1, 2);
    auto* count = new QHBoxLayout;
    count->addWidget(lblMessage, 1);
    count->addWidget(cmdStopCount);
    grid->addLayout(count, 3, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cmdFindNext, cmdFindPrevious, cmdReplace, cmdReplaceAll, cmdClose})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addLayout(grid, 1);
    top->addLayout(buttons);

    connect(cmdFindNext, &QPushButton::clicked, this, &frmFind::findNext);
    connect(cmdFindPrevious, &QPushButton::clicked, this, &frmFind::findPrevious);
    connect(cmdReplace, &QPushButton::clicked, this, &frmFind::replaceOne);
    connect(cmdReplaceAll, &QPushButton::clicked, this, &frmFind::replaceAll);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::hide);
    connect(txtFind, &QLineEdit::textChanged, this, &frmFind::updateButtons);
    connect(cmdStopCount, &QPushButton::clicked, this, &frmFind::stopCount);
    // Wrapping is left out: it changes where a search goes on, not what matches.
    for (QCheckBox* c : {chkMatchCase, chkWholeWord, chkRegex, chkHighlight})
        connect(c, &QCheckBox::toggled, this, &frmFind::updateButtons);
    // Sets the title, help topic and visible rows for plain finding. start also shows the dialog,
    // so it is hidden again at once.
    start(false, QString());
    hide();
}

void frmFind::start(bool replacing, const QString& text)
{
    m_replacing = replacing;
    setWindowTitle(replacing ? tr("Replace") : tr("Find"));
    setProperty(platform::HelpContextID, replacing ? ReplaceTopic : FindTopic);
    m_replaceLabel->setVisible(replacing);
    txtReplace->setVisible(replacing);
    cmdReplace->setVisible(replacing);
    cmdReplaceAll->setVisible(replacing);
    // An empty text keeps what was last looked for.
    if (!text.isEmpty())
        txtFind->setText(text);
    // Needed even after setText, which signals nothing when the text stays the same: this also
    // clears an old count from the message line.
    updateButtons();
    adjustSize();
    show();
    // A modeless dialog may already be open behind another window, where show alone changes
    // nothing.
    raise();
    activateWindow();
    txtFind->setFocus();
    txtFind->selectAll();
}

QString frmFind::findText() const { return txtFind->text(); }
QString frmFind::replaceText() const { return txtReplace->text(); }
void frmFind::setFindText(const QString& text) { txtFind->setText(text); }
editor::Options frmFind::options() const
{
    // Given by position: the order has to be the one in which Options takes them.
    return {chkMatchCase->isChecked(), chkWholeWord->isChecked(), chkRegex->isChecked()};
}
bool frmFind::highlightAll() const { return chkHighlight->isChecked(); }

void frmFind::showCounting(int linesDone, int lines, qint64 matchesSoFar)
{
    // The product is made in 64 bits, as linesDone * 100 passes the int range beyond 21,474,836
    // lines. 50 of 200 lines give 25%; no lines give 0 rather than a division by zero.
    lblMessage->setText(tr("Counting matches... %1% (%2 so far)")
                            .arg(lines > 0 ? qint64(linesDone) * 100 / lines : 0)
                            .arg(matchesSoFar));
    cmdStopCount->show();
}

void frmFind::showCount(qint64 matches)
{
    lblMessage->setText(matches == 1 ? tr("1 match") : tr("%1 matches").arg(matches));
    cmdStopCount->hide();
}

void frmFind::showStopped()
{
    lblMessage->setText(tr("Counting stopped."));
    cmdStopCount->hide();
}

void frmFind::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    emit patternChanged();
}

void frmFind::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    emit patternChanged();
}
bool frmFind::wrap() const { return chkWrap->isChecked(); }

// An empty text finds nothing: the buttons say so before a click does.
// A regular expression that does not read as one says why as it is typed.
void frmFind::updateButtons()
{
    const editor::Pattern pattern(findText(), options());
    const bool any = !txtFind->text().isEmpty();
    const bool bad = pattern.problem() == editor::Pattern::BadExpression;
    // Only the text decides here: a bad expression leaves the buttons enabled and is explained in
    // the message instead.
    for (QPushButton* b : {cmdFindNext, cmdFindPrevious, cmdReplace, cmdReplaceAll})
        b->setEnabled(any);
    lblMessage->setText(bad ? pattern.problemText() : QString());
    cmdStopCount->hide();
    // Last, so that a receiver that starts a count from this signal can show its progress without
    // the reset above wiping it.
    emit patternChanged();
}

} // namespace editor
