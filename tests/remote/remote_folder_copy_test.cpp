// Folder copies of the Remote source in both directions, the items they tell of, failures,
// hostile listings and links; and copies run by the queue's worker, which files the items.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ftp/ftp_commands.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/test_sources.h"

namespace {

namespace fs = std::filesystem;

using RemoteFolderCopy = RemoteFixture;

// Every file below folder, as "relative=content", sorted.
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> files;
    // The link test comes first because is_directory() follows links and would report a link to a
    // folder as a folder. The iterator itself does not descend into such links, and it throws if
    // the folder is missing.
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        std::string rel = fs::relative(e.path(), folder).string();
        if (e.is_symlink())
            files.push_back(rel + "@");
        else if (e.is_directory())
            files.push_back(rel + "/");
        else
            files.push_back(rel + "=" + TempFolder::ReadFile(e.path().string()));
    }
    // Directory order is unspecified, so sorting is what lets a whole tree be compared with a
    // fixed list. The suffix takes part in the sort.
    std::sort(files.begin(), files.end());
    return files;
}

// Sorted, so the checks do not depend on the order in which the queue filed its lines.
std::vector<std::string> Destinations(int list) {
    std::vector<std::string> out;
    for (const QueueLine& line : QueueList(list)) out.push_back(Narrow(line.destination.c_str()));
    std::sort(out.begin(), out.end());
    return out;
}

// What the last direct folder copy told of its items: destinations, sorted, copied or not.
std::vector<std::pair<std::string, bool>> toldItems;

// Runs a direct copy, without the queue, and returns the source's own result. The callback carries
// no context argument, so the lambda captures nothing and writes to toldItems; clearing that first
// keeps an earlier copy's items out of Told().
int CopyFolder(const std::u16string& from, const std::u16string& to) {
    toldItems.clear();
    return remoteSource->CopyFolder(from.c_str(), to.c_str(), 1,
                                    [](const char16_t*, const char16_t* item, bool copied) {
                                        toldItems.emplace_back(Narrow(item), copied);
                                    });
}

// Splits the last copy's items by outcome. A new CopyFolder call replaces what this reads, so
// check it before copying again.
std::vector<std::string> Told(bool copied) {
    std::vector<std::string> out;
    for (const auto& [item, itemCopied] : toldItems)
        if (itemCopied == copied) out.push_back(item);
    std::sort(out.begin(), out.end());
    return out;
}

// Written in the order Tree() sorts into, since the two are compared element by element; a new
// entry has to go in its sorted place.
const std::vector<std::string> kSampleTree = {
    "a.txt=A", "sub/", "sub/b.txt=B", "sub/deeper/", "sub/deeper/c.txt=C", "z.txt=Z"};

// The file z.txt checks that the walk returns to the parent folder after the two levels below
// "sub" are done.
TEST_F(RemoteFolderCopy, ServerTreeToTheDevice) {
    std::string area = Area();
    Put(area + "/src/a.txt", "A");
    Put(area + "/src/sub/b.txt", "B");
    Put(area + "/src/sub/deeper/c.txt", "C");
    Put(area + "/src/z.txt", "Z");  // listed after the subfolder

    ASSERT_EQ(CopyFolder(W(area + "/src"), u"file://\\dst"), 1) << ErrorText();
    EXPECT_EQ(Tree(device_.path() + "/dst"), kSampleTree);
    // Folders are told as items too, but the top folder "dst" is not. Item paths are the given
    // destination plus "/" and the relative path, which is why both kinds of separator appear in
    // them.
    EXPECT_EQ(Told(true),
              (std::vector<std::string>{"file://\\dst/a.txt", "file://\\dst/sub",
                                        "file://\\dst/sub/b.txt", "file://\\dst/sub/deeper",
                                        "file://\\dst/sub/deeper/c.txt", "file://\\dst/z.txt"}));
    EXPECT_TRUE(Told(false).empty());
}

