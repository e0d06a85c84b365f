// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's windows and what it does with each help command. The program around it
// (main.cpp) owns the socket; tests drive this directly as well.

#include "tools/helpviewer/helpfile.h"
#include "platform/helpviewer.h"
#include "platform/helpchannel.h"

#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <QJsonObject>
#include <QSet>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;

namespace help {

using platform::HELP_CONTENTS;
using platform::HELP_CONTEXT;
using platform::HELP_CONTEXTPOPUP;
using platform::HELP_PARTIALKEY;
using platform::HELP_QUIT;

// The main viewer window: one topic at a time, with Contents, Index and Back.
class TopicWindow : public QWidget {
    Q_OBJECT
public:
    explicit TopicWindow(QWidget* parent = nullptr);
    void showTopic(const help::HelpFile& book, const help::Topic& topic, bool remember = true);
    void showMessage(const QString& title, const QString& text);
    bool goBack();

    int topicId() const { return m_topic; }
    QString topicTitle() const { return m_title; }
    QString message() const { return m_message; }
    QTextBrowser* text() const { return m_text; }
    // Before the first showing: wholly on the screen under the pointer (where the editor that
    // asked is, as a rule), centred there, and no larger than its work area.
    void placeOnce();

signals:
    void topicWanted(int id);
    void contentsWanted();
    void indexWanted();
    void backWanted();
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QTextBrowser* m_text;
    QPushButton* m_back;
    int m_topic = 0;
    QString m_title;
    QString m_message;
    QList<int> m_history;
    bool m_placed = false;
};

// The keyword index: typing in the box moves to the first keyword that begins with it.
class IndexDialog : public QDialog {
    Q_OBJECT
public:
    explicit IndexDialog(QWidget* parent = nullptr);
    void setBook(const help::HelpFile& book);
    QString currentKeyword() const;
    int keywordCount() const;
    QLineEdit* search() const { return m_search; }
    QListWidget* topics() const { return m_topics; }
    // Shows the topic chosen in the list of topics for the current keyword.
    void display();

signals:
    void topicWanted(int id);
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void searchEdited(const QString& text);
    void keywordChanged(int row);

    const help::HelpFile* m_book = nullptr;
    QLineEdit* m_search;
    QListWidget* m_keywords;
    QListWidget* m_topics;
    QPushButton* m_display;
};

// A small frameless window at the pointer, gone at the next click or key.
class Popup : public QFrame {
    Q_OBJECT
public:
    explicit Popup(QWidget* parent = nullptr);
    void showText(const QString& html, int topic);
    int topicId() const { return m_topic; }
    QString text() const;

signals:
    void topicWanted(int id);
    void closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* m_label;
    int m_topic = 0;
};

class Viewer : public QObject {
    Q_OBJECT
public:
    explicit Viewer(QObject* parent = nullptr);
    ~Viewer() override;

    void handle(const platform::helpchannel::Request& request);
    // Help files are opened from the viewer's own folder, and from the folders allowed here.
    void allowHelpFolder(const QString& folder);
    // Shows what the viewer is, for when it was started without a request.
    void explain();
    // What is on the screen, for the program's own checks and for tests.
    QJsonObject state() const;

    TopicWindow* topicWindow() const { return m_window; }
    IndexDialog* indexDialog() const { return m_index; }
    Popup* popup() const { return m_popup; }

signals:
    // No program needs the viewer any more and none of its windows is open.
    void finished();

private:
    bool open(const QString& path, QString& error);
    void showTopic(int id);
    void showContents();
    void showIndex();
    void showPopup(int id);
    void showProblem(const QString& text);
    void windowClosed();
    void release(std::int64_t pid);
    void pruneGoneClients();
    void finish();

    TopicWindow* m_window;
    IndexDialog* m_index;
    Popup* m_popup;

    QStringList m_helpFolders;
    QString m_path;
    QDateTime m_stamp;
    help::HelpFile m_book;
    bool m_loaded = false;
    bool m_finished = false;
    QSet<std::int64_t> m_clients;
};

} // namespace help
