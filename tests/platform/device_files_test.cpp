/*
 * Exercises the device file calls, which take UTF-16 paths with either kind of slash and act on
 * host files below a configurable root. The fixture points that process-wide root at its own
 * temporary folder before each test and back at "/" afterwards, so the device path \a.txt and
 * Host("a.txt") name the same file. Tests mostly set up files with host calls, act through device
 * paths, then check the returned error number and what the host folder holds. Enumeration goes
 * through a small helper that pairs each successful find with its close.
 */
#include "platform/device_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/error_numbers.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new object for each test, so the folder and the root text are never shared
// between tests. The device root itself belongs to the process, which is why it has to be set and
// reset here.
class DeviceFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test deletes or moves
        // files under the wrong root.
        ASSERT_TRUE(SetDeviceRoot(temp.path(), &error)) << error;
        // Read back instead of reusing temp.path(), so that expected host paths have the same form
        // as those the device calls produce.
        root = DeviceRoot();
    }
    // Runs before the members are destroyed, so the device root no longer points at the temporary
    // folder when that object goes away.
    void TearDown() override {
        std::string error;
        EXPECT_TRUE(SetDeviceRoot("/", &error)) << error;
    }
    std::string Host(const std::string& relative) const { return root + "/" + relative; }
    static bool Exists(const std::string& host) {
        // Looks at the entry itself and not at a link's target, so a link whose target is missing
        // still counts as existing.
        struct stat st;
        return lstat(host.c_str(), &st) == 0;
    }
    // Names in the folder other than the given ones (left-over temporary files).
    static std::set<std::string> Names(const std::string& host) {
        std::set<std::string> names;
        // The iterator leaves out "." and ".." and does not descend. The set therefore holds every
        // direct entry, hidden ones included, and comparing it exactly exposes a stray temporary
        // file.
        for (const auto& e : fs::directory_iterator(host)) names.insert(e.path().filename());
        return names;
    }

    TempFolder temp;
    std::string root;
};

// Gathers names until a find call fails and passes on the error that ended the loop, so a caller
// can tell a finished enumeration from a broken one. If the first find fails, the result is empty
// and endError stays as the caller set it.
std::set<std::string> Enumerate(const char16_t* pattern, uint32_t* endError = nullptr) {
    std::set<std::string> names;
    FindData data;
    intptr_t h = -1;
    if (!DeviceFindFirst(pattern, &data, &h)) return names;
    FileResult next;
    // The first find has already filled in an entry, so it is recorded before the next one is
    // asked for.
    do {
        names.insert(NarrowFromWide(data.name));
        next = DeviceFindNext(h, &data);
    } while (next);
    if (endError) *endError = next.error;
    EXPECT_TRUE(DeviceFindClose(h));
    return names;
}

// FindFirst for a case that looks only at the result.
FileResult FindFirst(const char16_t* pattern, FindData* data) {
    intptr_t h = -1;
    const FileResult first = DeviceFindFirst(pattern, data, &h);
    if (first) (void)DeviceFindClose(h);
    return first;
}

}  // namespace

TEST_F(DeviceFiles, DevicePathsMapUnderTheRootAndNeverLeaveIt) {
    // Nothing is created for these rows, so the mapping may not depend on what exists. Going up
    // stops at the root: in \a\..\..\..\etc\passwd the first ".." cancels "a", the other two
    // change nothing, and root/etc/passwd remains.
    const struct {
        const char16_t* device;
        std::string host;
    } cases[] = {
        {u"\\", root},
        {u"\\a\\b.txt", root + "/a/b.txt"},
        {u"\\\\a\\\\\\b\\", root + "/a/b"},
        {u"/a/b", root + "/a/b"},
        {u"\\a/.\\b", root + "/a/b"},
        {u"\\a\\..\\b", root + "/b"},
        {u"\\..\\..\\etc", root + "/etc"},
        {u"\\a\\..\\..\\..\\etc\\passwd", root + "/etc/passwd"},
    };
    for (const auto& c : cases) {
        std::string host;
        ASSERT_TRUE(DeviceToHostPath(c.device, &host)) << NarrowFromWide(c.device);
        EXPECT_EQ(host, c.host) << NarrowFromWide(c.device);
    }
    std::string host;
    // An empty path is an error, unlike a single backslash, which names the root.
    EXPECT_EQ(DeviceToHostPath(u"", &host).error, kErrorPathNotFound);

    std::u16string device;
    ASSERT_TRUE(HostToDevicePath(root + "/a/b", &device));
    EXPECT_EQ(device, u"\\a\\b");
    ASSERT_TRUE(HostToDevicePath(root, &device));
    EXPECT_EQ(device, u"\\");
    EXPECT_FALSE(HostToDevicePath(root + "x/a", &device));  // a sibling sharing the prefix
    EXPECT_FALSE(HostToDevicePath(root + "/../elsewhere", &device));
}

