// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar as one table: every menu and item with its caption, keys, help topic and the
// command it runs, the recent files, the Problems panel's toggle and the Code Page choices
// included. The collaborators set the items' first states; the commands are joined last.
#include "frmBatEditor.h"

#include "editor/recentfiles.h"
#include "language/diagnostics.h"
#include "language/ui/problemspanel.h"
#include "platform/qt/forms.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <initializer_list>
#include <iterator>

// Builds the menu bar from a static table and joins the items to their commands. bar() holds the
// rows, one Item for a command, tick, separator, panel, file list or submenu; buildMenus walks
// them to create the actions and stores these in the window's members, and connectMenus walks the
// same rows again to connect what was stored. buildMenus must therefore run first. First states
// set between the two change ticks without running commands. The rows hold member pointers and
// plain functions that take the window, so one table can serve several windows.
struct frmBatEditor::MenuTable {
    enum class Kind {
        Command,   // an item of the table's own
        Line,      // a separator line; kept in `line` where one is given
        Recent,    // the recent files, numbered, hidden while unused
        Panel,     // a panel's own toggle, given by `panel`
        Pages,     // a submenu of choices, one of which is ticked
    };
    enum class On { Trigger, Toggle };   // Toggle: also when the tick is set from here
    using Run = void (*)(frmBatEditor&, bool checked);
    using Choose = void (*)(frmBatEditor&, const QString& value);
    using OpenAt = void (*)(frmBatEditor&, int index);
    using Provide = QAction* (*)(frmBatEditor&);

    struct Choice {
        const char* name;
        const char* caption;
        const char* value;
    };

    // One flat record serves all kinds, and each kind reads just its own fields: run goes with
    // commands and panels, choices and choose with Pages, open with Recent. The defaults describe
    // a plain separator.
    struct Item {
        Kind kind = Kind::Line;
        // Says which member of Actions receives the created action. It must be set for Command and
        // Panel rows, as both walks go through it unchecked.
        QAction* Actions::*action = nullptr;
        const char* name = nullptr;
        const char* caption = nullptr;
        // Must not be null, because describe looks at its first character; an empty string means
        // no shortcut.
        const char* keys = "";   // the shortcuts, separated by spaces; the first is shown
        int help = 0;            // 0: none
        bool checkable = false;
        On on = On::Trigger;
        Run run = nullptr;
        QAction* frmBatEditor::*line = nullptr;
        Provide panel = nullptr;
        const Choice* choices = nullptr;
        std::size_t choiceCount = 0;
        Choose choose = nullptr;
        QMenu* frmBatEditor::*submenu = nullptr;
        OpenAt open = nullptr;
    };

    // items does not own its rows: the array behind a braced list lives as long as the Menu it
    // initialises directly. The static menus in bar() rely on this; a Menu filled later from a
    // temporary list would point at dead rows.
    struct Menu {
        const char* name;
        const char* caption;
        int help;
        std::initializer_list<Item> items;
    };

    static Item command(QAction* Actions::*action, const char* name, const char* caption, const char* keys, int help,
                        Run run)
    {
        Item i;
        i.kind = Kind::Command;
        i.action = action;
        i.name = name;
        i.caption = caption;
        i.keys = keys;
        i.help = help;
        i.run = run;
        return i;
    }
    // A ticked item; its command runs when the tick changes by a click, or by any change (Toggle).
    static Item tick(QAction* Actions::*action, const char* name, const char* caption, int help, On on, Run run)
    {
        // The empty keys mean that a ticked item made here has no shortcut; a row needing both is
        // filled in by hand, as problems is.
        Item i = command(action, name, caption, "", help, run);
        i.checkable = true;
        i.on = on;
        return i;
    }
    static Item separator(QAction* frmBatEditor::*kept = nullptr)
    {
        Item i;
        i.line = kept;
        return i;
    }

    static const Menu* bar(std::size_t& count);
};

