/*
 * Prepares the process-wide state that browser commands use, so that tests can run them on real
 * files and read the result from the disk, the rows and the message boxes. A test writes files
 * under root, lists a folder with Enter, picks a row by path with Focus and executes a command
 * with Run. SetUp builds the sources in order of dependency; TearDown waits for background work,
 * then takes them apart in reverse.
 */
#pragma once
// Browser commands on the real Device source over a temporary device root, with the real
// settings store, the real Queue source and the scripted screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/browser_commands.h"
#include "browser/file_source.h"
#include "browser/listing_model.h"
#include "core/source_transfers.h"
#include "device/device_filters.h"
#include "device/device_source.h"
#include "platform/app_paths.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "platform/wide_text.h"
#include "queue/operation_queue.h"
#include "queue/queue_source.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_dialogs.h"

// Inline, so all source files of one test program that include this header share a single
// variable; -1 means no row.
inline int commandFocus = -1;

class DeviceCommandsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(SetDeviceRoot(root.path(), &error)) << error;
        SetHostDocumentsFolder(root.MakeFolder("Documents"));
        ASSERT_TRUE(StoreOpenDatabase(config.path(), config.MakeFolder("volatile"), &error))
            << error;
        // Kept for TearDown, which must point currentSource away from the device before that
        // object is destroyed.
        saved = currentSource.load();
        device = std::make_unique<DeviceSource>(Dialogs());
        // The order matters: transfers is built on *deviceSource, and queue on *transfers.
        transfers = std::make_unique<SourceTransfers>(*deviceSource, *remoteSource);
        queue = std::make_unique<QueueSource>(*transfers);
        currentSource = deviceSource;
        deviceSource->sortKey = 1;  // by name: row positions the tests can name
        deviceSource->ascending = 1;
        ResetImageList();
        SetRememberedPath(u"");
        commandFocus = -1;
        SetFocusedRowProvider([] { return commandFocus; });
    }
    void TearDown() override {
        // Listings and queued operations may still be using the sources, so both must end before
        // anything below is released.
        WaitForListingsToEnd();
        WaitForQueueIdle(60000);
        ClearFinishedOperations();
        SetFocusedRowProvider(nullptr);
        currentSource = saved;
        queue.reset();
        transfers.reset();
        device.reset();
        UnloadDeviceFilters();
        StoreCloseDatabase();
        std::string error;
        // The temporary folders are members and go only after TearDown, so the device root leaves
        // them first.
        EXPECT_TRUE(SetDeviceRoot("/", &error)) << error;
    }

    void Run(int command) {
        EXPECT_TRUE(RunBrowserCommand(command, Dialogs())) << command;
        WaitForListingsToEnd();
    }
    // Makes folder current and lists it.
    void Enter(const char16_t* folder) {
        currentSource.load()->SetCurrentFolder(folder);
        RequestListing(currentSource.load());
        WaitForListingsToEnd();
    }
    // Focuses the row with this path; fails the test when there is none.
    void Focus(const std::u16string& path) {
        // Looks the path up in the present rows, so call it after Enter or Run, not before. A
        // failed assertion leaves only this method; the test itself goes on with commandFocus at
        // -1.
        commandFocus = IndexOf(path);
        ASSERT_GE(commandFocus, 0) << NarrowFromWide(path.c_str());
    }
    int IndexOf(const std::u16string& path) {
        // Held for the whole search, so a listing cannot replace the rows midway. Folders and
        // files share one numbering, which is also the focused row's.
        std::lock_guard<std::mutex> lock(RowsLock());
        for (int i = 0; i < FolderCount() + FileCount(); ++i)
            if (RowAt(i)->path == path) return i;
        return -1;
    }
    std::vector<std::u16string> Texts() {
        std::lock_guard<std::mutex> lock(RowsLock());
        std::vector<std::u16string> texts;
        for (int i = 0; i < FolderCount() + FileCount(); ++i) texts.push_back(RowAt(i)->text);
        return texts;
    }

    std::string Host(const std::string& relative) const { return root.path() + "/" + relative; }
    bool Exists(const std::string& relative) const {
        struct stat st;
        // lstat does not follow links, so a symbolic link exists here even when its target does
        // not.
        return lstat(Host(relative).c_str(), &st) == 0;
    }
    std::string Read(const std::string& relative) const {
        return TempFolder::ReadFile(Host(relative));
    }
    std::vector<std::u16string> BoxCaptions() {
        std::vector<std::u16string> captions;
        for (const ScriptedBox& box : ui.Boxes()) captions.push_back(box.caption);
        return captions;
    }

    TempFolder root;
    // Separate from root, so the store's files never show up in a device listing.
    TempFolder config;
    ScriptedUi ui;
    FileSource* saved = nullptr;
    std::unique_ptr<DeviceSource> device;
    std::unique_ptr<SourceTransfers> transfers;
    std::unique_ptr<QueueSource> queue;
};
