// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks run inside an application object, without a display.
#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstring>

int startupChild(int argc, char** argv, const char* kind);

int main(int argc, char** argv)
{
    constexpr const char* Child = "--startup-child=";
    // Checked before the QApplication below is made, since startupChild constructs its own;
    // "--startup-child=bare1k" hands it "bare1k".
    if (argc > 1 && std::strncmp(argv[1], Child, std::strlen(Child)) == 0)
        return startupChild(argc, argv, argv[1] + std::strlen(Child));
    // Qt picks its platform plugin while QApplication is constructed, so the default must be set
    // first; a non-empty value from the caller stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
