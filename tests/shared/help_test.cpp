// Finding the help page and its anchors, and the page itself.
#include "shared/help.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/app_paths.h"
#include "tests/support/temp_folder.h"

namespace {

HelpLocation opened;
int openings = 0;

// Takes the opener's place so that ShowHelp can be checked without a viewer. The count tells a
// call with an empty location from no call at all.
void RecordOpen(void*, const HelpLocation& location) {
    opened = location;
    ++openings;
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedData = DataFolder();
        SetHelpOpener(RecordOpen);
        openings = 0;
    }
    // The opener, the program path and the data folder outlive a test, so they are cleared or put
    // back; a path left behind would decide where a later test finds its page.
    void TearDown() override {
        SetHelpOpener(nullptr);
        SetHelpProgramPath("");
        SetDataFolder(savedData);
    }
    std::string savedData;
    TempFolder folder;
};

TEST_F(HelpTest, PageBesideTheProgram) {
    // Both the folder and the program have a dot in their names: only the program's own extension
    // gives way, so x.y/app.exe leads to x.y/app.htm.
    folder.WriteFile("x.y/app.htm", "<html></html>");
    SetHelpProgramPath(folder.path() + "/x.y/app.exe");
    ShowHelp(nullptr, kHelpTopicFilterEditor);
    ASSERT_EQ(openings, 1);
    EXPECT_EQ(opened.pagePath, folder.path() + "/x.y/app.htm");
    EXPECT_EQ(opened.anchor, "filter");
    EXPECT_EQ(opened.address, "file:app.htm#filter");
}

TEST_F(HelpTest, DataFolderWhenNoneBesideTheProgram) {
    // The dot of the folder's name is no extension of a program without one.
    SetHelpProgramPath(folder.path() + "/build.d/brisvane");
    // No page exists in either place here; the data folder is the answer even so, with the
    // program's base name kept.
    SetDataFolder(folder.path() + "/share");
    HelpLocation where = FindHelpPage(kHelpTopicMain);
    EXPECT_EQ(where.pagePath, folder.path() + "/share/brisvane.htm");
    EXPECT_EQ(where.address, "file:brisvane.htm#main");
}

TEST_F(HelpTest, UnknownTopicHasAnEmptyAnchor) {
    SetHelpProgramPath(folder.path() + "/app");
    HelpLocation where = FindHelpPage(999);
    EXPECT_EQ(where.anchor, "");
    EXPECT_EQ(where.address, "file:app.htm#");
}

TEST_F(HelpTest, NoOpenerOpensNothing) {
    SetHelpOpener(nullptr);
    ShowHelp(nullptr, kHelpTopicMain);
    EXPECT_EQ(openings, 0);
}

TEST(HelpPageTest, EveryTopicHasItsAnchorAndEveryCodeIsExplained) {
    std::ifstream in(std::string(BRISVANE_SOURCE_DIR) + "/resources/help/brisvane.htm");
    ASSERT_TRUE(in) << "help page missing";
    std::stringstream page;
    page << in.rdbuf();
    std::string html = page.str();
    for (int topic : {kHelpTopicMain, kHelpTopicOptions, kHelpTopicProperties,
                      kHelpTopicPlaceEditor, kHelpTopicFilterEditor, kHelpTopicAdvancedPlace}) {
        std::string anchor;
        // Narrowing unit by unit keeps the name intact only while the anchors are plain ASCII.
        for (const char16_t* p = HelpAnchor(topic); *p; ++p) anchor += char(*p);
        ASSERT_FALSE(anchor.empty()) << topic;
        // The closing quote is part of the search, so an anchor that merely begins with the same
        // letters does not pass.
        EXPECT_NE(html.find("<a name=\"" + anchor + "\">"), std::string::npos) << anchor;
    }
    for (const char* code :
         {"(QTX-CTN-1)", "(QTX-CTN-2)", "(QTX-FC-1)", "(QTX-FC-2)", "(QTX-FFF-1)", "(QTX-FAE-1)",
          "(QTX-MF-1)", "(QTX-DF-1)", "(QTX-RF-1)", "(QTX-CF-1)", "(QTX-CF-2)", "(QTX-CF-3)",
          "(QTX-CP-1)", "(QTX-CP-2)", "(QTX-CP-3)", "(QTX-CP-4)"})
        EXPECT_NE(html.find(code), std::string::npos) << code;
}

}  // namespace
