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
    WideCopy(r.userName, u"bob", kPlaceUserUnits);
    WideCopy(r.password, u"hunter2", kPlacePasswordUnits);
    WideCopy(r.currentFolder, u"/pub/incoming/", kPlaceFolderUnits);
    WideCopy(r.startFolder, u"/pub/", kPlaceFolderUnits);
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
    // Junk that must not reach the store: after a terminator, in reserved bytes, run-time words.
    r.hostName[40] = u'X';
    r.reserved1[0] = 0xAA;
    r.reserved2[2] = 0xBB;
    r.runtimeWords[0] = 0xDEADBEEF;
    uint8_t image[kPlaceRecordSize];
    SerializePlaceRecord(r, image);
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
    EXPECT_EQ(r.runtimeWords[0], 0u);
}

TEST(PlaceRecordImage, AFieldWithoutTerminatorIsCutAtItsEnd) {
    std::vector<uint8_t> golden = GoldenImage();
    for (size_t i = 0; i < 64; ++i) golden[1168 + 2 * i] = 'u';  // userName: 64 units, no zero
    uint8_t image[kPlaceRecordSize];
    std::memcpy(image, golden.data(), sizeof image);
    PlaceRecord r;
    ParsePlaceRecord(image, &r);
    EXPECT_EQ(WideLength(r.userName), 63u);
    EXPECT_EQ(r.password[0], 0);
}
