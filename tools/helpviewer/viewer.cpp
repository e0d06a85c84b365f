// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer.h"

#include "resources/resources.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>


namespace help {

namespace {
const QString ViewerName = QStringLiteral("Quillan Help");

// The title is escaped here, but body goes in as markup. A caller with plain text must escape it
// first, as showMessage does; bodyHtml already returns HTML.
QString pageHtml(const QString& title, const QString& body)
{
    return QStringLiteral("<h2>") + title.toHtmlEscaped() + QStringLiteral("</h2>") + body;
}

QString bookTitle(const help::HelpFile& book) { return book.title.isEmpty() ? ViewerName : book.title; }
} // namespace

// ---------------------------------------------------------------- TopicWindow

TopicWindow::TopicWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("topicWindow"));
    setWindowTitle(ViewerName);
    setWindowIcon(platform::resources::quillanIcon());
    auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
    auto* index = new QPushButton(QStringLiteral("&Index"), this);
    m_back = new QPushButton(QStringLiteral("&Back"), this);
    m_back->setEnabled(false);
    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("topicText"));
    // The links are of the form "topic:N", which the browser cannot load as documents. With
    // opening switched off it only reports the click, and the handler below turns it into a topic
    // number.
    m_text->setOpenLinks(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(index);
    buttons->addWidget(m_back);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_text);
    resize(520, 440);

    connect(contents, &QPushButton::clicked, this, &TopicWindow::contentsWanted);
    connect(index, &QPushButton::clicked, this, &TopicWindow::indexWanted);
    connect(m_back, &QPushButton::clicked, this, &TopicWindow::backWanted);
    // For "topic:102" the scheme is "topic" and the path "102", so topicWanted(102) is emitted. A
    // link with another scheme does nothing, and a path that is no number gives 0.
    connect(m_text, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() == QLatin1String("topic"))
            emit topicWanted(url.path().toInt());
    });
}

