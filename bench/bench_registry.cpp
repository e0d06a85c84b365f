// SPDX-License-Identifier: GPL-3.0-or-later
// The registry store of systems without a registry: loading and saving it must stay linear in
// its size, for many keys side by side and for keys nested as deep as Windows allows.
#include "platform/posix/posixregistry.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <string>

namespace {

// keys side by side, each with a value; or chains of keys 512 levels deep.
std::string storeText(int count, bool deep)
{
    std::string script = "REGEDIT4\r\n\r\n";
    if (!deep) {
        for (int i = 0; i < count; ++i)
            script += "[HKEY_CLASSES_ROOT\\Key" + std::to_string(i) + "\\shell\\open\\command]\r\n@=\"value " +
                      std::to_string(i) + "\"\r\n\r\n";
    } else {
        for (int c = 0; c < count; ++c) {
            std::string key = "HKEY_CLASSES_ROOT\\Chain" + std::to_string(c);
            for (int level = 1; level < 512; ++level)
                key += "\\level" + std::to_string(level % 10);
            script += "[" + key + "]\r\n@=\"deep\"\r\n\r\n";
        }
    }
    platform::RegistryStore store;
    std::string error;
    store.import(script, error);
    return store.text();   // as the store holds it: every key on a line of its own
}

void BM_RegistryStoreLoad(benchmark::State& state, bool deep)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("registry.reg")).toStdString();
    const std::string text = storeText(int(state.range(0)), deep);
    platform::RegistryStore written;
    std::string error;
    written.import(text, error);
    written.save(path, error);
    for (auto _ : state) {
        platform::RegistryStore store;
        benchmark::DoNotOptimize(store.load(path, error));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["store_MB"] = double(text.size()) / 1e6;
}

void BM_RegistryStoreSave(benchmark::State& state, bool deep)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("registry.reg")).toStdString();
    const std::string text = storeText(int(state.range(0)), deep);
    platform::RegistryStore store;
    std::string error;
    store.import(text, error);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.save(path, error));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["store_MB"] = double(text.size()) / 1e6;
}

} // namespace

BENCHMARK_CAPTURE(BM_RegistryStoreLoad, wide, false)->RangeMultiplier(4)->Range(1000, 64000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegistryStoreLoad, deep, true)->RangeMultiplier(4)->Range(1, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegistryStoreSave, wide, false)->RangeMultiplier(4)->Range(1000, 64000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RegistryStoreSave, deep, true)->RangeMultiplier(4)->Range(1, 16)->Unit(benchmark::kMillisecond);
