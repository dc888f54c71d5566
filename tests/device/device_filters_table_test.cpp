// A DeviceFilters table holds all of its state: two tables never see each other's filters
// or folders, and a record that leaves a table stays readable until the table unloads.
#include <atomic>
#include <memory>

#include "platform/wide_text.h"
#include "tests/device/device_fixture.h"

namespace {

std::unique_ptr<FilterRecord> Filter(const char16_t* name, uint8_t isolated = 0) {
    auto record = std::make_unique<FilterRecord>();
    WideCopy(record->name, name, kFilterNameUnits);
    WideCopy(record->pattern, u"*.txt", kFilterPatternUnits);
    WideCopy(record->folder, u"\\own\\", kFilterFolderUnits);
    record->isolatedFileSystem = isolated;
    return record;
}

TEST(DeviceFiltersTable, TwoTablesShareNoFiltersOrFolders) {
    DeviceFilters first;
    DeviceFilters second;
    std::atomic<int32_t> firstPlace{0};
    std::atomic<int32_t> secondPlace{0};

    ASSERT_TRUE(first.Install(0, Filter(u"own", 1)));
    ASSERT_TRUE(first.Install(1, Filter(u"shared")));
    EXPECT_EQ(2, first.Count());
    EXPECT_EQ(0, second.Count());
    EXPECT_EQ(nullptr, second.Name(0));

    EXPECT_EQ(u"\\own\\", first.CurrentFolder(firstPlace));
    EXPECT_EQ(u"\\", second.CurrentFolder(secondPlace));
    firstPlace = 1;
    first.SetCurrentFolder(firstPlace, u"\\music\\");
    EXPECT_EQ(u"\\music\\", first.CurrentFolder(firstPlace));
    EXPECT_EQ(u"\\", second.CurrentFolder(secondPlace));

    // A folder too long for the field is kept beside the record, in its own table only.
    const std::u16string deep = u"\\" + std::u16string(400, u'd') + u"\\";
    firstPlace = 0;
    first.SetCurrentFolder(firstPlace, deep);
    EXPECT_EQ(deep, first.CurrentFolder(firstPlace));
    EXPECT_TRUE(first.Folders().TooLong(first.At(0)));
    EXPECT_FALSE(second.Folders().TooLong(first.At(0)));
}

TEST(DeviceFiltersTable, RefusedInstallsLeaveTheTableAndReplacedRecordsStayReadable) {
    DeviceFilters filters;
    ASSERT_TRUE(filters.Install(0, Filter(u"first")));
    // A gap after the last filter, the slot kept empty, a negative index, no record.
    for (int index : {2, kMaxFilters, -1}) EXPECT_FALSE(filters.Install(index, Filter(u"x")));
    EXPECT_FALSE(filters.Install(1, nullptr));
    EXPECT_EQ(1, filters.Count());

    // The listing thread may still hold the old record: it outlives its replacement and its
    // deletion (AddressSanitizer would see a read of a freed one).
    const FilterRecord* old = filters.At(0);
    ASSERT_TRUE(filters.Install(0, Filter(u"second")));
    EXPECT_EQ(u"second", std::u16string(filters.Name(0)));
    EXPECT_EQ(u"first", std::u16string(old->name));
    const FilterRecord* second = filters.At(0);
    EXPECT_EQ(1, filters.Delete(0));
    EXPECT_EQ(0, filters.Count());
    EXPECT_EQ(u"second", std::u16string(second->name));
    EXPECT_EQ(0, filters.Delete(0));
}

}  // namespace
