// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printing: the toolkit's print and preview dialogs, behind an interface so that tests answer
// them (a file to print to) without a printer or a modal dialog.

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

namespace platform {

class Printing {
public:
    virtual ~Printing() = default;
    // Asks for the printer, the pages and the copies, on printer. False: cancelled.
    virtual bool choose(QWidget* parent, QPrinter& printer, const QString& title) = 0;
    // Shows the pages as paint draws them on printer (again at each change of the page setup),
    // with a way to print them from there; returns once the user closes it.
    virtual void preview(QWidget* parent, QPrinter& printer, const QString& title,
                         const std::function<void(QPrinter&)>& paint) = 0;
};

} // namespace platform
