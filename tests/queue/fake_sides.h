/*
 * Runs the queue's file operations on real files in a temporary folder, so that a test can check
 * the effect on disk as well as the calls made. The slot functions run on whatever thread the
 * queue uses, note in the World what they were asked, and can hold a copy at a gate until the test
 * lets it go. They reach the World through a bare global pointer, so it must be installed before
 * the queue runs and outlive the worker. QueueFixture keeps that order, and its helpers list the
 * Queue source and copy out its records.
 */
#pragma once
// Small Device and Remote sources over two host folders, installed into deviceSource and
// remoteSource so that the queue's worker can be driven before the real Remote side exists.
// "file://\a\b" and device paths "\a\b" live under <root>/device, server paths "/a/b" under
// <root>/server. Copies of a source whose name contains "bad" fail; a folder copy files an
// item named "declined" as failed without failing itself (as a declined overwrite does).
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser/file_source.h"
#include "queue/operation_queue.h"
#include "tests/support/slot_source.h"
#include "tests/support/test_sources.h"

namespace fake {

namespace fs = std::filesystem;

inline std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text; ++text) out.push_back(static_cast<char>(*text));  // tests use ASCII paths
    return out;
}
inline std::string Narrow(const std::u16string& text) {
    return Narrow(text.c_str());
}

inline std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// Paths are kept as the queue passed them, not as host paths; second is empty for slots that take
// one path.
struct Call {
    std::string what;  // slot name
    std::string first;
    std::string second;
    int flag;
};

struct Report {
    std::u16string operation;
    std::thread::id thread;
};

struct World {
    std::string root;
    // Guards the records and the gate's state below. root is read without it, so it is set before
    // the worker can run and then left alone.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Call> calls;
    std::vector<Report> remoteReports;
    std::vector<Report> deviceReports;
    std::vector<uint32_t> infoFlags;
    std::string blockOn;  // a copy whose source contains this waits for Release
    int blocked = 0;
    // Starts outside the Linux nice range of -20 to 19, so a test can tell that no copy has run.
    int copyNice = -100;  // the nice value of the thread that ran the last copy

    std::string Device(const std::string& relative) const { return root + "/device/" + relative; }
    std::string Server(const std::string& relative) const { return root + "/server/" + relative; }

    void Record(const char* what, const char16_t* first, const char16_t* second, int flag) {
        std::lock_guard<std::mutex> guard(mutex);
        calls.push_back({what, Narrow(first), second ? Narrow(second) : "", flag});
    }
    std::vector<Call> Calls(const std::string& what) {
        std::lock_guard<std::mutex> guard(mutex);
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.what == what) out.push_back(c);
        return out;
    }
    std::vector<Report> RemoteReports() {
        std::lock_guard<std::mutex> guard(mutex);
        return remoteReports;
    }
    std::vector<Report> DeviceReports() {
        std::lock_guard<std::mutex> guard(mutex);
        return deviceReports;
    }
    void Block(const std::string& part) {
        std::lock_guard<std::mutex> guard(mutex);
        blockOn = part;
    }
    // Waits until a copy is held at the gate.
    bool WaitBlocked() {
        // The time limit turns a stuck worker into a false result instead of a hang. A copy
        // already at the gate is seen at once.
        std::unique_lock<std::mutex> guard(mutex);
        return changed.wait_for(guard, std::chrono::seconds(60), [this] { return blocked > 0; });
    }
    // Opens the gate for all held copies. Each lowers blocked itself when it wakes, so the count
    // can stay above zero for a moment after this returns.
    void Release() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            blockOn.clear();
        }
        changed.notify_all();
    }
    // Matches any part of the source path: with blockOn set to "big", /a/big.bin waits and
    // /a/small.bin passes. The wait gives up the mutex, so the test can still read the records and
    // call Release. Both sides share one condition variable, hence notify_all.
    void Gate(const std::string& source) {
        std::unique_lock<std::mutex> guard(mutex);
        if (blockOn.empty() || source.find(blockOn) == std::string::npos) return;
        ++blocked;
        changed.notify_all();
        changed.wait(guard, [this] { return blockOn.empty(); });
        --blocked;
    }
};

