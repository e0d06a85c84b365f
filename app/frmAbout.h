#pragma once
// The About box: the program's name, version, the maker's notice and the current folder.
// Seven double-clicks on its picture open a help topic of their own.

#include "platform/services.h"

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;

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

    // What a double-click on the picture does.
    void countPictureDoubleClick();
    std::int16_t clickCount() const { return mintClickCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::int16_t mintClickCount = 0;
};
