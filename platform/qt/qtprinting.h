// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolkit's own print and print preview dialogs.

#include "platform/printing.h"

namespace platform {

class QtPrinting : public Printing {
public:
    bool choose(QWidget* parent, QPrinter& printer, const QString& title) override;
    void preview(QWidget* parent, QPrinter& printer, const QString& title,
                 const std::function<void(QPrinter&)>& paint) override;
};

} // namespace platform