inline World* world = nullptr;

inline std::string HostPath(const char16_t* path) {
    std::string text = Narrow(path);
    bool device = text.rfind("file://", 0) == 0;
    if (device) text.erase(0, 7);
    if (!device && !text.empty() && text[0] == '\\') device = true;  // a device slot's own path
    for (char& c : text)
        if (c == '\\') c = '/';
    return world->root + (device ? "/device" : "/server") + "/" + text;
}

// Makes missing parent folders and replaces existing content. The temporary stream closes at the
// end of the statement, so the file is complete on return.
inline void WriteFile(const std::string& hostPath, const std::string& content) {
    fs::create_directories(fs::path(hostPath).parent_path());
    std::ofstream(hostPath) << content;
}

inline std::string ReadFile(const std::string& hostPath) {
    std::ifstream in(hostPath);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& hostPath) {
    std::error_code error;
    return fs::exists(fs::symlink_status(hostPath, error));
}

inline uint32_t AttributesOf(const fs::path& path, bool server) {
    std::error_code error;
    // own describes the entry itself and status its target: a link to a folder gets the link bit
    // plus the folder value, a dangling link the link bit alone, and a plain file 0.
    fs::file_status own = fs::symlink_status(path, error);
    uint32_t folder = server ? 0x20000010u : kAttrFolder;
    if (fs::is_symlink(own))  // a link that may lead to a folder looks like one, marked
        return kAttrReparsePoint | (fs::is_directory(fs::status(path, error)) ? folder : 0);
    return fs::is_directory(own) ? folder : 0;
}

// Enumeration over a snapshot of the folder, sorted by name; the server lists ".." first.
struct Listing {
    std::vector<FindData> rows;
    // Index of the row handed out last. FindFirst delivers row 0, so FindNext steps first: with
    // two rows it gives row 1, then reports the end.
    size_t at = 0;
};

inline FindHandle FindFirstIn(const char16_t* pattern, FindData* data, bool server) {
    std::string folder = HostPath(pattern);
    folder.erase(folder.size() - 2);  // the separator and "*"
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    if (error) return kInvalidFindHandle;
    // directory_iterator gives no fixed order, so sorting makes listings repeatable; ".." goes in
    // afterwards to stay first.
    std::sort(names.begin(), names.end());
    if (server) names.insert(names.begin(), "..");
    if (names.empty()) return kInvalidFindHandle;
    auto* listing = new Listing;
    for (const std::string& name : names) {
        FindData row{};
        row.attributes = name == ".." ? 0x20000010u : AttributesOf(folder + "/" + name, server);
        row.name = Wide(name);
        listing->rows.push_back(row);
    }
    *data = listing->rows[0];
    // The handle owns the listing until FindClose deletes it.
    return reinterpret_cast<FindHandle>(listing);
}

inline SourceResult FindNextIn(FindHandle handle, FindData* data) {
    auto* listing = reinterpret_cast<Listing*>(handle);
    if (++listing->at >= listing->rows.size()) return SourceResult::Failed(kErrorNoMoreFiles);
    *data = listing->rows[listing->at];
    return 1;
}

inline int FindCloseIn(FindHandle handle) {
    delete reinterpret_cast<Listing*>(handle);
    return 1;
}

// Records before trying, so failed attempts show up too. A link to a folder is not a directory by
// symlink_status, so the link itself is removed and its target stays.
inline SourceResult DeleteEntry(const char16_t* path, const char* what) {
    world->Record(what, path, nullptr, 0);
    std::error_code error;
    fs::path host = HostPath(path);
    if (fs::is_directory(fs::symlink_status(host, error)) || !fs::remove(host, error))
        return SourceResult::Failed(kErrorFileNotFound);
    return 1;
}

inline SourceResult RemoveEntry(const char16_t* path, const char* what) {
    world->Record(what, path, nullptr, 0);
    std::error_code error;
    fs::path host = HostPath(path);
    if (!fs::is_directory(fs::symlink_status(host, error)) || !fs::remove(host, error))
        return SourceResult::Failed(kErrorDirNotEmpty);
    return 1;
}