// The rows are function statics: built at the first call and reused by later ones, so both walks
// see the same items in the same order. The array is returned as a bare pointer, hence its length
// goes out through count. A lambda used in a row must capture nothing, or it would not convert to
// the plain function pointer types.
const frmBatEditor::MenuTable::Menu* frmBatEditor::MenuTable::bar(std::size_t& count)
{
    using W = frmBatEditor;
    using A = Actions;
    static const Item recent = [] {
        Item i;
        i.kind = Kind::Recent;
        // A pattern, not a finished name: buildMenus fills in a number from 1, while open is
        // handed the index from 0. The item named mnuFileRecent1 therefore opens index 0.
        i.name = "mnuFileRecent%1";
        i.help = 740;
        i.open = [](W& w, int index) { w.OpenRecentFile(index); };
        return i;
    }();
    static const Item problems = [] {
        Item i;
        i.kind = Kind::Panel;
        i.action = &A::mnuViewProblems;
        i.name = "mnuViewProblems";
        i.caption = "&Problems";
        i.keys = "Ctrl+Shift+M";
        i.help = language::RulesTopic;
        // Toggle, since the panel can also be closed by its own close box, which changes the tick
        // without a click on the item.
        i.on = On::Toggle;
        i.panel = [](W& w) { return w.makeProblemsPanel()->toggleViewAction(); };
        i.run = [](W& w, bool on) { w.problemsPanelShown(on); };
        return i;
    }();
    static const Item codePages = [] {
        Item i;
        i.kind = Kind::Pages;
        i.name = "mnuOptionsCodePage";
        i.caption = "Code &Page";
        i.help = 920;
        i.submenu = &W::m_codePageMenu;
        // "" is the system's page, whose name the code page collaborator adds to its caption.
        static const Choice pages[] = {
            {"mnuCodePageSystem", "&System", ""},
            {"mnuCodePage437", "&437 OEM United States", "437"},
            {"mnuCodePage850", "&850 OEM Multilingual Latin 1", "850"},
            {"mnuCodePage1252", "1252 &Western European", "1252"},
            {"mnuCodePage932", "932 &Japanese (Shift JIS)", "932"},
            {"mnuCodePage936", "936 Simplified &Chinese (GBK)", "936"},
            {"mnuCodePage949", "949 &Korean", "949"},
            {"mnuCodePage950", "950 &Traditional Chinese (Big5)", "950"},
        };
        // The array is static, so this pointer stays good after the lambda has returned.
        i.choices = pages;
        i.choiceCount = std::size(pages);
        i.choose = [](W& w, const QString& number) { w.ChooseCodePage(number); };
        return i;
    }();

    // The order here is the order on screen. A row added with command() or tick() also needs its
    // member in Actions; both walks then pick it up from here without a change of their own.
    static const Menu menus[] = {
        {"mnuFile", "&File", 100,
         {command(&A::mnuFileNew, "mnuFileNew", "&New", "Ctrl+N", 101, [](W& w, bool) { w.fileNew(); }),
          command(&A::mnuFileNewWindow, "mnuFileNewWindow", "New &Window", "Ctrl+Shift+N", 802,
                  [](W& w, bool) { w.StartWindow(QString()); }),
          command(&A::mnuFileOpen, "mnuFileOpen", "&Open", "Ctrl+O", 102, [](W& w, bool) { w.fileOpen(); }),
          command(&A::mnuFileOpenCalled, "mnuFileOpenCalled", "Open &Called File", "F12", 803,
                  [](W& w, bool) { w.OpenCalledFile(); }),
          command(&A::mnuFileSave, "mnuFileSave", "&Save", "Ctrl+S", 103, [](W& w, bool) { w.SaveBatchFile(false); }),
          command(&A::mnuFileSaveAs, "mnuFileSaveAs", "Save &as...", "", 104, [](W& w, bool) { w.SaveAsBatchFile(); }),
          separator(),
          command(&A::mnuFilePrint, "mnuFilePrint", "&Print...", "Ctrl+P", 800, [](W& w, bool) { w.PrintBatchFile(); }),
          command(&A::mnuFilePrintPreview, "mnuFilePrintPreview", "Print Pre&view...", "Ctrl+Shift+P", 801,
                  [](W& w, bool) { w.PrintPreview(); }),
          separator(),
          recent,
          separator(&W::m_recentSeparator),
          command(&A::mnuFileExit, "mnuFileExit", "E&xit", "", 105, [](W& w, bool) { w.close(); })}},
        {"mnuEdit", "&Edit", 0,
         {command(&A::mnuEditUndo, "mnuEditUndo", "&Undo", "Ctrl+Z", 710, [](W& w, bool) { w.txtEditor->undo(); }),
          command(&A::mnuEditRedo, "mnuEditRedo", "&Redo", "Ctrl+Y Ctrl+Shift+Z", 711,
                  [](W& w, bool) { w.txtEditor->redo(); }),
          separator(),
          // The keys of the older convention too, which the editor's key filter passes on as it
          // does Ctrl+C, Ctrl+V and Ctrl+X.
          command(&A::mnuEditCopy, "mnuEditCopy", "&Copy", "Ctrl+C Ctrl+Ins", 201, [](W& w, bool) { w.mnuEditCopy(); }),
          command(&A::mnuEditCut, "mnuEditCut", "Cu&t", "Ctrl+X Shift+Del", 202, [](W& w, bool) { w.mnuEditCut(); }),
          command(&A::mnuEditPaste, "mnuEditPaste", "&Paste", "Ctrl+V Shift+Ins", 203,
                  [](W& w, bool) { w.mnuEditPaste(); }),
          separator(),
          command(&A::mnuEditAll, "mnuEditAll", "&Select all", "Ctrl+A", 204, [](W& w, bool) { w.mnuEditAll(); }),
          separator(),
          command(&A::mnuEditCopyTo, "mnuEditCopyTo", "C&opy To...", "", 205, [](W& w, bool) { w.WriteSelection(); }),
          command(&A::mnuEditPasteFrom, "mnuEditPasteFrom", "Paste &From...", "", 206,
                  [](W& w, bool) { w.ReadSelection(); }),
          separator(),
          command(&A::mnuEditComment, "mnuEditComment", "Toggle Co&mment", "Ctrl+/", 861,
                  [](W& w, bool) { w.toggleComment(); })}},
        {"mnuSearch", "&Search", 700,
         {command(&A::mnuSearchFind, "mnuSearchFind", "&Find...", "Ctrl+F", 701, [](W& w, bool) { w.startFind(false); }),
          command(&A::mnuSearchFindNext, "mnuSearchFindNext", "Find &Next", "F3", 702, [](W& w, bool) { w.FindNext(); }),
          command(&A::mnuSearchFindPrevious, "mnuSearchFindPrevious", "Find &Previous", "Shift+F3", 703,
                  [](W& w, bool) { w.FindPrevious(); }),
          separator(),
          command(&A::mnuSearchReplace, "mnuSearchReplace", "&Replace...", "Ctrl+H", 704,
                  [](W& w, bool) { w.startFind(true); }),
          separator(),
          command(&A::mnuSearchGoTo, "mnuSearchGoTo", "&Go to Line...", "Ctrl+L", 705,
                  [](W& w, bool) { w.mnuSearchGoTo(); }),
          command(&A::mnuSearchMatch, "mnuSearchMatch", "Go to &Matching Parenthesis", "Ctrl+]", 863,
                  [](W& w, bool) { w.goToMatchingParenthesis(); }),
          command(&A::mnuSearchRenameLabel, "mnuSearchRenameLabel", "Rename &Label...", "", 870,
                  [](W& w, bool) { w.RenameLabel(); }),
          command(&A::mnuSearchReferences, "mnuSearchReferences", "Find Referen&ces", "", 871,
                  [](W& w, bool) { w.FindReferences(); }),
          separator(),
          command(&A::mnuSearchBookmark, "mnuSearchBookmark", "Toggle &Bookmark", "Ctrl+F2", 864,
                  [](W& w, bool) { w.txtEditor->toggleBookmark(); }),
          command(&A::mnuSearchNextBookmark, "mnuSearchNextBookmark", "Next Boo&kmark", "F2", 864,
                  [](W& w, bool) { w.goToBookmark(true); }),
          command(&A::mnuSearchPreviousBookmark, "mnuSearchPreviousBookmark", "Pre&vious Bookmark", "Shift+F2", 864,
                  [](W& w, bool) { w.goToBookmark(false); })}},
        {"mnuView", "&View", 730,
         {tick(&A::mnuViewLineNumbers, "mnuViewLineNumbers", "&Line Numbers", 731, On::Toggle,
               [](W& w, bool on) { w.showLineNumbers(on); }),
          tick(&A::mnuViewCurrentLine, "mnuViewCurrentLine", "Highlight &Current Line", 732, On::Toggle,
               [](W& w, bool on) { w.showCurrentLine(on); }),
          tick(&A::mnuViewStatusBar, "mnuViewStatusBar", "&Status Bar", 733, On::Toggle,
               [](W& w, bool on) { w.showStatusBar(on); }),
          tick(&A::mnuViewRuns, "mnuViewRuns", "&Runs", 0, On::Trigger, [](W& w, bool on) { w.showRunsPanel(on); }),
          tick(&A::mnuViewBlanks, "mnuViewBlanks", "Show &Blanks and Line Ends", 867, On::Toggle,
               [](W& w, bool on) { w.showBlanks(on); }),
          separator(),
          command(&A::mnuViewFoldAll, "mnuViewFoldAll", "&Fold All", "", 810, [](W& w, bool) { w.txtEditor->foldAll(); }),
          command(&A::mnuViewUnfoldAll, "mnuViewUnfoldAll", "&Unfold All", "", 811,
                  [](W& w, bool) { w.txtEditor->unfoldAll(); }),
          tick(&A::mnuViewOutline, "mnuViewOutline", "&Outline", 815, On::Trigger,
               [](W& w, bool on) { w.showOutline(on); }),
          separator(),
          problems}},
        {"mnuOptions", "&Options", 0,
         {command(&A::mnuOptionsBatch, "mnuOptionsBatch", "&Batch file", "Ctrl+B", 0,
                  [](W& w, bool) { w.EditBatchOptions(); }),
          separator(),
          command(&A::mnuOptionsFont, "mnuOptionsFont", "&Font...", "", 750, [](W& w, bool) { w.chooseFont(); }),
          tick(&A::mnuOptionsWordWrap, "mnuOptionsWordWrap", "&Word Wrap", 751, On::Toggle,
               [](W& w, bool on) { w.useWordWrap(on); }),
          separator(),
          command(&A::mnuOptionsZoomIn, "mnuOptionsZoomIn", "Zoom &In", "Ctrl++ Ctrl+=", 752,
                  [](W& w, bool) { w.txtEditor->zoomBy(1); }),
          command(&A::mnuOptionsZoomOut, "mnuOptionsZoomOut", "Zoom &Out", "Ctrl+-", 753,
                  [](W& w, bool) { w.txtEditor->zoomBy(-1); }),
          command(&A::mnuOptionsZoomReset, "mnuOptionsZoomReset", "&Reset Zoom", "Ctrl+0", 754,
                  [](W& w, bool) { w.txtEditor->resetZoom(); }),
          separator(),
          tick(&A::mnuOptionsCommentColons, "mnuOptionsCommentColons", "&Comment with ::", 862, On::Toggle,
               [](W& w, bool on) { w.useCommentColons(on); }),
          separator(),
          command(&A::mnuOptionsChecks, "mnuOptionsChecks", "C&hecks...", "", language::RulesTopic,
                  [](W& w, bool) { w.chooseChecks(); }),
          separator(),
          codePages}},
        {"mnuRec", "&DOS", 0,
         {command(&A::mnuRecRun, "mnuRecRun", "&Go batch", "Ctrl+G", 301, [](W& w, bool) { w.RunBatchFile(false); }),
          command(&A::mnuDOSShell, "mnuDOSShell", "MS-&DOS Shell", "Ctrl+D", 302, [](W& w, bool) { w.mnuDOSShell(); }),
          command(&A::mnuRecStart, "mnuRecStart", "&Start Recording...", "Ctrl+R", 303,
                  [](W& w, bool) { w.DosSessionRecord(); }),
          separator(),
          command(&A::mnuRecCheck, "mnuRecCheck", "&Check Batch", "Ctrl+K", 911, [](W& w, bool) { w.CheckBatch(); }),
          command(&A::mnuRecLabel, "mnuRecLabel", "Go to &Label...", "Ctrl+J", 910, [](W& w, bool) { w.GoToLabel(); }),
          separator(),
          command(&A::mnuRecRunAgain, "mnuRecRunAgain", "Run &Again", "Ctrl+F5", 0, [](W& w, bool) { w.RunAgain(); })}},
        {"mnuHelp", "&Help", 0,
         {command(&A::mnuHelpContents, "mnuHelpContents", "&Contents", "", 400, [](W& w, bool) { w.mnuHelpContents(); }),
          command(&A::mnuHelpSearch, "mnuHelpSearch", "&Search for help on...", "", 401,
                  [](W& w, bool) { w.mnuHelpSearch(); }),
          separator(),
          command(&A::mnuHelpAbout, "mnuHelpAbout", "&About", "", 404, [](W& w, bool) { w.mnuHelpAbout(); }),
          separator(),
          command(&A::mnuHelpWord, "mnuHelpWord", "Help on the &Word", "Ctrl+F1", 950,
                  [](W& w, bool) { w.mnuHelpWord(); })}},
    };
    count = std::size(menus);
    return menus;
}