// Copies into a server folder that already holds a file: the copy merges with what is there and
// removes nothing.
TEST_F(RemoteFolderCopy, DeviceTreeToAnExistingServerFolder) {
    std::string area = Area();
    device_.WriteFile("src/a.txt", "A");
    device_.WriteFile("src/sub/b.txt", "B");
    device_.WriteFile("src/sub/deeper/c.txt", "C");
    device_.WriteFile("src/z.txt", "Z");
    Put(area + "/dst/old.txt", "old");  // "550" to MKD: the copy goes into it

    ASSERT_EQ(CopyFolder(u"file://\\src", W(area + "/dst")), 1) << ErrorText();
    // The extra entry breaks the order of the sample, so the list is sorted again before the
    // comparison.
    std::vector<std::string> expected = kSampleTree;
    expected.push_back("old.txt=old");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(server_->root() + area + "/dst"), expected);
    // Four files and two subfolders; the file that was there before is no item of this copy.
    EXPECT_EQ(Told(true).size(), 6u);
    EXPECT_TRUE(Told(false).empty());
}

// Tells apart two sources that both yield no items: an empty one succeeds with 1 and leaves an
// empty folder, a missing one gives 0 and (QTX-CP-3). Both directions are checked, as each lists
// its source differently.
TEST_F(RemoteFolderCopy, EmptySourceMakesTheEmptyFolderAndAMissingOneFails) {
    std::string area = Area();
    Mkdir(area + "/empty");
    EXPECT_EQ(CopyFolder(W(area + "/empty"), u"file://\\made"), 1) << ErrorText();
    EXPECT_TRUE(fs::is_directory(device_.path() + "/made"));

    device_.MakeFolder("empty");
    EXPECT_EQ(CopyFolder(u"file://\\empty", W(area + "/made")), 1) << ErrorText();
    EXPECT_TRUE(fs::is_directory(server_->root() + area + "/made"));

    // A source that cannot be listed is no empty folder.
    EXPECT_EQ(CopyFolder(W(area + "/missing"), u"file://\\made2"), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-CP-3)");
    EXPECT_EQ(CopyFolder(u"file://\\missing", W(area + "/made2")), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-CP-3)");
}

TEST_F(RemoteFolderCopy, DestinationFoldersThatCannotBeMade) {
    std::string area = Area();
    Put(area + "/src/a.txt", "A");
    // A plain file takes the place of the parent folder, so no folder can be created below it.
    device_.WriteFile("file", "in the way");
    EXPECT_EQ(CopyFolder(W(area + "/src"), u"file://\\file\\dst"), 0);
    EXPECT_EQ(ErrorText(), "(QTX-CP-1) Unable to create the destination folder.");

    device_.WriteFile("src/a.txt", "A");
    // A refusal other than "550" (which would mean that the folder is there).
    std::string tooLong = area + "/" + std::string(kFtpMaxFolderPath, 'd');  // past any path
    // The last name alone has kFtpMaxFolderPath letters, so the path is over the limit whatever
    // the length of the area's name.
    EXPECT_EQ(CopyFolder(u"file://\\src", W(tooLong)), 0);
    // The code tells the side: (QTX-CP-1) for a folder on the device, (QTX-CP-2) for one on the
    // server, here followed by the client's own message with its line end.
    EXPECT_EQ(ErrorText(), "(QTX-CP-2) Path too long.\n");
}

TEST_F(RemoteFolderCopy, AFailingFileFailsTheCopyButNotTheOthers) {
    std::string area = Area();
    Put(area + "/src/a.txt", "A");
    Put(area + "/src/b.txt", "B");
    Put(area + "/src/c.txt", "C");
    // A file cannot be renamed over a folder, and with something inside, this folder cannot simply
    // be removed to make way either.
    device_.WriteFile("dst/b.txt/inside", "a folder where the file should go");

    // One failed file makes the whole result 0 although the other two arrive, so a caller who
    // needs details has to look at the items told.
    EXPECT_EQ(CopyFolder(W(area + "/src"), u"file://\\dst"), 0);
    EXPECT_EQ(CodeOf(*place_), "(QTX-CP-4)");
    EXPECT_EQ(DeviceFile("dst/a.txt"), "A");
    EXPECT_EQ(DeviceFile("dst/c.txt"), "C");
    EXPECT_EQ(DeviceFile("dst/b.txt/inside"), "a folder where the file should go");
    EXPECT_EQ(Told(false), std::vector<std::string>{"file://\\dst/b.txt"});
    EXPECT_EQ(Told(true).size(), 2u);
}

