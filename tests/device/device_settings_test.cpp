/*
 * Checks the device's options and filter list against the settings store: values are stored raw,
 * Build() makes a source that reads them, and the tests look at that source, the shared filter
 * table and the stored sizes. DeviceSettings adds helpers that store filters and list names, and
 * DeviceDialogs puts a scripted editor behind the dialog hooks. What a test stores shows after the
 * next Build(), and changes to a source reach the store through SaveDeviceOptions, SavePlaces or
 * an accepted ShowOptions. Build() replaces the source, so a reference taken before it must not be
 * used after it.
 */
#include <string>
#include <vector>

#include "device/device_dialog_hooks.h"
#include "device/device_options.h"
#include "device/documents_folder.h"
#include "platform/wide_text.h"
#include "tests/device/device_fixture.h"
#include "tests/support/test_dialogs.h"

namespace {

// The default folder is not the documents folder, so a test can tell whether loading kept the
// record's folder or replaced it. With track 0, as here, loading replaces it.
FilterRecord MakeFilter(const char16_t* name, const char16_t* pattern = u"*",
                        const char16_t* folder = u"\\elsewhere\\", uint8_t track = 0,
                        uint8_t isolated = 0) {
    // Zeroed first, because StoreFilter writes the record as raw bytes, so whatever follows a
    // short text in its field goes into the store too.
    FilterRecord r{};
    WideCopy(r.name, name, kFilterNameUnits);
    WideCopy(r.pattern, pattern, kFilterPatternUnits);
    WideCopy(r.folder, folder, kFilterFolderUnits);
    r.trackLastFolder = track;
    r.isolatedFileSystem = isolated;
    return r;
}

std::u16string Number(int n) {
    return WideFromNarrow(std::to_string(n));
}

class DeviceSettings : public DeviceTest {
protected:
    // The index becomes the value's name, so filter 3 is stored under "3". A smaller size stores a
    // cut record; one above sizeof(FilterRecord) would read past the end of record.
    void StoreFilter(int index, const FilterRecord& record, uint32_t size = kFilterRecordSize) {
        StoreValue(kDeviceFiltersKey, Number(index).c_str(), kStoreBinary, &record, size);
    }
    // Asks for indexes from 0 until GetPlace answers null, so the list ends at the first empty
    // slot and a filter behind a gap would not show up.
    static std::vector<std::u16string> PlaceNames() {
        std::vector<std::u16string> names;
        for (int i = 0; const char16_t* name = deviceSource->GetPlace(i); ++i)
            names.push_back(name);
        return names;
    }
    // Stored filters replace built-in rows by position and not by name: with two stored, the rows
    // from 2 on are still expected.
    static std::vector<std::u16string> BuiltInNames(int from) {
        std::vector<std::u16string> names;
        for (int i = from; i < kBuiltInFilterCount; ++i) names.push_back(kBuiltInFilters[i].name);
        return names;
    }
};

TEST_F(DeviceSettings, FreshStartHasDefaultsAndTheThirteenBuiltInFilters) {
    deviceSource->sortKey = 3;  // anything left from before is replaced
    Build();
    FileSource& s = *deviceSource;
    EXPECT_EQ(device.get(), &s);
    EXPECT_TRUE(s.HasPlaces());
    EXPECT_EQ(501, s.menuBarId);
    EXPECT_EQ(1, s.showParent);
    EXPECT_EQ(1, s.ascending);
    EXPECT_EQ(1, s.saveFolder);
    EXPECT_EQ(0, s.sortKey);
    EXPECT_EQ(0, s.largeIcons);
    EXPECT_EQ(0, s.placeIndex);
    EXPECT_EQ(0, s.showExtensions);
    EXPECT_EQ(0u, s.showFiles);
    EXPECT_EQ(0, s.confirmMode);
    EXPECT_EQ(0u, s.titleInfo);

    EXPECT_EQ(BuiltInNames(0), PlaceNames());
    // The longest built-in pattern does not fit a stored record: the record keeps its whole
    // elements, and the filter still matches every type its name promises.
    EXPECT_EQ(u"*.txt;*.htm;*.xml;*.lnk;*.bmp;*.jpg;*.gif;*.png;*.wma;*.wav",
              std::u16string(SharedDeviceFilters().At(1)->pattern));
    // Ten elements of five characters and nine semicolons take 59 units; an eleventh would bring
    // it to 65, past the 63 characters a pattern field holds. GetPlaceFilter therefore answers the
    // full list of thirteen, while the record above stops at ten.
    EXPECT_EQ(u"*.txt;*.htm;*.xml;*.lnk;*.bmp;*.jpg;*.gif;*.png;*.wma;*.wav;*.mp3;*.cab;*.exe",
              std::u16string(s.GetPlaceFilter(1)));
    EXPECT_EQ(u"*.mp3;*.wma;*.wav;*.bmp;*.jpg;*.gif;*.png", std::u16string(s.GetPlaceFilter(2)));
    EXPECT_EQ(nullptr, s.GetPlaceFilter(13));
    for (int i = 0; i < kBuiltInFilterCount; ++i) {
        FilterRecord* f = SharedDeviceFilters().At(i);
        EXPECT_EQ(u"\\Documents\\", std::u16string(f->folder));
        EXPECT_EQ(0, f->trackLastFolder);
        EXPECT_EQ(0, f->isolatedFileSystem);
    }
}

TEST_F(DeviceSettings, OptionsRoundTripWithOneByteSwitchesStoredAsSizeOne) {
    Build();
    // Build() makes a new source: S() always names the current one.
    auto S = []() -> FileSource& { return *deviceSource; };
    // None of these is the default that a fresh start gives (saveFolder 0 against 1, sortKey 2
    // against 0), so a value that was not stored would show after the next Build().
    S().placeIndex = 4;
    S().sortKey = 2;
    S().ascending = 0;
    S().largeIcons = 1;
    S().saveFolder = 0;
    S().showExtensions = 1;
    S().showParent = 0;
    S().showFiles = 6;
    S().confirmMode = 5;
    S().titleInfo = 3;
    SaveDeviceOptions(S());

    struct Stored {
        const char16_t* name;
        int size;
    } stored[] = {{u"Filter", 4},      {u"Sort", 4},        {u"Ascending", 1},
                  {u"Large Icon", 1},  {u"Save Folder", 1}, {u"Show Extentions", 1},
                  {u"Show Parent", 1}, {u"Show Files", 4},  {u"Confirm", 4},
                  {u"Title Info", 4}};
    // StoredSize answers the length in bytes, or -1 when the value is missing. The number type is
    // the same for both lengths, so a reader has to go by the size as well as the type.
    for (const Stored& v : stored) {
        uint32_t type = 0;
        EXPECT_EQ(v.size, StoredSize(kDeviceOptionsKey, v.name, &type)) << NarrowFromWide(v.name);
        EXPECT_EQ(kStoreNumber, type);
    }

    Build();
    EXPECT_EQ(4, S().placeIndex);
    EXPECT_EQ(2, S().sortKey);
    EXPECT_EQ(0, S().ascending);
    EXPECT_EQ(1, S().largeIcons);
    EXPECT_EQ(0, S().saveFolder);
    EXPECT_EQ(1, S().showExtensions);
    EXPECT_EQ(0, S().showParent);
    EXPECT_EQ(6u, S().showFiles);
    EXPECT_EQ(5, S().confirmMode);
    EXPECT_EQ(3u, S().titleInfo);
}

TEST_F(DeviceSettings, StoredFiltersComeFirstThenTheRemainingBuiltInRows) {
    StoreFilter(0, MakeFilter(u"a", u"*.a", u"\\kept\\", 1, 1));
    StoreFilter(1, MakeFilter(u"b", u"*.b", u"\\dropped\\", 0, 1));
    Build();
    std::vector<std::u16string> expected = {u"a", u"b"};
    for (auto& n : BuiltInNames(2)) expected.push_back(n);
    EXPECT_EQ(expected, PlaceNames());
    EXPECT_EQ(u"Media Files", std::u16string(deviceSource->GetPlace(2)));
    // trackLastFolder 1 keeps the stored folder; 0 starts at the documents folder.
    EXPECT_EQ(u"\\kept\\", std::u16string(SharedDeviceFilters().At(0)->folder));
    EXPECT_EQ(u"\\Documents\\", std::u16string(SharedDeviceFilters().At(1)->folder));
    EXPECT_EQ(u"*.b", std::u16string(deviceSource->GetPlaceFilter(1)));
}

TEST_F(DeviceSettings, LoadingStopsAtAValueOfTheWrongSize) {
    FilterRecord a = MakeFilter(u"a");
    StoreFilter(0, a);
    // One byte short ends the loading here: the well-formed record at 2 is not taken, and the
    // slots from 1 on go to the built-in rows.
    StoreFilter(1, a, kFilterRecordSize - 1);
    StoreFilter(2, MakeFilter(u"never read"));
    Build();
    std::vector<std::u16string> expected = {u"a"};
    for (auto& n : BuiltInNames(1)) expected.push_back(n);
    EXPECT_EQ(expected, PlaceNames());
}

TEST_F(DeviceSettings, StoredTextsWithoutTheirEndAreCutInsideTheirFields) {
    FilterRecord r;
    std::fill(std::begin(r.name), std::end(r.name), u'n');
    std::fill(std::begin(r.pattern), std::end(r.pattern), u'p');
    std::fill(std::begin(r.folder), std::end(r.folder), u'f');
    // Both flags are needed to see the folder field: without trackLastFolder loading would put the
    // documents folder there, and without isolatedFileSystem GetCurrentFolder would answer the
    // shared folder.
    r.trackLastFolder = 1;
    r.isolatedFileSystem = 1;
    StoreFilter(0, r);
    Build();
    EXPECT_EQ(size_t(kFilterNameUnits - 1), WideLength(deviceSource->GetPlace(0)));
    EXPECT_EQ(size_t(kFilterPatternUnits - 1), WideLength(deviceSource->GetPlaceFilter(0)));
    EXPECT_EQ(size_t(kFilterFolderUnits - 1), deviceSource->GetCurrentFolder().size());
}

TEST_F(DeviceSettings, AtMostThirtyOneFiltersAndNoNewOneBeyond) {
    for (int i = 0; i < 40; ++i) StoreFilter(i, MakeFilter(Number(i).c_str()));
    Build();
    EXPECT_EQ(kMaxFilters, FilterCount());
    EXPECT_EQ(nullptr, deviceSource->GetPlace(kMaxFilters));

    // Static, so the lambda can count without a capture. The call must be refused before the
    // editor opens: the lambda would answer 1, and the count shows that it was not asked.
    static int editorCalls = 0;
    Dialogs().filterEditor = [](FilterEditorRecord*) { return ++editorCalls, 1; };
    EXPECT_EQ(0, deviceSource->EditPlace(kMaxFilters));
    Dialogs().filterEditor = nullptr;
    EXPECT_EQ(0, editorCalls);
    EXPECT_EQ(kMaxFilters, FilterCount());
    // Values past the table's room stay in the store until a save rewrites the list.
    EXPECT_EQ(int(kFilterRecordSize), StoredSize(kDeviceFiltersKey, u"35"));
}

TEST_F(DeviceSettings, SavingFewerFiltersDeletesTheRestUpToTheFirstGap) {
    for (int i = 0; i < 7; ++i) StoreFilter(i, MakeFilter(Number(i).c_str()));
    StoreFilter(8, MakeFilter(u"beyond the gap"));
    // Loading takes 0 to 6, stops at the missing 7 and fills up with built-in rows, so the loop
    // below has filters to delete at index 5 until five are left.
    Build();
    while (FilterCount() > 5) deviceSource->DeletePlace(5);
    EXPECT_EQ(1, deviceSource->SavePlaces());
    for (int i = 0; i < 5; ++i) {
        uint32_t type = 0;
        EXPECT_EQ(int(kFilterRecordSize), StoredSize(kDeviceFiltersKey, Number(i).c_str(), &type));
        EXPECT_EQ(kStoreBinary, type);
    }
    // The save writes 0 to 4, then deletes 5 and 6 and stops at 7, which is missing. That is why
    // the value at 8 survives.
    EXPECT_EQ(-1, StoredSize(kDeviceFiltersKey, u"5"));
    EXPECT_EQ(-1, StoredSize(kDeviceFiltersKey, u"6"));
    EXPECT_EQ(int(kFilterRecordSize), StoredSize(kDeviceFiltersKey, u"8"));
}

TEST_F(DeviceSettings, DeletingClosesTheGap) {
    for (int i = 0; i < 4; ++i) StoreFilter(i, MakeFilter(Number(i).c_str()));
    Build();
    while (FilterCount() > 4) deviceSource->DeletePlace(4);
    // Later filters move down one place, so 2 and 3 end up at 1 and 2 and slot 3 becomes empty.
    // Code that holds an index across a delete has to adjust it.
    EXPECT_EQ(1, deviceSource->DeletePlace(1));
    EXPECT_EQ((std::vector<std::u16string>{u"0", u"2", u"3"}), PlaceNames());
    EXPECT_EQ(nullptr, SharedDeviceFilters().At(3));
    EXPECT_EQ(0, deviceSource->DeletePlace(3));
    EXPECT_EQ(0, deviceSource->DeletePlace(-1));
    EXPECT_EQ(0, deviceSource->DeletePlace(40));
}

TEST_F(DeviceSettings, CurrentFolderPerIsolatedFilterOrShared) {
    Build();
    FileSource& s = *deviceSource;
    while (s.DeletePlace(0)) {
    }
    EXPECT_EQ(u"\\", s.GetCurrentFolder());

    // Filter 0 keeps a folder of its own; 1 and 2 are not isolated, so the folder in their records
    // (\elsewhere\) is not what GetCurrentFolder answers.
    InstallFilter(0, std::make_unique<FilterRecord>(MakeFilter(u"own", u"*", u"\\own\\", 1, 1)));
    InstallFilter(1, std::make_unique<FilterRecord>(MakeFilter(u"shared 1")));
    InstallFilter(2, std::make_unique<FilterRecord>(MakeFilter(u"shared 2")));

    s.placeIndex = 7;  // names no filter: back to filter 0, which is isolated
    EXPECT_EQ(u"\\own\\", s.GetCurrentFolder());
    // Reading the folder also writes the corrected index back, so this getter changes the source.
    EXPECT_EQ(0, s.placeIndex);

    s.placeIndex = 1;
    EXPECT_EQ(1, s.SetCurrentFolder(u"\\music\\"));
    s.placeIndex = 2;
    EXPECT_EQ(u"\\music\\", s.GetCurrentFolder());
    s.placeIndex = 0;
    EXPECT_EQ(u"\\own\\", s.GetCurrentFolder());

    // The browser shortens the answered copy and hands it back.
    s.placeIndex = 2;
    std::u16string folder = s.GetCurrentFolder();
    // Leaves the first character, a single backslash, which is the root. The text is a copy, so
    // the shared folder changes when it is set and not before.
    folder.resize(1);
    s.SetCurrentFolder(folder.c_str());
    s.placeIndex = 1;
    EXPECT_EQ(u"\\", s.GetCurrentFolder());

    s.DeletePlace(0);
    s.placeIndex = 7;  // filter 0 is shared now
    EXPECT_EQ(u"\\", s.GetCurrentFolder());
    EXPECT_EQ(0, s.placeIndex);
}

TEST_F(DeviceSettings, AnIsolatedFolderTooLongForItsFieldIsKeptWholeAndNeverStoredCut) {
    Build();
    // Build() makes a new source: S() always names the current one.
    auto S = []() -> FileSource& { return *deviceSource; };
    while (S().DeletePlace(0)) {
    }
    InstallFilter(0, std::make_unique<FilterRecord>(MakeFilter(u"own", u"*", u"\\own\\", 1, 1)));
    S().placeIndex = 0;
    const std::u16string deep = u"\\" + std::u16string(400, u'd') + u"\\";
    S().SetCurrentFolder(deep.c_str());
    EXPECT_EQ(deep, S().GetCurrentFolder());

    // Saved: the field keeps the last folder that fitted, and the user is told once.
    EXPECT_EQ(1, S().SavePlaces());
    // The second save meets the same long folder and still succeeds, but adds no second message.
    EXPECT_EQ(1, S().SavePlaces());
    auto boxes = ui.Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(u"File Filter", boxes[0].caption);
    EXPECT_EQ(
        u"The folder of the filter 'own' is too long to be remembered. The filter will "
        u"start in '\\own\\' next time.",
        boxes[0].text);
    Build();
    EXPECT_EQ(u"\\own\\", S().GetCurrentFolder());

    // A folder that fits again is stored as usual.
    S().SetCurrentFolder(u"\\short\\");
    EXPECT_EQ(1, S().SavePlaces());
    Build();
    EXPECT_EQ(u"\\short\\", S().GetCurrentFolder());
    EXPECT_EQ(1u, ui.Boxes().size());
}

TEST_F(DeviceSettings, DocumentsFolderIsADevicePathOrTheRoot) {
    EXPECT_EQ(u"\\Documents\\", GetDocumentsFolder());
    SetHostDocumentsFolder(root.path());
    EXPECT_EQ(u"\\", GetDocumentsFolder());
    TempFolder outside;
    SetHostDocumentsFolder(outside.path());
    EXPECT_EQ(u"\\", GetDocumentsFolder());
}

// The filter editor: records what it was given and applies a scripted edit.
struct EditorScript {
    // 1 is the answer that applies the edit; 2 and kDialogNoKeybar leave the filter as it was.
    int result = 1;
    FilterEditorRecord seen{};
    std::u16string newName;
    int calls = 0;
} editor;

int ScriptedEditor(FilterEditorRecord* record) {
    editor.seen = *record;
    ++editor.calls;
    if (!editor.newName.empty()) WideCopy(record->name, editor.newName.c_str(), 128);
    return editor.result;
}

class DeviceDialogs : public DeviceSettings {
protected:
    void SetUp() override {
        DeviceSettings::SetUp();
        editor = EditorScript{};
        Dialogs().filterEditor = ScriptedEditor;
    }
    void TearDown() override {
        // The hooks outlive a test and would otherwise lead later ones into this script or a
        // lambda; one test here sets deviceOptions.
        Dialogs().filterEditor = nullptr;
        Dialogs().deviceOptions = nullptr;
        DeviceSettings::TearDown();
    }
};

TEST_F(DeviceDialogs, NewFilterStartsAsMyFilter) {
    Build();
    EXPECT_EQ(1, deviceSource->EditPlace(13));
    EXPECT_EQ(u"My Filter", std::u16string(editor.seen.name));
    EXPECT_EQ(u"*;", std::u16string(editor.seen.pattern));
    FilterRecord* f = SharedDeviceFilters().At(13);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(u"My Filter", std::u16string(f->name));
    EXPECT_EQ(u"*;", std::u16string(f->pattern));
    EXPECT_EQ(u"\\Documents\\", std::u16string(f->folder));
    EXPECT_EQ(1, f->trackLastFolder);
    EXPECT_EQ(0, f->isolatedFileSystem);
    // A gap after the last filter is not made.
    EXPECT_EQ(0, deviceSource->EditPlace(16));
}

TEST_F(DeviceDialogs, EditingAnIsolatedFilterKeepsItsFolder) {
    StoreFilter(0, MakeFilter(u"mine", u"*.txt", u"\\deep\\down\\", 1, 1));
    // The record was stored with trackLastFolder 1, so its folder survives this load; the edit
    // below must then keep it, although the editor changes the name.
    Build();
    editor.newName = u"renamed";
    EXPECT_EQ(1, deviceSource->EditPlace(0));
    FilterRecord* f = SharedDeviceFilters().At(0);
    EXPECT_EQ(u"renamed", std::u16string(f->name));
    EXPECT_EQ(u"*.txt", std::u16string(f->pattern));
    EXPECT_EQ(u"\\deep\\down\\", std::u16string(f->folder));
    EXPECT_EQ(1, f->isolatedFileSystem);
    EXPECT_EQ(u"\\deep\\down\\", deviceSource->GetCurrentFolder());
}

TEST_F(DeviceDialogs, CancelAndMissingKeybarChangeNothing) {
    Build();
    editor.result = 2;
    EXPECT_EQ(0, deviceSource->EditPlace(13));
    editor.result = kDialogNoKeybar;
    EXPECT_EQ(0, deviceSource->EditPlace(0));
    EXPECT_EQ(13, FilterCount());
    EXPECT_EQ(u"All Files", std::u16string(deviceSource->GetPlace(0)));
    auto boxes = ui.Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(u"Unable to create Keybar.", boxes[0].text);
    EXPECT_EQ(u"File Filter", boxes[0].caption);
    EXPECT_EQ(16u, boxes[0].type);

    // With no hook set both calls answer 0 instead of going through a null pointer.
    Dialogs().filterEditor = nullptr;
    EXPECT_EQ(0, deviceSource->EditPlace(13));
    EXPECT_EQ(0, deviceSource->ShowOptions(nullptr));
}

TEST_F(DeviceDialogs, OptionsDoneSavesAllTenValuesAndCancelSavesNothing) {
    Build();
    static int answer;
    Dialogs().deviceOptions = [](FileSource& device, DialogRequest*) {
        if (answer == 1) device.titleInfo = 2;
        return answer;
    };
    DialogRequest request{16, nullptr, nullptr, nullptr};

    answer = 2;
    EXPECT_EQ(0, deviceSource->ShowOptions(&request));
    EXPECT_EQ(-1, StoredSize(kDeviceOptionsKey, u"Title Info"));

    answer = kDialogNoKeybar;
    EXPECT_EQ(0, deviceSource->ShowOptions(&request));
    ASSERT_EQ(1u, ui.Boxes().size());
    EXPECT_EQ(u"Strandel Options", ui.Boxes()[0].caption);

    answer = 1;
    EXPECT_EQ(1, deviceSource->ShowOptions(&request));
    for (const char16_t* name :
         {u"Filter", u"Sort", u"Ascending", u"Show Extentions", u"Show Parent", u"Save Folder",
          u"Large Icon", u"Show Files", u"Confirm", u"Title Info"})
        EXPECT_NE(-1, StoredSize(kDeviceOptionsKey, name)) << NarrowFromWide(name);
    // A new source has to get the 2 from the store, which shows that it was saved and not merely
    // kept in memory.
    Build();
    EXPECT_EQ(2u, deviceSource->titleInfo);
}

}  // namespace
