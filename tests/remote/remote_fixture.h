#pragma once
// The Remote source against a real pyftpdlib server on 127.0.0.1: a fresh settings store, a
// temporary device root, the scripted screen, the Remote source built, and one place per test
// pointing at the suite's server.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "browser/file_source.h"
#include "platform/app_paths.h"
#include "platform/credentials.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "platform/wide_text.h"
#include "queue/operation_queue.h"
#include "remote/place_editor_hook.h"
#include "remote/place_failure.h"
#include "remote/place_table.h"
#include "remote/places.h"
#include "remote/remote_connections.h"
#include "remote/remote_enumeration.h"
#include "remote/remote_operations.h"
#include "remote/remote_source.h"
#include "tests/support/ftp_servers.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_dialogs.h"
#include "tests/support/test_sources.h"

struct PlaceSettings {
    std::string address = "127.0.0.1";
    int port = 0;
    std::string user;
    std::string password;
    bool passive = true;
    bool autoReconnect = true;
    std::u16string name = u"Test Place";
    uint32_t timeoutSeconds = 3000;
};

// Puts a place into slot 0 and makes it current.
inline std::shared_ptr<Place> InstallPlace(const PlaceSettings& s) {
    auto place = std::make_shared<Place>();
    PlaceRecord& r = place->record;
    WideCopy(r.connectionName, s.name.c_str(), kPlaceNameUnits);
    WideCopy(r.matchPattern, u"*", kPlacePatternUnits);
    WideCopy(r.hostName, WideFromNarrow(s.address).c_str(), kPlaceHostUnits);
    r.userName = WideFromNarrow(s.user).c_str();
    r.password = WideFromNarrow(s.password).c_str();
    r.currentFolder = u"/";
    r.startFolder = u"/";
    r.port = static_cast<uint32_t>(s.port);
    r.passiveMode = s.passive ? 1 : 0;
    r.autoReconnect = s.autoReconnect ? 1 : 0;
    r.timeout = s.timeoutSeconds;
    {
        std::lock_guard<std::mutex> hold(placeTableMutex);
        placeTable[0] = place;
    }
    remoteSource->placeIndex = 0;
    return place;
}

struct QueueLine {
    int32_t kind;
    std::u16string source;
    std::u16string destination;
};

inline std::vector<QueueLine> QueueList(int list) {
    std::vector<QueueLine> lines;
    VisitQueueList(
        list,
        [](const QueueOperation& op, void* context) {
            static_cast<std::vector<QueueLine>*>(context)->push_back(
                {op.kind, op.sourcePath, op.destinationPath});
        },
        &lines);
    return lines;
}

inline std::string Narrow(const char16_t* text) {
    return text ? NarrowFromWide(text) : std::string("(null)");
}
inline std::string Narrow(const std::u16string& text) {
    return NarrowFromWide(text);
}

inline std::string CodeOf(const Place& place) {
    return place.errorCode ? NarrowFromWide(place.errorCode) : std::string();
}

// Names in folder (without "." and ".."), sorted.
inline std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The Remote and Queue sources over a fresh settings store and a temporary device root, with
// the scripted screen; the queue is idle and empty. TearDown lets the queue's worker end (with
// the connection it kept) before the next test or the process's exit, and drops the place.
class PlaceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetConfigFolder(config_.path());
        SetCredentialBackend(CredentialBackend::FileOnly);
        std::string error;
        ASSERT_TRUE(StoreOpenDatabase(config_.path(), config_.path() + "/volatile", &error))
            << error;
        ASSERT_TRUE(SetDeviceRoot(device_.path(), &error)) << error;
        Dialogs().placeEditor = nullptr;
        RemakeRemoteSource();
        // Queued work runs through the Queue source's transfers, over the Remote source.
        RemakeQueueSource();
        ASSERT_TRUE(WaitForQueueIdle(60000));
        ClearFinishedOperations();
    }
    void TearDown() override {
        WaitForQueueIdle(60000);
        // The worker ends soon after its last item and lets go of its kept connection (and
        // its TLS) on its own thread: none is left to the process's exit.
        const QueueTiming timing = GetQueueTiming();
        QueueTiming quick = timing;
        quick.idleLimitMs = 0;
        SetQueueTiming(quick);
        WaitForQueueWorkerEnd(5000);
        SetQueueTiming(timing);
        ClearFinishedOperations();
        DropQueueSource();
        place_.reset();
        ShutdownRemoteSource();
        Dialogs().placeEditor = nullptr;
        StoreCloseDatabase();
    }

    // Puts a place on a scripted server on port into slot 0 (user "u", password "p").
    void UseScriptedPlace(int port, uint32_t timeoutSeconds) {
        PlaceSettings s;
        s.port = port;
        s.user = "u";
        s.password = "p";
        s.timeoutSeconds = timeoutSeconds;
        place_ = InstallPlace(s);
    }
    std::string DeviceFile(const std::string& relative) const {
        return TempFolder::ReadFile(device_.path() + "/" + relative);
    }
    // The current place's failure as its box and placeholder show it.
    std::string ErrorText() const {
        return Narrow(remoteSource->GetErrorText(CurrentPlaceFailure()).c_str());
    }

    TempFolder config_;
    TempFolder device_;
    ScriptedUi ui_;
    std::shared_ptr<Place> place_;
};

// PlaceFixture with one place on the suite's real server.
class RemoteFixture : public PlaceFixture {
protected:
    static void SetUpTestSuite() {
        FtpServerOptions options;
        options.passivePortLow = 61000;
        options.passivePortHigh = 65000;
        server_ = FtpTestServer::Start(FtpServerKind::Pyftpdlib, options).release();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (!server_->ok()) GTEST_SKIP() << server_->skipReason();
        PlaceFixture::SetUp();
        if (HasFatalFailure()) return;
        place_ = InstallPlace(Settings());
    }

    PlaceSettings Settings() const {
        PlaceSettings s;
        s.port = server_->port();
        s.user = server_->user();
        s.password = server_->password();
        return s;
    }

    // A server folder of the running test's own, as "/name".
    std::string Area() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string folder;
        for (char c : name) folder += isalnum(static_cast<unsigned char>(c)) ? c : '_';
        server_->MakeFolder(folder);
        return "/" + folder;
    }
    static std::u16string W(const std::string& text) { return WideFromNarrow(text); }
    // Files and folders on the server by their server path ("/area/x").
    static std::string Put(const std::string& serverPath, const std::string& content) {
        return server_->PutFile(serverPath.substr(1), content);
    }
    static std::string Mkdir(const std::string& serverPath) {
        return server_->MakeFolder(serverPath.substr(1));
    }
    static std::string ServerFile(const std::string& serverPath) {
        return TempFolder::ReadFile(server_->root() + serverPath);
    }
    static FtpTestServer* server_;
};

inline FtpTestServer* RemoteFixture::server_ = nullptr;

inline std::string Bytes(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + i / 97) & 0xFF);
    return s;
}
