#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/wide_text.h"
#include "remote/place_record.h"

namespace {

void PutText(std::vector<uint8_t>& image, size_t offset, const char16_t* text) {
    for (size_t i = 0; text[i]; ++i) {
        image[offset + 2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
        image[offset + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
}

void PutWord(std::vector<uint8_t>& image, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The expected stored image, built by hand at the record's offsets.
std::vector<uint8_t> GoldenImage() {
    std::vector<uint8_t> image(2492, 0);
    PutText(image, 0, u"Work \u00e9\u4e2d");
    PutText(image, 520, u"*");
    PutText(image, 648, u"ftp.example.org");
    PutText(image, 1168, u"bob");
    // 1296: password, zeros
    PutText(image, 1424, u"/pub/incoming/");
    PutText(image, 1944, u"/pub/");
    image[2464] = 1;                   // passive
    image[2465] = 0;                   // remember folder
    PutWord(image, 2468, 0x0001F0A5);  // port (above 16 bits: carried as entered)
    PutWord(image, 2472, 3000);
    image[2476] = 1;
    return image;
}

PlaceRecord GoldenRecord() {
    PlaceRecord r{};
    WideCopy(r.connectionName, u"Work \u00e9\u4e2d", kPlaceNameUnits);
    WideCopy(r.matchPattern, u"*", kPlacePatternUnits);
    WideCopy(r.hostName, u"ftp.example.org", kPlaceHostUnits);
    r.userName = u"bob";
    r.password = u"hunter2";
    r.currentFolder = u"/pub/incoming/";
    r.startFolder = u"/pub/";
    r.passiveMode = 1;
    r.rememberFolder = 0;
    r.port = 0x0001F0A5;
    r.timeout = 3000;
    r.autoReconnect = 1;
    return r;
}

}  // namespace

TEST(PlaceRecordImage, WritesTheGoldenBytesWithPasswordAndRuntimeWordsZeroed) {
    PlaceRecord r = GoldenRecord();
    // Junk that must not reach the store: after a terminator.
    r.hostName[40] = u'X';
    uint8_t image[kPlaceRecordSize];
    ASSERT_TRUE(SerializePlaceRecord(r, image));
    std::vector<uint8_t> expected = GoldenImage();
    for (size_t i = 0; i < kPlaceRecordSize; ++i) ASSERT_EQ(image[i], expected[i]) << "byte " << i;
}

TEST(PlaceRecordImage, ReadsBackEveryFieldAndALegacyPassword) {
    std::vector<uint8_t> golden = GoldenImage();
    PutText(golden, 1296, u"plain-old");
    PutWord(golden, 2480, 0x12345678);  // stored run-time words mean nothing
    uint8_t image[kPlaceRecordSize];
    std::memcpy(image, golden.data(), sizeof image);
    PlaceRecord r;
    ParsePlaceRecord(image, &r);
    PlaceRecord want = GoldenRecord();
    EXPECT_EQ(std::u16string(r.connectionName), want.connectionName);
    EXPECT_EQ(std::u16string(r.hostName), want.hostName);
    EXPECT_EQ(std::u16string(r.userName), want.userName);
    EXPECT_EQ(std::u16string(r.password), u"plain-old");
    EXPECT_EQ(std::u16string(r.currentFolder), want.currentFolder);
    EXPECT_EQ(std::u16string(r.startFolder), want.startFolder);
    EXPECT_EQ(r.passiveMode, 1);
    EXPECT_EQ(r.rememberFolder, 0);
    EXPECT_EQ(r.port, 0x0001F0A5u);
    EXPECT_EQ(r.timeout, 3000u);
    EXPECT_EQ(r.autoReconnect, 1);
}

TEST(PlaceRecordImage, AFieldWithoutTerminatorIsCutAtItsEnd) {
    std::vector<uint8_t> golden = GoldenImage();
    for (size_t i = 0; i < 64; ++i) golden[1168 + 2 * i] = 'u';  // userName: 64 units, no zero
    uint8_t image[kPlaceRecordSize];
    std::memcpy(image, golden.data(), sizeof image);
    PlaceRecord r;
    ParsePlaceRecord(image, &r);
    EXPECT_EQ(r.userName.size(), 63u);
    EXPECT_EQ(r.password[0], 0);
}

// In memory the texts are whole. A user name too long for its field leaves the field empty
// (it is kept beside the record); a folder too long for its field is refused, never cut.
TEST(PlaceRecordImage, LongTextsAreLeftOutOrRefusedNeverCut) {
    PlaceRecord r = GoldenRecord();
    r.userName = std::u16string(300, u'n');
    uint8_t image[kPlaceRecordSize];
    ASSERT_TRUE(SerializePlaceRecord(r, image));
    PlaceRecord back;
    ParsePlaceRecord(image, &back);
    EXPECT_EQ(back.userName, u"");
    EXPECT_EQ(back.currentFolder, r.currentFolder);

    for (auto folder : {&PlaceRecord::currentFolder, &PlaceRecord::startFolder}) {
        PlaceRecord deep = GoldenRecord();
        deep.*folder = u"/" + std::u16string(258, u'd');  // 259 units: fits
        ASSERT_TRUE(SerializePlaceRecord(deep, image));
        ParsePlaceRecord(image, &back);
        EXPECT_EQ(back.*folder, deep.*folder);
        deep.*folder += u"/";  // 260 units: no room for the terminator
        EXPECT_FALSE(SerializePlaceRecord(deep, image));
    }
}