// Centres the window on the screen holding the pointer, the first time only, so that later topics
// leave it where the user has moved it.
void TopicWindow::placeOnce()
{
    if (m_placed)
        return;
    m_placed = true;
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame is not known before the window is shown: room is left for one.
    const QMargins frame(8, 32, 8, 8);
    // With an available area of 1920 by 1080 at 0,0 the margins leave 1904 by 1040 at 8,32. A
    // window of 520 by 440 then goes to x = 8 + 1384 / 2 = 700 and y = 32 + 600 / 2 = 332. On a
    // smaller screen the window is first shrunk to fit.
    const QRect area = screen->availableGeometry().marginsRemoved(frame);
    const QSize size = this->size().boundedTo(area.size());
    resize(size);
    move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

// Shows a topic and keeps the Back history. m_topic is the number on display, with 0 for none, and
// it has to be compared and pushed before it is overwritten.
void TopicWindow::showTopic(const help::HelpFile& book, const help::Topic& topic, bool remember)
{
    // Going from 500 to 102 pushes 500. Showing 500 again while it is on display pushes nothing,
    // so Back does not lead to the same page twice in a row.
    if (remember && m_topic && m_topic != topic.id)
        m_history << m_topic;
    m_back->setEnabled(!m_history.isEmpty());
    m_topic = topic.id;
    m_title = topic.title;
    // Title and message exclude each other: showTopic clears the one and showMessage the other, so
    // Viewer::state() tells which kind of page is up.
    m_message.clear();
    setWindowTitle(bookTitle(book));
    m_text->setHtml(pageHtml(topic.title, help::bodyHtml(topic)));
}

// Shows plain text in place of a topic. With m_topic at 0 the next topic finds nothing to push, so
// neither the message nor the topic it replaced enters the history; earlier entries stay.
void TopicWindow::showMessage(const QString& title, const QString& text)
{
    m_topic = 0;
    m_title.clear();
    m_message = text;
    setWindowTitle(title);
    m_text->setHtml(pageHtml(ViewerName, QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>")));
}

// Takes the last number off the history and asks for it through topicWanted, the same signal a
// clicked link uses. The viewer looks the number up again, since the book may have been re-read
// since then. Returns false when there is nowhere to go back to.
bool TopicWindow::goBack()
{
    if (m_history.isEmpty())
        return false;
    const int id = m_history.takeLast();
    // Set here as well as in showTopic, because the viewer answers with showMessage when the topic
    // is no longer in the book, and that leaves the button alone.
    m_back->setEnabled(!m_history.isEmpty());
    // With history [500] and 102 on display, Back empties the list and shows 500. Without this
    // reset showTopic could push 102, and Back would swing between the two for ever.
    m_topic = 0;   // not remembered again
    emit topicWanted(id);
    return true;
}

void TopicWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    emit closed();
}

// ---------------------------------------------------------------- IndexDialog

IndexDialog::IndexDialog(QWidget* parent) : QDialog(parent, Qt::Window)
{
    setObjectName(QStringLiteral("indexDialog"));
    setWindowTitle(QStringLiteral("Help Topics"));
    setWindowIcon(platform::resources::quillanIcon());
    auto* prompt = new QLabel(QStringLiteral("&Type the first few letters of the word you are looking for:"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    prompt->setBuddy(m_search);
    auto* pick = new QLabel(QStringLiteral("&Click the index entry you want, and then click Display:"), this);
    m_keywords = new QListWidget(this);
    m_keywords->setObjectName(QStringLiteral("keywords"));
    pick->setBuddy(m_keywords);
    auto* found = new QLabel(QStringLiteral("Topics for this entry:"), this);
    m_topics = new QListWidget(this);
    m_topics->setObjectName(QStringLiteral("topics"));
    m_topics->setMaximumHeight(90);
    m_display = new QPushButton(QStringLiteral("&Display"), this);
    m_display->setObjectName(QStringLiteral("display"));
    m_display->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_display);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_search);
    layout->addWidget(pick);
    layout->addWidget(m_keywords);
    layout->addWidget(found);
    layout->addWidget(m_topics);
    layout->addLayout(buttons);
    resize(400, 460);

    // textEdited fires for the user's typing only. The clear() calls in setBook and
    // Viewer::showIndex therefore do not move the selected entry.
    connect(m_search, &QLineEdit::textEdited, this, &IndexDialog::searchEdited);
    connect(m_keywords, &QListWidget::currentRowChanged, this, &IndexDialog::keywordChanged);
    connect(m_keywords, &QListWidget::itemActivated, this, &IndexDialog::display);
    connect(m_topics, &QListWidget::itemActivated, this, &IndexDialog::display);
    connect(m_display, &QPushButton::clicked, this, &IndexDialog::display);
    connect(cancel, &QPushButton::clicked, this, &IndexDialog::close);
}

// Fills the dialog from the book and keeps a pointer to it, so the book must outlive its use here.
// Row N of the keyword list is entry N of book.index; searchEdited and keywordChanged rely on
// that, so setBook must be called again whenever the book's contents are replaced.
void IndexDialog::setBook(const help::HelpFile& book)
{
    m_book = &book;
    m_keywords->clear();
    for (const help::Keyword& k : book.index)
        m_keywords->addItem(k.text);
    m_search->clear();
    m_keywords->setCurrentRow(book.index.empty() ? -1 : 0);
    // setCurrentRow signals only a change of row. The direct call brings the topic list up to date
    // in any case, also for an empty index, where the row stays at -1.
    keywordChanged(m_keywords->currentRow());
}

QString IndexDialog::currentKeyword() const
{
    const QListWidgetItem* item = m_keywords->currentItem();
    return item ? item->text() : QString();
}

int IndexDialog::keywordCount() const { return m_keywords->count(); }

// Moves to the first entry at or after the typed text. With the entries editor, text and typing,
// "te" selects text and "tf" selects typing; "u" lies past the end, gives -1 and leaves the
// selection as it was.
void IndexDialog::searchEdited(const QString& text)
{
    if (!m_book)
        return;
    const int row = m_book->findKeyword(text);
    if (row < 0)
        return;
    // The change of row calls keywordChanged, which refills the topic list.
    m_keywords->setCurrentRow(row);
    m_keywords->scrollToItem(m_keywords->currentItem(), QAbstractItemView::PositionAtTop);
}

// Lists the topics of the entry at row. The row is -1 when nothing is selected, as while the list
// is being cleared, and the topic list then stays empty.
void IndexDialog::keywordChanged(int row)
{
    m_topics->clear();
    if (!m_book || row < 0 || row >= int(m_book->index.size()))
        return;
    for (int id : m_book->index[std::size_t(row)].topics) {
        const help::Topic* t = m_book->topic(id);
        // Passing m_topics as the parent adds the item to the list, which owns it from then on. A
        // number the book has no topic for is shown as the number itself.
        auto* item = new QListWidgetItem(t ? t->title : QString::number(id), m_topics);
        // The number travels with the item, because display() could not tell two topics with the
        // same title apart.
        item->setData(Qt::UserRole, id);
    }
    // The first topic is preselected, so Display works without a further click.
    m_topics->setCurrentRow(0);
}

void IndexDialog::display()
{
    const QListWidgetItem* item = m_topics->currentItem();
    if (!item)
        return;
    // hide() sends no close event, so closed is not emitted and the viewer does not take the step
    // from index to topic for the end of its use.
    hide();
    emit topicWanted(item->data(Qt::UserRole).toInt());
}

void IndexDialog::closeEvent(QCloseEvent* event)
{
    // QDialog's handler hides the dialog, so it no longer counts as visible when the viewer's
    // windowClosed runs.
    QDialog::closeEvent(event);
    emit closed();
}

// ---------------------------------------------------------------- Popup

Popup::Popup(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("popup"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // The selector names this object, so the colour rule does not apply to the child widgets.
    setStyleSheet(QStringLiteral("#popup { background: #ffffe1; }"));
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::RichText);
    m_label->setFixedWidth(340);
    m_label->setMargin(6);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_label);
    connect(m_label, &QLabel::linkActivated, this, [this](const QString& link) {
        hide();
        emit topicWanted(QUrl(link).path().toInt());
    });
}

// Shows HTML next to the pointer; topic is the number reported by state(), or 0 for a message.
void Popup::showText(const QString& html, int topic)
{
    m_topic = topic;
    m_label->setText(html);
    // The text decides the height, so the size must be settled before width() and height() are
    // used below.
    adjustSize();
    // At the pointer, kept on its screen.
    QPoint at = QCursor::pos() + QPoint(8, 8);
    if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect area = screen->availableGeometry();
        // On a screen spanning 0 to 1919, a popup 344 wide asked for at x = 1908 is moved to 1919
        // - 344 = 1575. When the popup is wider than the screen that limit would fall left of the
        // edge; qMax then keeps the bounds in order and the popup starts at the left edge.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - width())));
        at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
    raise();
}

// The label holds HTML; a passing document turns it into the plain text that state() reports.
QString Popup::text() const
{
    QTextDocument doc;
    doc.setHtml(m_label->text());
    return doc.toPlainText();
}

// A press hides the popup unless it falls on the label while text is selected there.
void Popup::mousePressEvent(QMouseEvent* event)
{
    if (!m_label->geometry().contains(event->position().toPoint()) || m_label->selectedText().isEmpty())
        hide();
    QFrame::mousePressEvent(event);
}

// Whatever the key, it dismisses the popup and is used up by that.
void Popup::keyPressEvent(QKeyEvent* event)
{
    hide();
    event->accept();
}

// Reported from the hide event because the popup goes away through hide() in several places,
// without a close event. It already counts as invisible here, which windowClosed depends on.
void Popup::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    emit closed();
}