// Names with a separator in them never become device paths: "..\x" would climb out of the
// destination once "\" turns into a separator.
TEST_F(RemoteFolderCopy, HostileServerNamesWriteNothingOutsideTheDestination) {
    // On the server's file system a backslash is an ordinary character, so each of these is the
    // name of a single file inside "src".
    std::string area = Area();
    Put(area + "/src/..\\escape.txt", "escaped");
    Put(area + "/src/a\\b", "elsewhere");
    Put(area + "/src/ok.txt", "ok");
    device_.MakeFolder("dst");

    // The result is still 1: a refused name is told as not copied, but unlike a failed transfer it
    // does not fail the copy.
    ASSERT_EQ(CopyFolder(W(area + "/src"), u"file://\\dst\\inner"), 1) << ErrorText();
    // The tree is taken from the device root rather than from "dst", so a file written beside or
    // above the destination would show up here.
    EXPECT_EQ(Tree(device_.path()),
              (std::vector<std::string>{"dst/", "dst/inner/", "dst/inner/ok.txt=ok"}));
    EXPECT_EQ(Told(false), (std::vector<std::string>{"file://\\dst\\inner/..\\escape.txt",
                                                     "file://\\dst\\inner/a\\b"}));
}

// Names with '/' never reach the copy: the listing leaves them out. A name with a backslash or a
// ".." part that a device path would read as a step elsewhere is recorded as failed.
TEST(RemoteHostileListing, NamesWithSlashesAndDotsAreRecordedAsFailed) {
    // Does by hand what the fixture does, without the real server: the store and device root come
    // first, then the source that works over them.
    TempFolder config;
    TempFolder device;
    ScriptedUi ui;
    SetConfigFolder(config.path());
    SetCredentialBackend(CredentialBackend::FileOnly);
    std::string error;
    ASSERT_TRUE(StoreOpenDatabase(config.path(), config.path() + "/volatile", &error));
    ASSERT_TRUE(SetDeviceRoot(device.path(), &error));
    device.MakeFolder("dst");
    RemakeRemoteSource();
    // Work left in the queue by an earlier test must be finished and cleared before this one
    // starts.
    ASSERT_TRUE(WaitForQueueIdle(60000));
    ClearFinishedOperations();

    ScriptedFtpServer server;
    // One login and one listing are scripted, with no replies for a download. Of the five names,
    // three contain "/" and are dropped with the listing, ".." is passed over, and "..\z" alone
    // gets as far as being an item.
    server.Reply("331 password\r\n")
        .Reply("230 in\r\n")
        .Reply("250 changed\r\n")
        .Reply("200 type\r\n")
        .Passive()
        .SendData("150 here\r\n",
                  "-rw-r--r--   1 u g 3 Jan 01  2001 ../up.txt\r\n"
                  "-rw-r--r--   1 u g 3 Jan 01  2001 x/../../y\r\n"
                  "-rw-r--r--   1 u g 3 Jan 01  2001 ..\\z\r\n"
                  "drwxr-xr-x   2 u g 4096 Jan 01  2001 ..\r\n"
                  "drwxr-xr-x   2 u g 4096 Jan 01  2001 /\r\n",
                  "226 done\r\n")
        .Reply("250 root\r\n");
    PlaceSettings s;
    s.port = server.port();
    s.user = "u";
    s.password = "p";
    InstallPlace(s);

    EXPECT_EQ(CopyFolder(u"/src", u"file://\\dst\\in"), 1);
    EXPECT_EQ(Tree(device.path()), (std::vector<std::string>{"dst/", "dst/in/"}));
    EXPECT_EQ(Told(false), (std::vector<std::string>{"file://\\dst\\in/..\\z"}));
    EXPECT_TRUE(server.ScriptDone());
    // A download logs in on a connection of its own, so a count of 1 means that the listing was
    // the whole traffic.
    EXPECT_EQ(server.Connections(), 1);  // no transfer was even tried

    ClearFinishedOperations();
    ShutdownRemoteSource();
    StoreCloseDatabase();
}