namespace {

// Gives an action its caption, object name, shortcuts and help topic, leaving out what the row
// does not set. A null caption keeps the text the action already has, as the recent files and code
// pages need; a help of 0 leaves the property unset.
void describe(QAction* a, const char* name, const char* caption, const char* keys, int help)
{
    if (caption)
        a->setText(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (*keys) {
        // Splitting at spaces turns "Ctrl++ Ctrl+=" into two shortcuts that both run the item. A
        // single sequence written with a space in it, such as "Ctrl+K, Ctrl+C", would be torn in
        // two.
        QList<QKeySequence> sequences;
        for (const QString& k : QString::fromLatin1(keys).split(u' ', Qt::SkipEmptyParts))
            sequences.append(QKeySequence(k));
        a->setShortcuts(sequences);
    }
    if (help)
        a->setProperty(platform::HelpContextID, help);
}

} // namespace

// Meant to run once for a window: a second run would add the menus again and lengthen
// m_recentActions, whose positions are the file indexes. No command is connected here, so the
// ticks may still be set without running one.
void frmBatEditor::buildMenus()
{
    std::size_t count = 0;
    const MenuTable::Menu* menus = MenuTable::bar(count);
    for (std::size_t m = 0; m < count; ++m) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(menus[m].caption));
        // The menu and the action that stands for it in the bar get the same name, so a search by
        // name must also give the type, as findChild<QMenu*> does in wireProblems.
        menu->setObjectName(QString::fromLatin1(menus[m].name));
        menu->menuAction()->setObjectName(QString::fromLatin1(menus[m].name));
        if (menus[m].help)
            menu->menuAction()->setProperty(platform::HelpContextID, menus[m].help);
        for (const MenuTable::Item& item : menus[m].items) {
            switch (item.kind) {
            case MenuTable::Kind::Line: {
                QAction* line = menu->addSeparator();
                // Of the rows in bar(), just the one after the recent files names a member to
                // fill: m_recentSeparator.
                if (item.line)
                    this->*item.line = line;
                break;
            }
            case MenuTable::Kind::Command:
            case MenuTable::Kind::Panel: {
                // A panel supplies its own toggle action, which already follows the panel's
                // visibility; a new action would have to be kept in step by hand. Other items get
                // a fresh action owned by the menu.
                QAction* a = item.kind == MenuTable::Kind::Panel ? item.panel(*this) : new QAction(menu);
                describe(a, item.name, item.caption, item.keys, item.help);
                // The problems row leaves checkable false, so the action's own state is kept by
                // the "or"; passing the row's value alone would take the tick off the panel's
                // toggle.
                a->setCheckable(item.checkable || a->isCheckable());
                menu->addAction(a);
                // connectMenus and the code that sets first states reach the action through this
                // member, so it must be filled before either runs.
                m_actions.*item.action = a;
                break;
            }
            case MenuTable::Kind::Recent:
                // All the places are made at once and hidden, so the list can be filled later
                // without new actions, and connectMenus can join them a single time.
                for (int i = 0; i < editor::recentfiles::MaxFiles; ++i) {
                    QAction* a = menu->addAction(QString());
                    describe(a, qPrintable(QString::fromLatin1(item.name).arg(i + 1)), nullptr, "", item.help);
                    a->setVisible(false);
                    // The position in this list equals the index that connectMenus passes to open.
                    m_recentActions.append(a);
                }
                break;
            case MenuTable::Kind::Pages: {
                QMenu* sub = menu->addMenu(QString::fromUtf8(item.caption));
                sub->setObjectName(QString::fromLatin1(item.name));
                sub->menuAction()->setObjectName(QString::fromLatin1(item.name));
                sub->menuAction()->setProperty(platform::HelpContextID, item.help);
                // A QActionGroup is exclusive unless told otherwise, so ticking one page clears
                // the one before. The submenu owns the group.
                auto* group = new QActionGroup(sub);
                for (std::size_t k = 0; k < item.choiceCount; ++k) {
                    const MenuTable::Choice& c = item.choices[k];
                    QAction* a = sub->addAction(QString::fromUtf8(c.caption));
                    describe(a, c.name, nullptr, "", item.help);
                    a->setCheckable(true);
                    // The value travels with the action: the Japanese item carries "932", which
                    // connectMenus reads back and hands to ChooseCodePage. The caption can thus
                    // change without affecting the choice.
                    a->setData(QString::fromLatin1(c.value));
                    group->addAction(a);
                }
                this->*item.submenu = sub;
                break;
            }
            }
        }
    }
}

