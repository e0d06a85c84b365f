// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmOptions.h"

#include "editor/editortext.h"
#include "editor/standins.h"
#include "editor/textpieces.h"
#include "platform/qt/forms.h"
#include "resources/resources.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <limits>

namespace directives {

namespace {

constexpr int UsageMaxLength = 78;
constexpr int HelpContext = 3000;

// The length of a widget-form text when its line breaks are written as CR LF.
qsizetype editorLength(const QString& widgetText)
{
    qsizetype n = widgetText.size();
    for (QChar c : widgetText)
        if (c.unicode() == u'\n' || c.unicode() == 0x2029 || c.unicode() == 0x2028)
            ++n;
    return n;
}

} // namespace

// ---------------------------------------------------------------- LimitedTextBox

LimitedTextBox::LimitedTextBox(int maxLength, QWidget* parent) : QPlainTextEdit(parent), m_maxLength(maxLength) {}

// Typed and pasted characters of the stand-in ranges are marked literal, and stay themselves.
QString LimitedTextBox::text() const { return editor::DocumentPieces(document()).all(); }

void LimitedTextBox::setText(const QString& text) { setPlainText(editor::toWidget(text)); }

qsizetype LimitedTextBox::length() const
{
    // Every block but the last ends in a break of two characters.
    const QTextDocument* d = document();
    return d->characterCount() - 1 + (d->blockCount() - 1);
}

qsizetype LimitedTextBox::selectedLength() const { return editorLength(textCursor().selectedText()); }

void LimitedTextBox::keyPressEvent(QKeyEvent* event)
{
    const bool isBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    qsizetype inserted = 0;
    if (isBreak) {
        inserted = 2;
    } else if (!event->text().isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        for (QChar c : event->text())
            if (c.unicode() >= 32 && c.unicode() != 127)
                ++inserted;
    }
    if (inserted > 0 && length() - selectedLength() + inserted > m_maxLength) {
        event->accept();   // full: the key is swallowed, as a limited box does
        return;
    }
    if (isBreak) {
        // Shift+Enter would make a line separator inside the block; a break is a break here.
        textCursor().insertBlock();
        ensureCursorVisible();
        event->accept();
        return;
    }
    if (inserted > 0 && editor::anyInRange(event->text())) {
        QTextCursor cursor = textCursor();
        editor::insertFromOutside(cursor, event->text());
        setTextCursor(cursor);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedTextBox::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    // As much of the text as there is room for, each line break counted as the two characters
    // it becomes.
    const QString incoming = source->text();
    qsizetype room = m_maxLength - (length() - selectedLength());
    qsizetype take = 0;
    while (take < incoming.size()) {
        const char16_t c = incoming[take].unicode();
        const bool crLf = c == u'\r' && take + 1 < incoming.size() && incoming[take + 1] == u'\n';
        const qsizetype need = crLf || c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029 ? 2 : 1;
        if (need > room)
            break;
        room -= need;
        take += crLf ? 2 : 1;
    }
    // Keep a surrogate pair whole.
    if (take > 0 && take < incoming.size() && incoming[take - 1].isHighSurrogate())
        --take;
    if (take == 0 && !textCursor().hasSelection())
        return;
    QTextCursor cursor = textCursor();
    editor::insertFromOutside(cursor, incoming.left(take));
    setTextCursor(cursor);
    ensureCursorVisible();
}

// ---------------------------------------------------------------- frmOptions

frmOptions::frmOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Batch File Options"));
    setWindowIcon(platform::resources::quillanIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    platform::setClientSize(this, 5745, 2715);

    Label1 = new QLabel(QStringLiteral("Batch &Title:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    platform::place(Label1, 120, 120, 1095, 255);

    txtTitle = new QLineEdit(this);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    // No limit of its own: a long title read from the text must survive OK whole.
    txtTitle->setMaxLength(std::numeric_limits<int>::max());
    platform::place(txtTitle, 1200, 120, 4455, 285);
    platform::setHelpNumbers(txtTitle, HelpContext, 5030);
    Label1->setBuddy(txtTitle);

    Label2 = new QLabel(QStringLiteral("Batch &Usage:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    platform::place(Label2, 120, 480, 1095, 255);

    txtUsage = new LimitedTextBox(UsageMaxLength, this);
    txtUsage->setObjectName(QStringLiteral("txtUsage"));
    txtUsage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtUsage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtUsage->setTabChangesFocus(true);
    platform::place(txtUsage, 1200, 480, 4455, 495);
    platform::setHelpNumbers(txtUsage, HelpContext, 5040);
    Label2->setBuddy(txtUsage);

    Frame1 = new QGroupBox(QStringLiteral("Flags"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    platform::place(Frame1, 75, 1080, 5535, 1095);

    chkUcase = new QCheckBox(QStringLiteral("&Make command line parameters uppercase."), Frame1);
    chkUcase->setObjectName(QStringLiteral("chkUcase"));
    platform::place(chkUcase, 240, 270, 3975, 255);
    platform::setHelpNumbers(chkUcase, HelpContext, 5050);

    chkPause = new QCheckBox(QStringLiteral("&Pause for key after executing."), Frame1);
    chkPause->setObjectName(QStringLiteral("chkPause"));
    platform::place(chkPause, 240, 600, 2415, 255);
    platform::setHelpNumbers(chkPause, HelpContext, 5020);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    platform::place(cmdOK, 3120, 2280, 1200, 345);
    platform::setHelpNumbers(cmdOK, HelpContext, 5010);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    platform::place(cmdCancel, 4440, 2280, 1200, 345);
    platform::setHelpNumbers(cmdCancel, HelpContext, 5000);

    // Neither button is the default: Enter never presses OK.
    for (QPushButton* b : {cmdOK, cmdCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    setTabOrder(txtTitle, txtUsage);
    setTabOrder(txtUsage, chkUcase);
    setTabOrder(chkUcase, chkPause);
    setTabOrder(chkPause, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    txtTitle->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, [this] {
        m_ok = true;
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_ok = false;
    platform::fitCaptions(this);
    platform::centre(this);
}

void frmOptions::keyPressEvent(QKeyEvent* event)
{
    // Cancel is not bound to Esc: the key closes nothing, only the buttons close the dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace directives