TEST_F(DeviceFiles, SetDeviceRootRefusesWhatItCannotUse) {
    std::string error;
    EXPECT_FALSE(SetDeviceRoot(root + "/missing", &error));
    EXPECT_FALSE(error.empty());
    std::string file = temp.WriteFile("plain", "x");
    // Cleared so that the check below shows the second refusal wrote its own message, not one left
    // from the first.
    error.clear();
    EXPECT_FALSE(SetDeviceRoot(file, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(DeviceRoot(), root);  // unchanged by the failures
}

TEST_F(DeviceFiles, TheEmptyRootCannotBeRemovedOrMoved) {
    std::string error;
    // The root has to be empty here. Otherwise removal would fail for having contents, and the
    // rule protecting the root itself would go untested. Host() keeps using the fixture's folder,
    // so Host("empty-root") still finds the new root from outside.
    ASSERT_TRUE(SetDeviceRoot(temp.MakeFolder("empty-root"), &error)) << error;
    EXPECT_FALSE(DeviceRemoveFolder(u"\\"));
    EXPECT_FALSE(DeviceRemoveFolder(u"\\..\\"));
    EXPECT_EQ(DeviceMoveFile(u"\\", u"\\elsewhere").error, kErrorAccessDenied);
    EXPECT_TRUE(Exists(Host("empty-root")));
}

TEST_F(DeviceFiles, FailuresGiveThePlatformErrorNumbers) {
    temp.WriteFile("full/file.txt", "x");
    temp.WriteFile("file.txt", "x");
    temp.MakeFolder("folder");
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // The copy case must therefore be refused by the file's kind, or the test would hang.
    ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0600), 0);
    FindData data;
    // The rows share one tree and run in order, so each must fail without changing it. Many come
    // in pairs that separate a missing last name from a missing parent: deleting \nothing.txt
    // gives file not found, while \none\x.txt gives path not found.
    const struct {
        const char* what;
        std::function<FileResult()> call;
        uint32_t error;
    } cases[] = {
        {"delete missing file", [] { return DeviceDeleteFile(u"\\nothing.txt"); },
         kErrorFileNotFound},
        {"delete in missing folder", [] { return DeviceDeleteFile(u"\\none\\x.txt"); },
         kErrorPathNotFound},
        {"delete a folder", [] { return DeviceDeleteFile(u"\\folder"); }, kErrorAccessDenied},
        {"move missing file", [] { return DeviceMoveFile(u"\\nothing.txt", u"\\y.txt"); },
         kErrorFileNotFound},
        {"move into missing folder", [] { return DeviceMoveFile(u"\\file.txt", u"\\none\\y.txt"); },
         kErrorPathNotFound},
        {"move folder below itself", [] { return DeviceMoveFile(u"\\full", u"\\full\\inner"); },
         kErrorAccessDenied},
        {"create existing folder", [] { return DeviceCreateFolder(u"\\folder"); },
         kErrorAlreadyExists},
        {"create in missing folder", [] { return DeviceCreateFolder(u"\\none\\new"); },
         kErrorPathNotFound},
        {"remove non-empty folder", [] { return DeviceRemoveFolder(u"\\full"); },
         kErrorDirNotEmpty},
        {"remove a file as folder", [] { return DeviceRemoveFolder(u"\\file.txt"); },
         kErrorAccessDenied},
        {"remove missing folder", [] { return DeviceRemoveFolder(u"\\none"); }, kErrorFileNotFound},
        {"copy missing file", [] { return DeviceCopyFile(u"\\nothing.txt", u"\\y.txt", false); },
         kErrorFileNotFound},
        {"copy a pipe (without waiting for a writer)",
         [] { return DeviceCopyFile(u"\\pipe", u"\\y.txt", false); }, kErrorAccessDenied},
        {"copy a folder", [] { return DeviceCopyFile(u"\\folder", u"\\y.txt", false); },
         kErrorAccessDenied},
        {"copy into missing folder",
         [] { return DeviceCopyFile(u"\\file.txt", u"\\none\\y.txt", false); }, kErrorPathNotFound},
        {"copy onto a folder", [] { return DeviceCopyFile(u"\\file.txt", u"\\folder", false); },
         kErrorAccessDenied},
        {"attributes of missing", [&] { return DeviceGetAttributes(u"\\nothing", &data); },
         kErrorFileNotFound},
        {"attributes in missing folder", [&] { return DeviceGetAttributes(u"\\none\\x", &data); },
         kErrorPathNotFound},
        {"find in missing folder", [&] { return FindFirst(u"\\none\\*", &data); },
         kErrorPathNotFound},
        {"find in a file", [&] { return FindFirst(u"\\file.txt\\*", &data); }, kErrorPathNotFound},
        // An empty folder is no failure: its enumeration has no more files at once.
        {"find in an empty folder", [&] { return FindFirst(u"\\folder\\*", &data); },
         kErrorNoMoreFiles},
        {"find matching nothing", [&] { return FindFirst(u"\\folder\\*.none", &data); },
         kErrorFileNotFound},
        {"close unknown handle", [] { return DeviceFindClose(12345); }, kErrorInvalidHandle},
        {"next on unknown handle", [&] { return DeviceFindNext(12345, &data); },
         kErrorInvalidHandle},
    };
    for (const auto& c : cases) {
        const FileResult result = c.call();
        EXPECT_FALSE(result) << c.what;
        EXPECT_EQ(result.error, c.error) << c.what;
    }
    // Nothing was lost on the way.
    EXPECT_TRUE(Exists(Host("full/file.txt")));
    EXPECT_TRUE(Exists(Host("file.txt")));
    EXPECT_TRUE(Exists(Host("folder")));
}