// Needs what buildMenus stored in m_actions, m_recentActions and the submenu member. Running it
// twice would connect the commands twice, and one click would then run its command two times.
void frmBatEditor::connectMenus()
{
    std::size_t count = 0;
    const MenuTable::Menu* menus = MenuTable::bar(count);
    for (std::size_t m = 0; m < count; ++m) {
        for (const MenuTable::Item& item : menus[m].items) {
            switch (item.kind) {
            case MenuTable::Kind::Line:
                break;
            case MenuTable::Kind::Command:
            case MenuTable::Kind::Panel: {
                QAction* a = m_actions.*item.action;
                const MenuTable::Run run = item.run;
                // toggled is emitted for any change of the tick, setChecked included, while
                // setChecked does not emit triggered. So setChecked(true) on an unticked Line
                // Numbers also runs showLineNumbers, but on Outline it just moves the tick and
                // showOutline is not called. For an item without a tick the bool is false and its
                // lambda ignores it.
                if (item.on == MenuTable::On::Toggle)
                    connect(a, &QAction::toggled, this, [this, run](bool on) { run(*this, on); });
                else
                    connect(a, &QAction::triggered, this, [this, run](bool on) { run(*this, on); });
                break;
            }
            case MenuTable::Kind::Recent:
                // i is copied into each lambda, so an item keeps its own index whatever the loop
                // does afterwards.
                for (int i = 0; i < m_recentActions.size(); ++i)
                    connect(m_recentActions.at(i), &QAction::triggered, this,
                            [this, i, open = item.open] { open(*this, i); });
                break;
            case MenuTable::Kind::Pages:
                // Takes the submenu's actions as they are now; a page added afterwards would not
                // be connected. The number is read from the action at the click, and a tick set by
                // code chooses nothing, as triggered is not emitted for it.
                for (QAction* a : (this->*item.submenu)->actions())
                    connect(a, &QAction::triggered, this,
                            [this, a, choose = item.choose] { choose(*this, a->data().toString()); });
                break;
            }
        }
    }
}
