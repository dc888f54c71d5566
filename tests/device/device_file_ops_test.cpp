/*
 * Runs the device file operations against real files in a temporary root and checks results, error
 * numbers and attributes. The first tests go through the FileSource interface, while the attribute
 * comparison calls the DeviceFind functions directly. The file information tests swap in a screen
 * service that records icon requests: GetFileInfo reaches the recorder, which appends to iconCalls
 * and returns iconAnswer, so a test can set the answer beforehand and inspect the request
 * afterwards. Both are globals and are reset in SetUp.
 */
#include "device/device_file_ops.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/wide_text.h"
#include "tests/device/device_fixture.h"

namespace {

TEST_F(DeviceTest, FileSlotsAnswerWithThePlatformsErrorNumbers) {
    Build();
    FileSource& s = *deviceSource;
    root.WriteFile("a.txt", "hello");

    // With 1 as the last argument an existing destination is refused, so the same copy succeeds
    // once and then fails. The copy reports access denied, whereas a move onto an existing name
    // reports that it already exists.
    EXPECT_EQ(1, s.CopyFile(u"\\a.txt", u"\\b.txt", 1));
    EXPECT_EQ(kErrorAccessDenied, s.CopyFile(u"\\a.txt", u"\\b.txt", 1).error);
    EXPECT_EQ(1, s.MoveFile(u"\\b.txt", u"\\c.txt"));
    EXPECT_EQ(kErrorAlreadyExists, s.MoveFile(u"\\a.txt", u"\\c.txt").error);

    FindData data{};
    EXPECT_EQ(1, s.GetAttributes(u"\\c.txt", 0, &data));
    EXPECT_EQ(5u, data.sizeLow);
    // The file exists, so this failure comes from the nonzero second argument alone.
    EXPECT_EQ(kErrorInvalidParameter, s.GetAttributes(u"\\c.txt", 1, &data).error);
    EXPECT_EQ(kErrorFileNotFound, s.GetAttributes(u"\\none", 0, &data).error);

    EXPECT_EQ(1, s.CreateFolder(u"\\f", nullptr));
    EXPECT_EQ(kErrorAlreadyExists, s.CreateFolder(u"\\f", nullptr).error);
    // From here the steps depend on each other: the moved file makes the folder refuse removal,
    // and deleting that file lets the later RemoveFolder succeed.
    EXPECT_EQ(1, s.MoveFile(u"\\c.txt", u"\\f\\c.txt"));
    EXPECT_EQ(kErrorDirNotEmpty, s.RemoveFolder(u"\\f").error);
    EXPECT_EQ(1, s.DeleteFile(u"\\f\\c.txt"));
    EXPECT_EQ(kErrorFileNotFound, s.DeleteFile(u"\\f\\c.txt").error);
    EXPECT_EQ(1, s.RemoveFolder(u"\\f"));
    EXPECT_FALSE(Exists("f"));
}

TEST_F(DeviceTest, EnumerationHandsOutEveryEntryThenEndsWithNoMoreFiles) {
    Build();
    FileSource& s = *deviceSource;
    root.WriteFile("d/x.txt", "1");
    root.WriteFile("d/.hidden", "2");
    root.MakeFolder("d/sub");

    FindData data{};
    FindHandle h = s.FindFirst(u"\\d\\*", &data);
    ASSERT_NE(kInvalidFindHandle, h);
    std::vector<std::string> names;
    SourceResult next;
    // FindFirst has already filled data with the first entry, so the body must use it before
    // FindNext overwrites it.
    do {
        names.push_back(NarrowFromWide(data.name));
        if (names.back() == "sub") {
            EXPECT_TRUE(data.attributes & kAttrFolder);
        }
        if (names.back() == ".hidden") {
            EXPECT_TRUE(data.attributes & kAttrHidden);
        }
        // The result is kept outside the loop because its error tells a normal end of the listing
        // from a real failure.
        next = s.FindNext(h, &data);
    } while (next);
    EXPECT_EQ(kErrorNoMoreFiles, next.error);
    EXPECT_EQ(1, s.FindClose(h));
    // Three names are x.txt, .hidden and sub, so the listing has no entries for the folder itself
    // or its parent.
    EXPECT_EQ(3u, names.size());

    const SourceResult missing = s.FindFirst(u"\\missing\\*", &data);
    EXPECT_EQ(kInvalidFindHandle, missing);
    EXPECT_EQ(kErrorPathNotFound, missing.error);
}

// The enumeration works out the read-only bit without asking the kernel per entry where it
// can: its attributes must be those of the one-path query, which always asks.
TEST_F(DeviceTest, EnumerationAttributesAreThoseOfTheAttributeQuery) {
    // The modes cover writable, read-only, no access at all and executable files. They are set
    // with chmod after writing, because a file with mode 0444 or 0 could not be opened for writing
    // by an ordinary user.
    const std::map<std::string, mode_t> files = {
        {"rw", 0644}, {"ro", 0444}, {"none", 0}, {"exec", 0755}};
    for (const auto& [name, mode] : files) {
        root.WriteFile("m/" + name, "x");
        ASSERT_EQ(chmod(Host("m/" + name).c_str(), mode), 0);
    }
    root.MakeFolder("m/dir");
    ASSERT_EQ(chmod(Host("m/dir").c_str(), 0555), 0);
    // Link targets are relative to the folder m, so this one leads to m/ro, while the next leads
    // to a name that does not exist.
    ASSERT_EQ(symlink("ro", Host("m/link").c_str()), 0);
    ASSERT_EQ(symlink("gone", Host("m/dangling").c_str()), 0);
    root.WriteFile("m/other", "x");
    // Another user's file (only root may give it away; else it stays the user's own).
    if (chown(Host("m/other").c_str(), 65534, 65534) != 0) SUCCEED();
    root.WriteFile("m/immutable", "x");
    // Stays false where the file system has no such flags or the process may not set them; the
    // checks and the cleanup further down then have nothing to do.
    bool immutable = false;
    const int fd = open(Host("m/immutable").c_str(), O_RDONLY);
    if (fd >= 0) {
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            // The flags read before are written back with one bit added, so the file's other flags
            // are kept.
            immutable = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;  // needs root
        }
        close(fd);
    }

