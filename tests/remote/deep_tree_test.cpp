// A tree 1,000 bytes deep, copied through the queue from the device to a real pyftpdlib server
// and back, byte for byte: no path on the way is cut to a fixed field.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "remote_fixture.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;  // relative path, content

// Eleven nested folders of 90-byte names, so the deepest files lie past 1,000 bytes; files at
// several depths, of several sizes (an empty one too).
Files DeepTree() {
    Files files;
    std::string folder;
    for (int level = 0; level < 11; ++level) {
        folder += (level ? "/" : "") + std::string("L") + std::to_string(level) +
                  std::string(level < 10 ? 88 : 87, char('a' + level));
        if (level == 0 || level == 4 || level == 8 || level == 10) {
            const size_t size = level == 0 ? 0 : level == 4 ? 1 : level == 8 ? 4096 : 100000;
            files.push_back(
                {folder + "/file" + std::to_string(level) + ".bin", Bytes(size + level)});
        }
    }
    files.push_back({folder + "/" + std::string(120, 'n') + ".txt", "the deepest name"});
    return files;
}

// Queues a folder copy and waits for the queue; no item may fail.
void CopyFolderThroughQueue(const std::u16string& from, const std::u16string& to) {
    ASSERT_EQ(EnqueueOperation(kOperationCopyFolder, from.c_str(), to.c_str(), kListPending), 1);
    ASSERT_TRUE(WaitForQueueIdle(120000));
    const std::vector<QueueLine> failed = QueueList(kListFailed);
    EXPECT_TRUE(failed.empty()) << Narrow(remoteSource->GetErrorText(CurrentPlaceFailure())) << " "
                                << (failed.empty() ? "" : Narrow(failed[0].destination));
}

using DeepTreeTest = RemoteFixture;

TEST_F(DeepTreeTest, CopiesBothWaysBetweenTheDeviceAndTheServer) {
    const Files files = DeepTree();
    ASSERT_GT(files.back().first.size(), 1000u);
    for (const auto& [path, content] : files) device_.WriteFile("up/" + path, content);
    const std::string area = Area();

    CopyFolderThroughQueue(u"file://\\up", W(area + "/up"));
    for (const auto& [path, content] : files)
        EXPECT_TRUE(ServerFile(area + "/up/" + path) == content) << path.size();

    CopyFolderThroughQueue(W(area + "/up"), u"file://\\down");
    for (const auto& [path, content] : files)
        EXPECT_TRUE(DeviceFile("down/" + path) == content) << path.size();
    EXPECT_TRUE(ui_.Boxes().empty());
}

TEST_F(DeepTreeTest, ListsDeletesAndMovesInADeepServerFolder) {
    const Files files = DeepTree();
    const std::string area = Area();
    const std::string deepest = files.back().first.substr(0, files.back().first.rfind('/'));
    for (const auto& [path, content] : files) Put(area + "/" + path, content);
    const std::u16string folder = W(area + "/" + deepest + "/");

    // Listed whole.
    FindData data{};
    const FindHandle handle = RemoteFindFirst((folder + u"*").c_str(), &data);
    ASSERT_NE(handle, kInvalidFindHandle) << ErrorText();
    std::vector<std::u16string> names;
    do {
        names.push_back(data.name);
    } while (RemoteFindNext(handle, &data));
    RemoteFindClose(handle);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::u16string>{u"file10.bin", W(std::string(120, 'n') + ".txt")}));

    // Moved and deleted by their whole paths.
    const std::u16string from = folder + u"file10.bin";
    const std::u16string to = folder + W(std::string(150, 'm'));
    ASSERT_EQ(RemoteMoveFile(from.c_str(), to.c_str()), 1) << ErrorText();
    EXPECT_TRUE(ServerFile(area + "/" + deepest + "/" + std::string(150, 'm')) == Bytes(100010));
    ASSERT_EQ(RemoteDeleteFile(to.c_str()), 1) << ErrorText();
    EXPECT_FALSE(Exists(server_->root() + area + "/" + deepest + "/" + std::string(150, 'm')));
}

}  // namespace
