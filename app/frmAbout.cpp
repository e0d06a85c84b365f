// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmAbout.h"
#include "platform/programname.h"

#include "app/help.h"
#include "platform/filesystem.h"
#include "platform/qt/forms.h"
#include "resources/resources.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// Builds the About box at fixed positions given in twips, fills in the current folder and, if the
// notices file exists, adds a link to it. After construction the box only reacts: OK accepts it,
// the link opens showNotices, and the event filter on the picture feeds a counter that leads to a
// help topic. The controls and the notices box are children of the dialog, so Qt deletes them with
// it.
constexpr int AboutWidthTwips = 5640;
constexpr int AboutHeightTwips = 2535;
constexpr std::int16_t ClicksForTopic = 7;
constexpr std::int32_t HiddenTopic = 9999;

// The maker's notice, one line to a label.
const char* const Notice[] = {
    "Written by the Quillan developers.",
    "Licensed under the GNU GPL 3.0 or later.",
    "It comes with no warranty of any kind.",
};

} // namespace

// A bare name without a folder: the constructor joins it to the program's folder before looking
// for it.
const char* const frmAbout::NoticesFileName = "NOTICES.txt";

// The services reference is used only during construction, but the file system pointer taken from
// it lives on in the link's handler, so the file system must outlive the box.
frmAbout::frmAbout(const platform::Services& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowContextHelpButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About!"));
    setWindowIcon(platform::resources::quillanIcon());

    using platform::place;
    // The controls are laid out on the client area, which is the design size.
    platform::setClientSize(this, AboutWidthTwips, AboutHeightTwips);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(platform::resources::quillanPicture());
    Image1->setScaledContents(true);
    place(Image1, 105, 75, 480, 480);
    // QLabel has no signal for a double-click, so the dialog watches the picture's events itself,
    // in eventFilter.
    Image1->installEventFilter(this);

    auto* Label1 = new QLabel(QString::fromLatin1(platform::ProgramName), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont big(QStringLiteral("MS Sans Serif"));
    big.setStyleHint(QFont::SansSerif);
    big.setPointSizeF(13.5);
    big.setBold(true);
    Label1->setFont(big);
    place(Label1, 675, 135, 1575, 375);

    // The bare word stands here until someone sets a fuller text; versionText builds such a text,
    // but the constructor does not call it.
    lblVersion = new QLabel(QStringLiteral("Version"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    place(lblVersion, 120, 600, 3975, 255);

    // These two arrays, Notice and the loop's limit of 3 go together: a further notice line needs
    // an entry in each and a higher limit.
    const int noticeTops[] = {840, 1080, 1440};
    const int noticeWidths[] = {3975, 3975, 5535};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(QString::fromUtf8(Notice[i]), this);
        l->setObjectName(QStringLiteral("lblNotice%1").arg(i + 1));
        place(l, 120, noticeTops[i], noticeWidths[i], 255);
    }

    lblDir = new QLabel(QStringLiteral("Current Directory:"), this);
    lblDir->setObjectName(QStringLiteral("lblDir"));
    lblDir->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblDir->setLineWidth(1);
    place(lblDir, 120, 1800, 5415, 255);

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    platform::setHelpNumbers(Command1, 600, 5010);
    Command1->setDefault(false);
    place(Command1, 4320, 2115, 1215, 375);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    // The licences of the program and of the libraries built into it, when they lie beside the
    // program (the Windows build). A link the mouse follows, so that OK stays the only control
    // that takes the focus.
    if (services.files) {
        const std::string programDir = services.files->programDir();
        // An unknown program folder gives an empty path here rather than "/NOTICES.txt", which
        // would look in the root folder. The test below then skips the link.
        const std::string notices =
            programDir.empty() ? std::string() : programDir + services.files->separator() + NoticesFileName;
        if (!notices.empty() && services.files->exists(notices)) {
            lblNotices = new QLabel(QStringLiteral("<a href=\"notices\">Licences and notices</a>"), this);
            lblNotices->setObjectName(QStringLiteral("lblNotices"));
            lblNotices->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
            lblNotices->setFocusPolicy(Qt::NoFocus);
            place(lblNotices, 120, 2175, 3975, 255);
            platform::FileSystem* files = services.files;
            // The pointer and the path are captured by value, because the constructor's locals are
            // gone by the time the link is clicked.
            connect(lblNotices, &QLabel::linkActivated, this, [this, files, notices] { showNotices(*files, notices); });
        }
    }

    // --- the load step ---
    mintClickCount = 0;

    // Comes after the last control is made, so that the optional link is among the children too.
    platform::fitCaptions(this);
    platform::centre(this);

    // Without a file system the folder is empty and the label shows only its caption; the box
    // still opens.
    const std::string dir = services.files ? services.files->currentDir() : std::string();
    lblDir->setText(QStringLiteral(" Current Path: ") + QString::fromStdString(dir) + u' ');
    // Auto-size: the label's width (and height) follow its text, its place stays.
    lblDir->adjustSize();

    Command1->setFocus();
}

QString frmAbout::versionText(int major, int minor, int revision)
{
    // QString::number puts in no group separators and no padding: 1, 0, 1234 gives "Version 1.0
    // build 1234" in any locale.
    return QStringLiteral("Version ") + QString::number(major) + u'.' + QString::number(minor)
        + QStringLiteral(" build ") + QString::number(revision);
}

QDialog* frmAbout::showNotices(platform::FileSystem& files, const std::string& path)
{
    std::string bytes, error;
    // A failed read still opens the box, with the reason in place of the text. Both values go into
    // one arg call, so a "%2" within the path is not taken for a placeholder.
    const QString text = files.readFile(path, bytes, error)
        ? QString::fromUtf8(bytes.data(), qsizetype(bytes.size()))
        : QStringLiteral("%1 cannot be read: %2").arg(QString::fromStdString(path), QString::fromStdString(error));
    auto* box = new QDialog(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    box->setObjectName(QStringLiteral("frmNotices"));
    // Closing the box deletes it, so the returned pointer is good only until then. Without this,
    // each click on the link would leave another hidden box behind until the About box goes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Licences and notices"));
    auto* view = new QPlainTextEdit(box);
    view->setObjectName(QStringLiteral("txtNotices"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setPlainText(text);
    auto* ok = new QPushButton(QStringLiteral("OK"), box);
    connect(ok, &QPushButton::clicked, box, &QDialog::accept);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(view);
    layout->addWidget(ok, 0, Qt::AlignRight);
    box->resize(640, 480);
    // open() shows the box modally over this window and returns at once, unlike exec(), so the
    // caller gets the pointer while the box is still up.
    box->open();
    return box;
}

void frmAbout::countPictureDoubleClick()
{
    ++mintClickCount;
    // No time limit applies: double-clicks add up for as long as the box exists. The seventh opens
    // the topic and the count returns to 0, so seven more open it again.
    if (mintClickCount == ClicksForTopic) {
        help::HelpContext(this, HiddenTopic);
        mintClickCount = 0;
    }
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        countPictureDoubleClick();
        // True ends the event here, so the label does not get it. Everything else, single clicks
        // included, goes on as usual.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmAbout::keyPressEvent(QKeyEvent* event)
{
    // The box has no cancel button, so Esc does not close it; OK and the close box do.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    // Other keys keep the dialog's own handling, such as Enter pressing a button.
    QDialog::keyPressEvent(event);
}

} // namespace app
