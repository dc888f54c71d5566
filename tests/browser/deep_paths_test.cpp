// Folders deeper than any fixed-size text: listing, opening, Properties, delete and rename on
// this computer's files work up to the host's limit, and past it the failure is 206 in a box.
#include <algorithm>
#include <climits>

#include "browser/command_internal.h"
#include "shared/properties.h"
#include "tests/browser/command_fixture.h"

namespace {

using Strings = std::vector<std::u16string>;

class DeepPathsTest : public DeviceCommandsFixture {
protected:
    // Makes a chain of folders under parent (relative, "" for the root) whose device path
    // ("\" + the chain, no final separator) is exactly units long; components are at most
    // width bytes. Answers the chain's relative host path.
    std::string DeepFolder(const std::string& parent, size_t units, size_t width = 50) {
        std::string relative = parent;
        char letter = 'a';
        while (relative.size() + 1 < units) {
            if (!relative.empty()) relative += '/';
            const size_t room = units - relative.size() - 1;
            relative += std::string(std::min(width, room), letter++);
        }
        root.MakeFolder(relative);
        return relative;
    }
    static std::u16string Device(const std::string& relative) {
        std::u16string path = u"\\" + WideFromNarrow(relative);
        for (char16_t& c : path)
            if (c == u'/') c = u'\\';
        return path;
    }
};

TEST_F(DeepPathsTest, ListsEveryFileOfA242UnitFolderAndOfFoldersFarDeeper) {
    for (size_t units : {size_t(242), size_t(259), size_t(260), size_t(1500)}) {
        const std::string folder = DeepFolder("n" + std::to_string(units), units);
        const std::u16string device = Device(folder);
        ASSERT_EQ(device.size(), units);
        // Full paths from 250 to well past 260 units.
        const std::vector<std::string> names = {
            "a" + std::string(3, 'x'), "b" + std::string(20, 'x'), "c" + std::string(40, 'x'),
            "d" + std::string(200, 'x')};
        for (const std::string& name : names) root.WriteFile(folder + "/" + name + ".txt", name);
        root.MakeFolder(folder + "/sub");

        Enter((device + u"\\").c_str());
        Strings expected{u"..", u"sub"};
        for (const std::string& name : names) expected.push_back(WideFromNarrow(name));
        EXPECT_EQ(Texts(), expected) << units;
        EXPECT_EQ(IndexOf(device + u"\\" + WideFromNarrow(names[3]) + u".txt"), 5) << units;
        EXPECT_TRUE(ui.Boxes().empty());
    }
}

TEST_F(DeepPathsTest, OpenAndUpFolderKeepTheWholeFolder) {
    const std::string folder = DeepFolder("", 900);
    root.WriteFile(folder + "/inner/file.txt", "x");
    const std::u16string device = Device(folder);

    Enter((device + u"\\").c_str());
    Focus(device + u"\\inner");
    Run(kCmdOpen);
    EXPECT_EQ(deviceSource->GetCurrentFolder(), device + u"\\inner\\");
    EXPECT_EQ(Texts(), (Strings{u"..", u"file"}));

    Run(kCmdUpFolder);
    EXPECT_EQ(deviceSource->GetCurrentFolder(), device + u"\\");
    // The folder left is the row selected in its parent.
    EXPECT_EQ(ui.selectedRow, IndexOf(device + u"\\inner"));
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(DeepPathsTest, PropertiesDeleteAndRenameWorkInADeepFolder) {
    const std::string folder = DeepFolder("", 1200);
    root.WriteFile(folder + "/keep.txt", "12345");
    root.WriteFile(folder + "/gone.txt", "x");
    root.WriteFile(folder + "/inner/one.txt", "1");
    const std::u16string device = Device(folder);

    const PropertiesContent file =
        BuildPropertiesContent((device + u"\\keep.txt").c_str(), deviceSource, true);
    EXPECT_NE(file.text.find(u"Filename: keep.txt\rFile Type: "), std::u16string::npos);
    EXPECT_NE(file.text.find(u"File Size: 5 B\r"), std::u16string::npos);
    const PropertiesContent tree = BuildPropertiesContent(device.c_str(), deviceSource, true);
    EXPECT_NE(tree.text.find(u"Folders: 1, Files: 2"), std::u16string::npos);
    EXPECT_NE(tree.text.find(u"All Folders: 1, Files: 3"), std::u16string::npos);

    Enter((device + u"\\").c_str());
    Focus(device + u"\\gone.txt");
    Run(kCmdDelete);
    EXPECT_FALSE(Exists(folder + "/gone.txt"));

    // Rename: the edit starts from the name alone, and the entry stays in its deep folder.
    const int row = IndexOf(device + u"\\keep.txt");
    std::u16string edit(kPathLimitUnits + 1, u'\0');
    int start = 0, end = 0;
    ASSERT_EQ(
        BeginRenameEdit(currentSource.load(), row, edit.data(), int(edit.size()), &start, &end), 1);
    EXPECT_EQ(std::u16string(edit.c_str()), u"keep.txt");
    EndRenameEdit(currentSource.load(), row, u"kept.txt");
    WaitForListingsToEnd();
    EXPECT_EQ(Read(folder + "/kept.txt"), "12345");
    EXPECT_FALSE(Exists(folder + "/keep.txt"));
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(DeepPathsTest, APathPastTheHostLimitFailsWith206InTheErrorBox) {
    // A folder whose host path is a few bytes short of PATH_MAX: it lists, but no new entry
    // fits in it.
    const size_t hostUnits = PATH_MAX - 6;
    const std::string folder = DeepFolder("", hostUnits - root.path().size(), 200);
    ASSERT_EQ(Host(folder).size(), hostUnits);
    root.WriteFile(folder + "/f", "f");
    Enter((Device(folder) + u"\\").c_str());
    EXPECT_EQ(Texts(), (Strings{u"..", u"f"}));

    Run(kCmdNewFolder);
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"File System Error");
    EXPECT_NE(boxes[0].text.find(u"New Folder Error (206)"), std::u16string::npos);
}

}  // namespace
