#include "frmAbout.h"

#include "app/help.h"
#include "platform/filesystem.h"
#include "platform/qt/forms.h"
#include "resources/resources.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int AboutWidthTwips = 5640;
constexpr int AboutHeightTwips = 2535;
constexpr std::int16_t ClicksForTopic = 7;
constexpr std::int32_t HiddenTopic = 9999;

// The maker's notice, one line to a label.
const char* const Notice[] = {
    "Written by the Quillan developers.",
    "Quillan is free to use, copy and give away.",
    "It comes with no warranty of any kind.",
};

} // namespace

frmAbout::frmAbout(const platform::Services& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowContextHelpButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About!"));
    setWindowIcon(resources::quillanIcon());

    using forms::place;
    // The controls are laid out on the client area, which is the design size.
    forms::setClientSize(this, AboutWidthTwips, AboutHeightTwips);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(resources::quillanPicture());
    Image1->setScaledContents(true);
    place(Image1, 105, 75, 480, 480);
    Image1->installEventFilter(this);

    auto* Label1 = new QLabel(QStringLiteral("Quillan"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont big(QStringLiteral("MS Sans Serif"));
    big.setStyleHint(QFont::SansSerif);
    big.setPointSizeF(13.5);
    big.setBold(true);
    Label1->setFont(big);
    place(Label1, 675, 135, 1575, 375);

    lblVersion = new QLabel(QStringLiteral("Version"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    place(lblVersion, 120, 600, 3975, 255);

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
    forms::setHelpNumbers(Command1, 600, 5010);
    Command1->setDefault(false);
    place(Command1, 4320, 2115, 1215, 375);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    // --- the load step ---
    mintClickCount = 0;

    forms::fitCaptions(this);
    forms::centre(this);

    const std::string dir = services.files ? services.files->currentDir() : std::string();
    lblDir->setText(QStringLiteral(" Current Path: ") + QString::fromStdString(dir) + u' ');
    // Auto-size: the label's width (and height) follow its text, its place stays.
    lblDir->adjustSize();

    Command1->setFocus();
}

QString frmAbout::versionText(int major, int minor, int revision)
{
    return QStringLiteral("Version ") + QString::number(major) + u'.' + QString::number(minor)
        + QStringLiteral(" build ") + QString::number(revision);
}

void frmAbout::countPictureDoubleClick()
{
    ++mintClickCount;
    if (mintClickCount == ClicksForTopic) {
        help::HelpContext(this, HiddenTopic);
        mintClickCount = 0;
    }
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        countPictureDoubleClick();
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
    QDialog::keyPressEvent(event);
}