    std::map<std::string, uint32_t> listed;
    FindData data{};
    intptr_t h = -1;
    ASSERT_TRUE(DeviceFindFirst(u"\\m\\*", &data, &h));
    do {
        listed[NarrowFromWide(data.name)] = data.attributes;
    } while (DeviceFindNext(h, &data));
    (void)DeviceFindClose(h);
    // Nine entries are the four mode files, dir, link, dangling, other and immutable. The count
    // guards the loop below, which would pass without comparing anything if the listing were
    // empty.
    EXPECT_EQ(listed.size(), 9u);
    for (const auto& [name, attributes] : listed) {
        FindData one{};
        // The query must succeed for the dangling link too, since a listed name has to be
        // answerable on its own.
        ASSERT_TRUE(DeviceGetAttributes(WideFromNarrow("\\m\\" + name).c_str(), &one)) << name;
        EXPECT_EQ(attributes, one.attributes) << name;
    }
    if (immutable) {
        EXPECT_TRUE(listed["immutable"] & kAttrReadOnly);
        // An immutable file cannot be unlinked, even by root, so the flag has to be cleared before
        // the temporary folder can be removed.
        const int clear = open(Host("m/immutable").c_str(), O_RDONLY);
        int flags = 0;
        ioctl(clear, FS_IOC_GETFLAGS, &flags);
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(clear, FS_IOC_SETFLAGS, &flags);
        close(clear);
    }
    // Root may write regardless of the permission bits, so mode 0444 does not make a file
    // read-only for it and these two checks hold for ordinary users.
    if (getuid() != 0) {
        EXPECT_TRUE(listed["ro"] & kAttrReadOnly);
        EXPECT_FALSE(listed["rw"] & kAttrReadOnly);
    }

    // An empty folder has no more files; a name pattern that matches nothing found no file.
    root.MakeFolder("empty");
    intptr_t none = -1;
    EXPECT_EQ(DeviceFindFirst(u"\\empty\\*", &data, &none).error, kErrorNoMoreFiles);
    EXPECT_EQ(DeviceFindFirst(u"\\m\\*.none", &data, &none).error, kErrorFileNotFound);
    // The failed searches leave the caller's handle untouched.
    EXPECT_EQ(none, -1);
}

// The icon service, recording what the Device source asks of it.
struct IconCall {
    std::string host;
    uint32_t attributes;
    bool useGiven;
    bool small;
};
// Shared by the recorder and the tests, oldest request first; the tests read the newest with
// back().
std::vector<IconCall> iconCalls;
int iconAnswer = 7;

int RecordIcon(const char* host, uint32_t attributes, bool useGiven, bool small, char16_t* typeName,
               int capacity) {
    iconCalls.push_back({host, attributes, useGiven, small});
    // The type name is optional, so a request without a buffer is still recorded and answered.
    if (typeName) WideCopy(typeName, u"Some Type", capacity);
    return iconAnswer;
}

