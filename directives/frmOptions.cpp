#include "frmOptions.h"

#include "editor/editortext.h"
#include "resources/resources.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <limits>

namespace directives {

namespace {

constexpr int UsageMaxLength = 78;
constexpr int HelpContext = 3000;

int twipsToPixels(int twips, int dpi) { return qRound(twips * double(dpi) / 1440.0); }

void place(QWidget* w, int left, int top, int width, int height)
{
    // The parent's resolution, so that places and sizes scale together.
    const QWidget* ref = w->parentWidget() ? w->parentWidget() : w;
    const int dx = ref->logicalDpiX();
    const int dy = ref->logicalDpiY();
    w->setGeometry(twipsToPixels(left, dx), twipsToPixels(top, dy), twipsToPixels(width, dx),
                   twipsToPixels(height, dy));
}

void setHelp(QWidget* w, int whatsThis)
{
    w->setProperty("HelpContextID", HelpContext);
    w->setProperty("WhatsThisHelpID", whatsThis);
}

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

QString LimitedTextBox::text() const { return editortext::fromWidget(document()->toRawText()); }

void LimitedTextBox::setText(const QString& text) { setPlainText(editortext::toWidget(text)); }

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
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedTextBox::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText())
        return;
    const QString incoming = editortext::pastedToWidget(source->text());
    qsizetype room = m_maxLength - (length() - selectedLength());
    qsizetype take = 0;
    while (take < incoming.size()) {
        const qsizetype need = incoming[take].unicode() == u'\n' ? 2 : 1;
        if (need > room)
            break;
        room -= need;
        ++take;
    }
    // Keep a surrogate pair whole.
    if (take > 0 && take < incoming.size() && incoming[take - 1].isHighSurrogate())
        --take;
    if (take == 0 && !textCursor().hasSelection())
        return;
    textCursor().insertText(incoming.left(take));
    ensureCursorVisible();
}

// ---------------------------------------------------------------- frmOptions

frmOptions::frmOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Batch File Options"));
    setWindowIcon(resources::quillanIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twipsToPixels(5745, logicalDpiX()), twipsToPixels(2715, logicalDpiY()));

    Label1 = new QLabel(QStringLiteral("Batch &Title:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    place(Label1, 120, 120, 1095, 255);

    txtTitle = new QLineEdit(this);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    // No limit of its own: a long title read from the text must survive OK whole.
    txtTitle->setMaxLength(std::numeric_limits<int>::max());
    place(txtTitle, 1200, 120, 4455, 285);
    setHelp(txtTitle, 5030);
    Label1->setBuddy(txtTitle);

    Label2 = new QLabel(QStringLiteral("Batch &Usage:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    place(Label2, 120, 480, 1095, 255);

    txtUsage = new LimitedTextBox(UsageMaxLength, this);
    txtUsage->setObjectName(QStringLiteral("txtUsage"));
    txtUsage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtUsage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtUsage->setTabChangesFocus(true);
    place(txtUsage, 1200, 480, 4455, 495);
    setHelp(txtUsage, 5040);
    Label2->setBuddy(txtUsage);

    Frame1 = new QGroupBox(QStringLiteral("Flags"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    place(Frame1, 75, 1080, 5535, 1095);

    chkUcase = new QCheckBox(QStringLiteral("&Make command line parameters uppercase."), Frame1);
    chkUcase->setObjectName(QStringLiteral("chkUcase"));
    place(chkUcase, 240, 270, 3975, 255);
    setHelp(chkUcase, 5050);

    chkPause = new QCheckBox(QStringLiteral("&Pause for key after executing."), Frame1);
    chkPause->setObjectName(QStringLiteral("chkPause"));
    place(chkPause, 240, 600, 2415, 255);
    setHelp(chkPause, 5020);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    place(cmdOK, 3120, 2280, 1200, 345);
    setHelp(cmdOK, 5010);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    place(cmdCancel, 4440, 2280, 1200, 345);
    setHelp(cmdCancel, 5000);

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
        OK = true;
        hide();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { hide(); });

    OK = false;
    QScreen* sc = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (sc) {
        const QRect r = sc->geometry();
        move(r.left() + (r.width() - width()) / 2, r.top() + (r.height() - height()) / 2);
    }
}

void frmOptions::keyPressEvent(QKeyEvent* event)
{
    // No cancel button: Esc closes nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace directives
