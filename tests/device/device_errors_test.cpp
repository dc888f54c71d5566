/*
 * Checks how a failed device operation is put into words, first as bare text and then in the error
 * box. The first test builds results from plain error numbers and compares their text; the second
 * takes a result from a real failed delete through ReportError to the scripted screen and reads
 * back the beep and the box.
 */
#include "device/device_errors.h"

#include "tests/device/device_fixture.h"

namespace {

TEST_F(DeviceTest, ErrorTextDescribesTheFailuresErrorNumber) {
    Build();
    struct Case {
        uint32_t number;
        const char16_t* text;
    } cases[] = {
        {0, u""},
        {1, u"No description available."},
        {2, u"File Not Found."},
        {3, u"Path Not Found."},
        {4, u"Too Many Open Files."},
        {5,
         u"Access Denied. The file or folder may be opened in another application, read-only or "
         u"hidden."},
        {6, u"Invalid Handle."},
        {8, u"Out of memory."},
        {14, u"Out of memory."},
        {18, u"No more files."},
        {32, u"Sharing Violation. The file or folder may be in use by another application."},
        {112, u"There is not enough space on the disk."},
        {145, u"The folder is not empty."},
        {183, u"Cannot create a file when that file already exists."},
        {206, u"The file name is too long."},
        {99999, u"No description available."},
    };
    for (const Case& c : cases) {
        // Failed() makes the result without touching a file, so a number such as 112 needs no full
        // disk. Numbers 1 and 99999 share the fallback text, while 0 gives an empty one.
        EXPECT_EQ(std::u16string(c.text),
                  deviceSource->GetErrorText(SourceResult::Failed(c.number)))
            << c.number;
    }
}

TEST_F(DeviceTest, ErrorBoxBeepsThenShowsTheOperationNumberAndDescription) {
    Build();
    // The error of the failed call, not of anything done in between.
    const SourceResult failed = deviceSource->DeleteFile(u"\\nothing-here");
    EXPECT_EQ(0, failed);
    FindData data{};
    // This second failure has a different number, so the box would show the wrong description if
    // ReportError used the latest error instead of the result passed in.
    EXPECT_EQ(kErrorPathNotFound, deviceSource->GetAttributes(u"\\no\\such", 0, &data).error);
    ui.Answer(kAnswerOk);
    EXPECT_EQ(kAnswerOk, deviceSource->ReportError(failed, u"Delete Error"));

    ASSERT_EQ(1u, ui.beeps.size());
    EXPECT_EQ(kBoxIconError, ui.beeps[0]);
    auto boxes = ui.Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(
        u"An error ocured with the file operation.\r\rDelete Error (2)\rDescription:\rFile Not "
        u"Found.",
        boxes[0].text);
    EXPECT_EQ(u"File System Error", boxes[0].caption);
    EXPECT_EQ(16u, boxes[0].type);
}

}  // namespace
