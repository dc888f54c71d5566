#pragma once
// A Device source over a temporary device root, with the real settings store in a temporary
// config folder and the scripted screen answering the boxes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/file_source.h"
#include "device/device_filters.h"
#include "device/device_source.h"
#include "platform/app_paths.h"
#include "platform/device_files.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_dialogs.h"

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(SetDeviceRoot(root.path(), &error)) << error;
        documents = root.MakeFolder("Documents");
        SetHostDocumentsFolder(documents);
        ASSERT_TRUE(StoreOpenDatabase(config.path(), config.MakeFolder("volatile"), &error))
            << error;
    }
    void TearDown() override {
        device.reset();
        UnloadDeviceFilters();
        StoreCloseDatabase();
        std::string error;
        EXPECT_TRUE(SetDeviceRoot("/", &error)) << error;
    }

    // A fresh Device source over the stored settings, named deviceSource.
    void Build() {
        device.reset();
        device = std::make_unique<DeviceSource>(Dialogs());
    }

    std::string Host(const std::string& relative) const { return root.path() + "/" + relative; }
    std::string Read(const std::string& relative) const {
        return TempFolder::ReadFile(Host(relative));
    }
    bool Exists(const std::string& relative) const {
        struct stat st;
        return lstat(Host(relative).c_str(), &st) == 0;
    }

    // Entry names of a device folder in the order the enumeration hands them out.
    static std::vector<std::string> Names(const std::u16string& folder) {
        std::vector<std::string> names;
        FindData data{};
        std::u16string pattern = folder + u"\\*";
        intptr_t h = -1;
        if (!DeviceFindFirst(pattern.c_str(), &data, &h)) return names;
        do {
            names.push_back(NarrowFromWide(data.name));
        } while (DeviceFindNext(h, &data));
        (void)DeviceFindClose(h);
        return names;
    }

    static void StoreValue(const char16_t* key, const char16_t* name, uint32_t type,
                           const void* data, uint32_t size) {
        StoreKey k = StoreCreateKey(key, 0, nullptr);
        ASSERT_NE(nullptr, k);
        EXPECT_TRUE(StoreSetValue(k, name, type, data, size));
    }
    // Size of a stored value, or -1 when it is missing; type receives its type.
    static int StoredSize(const char16_t* key, const char16_t* name, uint32_t* type = nullptr) {
        StoreKey k = StoreOpenKey(key);
        if (!k) return -1;
        uint32_t t = 0;
        uint32_t size = 0;
        bool ok = StoreQueryValue(k, name, &t, nullptr, &size);
        if (type) *type = t;
        return ok ? static_cast<int>(size) : -1;
    }

    TempFolder root;
    TempFolder config;
    std::string documents;
    std::unique_ptr<DeviceSource> device;
    ScriptedUi ui;
};
