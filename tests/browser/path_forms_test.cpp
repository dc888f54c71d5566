/*
 * Checks the text functions that change browser paths from one form to another: normalizing,
 * joining a URL, swapping separators, finding the device marker and splitting a path into parts.
 * The larger tests walk tables of inputs with expected results, and a failure prints its input in
 * narrow characters. Normalizing a relative name depends on shared state, the current folder of
 * currentSource, so that test installs a small source of its own and puts the old one back.
 */
#include "browser/path_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "browser/file_source.h"
#include "browser/split_path.h"
#include "platform/wide_text.h"

namespace {

std::u16string Normalized(const char16_t* input) {
    return NormalizePath(input);
}

struct NormalizeCase {
    const char16_t* input;
    const char16_t* expected;
};

TEST(NormalizePath, ResolvesSeparatorsAndDotComponents) {
    const NormalizeCase cases[] = {
        {u"/pub//docs/./a.txt", u"\\pub\\docs\\a.txt"},
        {u"/A/B/../D", u"\\A\\D"},
        {u"/../D", u"\\D"},
        {u"/A/../../x", u"\\x"},  // cannot climb above the start
        {u"/pub/", u"\\pub\\"},
        {u"/pub/x.zip", u"\\pub\\x.zip"},
        {u"\\Temp\\a.txt", u"\\Temp\\a.txt"},
        {u"\\\\server\\share", u"\\\\server\\share"},  // a leading pair stays a pair
        {u"\\\\\\x", u"\\\\x"},
        {u"/a/./../b", u"\\b"},
        {u"/a/.hidden/..x/.", u"\\a\\.hidden\\..x\\."},  // dots that are not components
        {u"file://\\Temp\\a.txt", u"file://\\Temp\\a.txt"},
        {u"file://\\Temp\\..\\a.txt", u"file://\\a.txt"},
        {u"file://\\..\\a.txt", u"file://\\a.txt"},  // the marker is never eaten
        {u"ftp://host/pub/x", u"ftp://host\\pub\\x"},
        {u"http://h/a/../b", u"http://h\\b"},
        {u"FILE://x", u"\\Cur\\FILE:\\x"},  // prefixes are case-sensitive: a relative name
    };
    // The test's source is a local object, so the old pointer must be back before it goes out of
    // scope. The checks between are EXPECT, not ASSERT, so a failed one still reaches the restore.
    FileSource* saved = currentSource.load();
    struct InCur : FileSource {
        std::u16string GetCurrentFolder() override { return u"\\Cur\\"; }
    } source;
    currentSource = &source;
    for (const NormalizeCase& c : cases) {
        EXPECT_EQ(Normalized(c.input), std::u16string(c.expected))
            << std::string(c.input, c.input + WideLength(c.input));
    }
    // Relative names are taken in the current folder.
    EXPECT_EQ(Normalized(u"sub/../a.txt"), u"\\Cur\\a.txt");
    // Without a separator in front, the name is appended to "\Cur\". In the line above, ".." takes
    // back only "sub", so both names end at the same path.
    EXPECT_EQ(Normalized(u"a.txt"), u"\\Cur\\a.txt");
    currentSource = saved;
}

TEST(NormalizePath, KeepsALongPathWhole) {
    EXPECT_EQ(Normalized(u"file:///A//B/./c"), u"file://\\A\\B\\c");
    // Deeper than any fixed field: every component stays.
    std::u16string deep, expected;
    // Twenty components of 100 equal letters, "a" to "t", make 2020 units with their separators.
    // The "//." after each one must vanish.
    for (int i = 0; i < 20; ++i) {
        deep += u"/" + std::u16string(100, char16_t(u'a' + i)) + u"//.";
        expected += u"\\" + std::u16string(100, char16_t(u'a' + i));
    }
    // "x" and the ".." after it cancel, so only "end" follows the long components.
    EXPECT_EQ(NormalizePath(deep + u"/x/../end"), expected + u"\\end");
}

TEST(JoinUrl, AddsTheExtensionOnlyWhenThereIsOne) {
    EXPECT_EQ(JoinUrl(u"file", u"\\Temp\\", u"a", u""), u"file://\\Temp\\a");
    EXPECT_EQ(JoinUrl(u"file", u"\\Temp\\", u"a", u"txt"), u"file://\\Temp\\a.txt");

    const std::u16string longName(300, u'n');
    EXPECT_EQ(JoinUrl(u"file", u"\\", longName.c_str(), u"txt"), u"file://\\" + longName + u".txt");
}

TEST(Separators, ConvertInPlace) {
    // An array rather than a pointer to a literal, because both functions write into the text they
    // are given and return that same pointer.
    char16_t path[] = u"\\a/b\\c";
    EXPECT_EQ(ToServerSeparators(path), path);
    EXPECT_EQ(std::u16string(path), u"/a/b/c");
    EXPECT_EQ(ToDeviceSeparators(path), path);
    // The way back is not an exact undo: the "/" between a and b also comes out as "\".
    EXPECT_EQ(std::u16string(path), u"\\a\\b\\c");
}

TEST(DeviceMarker, CountsOnlyAtTheStart) {
    EXPECT_TRUE(IsDeviceMarked(u"file://\\Temp\\a"));
    EXPECT_EQ(std::u16string(DevicePathOf(u"file://\\Temp\\a")), u"\\Temp\\a");
    EXPECT_FALSE(IsDeviceMarked(u"/pub/file://x"));
    // With no marker at the start there is no device path, and the result is null rather than an
    // empty text.
    EXPECT_EQ(DevicePathOf(u"/pub/file://x"), nullptr);
    EXPECT_FALSE(IsDeviceMarked(u"file:/x"));
    EXPECT_FALSE(IsDeviceMarked(nullptr));
}

// The drive keeps its colon and the folder its last separator, but the extension loses its dot. So
// "b." and "b" split into the same parts, and the parts alone cannot tell them apart.
struct SplitCase {
    const char16_t* path;
    const char16_t* drive;
    const char16_t* folder;
    const char16_t* name;
    const char16_t* extension;
};

TEST(SplitPath, FindsDriveFolderNameAndExtension) {
    const SplitCase cases[] = {
        {u"\\Windows\\a.b.txt", u"", u"\\Windows\\", u"a.b", u"txt"},
        {u"file://\\x\\y", u"file:", u"//\\x\\", u"y", u""},
        {u"/pub/readme", u"", u"/pub/", u"readme", u""},
        {u"\\a\\.profile", u"", u"\\a\\", u".profile", u""},  // a leading dot is no extension
        {u"\\a\\.x.gz", u"", u"\\a\\", u".x", u"gz"},
        {u"\\a\\b.", u"", u"\\a\\", u"b", u""},
        {u"\\a.d\\b", u"", u"\\a.d\\", u"b", u""},  // dots of folders do not count
        {u"\\Temp\\", u"", u"\\Temp\\", u"", u""},
        {u"name.html", u"", u"", u"name", u"html"},
        {u"c:x:y", u"c:", u"", u"x:y", u""},  // only the first colon ends the drive
        {u"", u"", u"", u"", u""},
    };
    for (const SplitCase& c : cases) {
        const PathParts parts = SplitPath(std::u16string(c.path));
        const std::string label(c.path, c.path + WideLength(c.path));
        EXPECT_EQ(parts.drive, c.drive) << label;
        EXPECT_EQ(parts.folder, c.folder) << label;
        EXPECT_EQ(parts.name, c.name) << label;
        EXPECT_EQ(parts.extension, c.extension) << label;
    }
    char16_t name[8];
    SplitPath(u"\\a\\b.c", nullptr, nullptr, name, nullptr);  // parts not wanted may be null
    EXPECT_EQ(std::u16string(name), u"b");
}

}  // namespace
