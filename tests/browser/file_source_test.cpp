// The file-source contract itself: what a source answers for an operation it does not
// override, a wrapper's shared view state, and how the run's names follow their sources.
#include "browser/file_source.h"

#include <gtest/gtest.h>

namespace {

// A wrapper as the window's off-window source is one: it shares the wrapped view state.
struct Wrapper : FileSource {
    explicit Wrapper(FileSource& wrapped) : FileSource(wrapped) {}
};

TEST(FileSource, AnOperationNotOverriddenAnswersNothingToDoWithNoReason) {
    FileSource none;
    FindData data{};
    FileInfo info{};
    EXPECT_EQ(none.MoveFile(u"\\a", u"\\b"), 0);
    EXPECT_EQ(none.MoveFile(u"\\a", u"\\b").error, 0u);
    EXPECT_EQ(none.DeleteFile(u"\\a"), 0);
    EXPECT_EQ(none.CopyFolder(u"\\a", u"/b", 1, nullptr), 0);
    EXPECT_EQ(none.GetAttributes(u"\\a", 0, &data), 0);
    EXPECT_EQ(none.FindFirst(u"\\*", &data), kInvalidFindHandle);
    EXPECT_EQ(none.GetFileInfo(u"\\a", 0, &info, kFileInfoSize, 0), 0u);
    EXPECT_EQ(none.GetCurrentFolder(), u"");
    EXPECT_FALSE(none.HasPlaces());
    EXPECT_EQ(none.GetPlace(0), nullptr);
    const SourceResult failure = SourceResult::Failed(kErrorAccessDenied);
    EXPECT_EQ(none.GetErrorText(failure), u"");
    EXPECT_EQ(none.ReportError(failure, u"Delete Error"), 0);
    EXPECT_EQ(none.ClearFinished(), 0);
}

TEST(FileSource, AWrapperAndItsSourceShowOneViewState) {
    FileSource wrapped;
    wrapped.capabilities = kSourceDeletes;
    Wrapper wrapper(wrapped);
    EXPECT_EQ(&wrapper.View(), &wrapped.View());
    EXPECT_TRUE(SourceCan(&wrapper, kSourceDeletes));
    wrapper.placeIndex = 3;
    wrapped.sortKey = 2;
    EXPECT_EQ(wrapped.placeIndex.load(), 3);
    EXPECT_EQ(wrapper.sortKey.load(), 2);
    // A source of its own has a view state of its own.
    FileSource other;
    EXPECT_EQ(other.placeIndex.load(), 0);
}

TEST(FileSource, ANameFollowsItsSourceAndFallsBackToOneThatDoesNothing) {
    FileSource* const before = remoteSource;
    FileSource* const current = currentSource.load();
    FileSource remote;
    ReplaceSource(remoteSource, &remote);
    EXPECT_EQ(remoteSource, &remote);
    currentSource = &remote;
    {
        Wrapper wrapper(remote);
        ReplaceSource(&remote, &wrapper);  // the current view moves with the name
        EXPECT_EQ(remoteSource, &wrapper);
        EXPECT_EQ(currentSource.load(), &wrapper);
        ReplaceSource(&wrapper, &remote);
    }
    EXPECT_EQ(currentSource.load(), &remote);
    ForgetSource(&remote);
    ASSERT_NE(remoteSource, nullptr);
    EXPECT_NE(remoteSource, &remote);
    EXPECT_EQ(currentSource.load(), remoteSource);
    EXPECT_EQ(remoteSource->FindFirst(u"/*", nullptr), kInvalidFindHandle);
    ReplaceSource(remoteSource, before);
    currentSource = current;
}

}  // namespace