// A plain file's listed size spares the SIZE of its download, and is held against what comes; a
// link's listed size is the link's own, so the server is asked for its target's.
TEST(RemoteListedSizes, PlainFilesAreNotAskedForTheirSizeLinksAre) {
    TempFolder config;
    TempFolder device;
    ScriptedUi ui;
    SetConfigFolder(config.path());
    SetCredentialBackend(CredentialBackend::FileOnly);
    std::string error;
    ASSERT_TRUE(StoreOpenDatabase(config.path(), config.path() + "/volatile", &error));
    ASSERT_TRUE(SetDeviceRoot(device.path(), &error));
    RemakeRemoteSource();
    ASSERT_TRUE(WaitForQueueIdle(60000));
    ClearFinishedOperations();

    ScriptedFtpServer server;
    // The first session is the listing. Its lines cover the four cases in turn: a plain file, a
    // plain file of size 0, a link, and a file whose data will not match its listed size.
    server.Reply("331 password\r\n")
        .Reply("230 in\r\n")
        .Reply("250 changed\r\n")
        .Reply("200 type\r\n")
        .Passive()
        .SendData("150 here\r\n",
                  "-rw-r--r--   1 u g 3 Jan 01  2001 a.txt\r\n"
                  "-rw-r--r--   1 u g 0 Jan 01  2001 empty\r\n"
                  "lrwxrwxrwx   1 u g 5 Jan 01  2001 l -> a.txt\r\n"
                  "-rw-r--r--   1 u g 9 Jan 01  2001 grew\r\n",
                  "226 done\r\n")
        .Reply("250 root\r\n");
    // Scripts one more session for a single file: login, TYPE, SIZE if expected, PASV, RETR and
    // QUIT. With askedSize false no SIZE reply is queued, so an unexpected SIZE would take the
    // reply meant for a later command.
    auto download = [&](const char* data, bool askedSize, const std::string& sizeReply) {
        server.Reply("331 password\r\n").Reply("230 in\r\n").Reply("200 type\r\n");
        if (askedSize) server.Reply(sizeReply);
        server.Passive().SendData("150 here\r\n", data, "226 done\r\n").Reply("221 bye\r\n");
    };
    download("abc", false, "");
    // A listed size of 0 counts as a known size, so this file needs no SIZE either.
    download("", false, "");
    // The link's listed 5 is the length of its target's name, "a.txt". Held against the 3 bytes
    // that arrive it would fail the download, hence the question to the server.
    download("abc", true, "213 3\r\n");
    download("0123456789", false, "");  // grew since it was listed
    // The listing's session has no goodbye in the script above; this last one is for it.
    server.Reply("221 bye\r\n");
    PlaceSettings s;
    s.port = server.port();
    s.user = "u";
    s.password = "p";
    InstallPlace(s);

    // Three of the four files arrive, but "grew" delivers 10 bytes where 9 were listed, which
    // fails it and with it the copy.
    EXPECT_EQ(CopyFolder(u"/src", u"file://\\dst"), 0);
    // The data of the failed file stays under its part name and never appears as "grew", so a
    // wrong download cannot be taken for a finished one.
    EXPECT_EQ(Tree(device.path()),
              (std::vector<std::string>{"dst/", "dst/.grew.brisvane-part=0123456789",
                                        "dst/a.txt=abc", "dst/empty=", "dst/l=abc"}));
    EXPECT_EQ(Told(false), (std::vector<std::string>{"file://\\dst/grew"}));
    const std::vector<std::string> commands = server.Commands();
    std::vector<std::string> transfers;
    // Keeps the commands that start with SIZE or RETR, in the order sent. That shows both that a
    // single SIZE was sent and that it came before the link's own RETR.
    for (const std::string& c : commands)
        if (c.rfind("SIZE", 0) == 0 || c.rfind("RETR", 0) == 0) transfers.push_back(c);
    EXPECT_EQ(transfers,
              (std::vector<std::string>{"RETR /src/a.txt", "RETR /src/empty", "SIZE /src/l",
                                        "RETR /src/l", "RETR /src/grew"}));

    ClearFinishedOperations();
    ShutdownRemoteSource();
    StoreCloseDatabase();
}

