#include "frmBatEditor.h"

#include "app/commandline.h"
#include "app/help.h"
#include "app/placement.h"
#include "editor/batchedit.h"
#include "editor/batchtext.h"
#include "platform/codepage.h"
#include "editor/editortext.h"
#include "editor/paths.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/qt/forms.h"
#include "platform/ui.h"
#include "shell/association.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>

namespace {

const QString AppTitle = QStringLiteral("Quillan");
const QString BatchFilter = QStringLiteral("Batch Files (*.bat)|*.bat|(All files (*.*)|*.*");

struct MenuItem {
    const char* name;
    const char* caption;
    const char* shortcut;   // empty: none; "-": a separator line stands here
    int helpContext;        // 0: none
};

struct Menu {
    const char* name;
    const char* caption;
    int helpContext;
    std::initializer_list<MenuItem> items;
};

const Menu MenuBar[] = {
    {"mnuFile", "&File", 100,
     {{"mnuFileNew", "&New", "Ctrl+N", 101},
      {"mnuFileOpen", "&Open", "Ctrl+O", 102},
      {"mnuFileSave", "&Save", "Ctrl+S", 103},
      {"mnuFileSaveAs", "Save &as...", "", 104},
      {nullptr, nullptr, "-", 0},
      {"mnuFileExit", "E&xit", "", 105}}},
    {"mnuEdit", "&Edit", 0,
     {{"mnuEditCopy", "&Copy", "Ctrl+C", 201},
      {"mnuEditCut", "Cu&t", "Ctrl+X", 202},
      {"mnuEditPaste", "&Paste", "Ctrl+V", 203},
      {nullptr, nullptr, "-", 0},
      {"mnuEditAll", "&Select all", "Ctrl+A", 204},
      {nullptr, nullptr, "-", 0},
      {"mnuEditCopyTo", "C&opy To...", "", 205},
      {"mnuEditPasteFrom", "Paste &From...", "", 206}}},
    {"mnuOptions", "&Options", 0, {{"mnuOptionsBatch", "&Batch file", "Ctrl+B", 0}}},
    {"mnuRec", "&DOS", 0,
     {{"mnuRecRun", "&Go batch", "Ctrl+G", 301},
      {"mnuDOSShell", "MS-&DOS Shell", "Ctrl+D", 302},
      {"mnuRecStart", "&Start Recording...", "Ctrl+R", 303}}},
    {"mnuHelp", "&Help", 0,
     {{"mnuHelpContents", "&Contents", "", 400},
      {"mnuHelpSearch", "&Search for help on...", "", 401},
      {nullptr, nullptr, "-", 0},
      {"mnuHelpAbout", "&About", "", 404}}},
};

QString s(const std::string& text) { return QString::fromStdString(text); }
std::string s(const QString& text) { return text.toStdString(); }

} // namespace

frmBatEditor::frmBatEditor(const platform::Services& services, const QString& commandLine, const QString& startDir,
                           QWidget* parent)
    : QMainWindow(parent),
      dlgOpen(services.dialogs),
      dlgSaveAs(services.dialogs),
      m_services(services),
      m_commandLine(commandLine),
      m_startDir(startDir)
{
    setObjectName(QStringLiteral("frmBatEditor"));
    setWindowTitle(AppTitle);

    txtEditor = new BatchEdit(this);
    txtEditor->setObjectName(QStringLiteral("txtEditor"));
    txtEditor->setProperty("HelpContextID", 500);
    txtEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(8.25);
    font.setStyleHint(QFont::TypeWriter);
    txtEditor->setEditorFont(font);
    setCentralWidget(txtEditor);
    connect(txtEditor, &QPlainTextEdit::textChanged, this, &frmBatEditor::onTextChanged);

    dlgOpen.DialogTitle = QStringLiteral("Open Batch File");
    dlgSaveAs.DialogTitle = QStringLiteral("Save Batch File As...");
    for (platform::CommonDialog* d : {&dlgOpen, &dlgSaveAs}) {
        d->Filter = BatchFilter;
        d->DefaultExt = QStringLiteral(".bat");
    }

    tmrClipboard = new QTimer(this);
    tmrClipboard->setObjectName(QStringLiteral("tmrClipboard"));
    tmrClipboard->setInterval(1000);

    buildMenus();
    wireEditMenu();
    wireDirectivesMenu();
    wireDosMenu();
    wireHelpMenu();
    tmrClipboard->start();

    const double dpi = logicalDpiX();
    resize(forms::toPixels(placement::DesignWidthTwips, dpi),
           forms::toPixels(placement::DesignHeightTwips, dpi));
}