// The Remote side.
inline int RemoteCopyFile(const char16_t* source, const char16_t* destination, int flag) {
    world->Record("CopyFile", source, destination, flag);
    {
        // On Linux a nice value belongs to a thread, so the thread id picks the one running this
        // copy. The block frees the mutex before Gate, which locks it again; holding it would
        // deadlock.
        std::lock_guard<std::mutex> guard(world->mutex);
        world->copyNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    }
    world->Gate(Narrow(source));
    if (Narrow(source).find("bad") != std::string::npos) return 0;
    std::error_code error;
    fs::path to = HostPath(destination);
    fs::create_directories(to.parent_path(), error);
    return fs::copy_file(HostPath(source), to, fs::copy_options::overwrite_existing, error) ? 1 : 0;
}

// Copies depth first in name order and reports each item once it is done. With a.txt, bad.txt and
// declined.txt it reports success, failure, failure and returns 0; without bad.txt the declined
// file is still reported as failed, but the result is 1.
inline int RemoteCopyFolder(const char16_t* source, const char16_t* destination, int flag,
                            FolderItemDone itemDone) {
    world->Record("CopyFolder", source, destination, flag);
    world->Gate(Narrow(source));
    std::error_code error;
    fs::path from = HostPath(source);
    if (!fs::is_directory(from, error)) return 0;
    fs::create_directories(HostPath(destination), error);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(from, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    bool failed = false;
    for (const std::string& name : names) {
        std::u16string itemSource = std::u16string(source) + u"/" + Wide(name);
        std::u16string itemDestination = std::u16string(destination) + u"/" + Wide(name);
        bool ok;
        if (fs::is_directory(from / name, error)) {
            ok = RemoteCopyFolder(itemSource.c_str(), itemDestination.c_str(), flag, itemDone) != 0;
        } else if (name.find("declined") != std::string::npos) {
            ok = false;  // declined at the overwrite question: the folder copy goes on
        } else {
            ok = RemoteCopyFile(itemSource.c_str(), itemDestination.c_str(), flag) != 0;
            if (!ok) failed = true;
        }
        // Called last for a subfolder, after its own items. The paths point into this round's
        // strings, so a receiver that keeps them must copy them.
        if (itemDone) itemDone(itemSource.c_str(), itemDestination.c_str(), ok);
    }
    return failed ? 0 : 1;
}

inline int RemoteReportError(const SourceResult&, const char16_t* operation) {
    std::lock_guard<std::mutex> guard(world->mutex);
    world->remoteReports.push_back({operation, std::this_thread::get_id()});
    return 1;
}

// The Device side.
inline SourceResult DeviceGetAttributes(const char16_t* path, int, FindData* data) {
    std::error_code error;
    fs::path host = HostPath(path);
    if (!fs::exists(fs::symlink_status(host, error)))
        return SourceResult::Failed(kErrorFileNotFound);
    data->attributes = AttributesOf(host, false);
    return 1;
}

inline int DeviceReportError(const SourceResult&, const char16_t* operation) {
    std::lock_guard<std::mutex> guard(world->mutex);
    world->deviceReports.push_back({operation, std::this_thread::get_id()});
    return 1;
}

inline uintptr_t DeviceGetFileInfo(const char16_t*, uint32_t, FileInfo*, uint32_t, uint32_t flags) {
    std::lock_guard<std::mutex> guard(world->mutex);
    world->infoFlags.push_back(flags);
    return 1;
}

// The two sides the queue's transfers reach while a test runs: named remoteSource and
// deviceSource from Install to Uninstall.
inline SlotSource remoteSide;
inline SlotSource deviceSide;
inline std::optional<SourceStandIn> remoteName;
inline std::optional<SourceStandIn> deviceName;

// Sets world first, as the slots use it, and clears both slot tables so that nothing from an
// earlier test is left. Copies are installed on the remote side only.
inline void Install(World* w) {
    world = w;
    remoteSide.slots = {};
    remoteSide.slots.CopyFile = RemoteCopyFile;
    remoteSide.slots.CopyFolder = RemoteCopyFolder;
    remoteSide.slots.ReportError = RemoteReportError;
    remoteSide.slots.DeleteFile = [](const char16_t* p) { return DeleteEntry(p, "ServerDelete"); };
    remoteSide.slots.RemoveFolder = [](const char16_t* p) {
        return RemoveEntry(p, "ServerRemove");
    };
    remoteSide.slots.FindFirst = [](const char16_t* p, FindData* d) {
        return FindFirstIn(p, d, true);
    };
    remoteSide.slots.FindNext = FindNextIn;
    remoteSide.slots.FindClose = FindCloseIn;
    remoteName.emplace(remoteSource, remoteSide);

    deviceSide.slots = {};
    deviceSide.slots.DeleteFile = [](const char16_t* p) { return DeleteEntry(p, "DeviceDelete"); };
    deviceSide.slots.RemoveFolder = [](const char16_t* p) {
        return RemoveEntry(p, "DeviceRemove");
    };
    deviceSide.slots.GetAttributes = DeviceGetAttributes;
    deviceSide.slots.FindFirst = [](const char16_t* p, FindData* d) {
        return FindFirstIn(p, d, false);
    };
    deviceSide.slots.FindNext = FindNextIn;
    deviceSide.slots.FindClose = FindCloseIn;
    deviceSide.slots.ReportError = DeviceReportError;
    deviceSide.slots.GetFileInfo = DeviceGetFileInfo;
    deviceName.emplace(deviceSource, deviceSide);
}

inline void Uninstall() {
    remoteName.reset();
    deviceName.reset();
    remoteSide.slots = {};
    deviceSide.slots = {};
    world = nullptr;
}

}  // namespace fake

