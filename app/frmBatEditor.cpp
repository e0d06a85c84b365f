// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmBatEditor.h"
#include "platform/utf8text.h"
#include "platform/programname.h"

#include "app/commandline.h"
#include "app/placement.h"
#include "editor/batchedit.h"
#include "editor/paths.h"
#include "platform/codepage.h"
#include "platform/codepages.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/qt/forms.h"
#include "platform/ui.h"
#include "resources/resources.h"
#include "shell/association.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

namespace {

const QString AppTitle = QString::fromLatin1(platform::ProgramName);
const QString BatchFilter =
    QStringLiteral("Batch Files (*.bat)|*.bat|Batch and Command Files (*.bat;*.cmd)|*.bat;*.cmd|(All files (*.*)|*.*");

using platform::fromUtf8;
using platform::toUtf8;

// The help file beside the program; none in the register mode, which shows no help.
QString helpFileFor(const app::Parsed& command, const platform::FileSystem& files)
{
    if (command.mode == app::Mode::Register)
        return QString();
    return fromUtf8(files.programDir() + files.separator() + "Quillan.Hlp");
}

} // namespace

frmBatEditor::frmBatEditor(const platform::Services& services, const QString& commandLine, const QString& startDir,
                           QWidget* parent)
    : frmBatEditor(services, app::parse(commandLine), startDir, parent)
{
}

frmBatEditor::frmBatEditor(const platform::Services& services, const app::Parsed& command,
                           const QString& startDir, QWidget* parent)
    : QMainWindow(parent),
      dlgOpen(services.dialogs),
      dlgSaveAs(services.dialogs),
      m_recorder(services),
      m_services(services),
      m_command(command),
      m_startDir(startDir),
      m_document(*services.files, platform::CodePage(platform::systemCodePage())),
      m_help(services.help, helpFileFor(command, *services.files))
{
    setObjectName(QStringLiteral("frmBatEditor"));
    setWindowTitle(AppTitle);

    txtEditor = new editor::BatchEdit(this);
    txtEditor->setObjectName(QStringLiteral("txtEditor"));
    txtEditor->setProperty(platform::HelpContextID, 500);
    txtEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(8.25);
    font.setStyleHint(QFont::TypeWriter);
    txtEditor->setEditorFont(font);
    setCentralWidget(txtEditor);
    // Undo or redo back to the text as last read or saved makes it unmodified; the widget may
    // tell of that before it tells of the change of the text, which then changes nothing.
    connect(txtEditor, &QPlainTextEdit::textChanged, this, [this] {
        if (!(m_backToUnmodified && !txtEditor->document()->isModified()))
            m_document.setModified(true);
    });
    connect(txtEditor->document(), &QTextDocument::modificationChanged, this, [this](bool modified) {
        m_backToUnmodified = !modified;
        if (!m_settingText)
            m_document.setModified(modified);
    });

    dlgOpen.DialogTitle = QStringLiteral("Open Batch File");
    dlgSaveAs.DialogTitle = QStringLiteral("Save Batch File As...");
    for (platform::CommonDialog* d : {&dlgOpen, &dlgSaveAs}) {
        d->Filter = BatchFilter;
        d->DefaultExt = QStringLiteral(".bat");
    }

    tmrClipboard = new QTimer(this);
    tmrClipboard->setObjectName(QStringLiteral("tmrClipboard"));
    tmrClipboard->setInterval(1000);

    // The menus first, then each collaborator with the first states of its items, then the
    // commands: a tick set here is not taken for the user's choice.
    buildMenus();
    wireEditMenu();
    wireLabelCommands();
    wireProblems();
    wireCodePageMenu();
    wireHelpMenu();
    wireLineCommands();
    wireViewMenu();
    wireRecentFiles();
    wireFolding();
    wireWindowCommands();
    wireRecovery();
    connectMenus();
    // With no file of its own, the dialogs start where the user was last.
    if (!m_recentFiles.isEmpty())
        m_document.setLastFolder(editor::paths::fnDir(m_recentFiles.constFirst(), QChar::fromLatin1(services.files->separator())));
    // The focus coming back from another program, not from a box of ours (after a Cancel the
    // same question would come again at once); once the activation is through, so that a
    // question does not come up in its midst.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            QTimer::singleShot(0, this, [this] { CheckFileOnDisk(); });
    });
    m_watcher = new editor::FileWatcher(this);
    connect(m_watcher, &editor::FileWatcher::changed, this, [this] {
        // The user hears of it now if the window has the focus, else when it gets it.
        if (isActiveWindow())
            CheckFileOnDisk();
    });
    setProgramIcon();
    tmrClipboard->start();

    const double dpi = logicalDpiX();
    resize(platform::toPixels(app::DesignWidthTwips, dpi),
           platform::toPixels(app::DesignHeightTwips, dpi));
}

frmBatEditor::~frmBatEditor() = default;

// The program's icon, for this window and every dialog that does not set its own; set once the
// event loop runs, so that it does not hold up the first showing of the window.
void frmBatEditor::setProgramIcon()
{
    QTimer::singleShot(0, this, [this] {
        QApplication::setWindowIcon(platform::resources::quillanIcon());
        setWindowIcon(platform::resources::quillanIcon());
    });
}

void frmBatEditor::tell(const QString& message)
{
    m_services.messages->show(this, message, platform::mb::OkOnly, AppTitle);
}

// ---------------------------------------------------------------- load, show, close