// ---------------------------------------------------------------- Viewer

Viewer::Viewer(QObject* parent)
    : QObject(parent), m_window(new TopicWindow), m_index(new IndexDialog), m_popup(new Popup)
{
    // The window's links and its Back button, the index and the popup all end in showTopic, so a
    // missing number is dealt with in one place.
    connect(m_window, &TopicWindow::topicWanted, this, &Viewer::showTopic);
    connect(m_window, &TopicWindow::contentsWanted, this, &Viewer::showContents);
    connect(m_window, &TopicWindow::indexWanted, this, &Viewer::showIndex);
    connect(m_window, &TopicWindow::backWanted, m_window, &TopicWindow::goBack);
    connect(m_index, &IndexDialog::topicWanted, this, &Viewer::showTopic);
    connect(m_popup, &Popup::topicWanted, this, &Viewer::showTopic);
    connect(m_window, &TopicWindow::closed, this, &Viewer::windowClosed);
    connect(m_index, &IndexDialog::closed, this, &Viewer::windowClosed);
    connect(m_popup, &Popup::closed, this, &Viewer::windowClosed);
}

Viewer::~Viewer()
{
    // The three windows were made without a parent, so nothing else deletes them.
    delete m_popup;
    delete m_index;
    delete m_window;
}

void Viewer::allowHelpFolder(const QString& folder) { m_helpFolders.append(folder); }

