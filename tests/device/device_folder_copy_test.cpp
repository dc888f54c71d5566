/*
 * Checks recursive folder copies through CopyFolder: when the overwrite question is asked, how far
 * a Yes reaches, and which sources, destinations and links are left out. Tests build trees in the
 * temporary root, queue answers on the scripted screen, copy, and then compare the boxes shown and
 * the file contents. Contents are "new" in the source and "old" in the destination, so a read
 * tells whether a file was replaced. Answers must be queued before the copy that asks for them.
 */
#include <unistd.h>

#include <string>

#include "platform/error_numbers.h"
#include "tests/device/device_fixture.h"

namespace {

class DeviceFolderCopy : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        Build();
    }

    struct Tree {
        std::string source;  // holds `file` and the folder `folder` with in.txt
        std::string file;
        std::string folder;
    };
    // A source with one file and one subfolder, both conflicting with "dst", whose entries
    // come out of the enumeration in the wanted order. The order is the file system's, so a few
    // names and creation orders are tried.
    Tree MakeConflictingTree(bool fileFirst) {
        // Bit 0 of i swaps which name sorts first and bit 1 swaps which entry is created first.
        // For example, 0 writes a.txt and then folder z, while 3 writes folder a and then z.txt.
        // Each try has its own source folder, so earlier tries cannot disturb the order.
        for (int i = 0; i < 4; ++i) {
            Tree t{"src" + std::to_string(i), (i & 1) ? "z.txt" : "a.txt", (i & 1) ? "a" : "z"};
            auto writeFile = [&] { root.WriteFile(t.source + "/" + t.file, "new"); };
            auto writeFolder = [&] {
                root.WriteFile(t.source + "/" + t.folder + "/in.txt", "new");
            };
            if (i & 2) {
                writeFolder();
                writeFile();
            } else {
                writeFile();
                writeFolder();
            }
            auto names = Names(u"\\" + WideFromNarrow(t.source));
            // The conflicting files in dst are written only once the order fits, so rejected tries
            // leave nothing there.
            if (names.size() == 2 && (names[0] == t.file) == fileFirst) {
                root.WriteFile("dst/" + t.file, "old");
                root.WriteFile("dst/" + t.folder + "/in.txt", "old");
                return t;
            }
        }
        ADD_FAILURE() << "no source with the wanted enumeration order";
        return {};
    }

    // A flag of 1 makes existing files raise the question; 0 overwrites them silently.
    SourceResult Copy(const std::string& from, const std::string& to, int flag = 1) {
        return deviceSource->CopyFolder(WideFromNarrow("\\" + from).c_str(),
                                        WideFromNarrow("\\" + to).c_str(), flag, nullptr);
    }
};

TEST_F(DeviceFolderCopy, YesCarriesIntoFoldersCopiedAfterIt) {
    Tree t = MakeConflictingTree(true);
    // One answer serves two conflicts: the file is met first, and its Yes also covers in.txt in
    // the folder that follows.
    ui.Answer(kAnswerYes);
    EXPECT_EQ(1, Copy(t.source, "dst"));
    auto boxes = ui.Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(u"The file already exists, would you like to overwrite?", boxes[0].text);
    EXPECT_EQ(u"Replace File?", boxes[0].caption);
    EXPECT_EQ(36u, boxes[0].type);
    EXPECT_EQ("new", Read("dst/" + t.file));
    EXPECT_EQ("new", Read("dst/" + t.folder + "/in.txt"));
}

TEST_F(DeviceFolderCopy, YesInsideASubfolderDoesNotCarryBackUp) {
    Tree t = MakeConflictingTree(false);
    // Answers are used in order. The folder comes first, so Yes goes to in.txt and No to the file
    // beside the folder, which must be asked about separately.
    ui.Answer(kAnswerYes);
    ui.Answer(kAnswerNo);
    EXPECT_EQ(1, Copy(t.source, "dst"));
    EXPECT_EQ(2u, ui.Boxes().size());
    EXPECT_EQ("new", Read("dst/" + t.folder + "/in.txt"));
    EXPECT_EQ("old", Read("dst/" + t.file));
}