TEST_F(DeviceFiles, MoveNeverReplacesAnExistingDestination) {
    temp.WriteFile("a.txt", "first");
    temp.WriteFile("b.txt", "second");
    temp.MakeFolder("d1");
    temp.MakeFolder("d2");
    // A plain POSIX rename would silently replace b.txt, and also the empty folder d2 in the next
    // line, so both refusals need a check of their own.
    EXPECT_EQ(DeviceMoveFile(u"\\a.txt", u"\\b.txt").error, kErrorAlreadyExists);
    EXPECT_EQ(DeviceMoveFile(u"\\d1", u"\\d2").error, kErrorAlreadyExists);
    EXPECT_EQ(TempFolder::ReadFile(Host("a.txt")), "first");
    EXPECT_EQ(TempFolder::ReadFile(Host("b.txt")), "second");

    EXPECT_TRUE(DeviceMoveFile(u"\\a.txt", u"\\d1\\moved.txt"));
    EXPECT_FALSE(Exists(Host("a.txt")));
    EXPECT_EQ(TempFolder::ReadFile(Host("d1/moved.txt")), "first");
    EXPECT_TRUE(DeviceMoveFile(u"\\d1", u"\\d2\\d1"));
    EXPECT_EQ(TempFolder::ReadFile(Host("d2/d1/moved.txt")), "first");
}