// A link on the device is never walked into: a link to a folder is left out (a loop would never
// end), a link to a file is copied with its target's content.
TEST_F(RemoteFolderCopy, DeviceLinksAreNotWalkedInto) {
    std::string area = Area();
    device_.WriteFile("src/real.txt", "real");
    // The link points to the folder it lies in, so following it would give loop/loop/loop and so
    // on.
    ASSERT_EQ(symlink(".", (device_.path() + "/src/loop").c_str()), 0);
    ASSERT_EQ(symlink("real.txt", (device_.path() + "/src/link.txt").c_str()), 0);

    ASSERT_EQ(CopyFolder(u"file://\\src", W(area + "/dst")), 1) << ErrorText();
    // Tree() would mark a link with "@"; "link.txt=real" shows that a regular file with the
    // target's content was made.
    EXPECT_EQ(Tree(server_->root() + area + "/dst"),
              (std::vector<std::string>{"link.txt=real", "real.txt=real"}));
    // The link left out is still told as not copied, though the copy as a whole answered 1.
    EXPECT_EQ(Told(false), std::vector<std::string>{area + "/dst/loop"});
}

TEST_F(RemoteFolderCopy, QueuedCopiesRunOnTheWorker) {
    std::string area = Area();
    // The pattern contains CR and LF: index 83 gives 83 * 31 = 2573, low byte 13, and index 248
    // gives 7688 + 2 = 7690, low byte 10. A transfer that changed line ends would show in the
    // comparisons.
    const std::string content = Bytes(40000);
    device_.WriteFile("up.bin", content);
    Put(area + "/tree/x.txt", "X");
    Put(area + "/tree/in/y.txt", "Y");

    ASSERT_EQ(EnqueueOperation(kOperationCopyFile, u"file://\\up.bin", W(area + "/up.bin").c_str(),
                               kListPending),
              1);
    // Depends on the operation before it: the server copy reads the file just uploaded, and the
    // download after it reads this copy. The three must run in the order they were queued.
    ASSERT_EQ(EnqueueOperation(kOperationCopyFile, W(area + "/up.bin").c_str(),
                               W(area + "/server.bin").c_str(), kListPending),
              1);
    ASSERT_EQ(EnqueueOperation(kOperationCopyFile, W(area + "/server.bin").c_str(),
                               u"file://\\down.bin", kListPending),
              1);
    ASSERT_EQ(EnqueueOperation(kOperationCopyFolder, W(area + "/tree").c_str(), u"file://\\tree",
                               kListPending),
              1);
    ASSERT_EQ(EnqueueOperation(kOperationCopyFile, W(area + "/missing").c_str(),
                               u"file://\\missing", kListPending),
              1);
    ASSERT_TRUE(WaitForQueueIdle(120000));

    EXPECT_EQ(ServerFile(area + "/up.bin"), content);
    EXPECT_EQ(ServerFile(area + "/server.bin"), content);
    EXPECT_EQ(DeviceFile("down.bin"), content);
    EXPECT_EQ(Tree(device_.path() + "/tree"),
              (std::vector<std::string>{"in/", "in/y.txt=Y", "x.txt=X"}));
    // Three files, the folder copy and its three lines, each a file copy of its own.
    const std::vector<QueueLine> successful = QueueList(kListSuccessful);
    // The items are x.txt, the folder "in" and in/y.txt, so the sum is 3 + 1 + 3.
    EXPECT_EQ(successful.size(), 7u);
    // The prefix ends in "/", which leaves out the line of the folder copy itself. The subfolder
    // "in" is counted, as it is filed under the file copy kind like the others.
    EXPECT_EQ(std::count_if(successful.begin(), successful.end(),
                            [](const QueueLine& line) {
                                return line.kind == kOperationCopyFile &&
                                       line.destination.rfind(u"file://\\tree/", 0) == 0;
                            }),
              3);
    EXPECT_EQ(Destinations(kListFailed), std::vector<std::string>{"file://\\missing"});

    // One failed operation gives exactly one box; the four that succeeded show none.
    auto boxes = ui_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"Ftp Error");
    EXPECT_NE(boxes[0].text.find(u"Copy File Error (QTX-CF-2)\rDescription:\r550"),
              std::u16string::npos)
        << Narrow(boxes[0].text.c_str());
}

}  // namespace
