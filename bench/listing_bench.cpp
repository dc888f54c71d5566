// Lists device folders of 10,000 and 100,000 files through the listing model and the Device
// source: every entry is enumerated, filtered and held as a row (icons, display names), and
// the rows are put in the chosen order. Reports the peak resident size of the process too.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "core/program_dialogs.h"
#include "device/device_source.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"
#include "platform/wide_format.h"

namespace {

struct DeviceFolders {
    std::string root;
    bool ready = false;
    std::map<int, bool> made;  // entry count -> folder made
    ProgramDialogs dialogs;    // none: nothing here asks
    std::unique_ptr<DeviceSource> device;

    DeviceFolders() {
        char pattern[] = "/tmp/brisvane-listing-bench-XXXXXX";
        if (!mkdtemp(pattern)) return;
        root = pattern;
        std::filesystem::create_directories(root + "/device");
        std::filesystem::create_directories(root + "/config");
        std::string error;
        ready = StoreOpenDatabase(root + "/config", root + "/config", &error) &&
                SetDeviceRoot(root + "/device", &error);
        if (!ready) std::fprintf(stderr, "set-up failed: %s\n", error.c_str());
        device = std::make_unique<DeviceSource>(dialogs);
        currentSource = deviceSource;
    }
    ~DeviceFolders() {
        WaitForListingsToEnd();
        device.reset();
        StoreCloseDatabase();
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }

    // "\big<count>\": count files named in no particular order, a few bytes each.
    bool Enter(int count) {
        const std::string folder = root + "/device/big" + std::to_string(count);
        if (!made[count]) {
            std::filesystem::create_directories(folder);
            for (int i = 0; i < count; ++i) {
                char name[64];
                std::snprintf(name, sizeof name, "/file%06d.%s", int((i * 7919LL) % count),
                              i % 3 ? "txt" : "dat");
                const int fd = open((folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd < 0) return false;
                const std::string content = std::to_string(i);
                const bool written = write(fd, content.data(), content.size()) > 0;
                close(fd);
                if (!written) return false;
            }
            made[count] = true;
        }
        char16_t path[64];
        FormatWide(path, 64, u"\\big{}\\", count);
        deviceSource->SetCurrentFolder(path);
        return true;
    }
};

DeviceFolders& Folders() {
    static DeviceFolders folders;
    return folders;
}

// CPU time of the whole process (the listing runs on a thread of its own), in ms. On a busy
// machine the wall time also holds the waits for a core.
double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void ListOnce() {
    RequestListing(currentSource.load());
    WaitForListingsToEnd();
}

void BM_ListDeviceFolder(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    if (!Folders().ready || !Folders().Enter(entries)) {
        state.SkipWithError("no device folder");
        return;
    }
    deviceSource->sortKey = static_cast<int32_t>(state.range(1));
    deviceSource->ascending = static_cast<uint8_t>(state.range(2));
    const double cpuBefore = ProcessCpuMs();
    for (auto _ : state) ListOnce();
    state.counters["cpu_ms"] =
        (ProcessCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
    state.counters["rows"] = FileCount();
    state.counters["entries"] = entries;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
}

// Entries; sort none (by name), name ascending and descending, type, size, date.
BENCHMARK(BM_ListDeviceFolder)
    ->ArgsProduct({{10000}, {0, 1, 2, 3, 4}, {1}})
    ->Args({10000, 1, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListDeviceFolder)
    ->ArgsProduct({{100000}, {0, 2, 3, 4}, {1}})
    ->Args({100000, 1, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