bool frmBatEditor::Load()
{
    const app::Parsed& cmd = m_command;
    // The options that print and end are main()'s; a window given one has nothing to load.
    if (cmd.mode != app::Mode::Register && app::endsWithoutWindow(cmd.mode))
        return false;

    shell::EnsureBatAssociation(m_services);
    if (cmd.mode == app::Mode::Register)
        return false;

    platform::FileSystem& fs = *m_services.files;
    const std::string programDir = fs.programDir();
    fs.setCurrentDir(programDir);
    fs.setCurrentDrive(toUtf8(editor::paths::fnDrive(fromUtf8(programDir))));

    gblnShowEditor = false;
    switch (cmd.mode) {
    case app::Mode::NewDocument:
        NewBatchFile();
        break;
    case app::Mode::Edit:
        if (!openChosenFile(app::resolve(cmd.fileName, m_startDir)))
            NewBatchFile();
        break;
    case app::Mode::Run:
        // A file that cannot be read has nothing to run; the reason has been told.
        if (!openChosenFile(app::resolve(cmd.fileName, m_startDir)))
            return false;
        RunBatchFile(true);
        if (!gblnShowEditor)
            return false;
        break;
    case app::Mode::Register:
    case app::Mode::Unregister:
    case app::Mode::Help:
    case app::Mode::Version:
    case app::Mode::BadOption:
    case app::Mode::Check:
        break;
    }
    if (cmd.mode != app::Mode::Run)
        offerRecovery();

    restorePlacement();
    // A run that ends at once leaves the settings as they were; a window that opens keeps the
    // file it was started with among the recent ones.
    m_loaded = true;
    if (!m_pendingRecent.isEmpty())
        rememberRecent(m_pendingRecent);
    return true;
}

void frmBatEditor::restorePlacement()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const double dpi = logicalDpiX();

    // Centred at the design size first; each stored value then applies in turn.
    QRect r(0, 0, platform::toPixels(app::DesignWidthTwips, dpi),
            platform::toPixels(app::DesignHeightTwips, dpi));
    r.moveLeft(avail.left() + (avail.width() - r.width()) / 2);
    r.moveTop(avail.top() + (avail.height() - r.height()) / 2);

    platform::Settings& settings = *m_services.settings;
    auto stored = [&](const char* key, app::Kind kind, int currentPx) {
        const QString def = app::formatStored(float(platform::toTwips(currentPx, dpi)));
        const QString text = settings.get(AppTitle, QStringLiteral("Window"), QString::fromLatin1(key), def);
        return app::storedPixels(text, kind, dpi).value_or(currentPx);
    };
    r.moveTop(stored("Top", app::Kind::Place, r.top()));
    r.moveLeft(stored("Left", app::Kind::Place, r.left()));
    r.setHeight(stored("Height", app::Kind::Size, r.height()));
    r.setWidth(stored("Width", app::Kind::Size, r.width()));

    QList<QRect> screens;
    for (QScreen* sc : QGuiApplication::screens())
        screens.append(sc->geometry());
    if (screens.isEmpty())
        screens.append(avail);
    r = app::sanitize(r, screens, avail);

    m_wantedOuter = r;
    move(r.topLeft());
    resize(r.size());
}

void frmBatEditor::savePlacement()
{
    const double dpi = logicalDpiX();
    const QRect outer = platform::outerRect(this);
    platform::Settings& settings = *m_services.settings;
    const QString section = QStringLiteral("Window");
    platform::Settings::Values values;
    auto put = [&](const char* key, int px) {
        values.append({QString::fromLatin1(key), app::formatStored(float(platform::toTwips(px, dpi)))});
    };
    put("Top", outer.top());
    put("Left", outer.left());
    put("Height", outer.height());
    put("Width", outer.width());
    settings.set(AppTitle, section, values);
}

void frmBatEditor::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    correctFrame();
}

bool frmBatEditor::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    // The frame may become known without a move or a resize of the window, for one whose
    // native window was made before it was shown (as the parent of the run mode's parameters
    // dialog): its first painting is the next sign.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize
        || (event->type() == QEvent::Paint && !m_frameCorrected))
        correctFrame();
    return handled;
}

// The stored placement is the outer rectangle, frame included, but the frame is known only
// once the window manager has framed the shown window. Then the window is brought once to the
// outer rectangle that was asked for.
void frmBatEditor::correctFrame()
{
    if (m_frameCorrected || !m_wantedOuter.isValid() || !isVisible() || isMaximized() || isMinimized())
        return;
    const std::optional<QMargins> frame = platform::knownFrame(this);
    if (!frame)
        return;
    m_frameCorrected = true;
    // By the client area: a move would place the frame by the toolkit's own idea of it, which
    // may still be the one from before the window was framed.
    QTimer::singleShot(0, this, [this, margins = *frame] { setGeometry(m_wantedOuter.marginsRemoved(margins)); });
}

void frmBatEditor::closeEvent(QCloseEvent* event)
{
    // During a wait for a run or a recording the user says whether to wait for its end.
    if (isBusy() && !CloseDuringWait()) {
        event->ignore();
        return;
    }
    if (!SaveAndExit()) {
        event->ignore();
        return;
    }
    if (isBusy()) {
        m_closingAnyway = true;
        m_services.processes->letRunGo();
    }
    dropRecovery();
    savePlacement();
    HelpQuitOnClose();
    event->accept();
}