frmBatEditor::~frmBatEditor() = default;

void frmBatEditor::buildMenus()
{
    for (const Menu& m : MenuBar) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(m.caption));
        menu->setObjectName(QString::fromLatin1(m.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name));
        if (m.helpContext)
            menu->menuAction()->setProperty("HelpContextID", m.helpContext);
        for (const MenuItem& item : m.items) {
            if (!item.name) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromUtf8(item.caption));
            a->setObjectName(QString::fromLatin1(item.name));
            if (*item.shortcut)
                a->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
            if (item.helpContext)
                a->setProperty("HelpContextID", item.helpContext);
        }
    }
    connect(findAction("mnuFileNew"), &QAction::triggered, this, [this] {
        if (SaveBatchFile(true) != platform::mb::Cancel)
            NewBatchFile();
    });
    connect(findAction("mnuFileOpen"), &QAction::triggered, this, [this] {
        if (SaveBatchFile(true) == platform::mb::Cancel)
            return;
        if (!BatchFilename().isEmpty())
            dlgOpen.InitDir = DefaultPathName();
        if (!dlgOpen.ShowOpen(this))
            return;
        setText(QString());
        setBatchFilename(dlgOpen.FileName);
        ReadBatchFileIntoEditor(BatchFilename());
    });
    connect(findAction("mnuFileSave"), &QAction::triggered, this, [this] { SaveBatchFile(false); });
    connect(findAction("mnuFileSaveAs"), &QAction::triggered, this, [this] { SaveAsBatchFile(); });
    connect(findAction("mnuFileExit"), &QAction::triggered, this, [this] { close(); });
}

QAction* frmBatEditor::findAction(const char* name) const
{
    return findChild<QAction*>(QString::fromLatin1(name));
}

// ---------------------------------------------------------------- load, show, close

bool frmBatEditor::Load()
{
    shell::EnsureBatAssociation(m_services);

    const commandline::Parsed cmd = commandline::parse(m_commandLine);
    if (cmd.mode == commandline::Mode::Register)
        return false;

    platform::FileSystem& fs = *m_services.files;
    const std::string programDir = fs.programDir();
    fs.setCurrentDir(programDir);
    fs.setCurrentDrive(s(paths::fnDrive(s(programDir))));

    gblnShowEditor = false;
    switch (cmd.mode) {
    case commandline::Mode::NewDocument:
        NewBatchFile();
        break;
    case commandline::Mode::Edit:
        setBatchFilename(commandline::resolve(cmd.fileName, m_startDir));
        ReadBatchFileIntoEditor(BatchFilename());
        break;
    case commandline::Mode::Run:
        setBatchFilename(commandline::resolve(cmd.fileName, m_startDir));
        ReadBatchFileIntoEditor(BatchFilename());
        RunBatchFile(true);
        if (!gblnShowEditor)
            return false;
        break;
    case commandline::Mode::Register:
        break;
    }

    restorePlacement();
    return true;
}

