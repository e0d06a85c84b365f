// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmParams.h"

#include "platform/qt/forms.h"
#include "resources/resources.h"

#include <QCompleter>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace run {

namespace {

// Asks for a batch's parameters, or only for a confirmation, in one dialog of fixed size. The
// constructor lays out the parameters form, apply fits it to a prompt, and offerParameters adds a
// list of earlier entries; both belong before the dialog is shown. OK goes through
// acceptParameters, which sets m_ok; Cancel and Edit leave it false. The text and the ticks are
// read back through Text, pauseTicked and upperTicked.
const int ClientWidthTwips = 7170;
// A twip is 1/1440 inch, so at 96 dpi 15 of them make a pixel and the form is 478 x 101 pixels.
const int ClientHeightTwips = 1515;

} // namespace

frmParams::frmParams(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowContextHelpButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmParams"));
    setWindowTitle(QStringLiteral("Batch File Parameters"));
    setWindowIcon(platform::resources::quillanIcon());

    // Created in tab order; the labels take no focus.
    lblUsage = new QLabel(QStringLiteral("This batch file may require some parameters to operate correctly."), this);
    lblUsage->setObjectName(QStringLiteral("lblUsage"));
    lblUsage->setWordWrap(true);
    lblUsage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    platform::place(lblUsage, 720, 240, 6375, 255);
    platform::setHelpNumbers(lblUsage, 0, 2040);

    lblParams = new QLabel(QStringLiteral("Enter parameters:"), this);
    lblParams->setObjectName(QStringLiteral("lblParams"));
    platform::place(lblParams, 120, 720, 1335, 255);

    txtParams = new QLineEdit(this);
    txtParams->setObjectName(QStringLiteral("txtParams"));
    platform::place(txtParams, 1440, 720, 5655, 285);
    platform::setHelpNumbers(txtParams, 2000, 2015);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    platform::place(cmdCancel, 6000, 1080, 1095, 375);
    platform::setHelpNumbers(cmdCancel, 2000, 5000);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    platform::place(cmdOK, 4800, 1080, 1095, 375);
    platform::setHelpNumbers(cmdOK, 2000, 5010);

    cmdEdit = new QPushButton(QStringLiteral("Edit Bat File"), this);
    cmdEdit->setObjectName(QStringLiteral("cmdEdit"));
    platform::place(cmdEdit, 3600, 1080, 1095, 375);
    platform::setHelpNumbers(cmdEdit, 2000, 2010);
    // Stays hidden unless apply gets a prompt with showEdit set.
    cmdEdit->hide();

    chkUpper = new QCheckBox(QStringLiteral("Uppercase"), this);
    chkUpper->setObjectName(QStringLiteral("chkUpper"));
    // This tick, like the one of Pause, stands when the prompt has no value for the box.
    chkUpper->setChecked(true);
    platform::place(chkUpper, 120, 1200, 1215, 255);
    platform::setHelpNumbers(chkUpper, 2000, 2030);

    chkPause = new QCheckBox(QStringLiteral("Pause"), this);
    chkPause->setObjectName(QStringLiteral("chkPause"));
    chkPause->setChecked(true);
    platform::place(chkPause, 1380, 1200, 855, 255);
    platform::setHelpNumbers(chkPause, 2000, 2020);

    imgQuillan = new QLabel(this);
    imgQuillan->setObjectName(QStringLiteral("imgQuillan"));
    imgQuillan->setPixmap(platform::resources::quillanPicture());
    imgQuillan->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    platform::place(imgQuillan, 120, 120, 480, 480);

    // Cancel comes before OK. showEvent lists the controls in this same order, so a change here
    // belongs there too.
    setTabOrder(txtParams, cmdCancel);
    setTabOrder(cmdCancel, cmdOK);
    setTabOrder(cmdOK, cmdEdit);
    setTabOrder(cmdEdit, chkUpper);
    setTabOrder(chkUpper, chkPause);

    connect(cmdOK, &QPushButton::clicked, this, &frmParams::acceptParameters);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdEdit, &QPushButton::clicked, this, &frmParams::chooseEdit);

    platform::setClientSize(this, ClientWidthTwips, ClientHeightTwips);
    platform::fitCaptions(this);
    platform::centre(this);
    m_ok = false;
}

// top is in twips, while x is kept as it is, in pixels.
void frmParams::moveTop(QWidget* w, int top)
{
    w->move(w->x(), platform::toPixels(top, logicalDpiY()));
}

QString frmParams::Text() const { return txtParams->text(); }

bool frmParams::pauseTicked() const { return chkPause->isChecked(); }

bool frmParams::upperTicked() const { return chkUpper->isChecked(); }

void frmParams::offerParameters(const QStringList& used)
{
    if (used.isEmpty())
        return;
    // Offered below the box (Down opens the list); the box itself starts empty.
    auto* completer = new QCompleter(used, txtParams);
    completer->setObjectName(QStringLiteral("cmpParams"));
    // Unfiltered: the list shows all earlier entries, whatever has been typed. The text box is the
    // completer's parent and deletes it when another one is set.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    txtParams->setCompleter(completer);
}

void frmParams::apply(const run::Prompt& prompt)
{
    if (!prompt.caption.isEmpty())
        setWindowTitle(prompt.caption);
    if (!prompt.usage.isEmpty())
        lblUsage->setText(prompt.usage);
    // Tests whether there is a value, not what it is: an optional that holds false gets past this
    // and clears the tick, an empty one leaves the box alone.
    if (prompt.uppercase)
        chkUpper->setChecked(*prompt.uppercase);
    if (prompt.pause)
        chkPause->setChecked(*prompt.pause);
    cmdEdit->setVisible(prompt.showEdit);
    // The picture and the text move down into the room of the hidden parameters row, at 96 dpi to
    // 24 and 32 pixels from the top. Nothing here undoes this, so a dialog that showed a
    // confirmation cannot go back to asking for parameters.
    if (prompt.kind == run::Prompt::Confirmation) {
        moveTop(imgQuillan, 360);
        moveTop(lblUsage, 480);
        txtParams->hide();
        lblParams->hide();
    }
}

void frmParams::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The first control in tab order that is shown takes the focus.
    for (QWidget* w : {static_cast<QWidget*>(txtParams), static_cast<QWidget*>(cmdCancel),
                       static_cast<QWidget*>(cmdOK), static_cast<QWidget*>(cmdEdit),
                       static_cast<QWidget*>(chkUpper), static_cast<QWidget*>(chkPause)}) {
        // isVisibleTo asks whether the control itself is hidden, whatever the state of the dialog.
        // In a confirmation the text box is skipped and Cancel gets the focus.
        if (w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void frmParams::acceptParameters()
{
    m_ok = true;
    // The box itself is changed, before the dialog closes, so Text returns the uppercase form:
    // "a.txt /s" is read back as "A.TXT /S". In a confirmation the hidden box is normally empty
    // and stays so.
    if (chkUpper->isChecked())
        txtParams->setText(txtParams->text().toUpper());
    accept();
}

void frmParams::chooseEdit()
{
    // Edit ends the dialog with the same result as Cancel, and m_ok stays false; only this signal
    // tells the two apart. It goes out before the dialog is closed.
    emit editChosen();
    reject();
}

} // namespace run