// Makes path the current book, reading it only when needed. The folder test comes before the
// comparison with the book in memory, so it holds for every request. After a failure m_loaded is
// false: showTopic, showContents and showIndex do nothing until a later open succeeds.
bool Viewer::open(const QString& path, QString& error)
{
    // Any program of the user's may name a file; only help files where ours are kept are read.
    const QStringList folders = QStringList{QCoreApplication::applicationDirPath()} + m_helpFolders;
    if (!help::liesIn(path, folders)) {
        error = QStringLiteral("The help file \"%1\" is not opened: help files are read only from %2.")
                    .arg(path, folders.join(QStringLiteral(", ")));
        m_loaded = false;
        return false;
    }
    // The file is read again when it changed, so an edited help file shows without a restart.
    const QFileInfo info(path);
    // Taken before the file is read. If the file is changed during or after the reading, its time
    // differs from this one at the next request and it is read again.
    const QDateTime stamp = info.lastModified();
    if (m_loaded && path == m_path && stamp == m_stamp)
        return true;
    // Read into a local first, so that a failed load leaves m_book, to which the index dialog
    // holds a pointer, whole and in step with the dialog's rows.
    help::HelpFile book;
    if (!help::load(path, book, error)) {
        m_loaded = false;
        return false;
    }
    m_book = std::move(book);
    m_path = path;
    m_stamp = stamp;
    m_loaded = true;
    // The dialog's rows still belong to the previous book at this point and must be rebuilt before
    // they are used again.
    m_index->setBook(m_book);
    return true;
}

// Carries out one request. Quitting comes first because it needs no help file and must not enter
// the sender as a client.
void Viewer::handle(const platform::helpchannel::Request& request)
{
    if (request.command == HELP_QUIT) {
        release(request.pid);
        return;
    }
    // Entered before the file is opened, so a program whose file is refused still counts as a user
    // of the viewer.
    m_clients.insert(request.pid);
    QString error;
    if (!open(request.file, error)) {
        showProblem(error);
        return;
    }
    // Context numbers are 32 bits wide, whatever the width of the data.
    const int id = int(std::int32_t(request.data));
    // A command not listed here shows nothing, though its sender has been entered and its file
    // opened.
    switch (request.command) {
    case HELP_CONTEXT:
        showTopic(id);
        break;
    case HELP_CONTENTS:
        showContents();
        break;
    case HELP_PARTIALKEY:
        // A key would be a pointer into the asking program; only the search without one is offered.
        showIndex();
        break;
    case HELP_CONTEXTPOPUP:
        showPopup(id);
        break;
    default:
        break;
    }
}

void Viewer::explain()
{
    showProblem(QStringLiteral("This is the help viewer of Quillan. It shows Quillan's help when you press F1 "
                               "or choose a command of the Help menu there."));
}

