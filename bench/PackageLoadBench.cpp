// Loading the edit-controls package with LoadPackage, as the design-time host does: the first load
// of its bytes, tried in a child process before this one loads it, against a load the cache of
// clean loads remembers; and the check and digest of the file alone, which both pay.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/vcl/PackageCheck.h"
#include "platform/vcl/Packages.h"

namespace {

using namespace Vcl;

// The cache lives in a folder of the run's own, removed at the end.
struct TCacheFolder {
    TCacheFolder() {
        std::string T = std::filesystem::temp_directory_path() / "qivbenchXXXXXX";
        if (mkdtemp(T.data())) Dir = T;
        setenv("XDG_CACHE_HOME", Dir.c_str(), 1);
    }
    ~TCacheFolder() {
        if (!Dir.empty()) std::filesystem::remove_all(Dir);
    }
    std::string Dir;
} CacheFolder;

void LoadAndUnload() {
    UnloadPackage(LoadPackage(QIVBENCH_EDIT_PKG));
    ClearPalette();
}

void BM_FirstLoadWithChildCheck(benchmark::State& State) {
    for (auto _ : State) {
        std::filesystem::remove(PackageCacheFile());
        LoadAndUnload();
    }
}
BENCHMARK(BM_FirstLoadWithChildCheck)->Unit(benchmark::kMillisecond);

void BM_CachedLoad(benchmark::State& State) {
    LoadAndUnload();
    for (auto _ : State) LoadAndUnload();
}
BENCHMARK(BM_CachedLoad)->Unit(benchmark::kMillisecond);

void BM_CheckAndDigest(benchmark::State& State) {
    for (auto _ : State) {
        TPackageFile File;
        File.Open(QIVBENCH_EDIT_PKG, QIVBENCH_EDIT_PKG);
        TSha256::TDigest D;
        benchmark::DoNotOptimize(CheckPackageFile(File, QIVBENCH_EDIT_PKG));
        benchmark::DoNotOptimize(File.Digest(D));
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(std::filesystem::file_size(QIVBENCH_EDIT_PKG)));
}
BENCHMARK(BM_CheckAndDigest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
