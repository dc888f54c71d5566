#pragma once
// A listing test: the memory source as the current (Device) source, the scripted screen, and a
// fresh model (no remembered row, no image list).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "browser/listing_model.h"
#include "tests/browser/memory_source.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_sources.h"

class ListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Memory().Reset();
        saved = currentSource.load();
        standIn.emplace(deviceSource, source);
        currentSource = &source;
        ResetImageList();
        SetRememberedPath(u"");
    }
    void TearDown() override {
        Memory().OpenGate();
        WaitForListingsToEnd();
        currentSource = saved;
        standIn.reset();
    }

    void Put(const std::u16string& folder, std::vector<MemoryEntry> entries) {
        Memory().folders[folder] = std::move(entries);
    }
    void Enter(const char16_t* folder) {
        std::lock_guard<std::mutex> lock(Memory().mutex);
        Memory().current = folder;
    }
    void List() {
        RequestListing(currentSource.load());
        WaitForListingsToEnd();
    }

    // The rows as the list view shows them: up to its item count.
    std::vector<std::u16string> Texts() {
        std::lock_guard<std::mutex> lock(RowsLock());
        std::vector<std::u16string> texts;
        for (int i = 0; i < ui.itemCount; ++i) {
            const RowRecord* row = RowAt(i);
            texts.push_back(row ? row->text : u"<none>");
        }
        return texts;
    }
    std::vector<std::u16string> Paths() {
        std::lock_guard<std::mutex> lock(RowsLock());
        std::vector<std::u16string> paths;
        for (int i = 0; i < FolderCount() + FileCount(); ++i) paths.push_back(RowAt(i)->path);
        return paths;
    }

    ScriptedUi ui;
    // Named deviceSource, so that commands treat it as this computer's side.
    MemorySource source;
    std::optional<SourceStandIn> standIn;
    FileSource* saved = nullptr;
};
