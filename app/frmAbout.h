// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About box: the program's name, version, the maker's notice and the current folder.
// Seven double-clicks on its picture open a help topic of their own. Where the licences of
// the program and its libraries lie beside it, a link shows them.

#include "platform/services.h"

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

namespace platform {
class FileSystem;
}

namespace app {

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // The load step: the count starts at 0, the box is centred, the folder label filled in.
    explicit frmAbout(const platform::Services& services, QWidget* parent = nullptr);

    // "Version 1.2 build 83": numbers in plain decimal.
    static QString versionText(int major, int minor, int revision);

    QLabel* lblVersion = nullptr;
    QLabel* lblDir = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Command1 = nullptr;
    // The link to the licences and notices file, when the program folder holds one.
    QLabel* lblNotices = nullptr;
    static const char* const NoticesFileName;

    // Shows the file's text in a box of its own over this one, and returns that box.
    QDialog* showNotices(platform::FileSystem& files, const std::string& path);

    // What a double-click on the picture does.
    void countPictureDoubleClick();
    std::int16_t clickCount() const { return mintClickCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::int16_t mintClickCount = 0;
};

} // namespace app