class DeviceFileInfo : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        InstallUiServices(&recording);
        iconCalls.clear();
        iconAnswer = 7;
        Build();
    }
    // The recorder is a member of this class and is destroyed before the base class's ui, so ui is
    // installed again first to avoid leaving a pointer to a dead object.
    void TearDown() override {
        InstallUiServices(&ui);
        DeviceTest::TearDown();
    }
    // The silent screen, with the icon questions recorded.
    struct IconRecorder : SilentUi {
        int systemIconIndex(const char* host, uint32_t attributes, bool useGiven, bool small,
                            char16_t* typeName, int capacity) override {
            return RecordIcon(host, attributes, useGiven, small, typeName, capacity);
        }
    } recording;
};

TEST_F(DeviceFileInfo, AddsUseGivenAttributesUnlessTheFolderMarkerIsGiven) {
    // The path is a real folder in these cases. With 0 the request says it is not a folder, which
    // shows that the disk was not consulted; with 0x20000000 it says folder although 0x10 is not
    // given, which shows that it was.
    struct Case {
        uint32_t attributes;
        bool useGiven;
    } cases[] = {{0, true}, {0x10, true}, {0x20000000, false}, {0x20000010, false}};
    root.MakeFolder("dir");
    for (const Case& c : cases) {
        // Cleared per case so that the size check below proves exactly one icon request for one
        // call.
        iconCalls.clear();
        FileInfo info{};
        deviceSource->GetFileInfo(u"\\dir", c.attributes, &info, kFileInfoSize,
                                  kInfoSystemIconIndex);
        ASSERT_EQ(1u, iconCalls.size());
        EXPECT_EQ(c.useGiven, iconCalls[0].useGiven) << std::hex << c.attributes;
        EXPECT_EQ(Host("dir"), iconCalls[0].host);
        // Without the marker, the given attributes decide; with it, the real folder does.
        EXPECT_EQ(c.attributes != 0, (iconCalls[0].attributes & kAttrFolder) != 0);
    }
}

TEST_F(DeviceFileInfo, FillsIconTypeAndDisplayName) {
    root.MakeFolder("docs/dir.x");
    // Only the last extension goes, so a.b.txt becomes a.b. A leading dot does not start an
    // extension, a real folder keeps its full name, a trailing backslash is dropped and the root
    // stays a backslash. The three file paths are never created, so the name comes from the path
    // alone.
    struct Case {
        const char16_t* path;
        uint32_t attributes;
        const char16_t* displayName;
    } cases[] = {
        {u"\\docs\\a.b.txt", 0, u"a.b"},
        {u"\\docs\\.profile", 0, u".profile"},
        {u"\\docs\\plain", 0, u"plain"},
        {u"\\docs\\dir.x", 0x20000000, u"dir.x"},
        {u"\\docs\\dir.x\\", 0x20000000, u"dir.x"},
        {u"\\", 0, u"\\"},
    };
    for (const Case& c : cases) {
        FileInfo info{};
        uintptr_t result =
            deviceSource->GetFileInfo(c.path, c.attributes, &info, kFileInfoSize,
                                      kInfoSystemIconIndex | kInfoIconHandle | kInfoDisplayName |
                                          kInfoTypeName | kInfoSmallIcon);
        // When an icon index is asked for, the return value is the image list, chosen by the small
        // icon flag, and the index itself arrives in info.
        EXPECT_EQ(kSystemImageListSmall, result);
        EXPECT_EQ(7, info.iconIndex);
        EXPECT_EQ(u"Some Type", std::u16string(info.typeName));
        EXPECT_EQ(std::u16string(c.displayName), std::u16string(info.displayName));
    }

    FileInfo info{};
    EXPECT_EQ(kSystemImageListLarge,
              deviceSource->GetFileInfo(u"\\x.txt", 0, &info, kFileInfoSize, kInfoSystemIconIndex));
    EXPECT_TRUE(iconCalls.back().small == false);
    // Without an icon request there is no image list to return, so plain success is 1.
    EXPECT_EQ(1u, deviceSource->GetFileInfo(u"\\x.txt", 0, &info, kFileInfoSize, kInfoDisplayName));

    // A folder row that is not on this computer is decided by its attributes.
    deviceSource->GetFileInfo(u"\\pub\\remote", 0x20000010, &info, kFileInfoSize,
                              kInfoSystemIconIndex);
    // The marker would normally turn this off, as in the test above, but the path does not exist
    // under the root and cannot be looked up.
    EXPECT_TRUE(iconCalls.back().useGiven);
    EXPECT_TRUE(iconCalls.back().attributes & kAttrFolder);

    // A negative index from the icon service makes the whole call return 0 instead of an image
    // list.
    iconAnswer = -1;
    EXPECT_EQ(0u,
              deviceSource->GetFileInfo(u"\\x.txt", 0, &info, kFileInfoSize, kInfoSystemIconIndex));
}

}  // namespace
