// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fields of the main window's status bar: the caret's line and column, the selection's
// length, the code page, the line ends of the file as read, and a mark while the text is
// modified. Short messages (a search that wrapped, a text not found) go to the bar itself.

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;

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

    QStatusBar* bar() const { return m_bar; }

private:
    QLabel* field(const char* name, const QString& toolTip);

    QStatusBar* m_bar;
    QLabel* m_position;
    QLabel* m_selection;
    QLabel* m_codePage;
    QLabel* m_lineEnds;
    QLabel* m_modified;
};