TEST_F(DeviceFiles, MoveAcrossFileSystemsCopiesFilesOnly) {
    // /dev/shm is a different file system from the temporary folder on most hosts.
    std::string other = "/dev/shm/brisvane-move-XXXXXX";
    struct stat a, b;
    // mkdtemp writes the chosen name over the X characters in place, so "other" holds the real
    // folder path from here on.
    if (!mkdtemp(other.data())) GTEST_SKIP() << "no /dev/shm";
    // Equal device numbers would mean an ordinary rename works, and the copying path would not be
    // reached. The folder just made is removed before skipping.
    if (stat(other.c_str(), &a) != 0 || stat(root.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        fs::remove_all(other);
        GTEST_SKIP() << "/dev/shm is on the same file system";
    }
    // The link brings the second file system below the device root, so \other\file.txt reaches it
    // through an ordinary device path.
    ASSERT_EQ(symlink(other.c_str(), Host("other").c_str()), 0);
    temp.WriteFile("file.txt", "content");
    temp.WriteFile("taken.txt", "first");
    temp.MakeFolder("folder");
    std::ofstream(other + "/taken.txt") << "second";

    EXPECT_TRUE(DeviceMoveFile(u"\\file.txt", u"\\other\\file.txt"));
    EXPECT_FALSE(Exists(Host("file.txt")));
    EXPECT_EQ(TempFolder::ReadFile(other + "/file.txt"), "content");
    EXPECT_EQ(DeviceMoveFile(u"\\taken.txt", u"\\other\\taken.txt").error, kErrorAlreadyExists);
    EXPECT_EQ(TempFolder::ReadFile(other + "/taken.txt"), "second");
    EXPECT_EQ(TempFolder::ReadFile(Host("taken.txt")), "first");
    // A folder is refused instead of being copied across, and the next check makes sure the source
    // is still there.
    EXPECT_EQ(DeviceMoveFile(u"\\folder", u"\\other\\folder").error, 17u);
    EXPECT_TRUE(Exists(Host("folder")));
    fs::remove_all(other);
}

TEST_F(DeviceFiles, CopyRespectsFailIfExistsAndKeepsModeAndTime) {
    std::string src = temp.WriteFile("src.sh", "#!/bin/sh\n");
    chmod(src.c_str(), 0750);
    // The first entry is the access time, left alone by UTIME_OMIT. The second sets the
    // modification time to a fixed past second, which a freshly written copy could not have by
    // chance.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 500}};
    utimensat(AT_FDCWD, src.c_str(), times, 0);
    temp.WriteFile("old.txt", "old content");

    // With the last argument true an existing destination gives access denied, not the
    // already-exists error that a move gives.
    EXPECT_EQ(DeviceCopyFile(u"\\src.sh", u"\\old.txt", true).error, kErrorAccessDenied);
    EXPECT_EQ(TempFolder::ReadFile(Host("old.txt")), "old content");

    EXPECT_TRUE(DeviceCopyFile(u"\\src.sh", u"\\new.sh", true));
    // Replacing old.txt must also replace its mode and time, so the loop below checks it in the
    // same way as the new file.
    EXPECT_TRUE(DeviceCopyFile(u"\\src.sh", u"\\old.txt", false));
    for (const char* name : {"new.sh", "old.txt"}) {
        EXPECT_EQ(TempFolder::ReadFile(Host(name)), "#!/bin/sh\n") << name;
        struct stat st;
        ASSERT_EQ(stat(Host(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0750u) << name;
        EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << name;
    }
    // The exact set shows that neither the refused copy nor the successful ones left a helper file
    // behind.
    EXPECT_EQ(Names(root), (std::set<std::string>{"src.sh", "old.txt", "new.sh"}));

    // A file onto itself is refused and stays whole.
    EXPECT_FALSE(DeviceCopyFile(u"\\src.sh", u"\\src.sh", false));
    EXPECT_EQ(TempFolder::ReadFile(src), "#!/bin/sh\n");
}

TEST_F(DeviceFiles, FailedCopyLeavesTheOldDestinationWhole) {
    temp.WriteFile("big.bin", std::string(256 * 1024, 'b'));
    temp.WriteFile("dest.bin", "precious");
    // A file size limit makes the writes fail part way, as a full disk would.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write past 64 KiB
    // return an error instead, so the 256 KiB copy fails after some data may already be written.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const FileResult copied = DeviceCopyFile(u"\\big.bin", u"\\dest.bin", false);
    // The limit goes back before the signal handler, so the low limit is never in force with the
    // default action. Both are restored before any check runs.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(copied);
    EXPECT_NE(copied.error, 0u);
    EXPECT_EQ(TempFolder::ReadFile(Host("dest.bin")), "precious");
    EXPECT_EQ(Names(root), (std::set<std::string>{"big.bin", "dest.bin"}));
}

TEST_F(DeviceFiles, PermissionsGiveAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "permission checks do not apply to root";
    temp.WriteFile("locked/file.txt", "x");
    std::string readOnly = temp.WriteFile("readonly.txt", "keep");
    chmod(readOnly.c_str(), 0444);
    temp.WriteFile("src.txt", "new");
    // Done last, since the files above must be in place first. Without write permission on the
    // folder, entries can be neither added nor removed, whatever the modes of the files inside.
    chmod(Host("locked").c_str(), 0555);

    EXPECT_EQ(DeviceDeleteFile(u"\\locked\\file.txt").error, kErrorAccessDenied);
    EXPECT_EQ(DeviceCreateFolder(u"\\locked\\sub").error, kErrorAccessDenied);
    // The folder holding readonly.txt is writable, so renaming a new file over it would succeed.
    // The refusal has to come from the destination's own mode.
    EXPECT_EQ(DeviceCopyFile(u"\\src.txt", u"\\readonly.txt", false).error, kErrorAccessDenied);
    EXPECT_EQ(TempFolder::ReadFile(readOnly), "keep");

    FindData data;
    ASSERT_TRUE(DeviceGetAttributes(u"\\readonly.txt", &data));
    EXPECT_TRUE(data.attributes & kAttrReadOnly);
}

TEST_F(DeviceFiles, AttributesDescribeKindsLinksAndTimes) {
    std::string file = temp.WriteFile("file.txt", "12345");
    temp.WriteFile(".hidden", "");
    temp.MakeFolder("folder");
    ASSERT_EQ(symlink("file.txt", Host("file-link").c_str()), 0);
    ASSERT_EQ(symlink("folder", Host("folder-link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", Host("broken-link").c_str()), 0);
    ASSERT_EQ(mkfifo(Host("pipe").c_str(), 0600), 0);
    struct timespec times[2] = {{1200000000, 0}, {1000000000, 1234567}};
    utimensat(AT_FDCWD, file.c_str(), times, 0);

    // Compared for equality, so an extra bit fails too. A link takes the kind of its target plus
    // the reparse bit; with no target to ask, only that bit is left.
    const struct {
        const char16_t* path;
        uint32_t attributes;
    } cases[] = {
        {u"\\file.txt", kAttrArchive},
        {u"\\.hidden", kAttrArchive | kAttrHidden},
        {u"\\folder", kAttrFolder},
        {u"\\file-link", kAttrArchive | kAttrReparsePoint},
        {u"\\folder-link", kAttrFolder | kAttrReparsePoint},
        {u"\\broken-link", kAttrReparsePoint},
        {u"\\pipe", kAttrSystem},
    };
    for (const auto& c : cases) {
        FindData data;
        ASSERT_TRUE(DeviceGetAttributes(c.path, &data)) << NarrowFromWide(c.path);
        EXPECT_EQ(data.attributes, c.attributes) << NarrowFromWide(c.path);
    }
    FindData data;
    ASSERT_TRUE(DeviceGetAttributes(u"\\file.txt", &data));
    EXPECT_EQ(data.sizeLow, 5u);
    EXPECT_EQ(data.sizeHigh, 0u);
    EXPECT_EQ(data.lastWriteTime, FileTimeFromUnix(1000000000, 1234567));
    EXPECT_EQ(data.lastAccessTime, FileTimeFromUnix(1200000000, 0));
    // The calls above cannot set a creation time, so the test only asks that some value is given.
    EXPECT_NE(data.creationTime, 0u);
    EXPECT_EQ(FileTimeFromUnix(0, 0), 116444736000000000ULL);
    // Times count in steps of 100 ns. One second adds 10,000,000 to the value for the Unix epoch
    // and 999 ns adds 9, the rest being dropped.
    EXPECT_EQ(FileTimeFromUnix(1, 999), 116444736010000009ULL);

    // Sizes beyond 32 bits use the high half.
    int fd = open(Host("sparse").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data, so a file over 4 GiB costs almost no space.
    // 0x100000010 splits into a high half of 1 and a low half of 0x10.
    ASSERT_EQ(ftruncate(fd, 0x100000010LL), 0);
    close(fd);
    ASSERT_TRUE(DeviceGetAttributes(u"\\sparse", &data));
    EXPECT_EQ(data.sizeHigh, 1u);
    EXPECT_EQ(data.sizeLow, 0x10u);
}

TEST_F(DeviceFiles, LinksAreRemovedNotFollowed) {
    temp.WriteFile("target/keep.txt", "x");
    ASSERT_EQ(symlink("target", Host("link").c_str()), 0);
    // A link to a folder counts as a link here: folder removal refuses it, and file deletion takes
    // away the link while its target keeps its contents.
    EXPECT_FALSE(DeviceRemoveFolder(u"\\link"));
    EXPECT_TRUE(DeviceDeleteFile(u"\\link"));
    EXPECT_FALSE(Exists(Host("link")));
    EXPECT_TRUE(Exists(Host("target/keep.txt")));
}

TEST_F(DeviceFiles, EnumerationFiltersAndEnds) {
    temp.WriteFile("list/a", "");
    temp.WriteFile("list/b.txt", "");
    temp.WriteFile("list/c.txt.bak", "");
    temp.WriteFile("list/.profile", "");
    temp.MakeFolder("list/sub");
    const std::set<std::string> all = {"a", "b.txt", "c.txt.bak", ".profile", "sub"};
    // The pattern *.* also matches names without a dot, such as "a" and "sub", while matching is
    // case-sensitive, so *.TXT finds nothing. A pattern covers the whole name: *.txt leaves out
    // c.txt.bak.
    const struct {
        const char16_t* pattern;
        std::set<std::string> names;
    } cases[] = {
        {u"\\list\\*", all},
        {u"\\list\\*.*", all},
        {u"/list/*", all},
        {u"\\list\\*.txt", {"b.txt"}},
        {u"\\list\\?.txt", {"b.txt"}},
        {u"\\list\\*.TXT", {}},
        {u"\\list\\*.txt*", {"b.txt", "c.txt.bak"}},
        {u"\\list\\b.txt", {"b.txt"}},
        {u"\\list\\.*", {".profile"}},
    };
    for (const auto& c : cases) {
        uint32_t endError = 0;
        EXPECT_EQ(Enumerate(c.pattern, &endError), c.names) << NarrowFromWide(c.pattern);
        // For an empty result the first find failed and endError was never written, so there is
        // nothing to compare.
        if (!c.names.empty()) {
            EXPECT_EQ(endError, kErrorNoMoreFiles) << NarrowFromWide(c.pattern);
        }
    }

    FindData data;
    intptr_t h = -1;
    ASSERT_TRUE(DeviceFindFirst(u"\\list\\sub*", &data, &h));
    EXPECT_EQ(data.attributes, kAttrFolder);
    EXPECT_TRUE(DeviceFindClose(h));
    // A handle is dead after its first close; closing it again or asking it for another entry must
    // fail.
    EXPECT_EQ(DeviceFindClose(h).error, kErrorInvalidHandle);
    EXPECT_FALSE(DeviceFindNext(h, &data));
}

TEST_F(DeviceFiles, NamesThatAreNotUtf8RoundTrip) {
    // The bytes 0xff and 0xfe never occur in valid UTF-8, so a strict conversion to UTF-16 would
    // lose them.
    temp.WriteFile("raw/\xff\xfe.txt", "bytes");
    std::set<std::string> names = Enumerate(u"\\raw\\*");
    ASSERT_EQ(names, std::set<std::string>{"\xff\xfe.txt"});
    FindData data;
    intptr_t h = -1;
    ASSERT_TRUE(DeviceFindFirst(u"\\raw\\*", &data, &h));
    (void)DeviceFindClose(h);
    // Builds the paths from the name the find call returned, since such a name must work when
    // handed back. The folder has one entry, so the first result is the right one.
    std::u16string path = u"\\raw\\" + std::u16string(data.name);
    std::u16string copy = u"\\raw\\copy-" + std::u16string(data.name);
    EXPECT_TRUE(DeviceCopyFile(path.c_str(), copy.c_str(), true));
    EXPECT_EQ(TempFolder::ReadFile(Host("raw/copy-\xff\xfe.txt")), "bytes");
    EXPECT_TRUE(DeviceDeleteFile(path.c_str()));
    EXPECT_FALSE(Exists(Host("raw/\xff\xfe.txt")));
}