TEST_F(DeviceFolderCopy, NoLeavesTheFileAndAsksAgainNextTime) {
    root.WriteFile("src/one.txt", "new");
    root.WriteFile("src/two.txt", "new");
    root.WriteFile("src/three.txt", "new");
    root.WriteFile("dst/one.txt", "old");
    root.WriteFile("dst/two.txt", "old");
    // Refused files do not make the copy fail: the result is still 1, and three.txt, which has no
    // conflict, is copied.
    EXPECT_EQ(1, Copy("src", "dst"));  // the scripted screen answers No
    EXPECT_EQ(2u, ui.Boxes().size());
    EXPECT_EQ("old", Read("dst/one.txt"));
    EXPECT_EQ("old", Read("dst/two.txt"));
    EXPECT_EQ("new", Read("dst/three.txt"));
}

TEST_F(DeviceFolderCopy, WithoutFailIfExistsOverwritesWithoutAsking) {
    root.WriteFile("src/one.txt", "new");
    root.WriteFile("dst/one.txt", "old");
    EXPECT_EQ(1, Copy("src", "dst", 0));
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ("new", Read("dst/one.txt"));
}

TEST_F(DeviceFolderCopy, EmptyMissingAndBlockedFolders) {
    root.MakeFolder("empty");
    EXPECT_EQ(1, Copy("empty", "copy"));
    EXPECT_TRUE(Names(u"\\copy").empty());
    EXPECT_TRUE(Exists("copy"));

    // A missing source fails before the destination folder is made.
    EXPECT_EQ(0, Copy("missing", "copy2"));
    EXPECT_FALSE(Exists("copy2"));

    // A file where the destination folder should be: nothing can be copied into it.
    root.WriteFile("src/a.txt", "a");
    root.WriteFile("taken", "file");
    EXPECT_EQ(kErrorAlreadyExists, Copy("src", "taken").error);
    EXPECT_EQ("file", Read("taken"));

    // Into its own subtree, the copy would feed on itself.
    EXPECT_EQ(0, Copy("src", "src/inner"));
    EXPECT_FALSE(Exists("src/inner"));
}

TEST_F(DeviceFolderCopy, CopiesTheTreeButNeverWalksIntoLinks) {
    root.WriteFile("src/top.txt", "top");
    root.WriteFile("src/sub/deeper/leaf.txt", "leaf");
    root.WriteFile("outside/secret.txt", "secret");
    // Targets are resolved from src/sub: the first link reaches src/top.txt, the second the folder
    // outside the source, and the third src itself, which would recurse without end if followed.
    ASSERT_EQ(0, symlink("../top.txt", Host("src/sub/to-file").c_str()));
    ASSERT_EQ(0, symlink("../../outside", Host("src/sub/to-folder").c_str()));
    ASSERT_EQ(0, symlink("..", Host("src/sub/loop").c_str()));
    ASSERT_EQ(0, symlink("nowhere", Host("src/dangling").c_str()));

    // Skipped links do not count as failures, so the result is still 1.
    EXPECT_EQ(1, Copy("src", "dst"));
    EXPECT_EQ("top", Read("dst/top.txt"));
    EXPECT_EQ("leaf", Read("dst/sub/deeper/leaf.txt"));
    // A link to a file is copied as a plain file with its target's content.
    EXPECT_EQ("top", Read("dst/sub/to-file"));
    struct stat st;
    // lstat looks at the entry itself; stat would follow a copied link and report a regular file
    // either way.
    ASSERT_EQ(0, lstat(Host("dst/sub/to-file").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Exists also uses lstat, so these checks rule out copied links as well as copied folders,
    // even a link whose target is missing.
    EXPECT_FALSE(Exists("dst/sub/to-folder"));
    EXPECT_FALSE(Exists("dst/sub/loop"));
    EXPECT_FALSE(Exists("dst/dangling"));
    EXPECT_TRUE(ui.Boxes().empty());
}

}  // namespace