// A test with both sides installed over a fresh temporary folder. Tear-down ends the worker
// before anything of the test goes away.
#include <gtest/gtest.h>

#include "queue/queue_source.h"

class QueueFixture : public ::testing::Test {
protected:
    fake::World world;

    void SetUp() override {
        char pattern[] = "/tmp/bv-queue-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        world.root = pattern;
        fake::fs::create_directories(world.root + "/device");
        fake::fs::create_directories(world.root + "/server");
        fake::Install(&world);
        // The timing outlives the test, so TearDown puts the defaults back.
        QueueTiming timing;
        timing.shutdownWaitMs = 60000;
        SetQueueTiming(timing);
        RemakeQueueSource();
    }

    void TearDown() override {
        // Release comes first, since a copy held at the gate would keep the worker from ending.
        // The slots use world and the folders, so both go only after the queue has shut down.
        world.Release();
        ShutdownQueue();
        ClearFinishedOperations();
        DropQueueSource();
        fake::Uninstall();
        fake::fs::remove_all(world.root);
        SetQueueTiming(QueueTiming{});
    }

    // One place of the Queue source, listed the way the browser lists it.
    static std::vector<FindData> ListPlace(int place) {
        queueSource->placeIndex = place;
        std::vector<FindData> rows;
        FindData data{};
        const FindHandle handle = queueSource->FindFirst(u"*", &data).value;
        if (handle == kInvalidFindHandle) return rows;
        SourceResult next;
        do {
            rows.push_back(data);
            next = queueSource->FindNext(handle, &data);
        } while (next);
        // The loop stops at any failure; this makes sure that it was the end of the list.
        EXPECT_EQ(next.error, kErrorNoMoreFiles);
        queueSource->FindClose(handle);
        return rows;
    }

    static std::vector<std::string> Names(int place) {
        std::vector<std::string> names;
        for (const FindData& row : ListPlace(place)) names.push_back(fake::Narrow(row.name));
        return names;
    }

    // The callback captures nothing and gets the vector through the context pointer. Each record
    // is copied, so the result outlasts the visit.
    static std::vector<QueueOperation> Records(int list) {
        std::vector<QueueOperation> out;
        VisitQueueList(
            list,
            [](const QueueOperation& op, void* context) {
                static_cast<std::vector<QueueOperation>*>(context)->push_back(op);
            },
            &out);
        return out;
    }

    // False when the queue is still busy after 60 seconds, so release a held copy first.
    static bool Settle() { return WaitForQueueIdle(60000); }
};
