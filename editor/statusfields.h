// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fields of the main window's status bar: the caret's line and column, the selection's
// length, the code page, the line ends of the file as read, and a mark while the text is
// modified. Short messages (a search that wrapped, a text not found) go to the bar itself.

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;
class QWidget;

class QToolButton;

namespace editor {

class StatusFields : public QObject {
    Q_OBJECT
public:
    explicit StatusFields(QStatusBar* bar);

    // Line and column counted from 1.
    void setPosition(int line, int column);
    // Characters of the editor text, a line break counting as its CR LF.
    void setSelection(int length);
    void setCodePage(const QString& name);
    void setLineEnds(const QString& form, const QString& detail = QString());
    void setModified(bool modified);
    void showMessage(const QString& message);
    // An offer beside the messages: the text, and a button that takes it (none when button is
    // empty); a second button puts the offer away. Stays until taken, put away or cleared.
    void offer(const QString& text, const QString& button);
    void clearOffer();
    bool offerShown() const;

    QStatusBar* bar() const { return m_bar; }

signals:
    void offerTaken();

private:
    QLabel* field(const char* name, const QString& toolTip);

    QStatusBar* m_bar;
    QLabel* m_position;
    QLabel* m_selection;
    QLabel* m_codePage;
    QLabel* m_lineEnds;
    QLabel* m_modified;
    QWidget* m_offer = nullptr;
    QLabel* m_offerText = nullptr;
    QToolButton* m_offerButton = nullptr;
};

} // namespace editor