void frmBatEditor::restorePlacement()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const double dpi = logicalDpiX();

    // Centred at the design size first; each stored value then applies in turn.
    QRect r(0, 0, forms::toPixels(placement::DesignWidthTwips, dpi),
            forms::toPixels(placement::DesignHeightTwips, dpi));
    r.moveLeft(avail.left() + (avail.width() - r.width()) / 2);
    r.moveTop(avail.top() + (avail.height() - r.height()) / 2);

    platform::Settings& settings = *m_services.settings;
    auto stored = [&](const char* key, int currentPx) {
        const QString def = placement::formatStored(float(forms::toTwips(currentPx, dpi)));
        const QString text = settings.get(AppTitle, QStringLiteral("Window"), QString::fromLatin1(key), def);
        const std::optional<float> v = placement::parseStored(text);
        return v ? forms::toPixels(*v, dpi) : currentPx;
    };
    r.moveTop(stored("Top", r.top()));
    r.moveLeft(stored("Left", r.left()));
    r.setHeight(stored("Height", r.height()));
    r.setWidth(stored("Width", r.width()));

    QList<QRect> screens;
    for (QScreen* sc : QGuiApplication::screens())
        screens.append(sc->geometry());
    if (screens.isEmpty())
        screens.append(avail);
    r = placement::sanitize(r, screens, avail);

    m_wantedOuter = r;
    move(r.topLeft());
    resize(r.size());
}

void frmBatEditor::savePlacement()
{
    const double dpi = logicalDpiX();
    const QRect outer = frameGeometry();
    platform::Settings& settings = *m_services.settings;
    const QString section = QStringLiteral("Window");
    auto put = [&](const char* key, int px) {
        settings.set(AppTitle, section, QString::fromLatin1(key),
                     placement::formatStored(float(forms::toTwips(px, dpi))));
    };
    put("Top", outer.top());
    put("Left", outer.left());
    put("Height", outer.height());
    put("Width", outer.width());
}

void frmBatEditor::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    correctFrame();
}

bool frmBatEditor::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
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
    const QRect outer = frameGeometry();
    const QSize extra = outer.size() - size();
    if (extra == QSize(0, 0) && outer.topLeft() == pos())
        return;
    m_frameCorrected = true;
    QTimer::singleShot(0, this, [this, extra] {
        resize(m_wantedOuter.size() - extra);
        move(m_wantedOuter.topLeft());
    });
}

void frmBatEditor::closeEvent(QCloseEvent* event)
{
    // The window must outlive a pending wait for a run or a recording; the close is carried
    // out once that wait is over.
    if (isWaiting()) {
        m_closeAfterWait = true;
        event->ignore();
        return;
    }
    if (!SaveAndExit()) {
        event->ignore();
        return;
    }
    savePlacement();
    HelpQuitOnClose();
    event->accept();
}

// ---------------------------------------------------------------- the document

void frmBatEditor::setBatchFilename(const QString& name)
{
    mstrBatchFilename = name;
    setWindowTitle(name.isEmpty() ? AppTitle : name + QStringLiteral(" - ") + AppTitle);
}

QString frmBatEditor::DefaultPathName() const
{
    if (!mstrBatchFilename.isEmpty())
        return paths::fnDir(mstrBatchFilename, QChar::fromLatin1(m_services.files->separator()));
    return s(m_services.files->currentDir());
}

QString frmBatEditor::text() const { return editortext::fromWidget(txtEditor->document()->toRawText()); }

void frmBatEditor::setText(const QString& text)
{
    // Emptying an empty editor is no change of the text.
    if (text.isEmpty() && txtEditor->document()->isEmpty())
        return;
    txtEditor->setPlainText(editortext::toWidget(text));
}

