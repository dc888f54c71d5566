// Lists a device folder of 10,000 files through the listing model and the Device source:
// every entry is enumerated and filtered, the first 1024 become rows (icons, display names,
// sorted insertion). Reports the peak resident size of the process as well.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "device/device_source.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"

namespace {

constexpr int kFiles = 10000;

struct DeviceFolder {
    std::string root;
    bool ready = false;

    DeviceFolder() {
        char pattern[] = "/tmp/brisvane-listing-bench-XXXXXX";
        if (!mkdtemp(pattern)) return;
        root = pattern;
        std::filesystem::create_directories(root + "/device/big");
        std::filesystem::create_directories(root + "/config");
        for (int i = 0; i < kFiles; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/device/big/file%05d.%s", (i * 7919) % kFiles,
                          i % 3 ? "txt" : "dat");
            if (FILE* f = std::fopen((root + name).c_str(), "w")) {
                std::fprintf(f, "%d", i);
                std::fclose(f);
            }
        }
        std::string error;
        ready = StoreOpenDatabase(root + "/config", root + "/config", &error) &&
                SetDeviceRoot(root + "/device", &error);
        if (!ready) std::fprintf(stderr, "set-up failed: %s\n", error.c_str());
        BuildDeviceSource(&deviceSource);
        currentSource = &deviceSource;
        deviceSource.SetCurrentFolder(u"\\big\\");
    }
    ~DeviceFolder() {
        WaitForListingsToEnd();
        StoreCloseDatabase();
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }
};

DeviceFolder& Folder() {
    static DeviceFolder folder;
    return folder;
}

void ListOnce() {
    RequestListing();
    WaitForListingsToEnd();
}

void BM_ListDeviceFolder(benchmark::State& state) {
    if (!Folder().ready) {
        state.SkipWithError("no device folder");
        return;
    }
    deviceSource.sortKey = static_cast<int32_t>(state.range(0));
    deviceSource.ascending = static_cast<uint8_t>(state.range(1));
    for (auto _ : state) ListOnce();
    state.counters["rows"] = FileCount();
    state.counters["entries"] = kFiles;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
}

// sort none; name ascending and descending; type; size; date.
BENCHMARK(BM_ListDeviceFolder)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Args({3, 0})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