void Viewer::showTopic(int id)
{
    if (!m_loaded)
        return;
    // The pointer leads into m_book and is good only until open() replaces the book.
    const help::Topic* topic = m_book.topic(id);
    if (!topic) {
        m_window->showMessage(bookTitle(m_book),
                              QStringLiteral("The help file \"%1\" has no topic numbered %2.").arg(m_path).arg(id));
    } else {
        m_window->showTopic(m_book, *topic);
    }
    // Placed before it is shown, so the window does not appear in one spot and jump to another.
    m_window->placeOnce();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void Viewer::showContents()
{
    if (!m_loaded)
        return;
    int id = m_book.contents;
    // A book without its contents topic opens at its lowest number, since QMap keeps its keys
    // sorted: with topics 102 and 500 and contents 1, topic 102 is shown. An empty book keeps the
    // number, and showTopic reports it as missing.
    if (!m_book.topic(id) && !m_book.topics.isEmpty())
        id = m_book.topics.firstKey();
    showTopic(id);
}

void Viewer::showIndex()
{
    if (!m_loaded)
        return;
    m_index->search()->clear();
    m_index->show();
    m_index->raise();
    m_index->activateWindow();
    m_index->search()->setFocus();
}

// Called from handle() after open() has succeeded, so m_book is the file asked for. A missing
// topic is reported in the popup itself, escaped because the label reads its text as HTML.
void Viewer::showPopup(int id)
{
    const help::Topic* topic = m_book.topic(id);
    if (!topic) {
        m_popup->showText(QStringLiteral("The help file \"%1\" has no topic numbered %2.").arg(m_path).arg(id).toHtmlEscaped(), 0);
        return;
    }
    m_popup->showText(QStringLiteral("<b>") + topic->title.toHtmlEscaped() + QStringLiteral("</b>")
                          + help::bodyHtml(*topic),
                      id);
}

// Needs no loaded book, so it also serves when opening one has failed.
void Viewer::showProblem(const QString& text)
{
    m_window->showMessage(ViewerName, text);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// Takes one program off the list. Those that ended without asking to quit are dropped too, or they
// would keep the viewer running. When none is left, the viewer ends even if its windows are still
// open.
void Viewer::release(std::int64_t pid)
{
    m_clients.remove(pid);
    pruneGoneClients();
    if (m_clients.isEmpty())
        finish();
}

void Viewer::windowClosed()
{
    // Closing the last window leaves the viewer running for the programs that use it, unless
    // none of them is alive any more.
    if (m_window->isVisible() || m_index->isVisible() || m_popup->isVisible())
        return;
    pruneGoneClients();
    if (m_clients.isEmpty())
        finish();
}

void Viewer::finish()
{
    if (m_finished)
        return;
    // Set before the windows are hidden: hiding the popup emits closed, which can lead through
    // windowClosed back into finish(). The flag stops that second pass, so finished is emitted
    // once.
    m_finished = true;
    m_popup->hide();
    m_index->hide();
    m_window->hide();
    emit finished();
}

void Viewer::pruneGoneClients()
{
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        const bool alive = platform::helpchannel::processAlive(*it);
        // erase() returns the entry after the removed one, so the iterator is stepped on only when
        // the entry is kept.
        it = alive ? std::next(it) : m_clients.erase(it);
    }
}

// The answer to the "state" line on the socket. A topic number of 0 means that a message, or
// nothing yet, is on display.
QJsonObject Viewer::state() const
{
    QJsonArray clients;
    // JSON numbers are doubles, which hold whole numbers exactly up to 2^53.
    for (std::int64_t pid : m_clients)
        clients.append(double(pid));
    return QJsonObject{
        {QStringLiteral("file"), m_path},
        {QStringLiteral("window"),
         QJsonObject{{QStringLiteral("visible"), m_window->isVisible()},
                     {QStringLiteral("topic"), m_window->topicId()},
                     {QStringLiteral("title"), m_window->topicTitle()},
                     {QStringLiteral("message"), m_window->message()}}},
        {QStringLiteral("index"),
         QJsonObject{{QStringLiteral("visible"), m_index->isVisible()},
                     {QStringLiteral("keywords"), m_index->keywordCount()},
                     {QStringLiteral("current"), m_index->currentKeyword()}}},
        {QStringLiteral("popup"),
         QJsonObject{{QStringLiteral("visible"), m_popup->isVisible()},
                     {QStringLiteral("topic"), m_popup->topicId()},
                     {QStringLiteral("text"), m_popup->text()}}},
        {QStringLiteral("clients"), clients},
    };
}

} // namespace help