void frmBatEditor::replaceText(const QString& text)
{
    const int caret = txtEditor->textCursor().position();
    QTextCursor cursor(txtEditor->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(editortext::toWidget(text));
    cursor.setPosition(std::min(caret, txtEditor->document()->characterCount() - 1));
    txtEditor->setTextCursor(cursor);
}

void frmBatEditor::onTextChanged() { mblnDirty = true; }

platform::CodePage frmBatEditor::codePage() const
{
    const std::optional<std::string> name = m_services.env ? m_services.env->get("QUILLAN_CODEPAGE") : std::nullopt;
    return platform::CodePage(name ? s(*name) : QString());
}

void frmBatEditor::NewBatchFile()
{
    setWindowTitle(AppTitle);
    setText(QString());
    setBatchFilename(QString());
    mblnDirty = false;
}

int frmBatEditor::SaveBatchFile(bool blnPrompt)
{
    if (!mblnDirty)
        return platform::mb::Ok;
    if (blnPrompt) {
        const int answer = m_services.messages->show(
            this, QStringLiteral("This batch file has been edited, do you want to save?"),
            platform::mb::YesNoCancel + platform::mb::Question, AppTitle);
        if (answer != platform::mb::Yes)
            return answer;
    }
    const bool saved = BatchFilename().isEmpty() ? SaveAsBatchFile() : WriteBatchFile(BatchFilename(), false);
    // A save that did not happen must not let the caller discard the text.
    return saved ? platform::mb::Ok : platform::mb::Cancel;
}

bool frmBatEditor::SaveAsBatchFile()
{
    dlgSaveAs.InitDir = DefaultPathName();
    dlgSaveAs.FileName = BatchFilename();
    if (!dlgSaveAs.ShowSave(this))
        return false;
    setBatchFilename(dlgSaveAs.FileName);
    return WriteBatchFile(BatchFilename(), false);
}

bool frmBatEditor::SaveAndExit()
{
    if (!mblnDirty)
        return true;
    return SaveBatchFile(true) != platform::mb::Cancel;
}

void frmBatEditor::enterFileFolder(const QString& fileName)
{
    platform::FileSystem& fs = *m_services.files;
    const QString drive = paths::fnDrive(fileName);
    if (!drive.isEmpty())
        fs.setCurrentDrive(s(drive));
    const QString dir = paths::fnDir(fileName, QChar::fromLatin1(fs.separator()));
    if (!dir.isEmpty())
        fs.setCurrentDir(s(dir));
}

bool frmBatEditor::readFileLines(const QString& fileName, QString& collected)
{
    std::string bytes, error;
    if (fileName.isEmpty() || !m_services.files->readFile(s(fileName), bytes, error))
        return false;
    const std::string lines = batchtext::collectLines(bytes);
    collected = codePage().decode(QByteArray::fromRawData(lines.data(), qsizetype(lines.size())));
    return true;
}

void frmBatEditor::ReadBatchFileIntoEditor(const QString& strFilename)
{
    QString collected;
    if (!readFileLines(strFilename, collected))
        return;
    enterFileFolder(strFilename);
    if (txtEditor->document()->isEmpty())
        setText(collected);
    else
        setText(editortext::appendRead(text(), collected));
    mblnDirty = false;
}

bool frmBatEditor::encodeForFile(const QString& text, const QString& fileName, QByteArray& bytes)
{
    const platform::CodePage cp = codePage();
    QChar bad;
    if (cp.encode(text, bytes, &bad))
        return true;
    m_services.messages->show(this,
                              QStringLiteral("The text holds the character \"%1\" (U+%2), which the code page "
                                             "%3 cannot store. Nothing was written to %4.")
                                  .arg(bad)
                                  .arg(bad.unicode(), 4, 16, QLatin1Char('0'))
                                  .arg(cp.name(), fileName),
                              platform::mb::OkOnly, AppTitle);
    return false;
}

bool frmBatEditor::writeFileOrExplain(const QString& fileName, const QByteArray& encodedText, bool withPause)
{
    const std::string file = batchtext::fileBytes(
        std::string_view(encodedText.constData(), std::size_t(encodedText.size())), withPause);
    std::string error;
    if (m_services.files->writeFile(s(fileName), file, error))
        return true;
    m_services.messages->show(this, s(error), platform::mb::OkOnly, AppTitle);
    return false;
}

bool frmBatEditor::WriteBatchFile(const QString& strFilename, bool blnWritePause)
{
    QByteArray bytes;
    if (!encodeForFile(text(), strFilename, bytes) || !writeFileOrExplain(strFilename, bytes, blnWritePause))
        return false;
    enterFileFolder(strFilename);
    mblnDirty = false;
    return true;
}
