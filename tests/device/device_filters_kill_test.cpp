// A run killed while it saves the filter list leaves the old list or the new one, whole.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "device/device_filters.h"
#include "device/device_source.h"
#include "platform/settings_store.h"
#include "platform/text.h"
#include "platform/wide_text.h"
#include "tests/support/kill_rounds.h"
#include "tests/support/temp_folder.h"

namespace {

using Names = std::vector<std::u16string>;

const Names kListA = {u"Notes", u"Photos", u"Music", u"Mail", u"Work"};
const Names kListB = {u"Photos", u"Work", u"Archive"};

void SaveList(const Names& list) {
    UnloadDeviceFilters();
    for (size_t i = 0; i < list.size(); ++i) {
        auto record = std::make_unique<FilterRecord>();
        WideCopy(record->name, list[i].c_str(), kFilterNameUnits);
        WideCopy(record->pattern, u"*", kFilterPatternUnits);
        InstallFilter(static_cast<int>(i), std::move(record));
    }
    device::SavePlaces();
}

// The names of the stored filters, value "0" upward.
Names StoredNames() {
    Names names;
    StoreKey key = StoreOpenKey(kDeviceFiltersKey);
    if (!key) return names;
    for (int i = 0;; ++i) {
        FilterRecord record{};
        uint32_t type = 0, size = kFilterRecordSize;
        std::u16string name = WideFromNarrow(std::to_string(i));
        if (!StoreQueryValue(key, name.c_str(), &type, &record, &size)) break;
        record.name[kFilterNameUnits - 1] = 0;
        names.push_back(record.name);
    }
    return names;
}

}  // namespace

// On tmpfs where there is one, so that the kills fall on the writes rather than on syncs.
TEST(DeviceFiltersKill, AKilledSaveLeavesTheOldListOrTheNewOne) {
    TempFolder folder("/dev/shm");
    auto open = [&] {
        std::string error;
        return StoreOpenDatabase(folder.path(), folder.path() + "/volatile", &error);
    };
    ASSERT_TRUE(open());
    SaveList(kListA);
    UnloadDeviceFilters();
    StoreCloseDatabase();  // a database connection must not cross a fork

    unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    KillRounds rounds(seed);
    int turn = 0;
    auto step = [&] { SaveList(turn++ % 2 ? kListA : kListB); };
    ASSERT_TRUE(rounds.Calibrate(open, step));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        turn = round;
        ASSERT_TRUE(rounds.Round(open, step));
        ASSERT_TRUE(open());
        Names names = StoredNames();
        StoreCloseDatabase();
        ASSERT_TRUE(names == kListA || names == kListB) << "a list that was never saved";
    }
}
