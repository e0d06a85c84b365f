// SPDX-License-Identifier: GPL-3.0-or-later
// Loads arbitrary texts through the fast loader and through the widget's own setPlainText, then
// applies the same arbitrary edits, undos and redos to both (see tests/editor/bulkreplay.h).
#include "tests/editor/bulkreplay.h"

#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString failure = bulkreplay::run(data, size);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
