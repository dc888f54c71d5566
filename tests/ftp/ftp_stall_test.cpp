// The FTP client against servers that stall, drop, reset, lie about sizes or never stop: every
// case fails within the connection's time-out with a text that says what went wrong.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ftp/ftp_client.h"
#include "tests/support/ftp_test_session.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the FTP client against a scripted server that goes silent, cuts connections or misreports
// sizes, and checks the result, the exact reply text and whether the control connection is still
// usable. A test queues the server's steps, connects, and then starts a transfer that uses those
// steps up in order. The session belongs to the fixture, so tests that loop over cases reuse it
// and must leave it ready for the next connect. The time-out is short so that real stalls end
// quickly; tests that expect another ending raise it.
constexpr int kShortTimeout = 300;
// The 0.3 seconds here, in kNoData and in the upload test's text is kShortTimeout, 300
// milliseconds, as the client prints it; a change to one needs the others changed too.
const char kNoAnswer[] = "The server did not answer for 0.3 seconds.\n";
const char kNoData[] = "The server sent no data for 0.3 seconds.\n";
const char kCancelled[] = "The operation was cancelled.\n";

class FtpStall : public ::testing::Test {
protected:
    // Set before any Connect, so the time-out already covers the wait for the greeting.
    void SetUp() override { session_->SetTimeout(kShortTimeout); }
    std::string Reply() { return session_.Reply(); }
    // ASSERT_EQ can be used only in a function that returns void, so the result is checked here
    // and not handed back.
    void Connect(ScriptedFtpServer& server) {
        ASSERT_EQ(session_.Note(session_->Connect(server.address().c_str())), 1) << Reply();
    }

    TestFtpSession session_;
    TempFolder folder_;
};

TEST_F(FtpStall, GreetingsThatNeverEnd) {
    // No byte at all, a line without its line end, and a multi-line reply that lacks the closing
    // "220 " line. Receiving some bytes does not count as an answer, so the three give the same
    // text.
    for (const char* greeting : {"", "220 stops in the mid", "220-first line\r\n220-second\r\n"}) {
        SCOPED_TRACE(greeting);
        ScriptedFtpServer server(greeting);
        EXPECT_EQ(session_.Note(session_->Connect(server.address().c_str())), 0);
        EXPECT_EQ(Reply(), kNoAnswer);
        EXPECT_FALSE(session_->connected());
    }
}

struct DownloadCase {
    const char* name;
    std::function<void(ScriptedFtpServer&)> script;
    // Expected after the failed download and, when controlKept is false, still expected after the
    // NOOP that follows.
    std::string reply;
    bool controlKept;  // the conversation is still in step afterwards
};

TEST_F(FtpStall, DownloadsFailAtEveryStallAndLie) {
    // The lambdas below capture this by reference, so it has to be declared before the table and
    // live as long.
    const std::string thousand(1000, 'd');
    const DownloadCase cases[] = {
        {"TYPE unanswered", [](ScriptedFtpServer& s) { s.Silence(); }, kNoAnswer, false},
        {"multi-line reply never ends",
         [](ScriptedFtpServer& s) { s.Reply("200 type\r\n").Reply("213-size\r\n213-more\r\n"); },
         kNoAnswer, false},
        {"continuation lines without end",
         [](ScriptedFtpServer& s) { s.ReplyEndless("200-more to come\r\n"); }, kNoAnswer, false},
        {"150 never comes",
         [](ScriptedFtpServer& s) {
             // The steps answer TYPE, SIZE and PASV, and RETR then meets silence. The client is
             // waiting on the control connection, hence kNoAnswer.
             s.Reply("200 type\r\n").Reply("213 5\r\n").Passive().Silence();
         },
         kNoAnswer, false},
        {"150 and no data",
         [](ScriptedFtpServer& s) {
             // Once the 150 has arrived the wait moves to the data connection, and the text
             // changes to kNoData.
             s.Reply("200 type\r\n").Reply("213 5\r\n").Passive().AcceptAndDrop("150 go\r\n", "");
         },
         kNoData, false},
        {"no final reply",
         [](ScriptedFtpServer& s) {
             // The 5 bytes of "hello" match the SIZE reply, yet the download fails: complete data
             // does not replace the final reply.
             s.Reply("200 type\r\n")
                 .Reply("213 5\r\n")
                 .Passive()
                 .SendData("150 go\r\n", "hello", "");
         },
         kNoAnswer, false},
        {"control closed while the data stays open",
         [](ScriptedFtpServer& s) {
             // Two of the 5 bytes arrive before the silence. The client is waiting for data at
             // that point, so the stall is reported and not the closed control connection.
             s.Reply("200 type\r\n").Reply("213 5\r\n").Passive().DropControl("150 go\r\n", "he");
         },
         kNoData, false},
        {"data connection reset, then 226",
         [&](ScriptedFtpServer& s) {
             // The reset is reported even though a 226 follows. That 226 still has to be read, or
             // the NOOP afterwards would receive it as its own answer.
             s.Reply("200 type\r\n")
                 .Reply("213 100000\r\n")
                 .Passive()
                 .ResetData("150 go\r\n", thousand, "226 done\r\n");
         },
         "The data connection failed: Connection reset by peer.\n", true},
        {"fewer bytes than SIZE said",
         [&](ScriptedFtpServer& s) {
             // A 226 is not enough when the count differs: 1000 bytes came and SIZE said 100000.
             s.Reply("200 type\r\n")
                 .Reply("213 100000\r\n")
                 .Passive()
                 .SendData("150 go\r\n", thousand, "226 done\r\n");
         },
         "The server sent 1000 bytes, but the file has 100000 bytes; the download was not kept.\n",
         true},
        {"fewer bytes than the 150 announced",
         [&](ScriptedFtpServer& s) {
             // With SIZE refused, the expected 100000 comes from the brackets in the 150 text.
             s.Reply("200 type\r\n")
                 .Reply("502 no SIZE\r\n")
                 .Passive()
                 .SendData("150 Opening BINARY mode data connection for f (100000 bytes).\r\n",
                           thousand, "226 done\r\n");
         },
         "The server sent 1000 bytes, but the file has 100000 bytes; the download was not kept.\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer server;
        c.script(server);
        // Queued last, so it reaches the NOOP below only if the download has used up exactly the
        // replies meant for it.
        server.Reply("200 noop\r\n");
        Connect(server);
        const std::string local = folder_.path() + "/got";
        EXPECT_EQ(session_.Note(session_->Download(local.c_str(), "f", 'I', 0)), 0);
        EXPECT_EQ(Reply(), c.reply);
        // Either the connection is still in step (the next reply is the NOOP's), or it was closed
        // so that a late reply can never pass for another command's.
        EXPECT_EQ(session_.Note(session_->Command("NOOP")), c.controlKept ? 1 : 0);
        // On a closed connection the NOOP fails without replacing the text, so the caller can
        // still read why the download failed.
        if (!c.controlKept) {
            EXPECT_EQ(Reply(), c.reply);
        }
        // The session outlives this round's server; quitting here lets the next round connect
        // afresh.
        session_.Note(session_->QuitNow());
    }
}

TEST_F(FtpStall, AnUploadTheServerStopsTakingTimesOut) {
    ScriptedFtpServer server;
    // The 150 lets the upload start, but nothing reads the data, so the client's writes stop
    // making progress once the socket buffers are full.
    server.Reply("200 type\r\n").Passive().AcceptAndIgnore("150 go\r\n");
    Connect(server);
    // More than the socket buffers of both ends hold.
    const std::string local = folder_.WriteFile("big", std::string(32 << 20, 'u'));
    EXPECT_EQ(session_.Note(session_->Upload(local.c_str(), "/big", 'I', 0)), 0);
    EXPECT_EQ(Reply(), "The server took no data for 0.3 seconds.\n");
    EXPECT_FALSE(session_->connected());
}

// A server whose accept queue is full never answers the connect.
TEST_F(FtpStall, AConnectThatIsNeverAnsweredTimesOut) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // With a backlog of 0 the kernel queues very few connections; once the queue is full, Linux
    // leaves further connects unanswered and does not refuse them.
    ASSERT_EQ(listen(listener, 0), 0);
    // The port was left at 0 in bind, so the kernel picked a free one; this reads it back for the
    // fillers and the client.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    // Fill the queue: connections that nobody accepts.
    std::vector<int> fillers;
    for (int i = 0; i < 8; ++i) {
        // Non-blocking, because the fillers that find the queue full would otherwise hang the test
        // in connect.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(fd);
    }
    const std::string address = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    EXPECT_EQ(session_.Note(session_->Connect(address.c_str())), 0);
    EXPECT_EQ(Reply(), kNoAnswer);
    EXPECT_FALSE(session_->connected());
    // Closed only after the client's attempt, so that the queue stays full during it.
    for (int fd : fillers) close(fd);
    close(listener);
}

TEST_F(FtpStall, ACallerSizeReplacesSizeAndLongerDataFailsToo) {
    ScriptedFtpServer server;
    // There is no 213 step, because the caller's size takes the place of SIZE. The first file
    // brings 20 bytes against 10 and fails; the second brings exactly 10. Both run on one
    // connection, as the 226 of the failed download was read too.
    server.Reply("200 type\r\n")
        .Passive()
        .SendData("150 go\r\n", std::string(20, 'x'), "226 done\r\n")
        .Passive()
        .SendData("150 go\r\n", std::string(10, 'y'), "226 done\r\n");
    Connect(server);
    const std::string local = folder_.path() + "/got";
    session_->SetExpectedSize(10);
    EXPECT_EQ(session_.Note(session_->Download(local.c_str(), "f", 'I', 0)), 0);
    EXPECT_EQ(Reply(),
              "The server sent 20 bytes, but the file has 10 bytes; the download was not kept.\n");
    session_->SetExpectedSize(10);
    EXPECT_EQ(session_.Note(session_->Download(local.c_str(), "f", 'I', 0)), 1) << Reply();
    EXPECT_EQ(TempFolder::ReadFile(local), std::string(10, 'y'));
    EXPECT_EQ(server.Commands(),
              (std::vector<std::string>{"TYPE I", "PASV", "RETR f", "PASV", "RETR f"}));
}

TEST_F(FtpStall, AnUploadTheServerHoldsShortFails) {
    ScriptedFtpServer server;
    // After each 226 the client asks for SIZE. The first answer, 3 against 5 bytes sent, turns the
    // stored reply into a failure; the second is a refusal and leaves the upload a success.
    server.Reply("200 type\r\n")
        .Passive()
        .ReceiveData("150 go\r\n", "226 stored\r\n")
        .Reply("213 3\r\n")
        .Passive()
        .ReceiveData("150 go\r\n", "226 stored\r\n")
        .Reply("550 SIZE not here\r\n");
    Connect(server);
    const std::string local = folder_.WriteFile("up", "12345");
    EXPECT_EQ(session_.Note(session_->Upload(local.c_str(), "/up", 'I', 0)), 0);
    EXPECT_EQ(Reply(), "The server holds 3 bytes of the 5 bytes sent.\n");
    // A server without SIZE is taken at its word.
    EXPECT_EQ(session_.Note(session_->Upload(local.c_str(), "/up", 'I', 0)), 1) << Reply();
    // The 550 to SIZE does not replace the text of the transfer itself.
    EXPECT_EQ(Reply(), "226 stored\n");
}

TEST_F(FtpStall, AListingWithoutEndStopsAndLeavesNoFile) {
    ScriptedFtpServer server;
    std::string lines;
    // Each line is 34 bytes, so a million lines are about 34 MB, far below 256 MiB: it is the line
    // bound that is reached here.
    for (int i = 0; i < 1000; ++i) lines += "-rw-r--r-- 1 u g 1 Jan 01 2001 f\r\n";
    server.Reply("200 type\r\n").Passive().SendEndless("150 here\r\n", lines, "426 cut\r\n");
    Connect(server);
    session_->SetTimeout(30000);  // it is the bound that ends it, not a stall
    const std::string local = folder_.path() + "/listing";
    EXPECT_EQ(session_.Note(session_->ListToFile(local.c_str())), 0);
    EXPECT_EQ(Reply(),
              "The listing is too long (more than 1000000 lines or 256 MiB); it was not read.\n");
    EXPECT_EQ(access(local.c_str(), F_OK), -1);
    // The server is still sending when the client gives up, so the connection is closed and not
    // reused.
    EXPECT_FALSE(session_->connected());
}

TEST_F(FtpStall, AsciiLineEndsSplitAcrossBlocks) {
    // Lines around the block and line-room sizes, and one longer than a block: wherever a CR LF
    // falls between two reads or two writes, it is one line end.
    std::string local;
    // On the wire the first line fills 65534 + 2 = 65536 bytes and the second 4094 + 2 = 4096.
    // With 4095 letters the CR is the line's 4096th byte and the LF its 4097th, so a boundary
    // there splits the pair. The final 0 gives an empty line, two line ends in a row.
    for (int length : {65534, 4094, 4095, 4096, 4097, 61439, 65535, 65536, 70000, 1, 0})
        local += std::string(length, 'a') + "\n";
    std::string wire;
    for (char c : local) wire += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ScriptedFtpServer server;
    // No size step in either direction: the eleven line ends make the wire text 11 bytes longer
    // than the file, so the two lengths differ even when nothing is lost.
    server.Reply("200 type\r\n")
        .Passive()
        .ReceiveData("150 go\r\n", "226 stored\r\n")
        .Passive()
        .SendData("150 go\r\n", wire, "226 sent\r\n");
    Connect(server);
    const std::string up = folder_.WriteFile("up.txt", local);
    ASSERT_EQ(session_.Note(session_->Upload(up.c_str(), "up.txt", 'A', 0)), 1) << Reply();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two texts of more than 340000
    // bytes each.
    EXPECT_TRUE(server.Received() == wire);
    const std::string down = folder_.path() + "/down.txt";
    ASSERT_EQ(session_.Note(session_->Download(down.c_str(), "down.txt", 'A', 0)), 1) << Reply();
    EXPECT_TRUE(TempFolder::ReadFile(down) == local);
}

TEST_F(FtpStall, ProgressIsReportedPerBlock) {
    const std::string content(200000, 'p');
    ScriptedFtpServer server;
    server.Reply("200 type\r\n")
        .Reply("213 200000\r\n")
        .Passive()
        .SendData("150 go\r\n", content, "226 done\r\n");
    Connect(server);
    std::vector<std::pair<int64_t, int64_t>> calls;
    session_->channel()->progressContext = &calls;
    // The lambda captures nothing; it reaches the vector through the context pointer, which has to
    // be set to the type that the cast expects.
    session_->channel()->progressHook = [](void* context, int64_t done, int64_t total) {
        static_cast<std::vector<std::pair<int64_t, int64_t>>*>(context)->push_back({done, total});
    };
    const std::string local = folder_.path() + "/got";
    ASSERT_EQ(session_.Note(session_->Download(local.c_str(), "f", 'I', 0)), 1) << Reply();
    ASSERT_FALSE(calls.empty());
    // Strictly growing, so a report that repeats the same count fails too.
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i].first, calls[i - 1].first);
    EXPECT_EQ(calls.back(), std::make_pair(int64_t{200000}, int64_t{200000}));
}

// Uploads from a regular file and from a FIFO bring every byte, report growing progress and end
// at the file's end.
TEST_F(FtpStall, UploadsFromFilesAndPipesBringEveryByteWithProgress) {
    std::string content(3 << 20, '\0');
    // i * 13 alone repeats every 256 bytes. Adding i / 4093 shifts the pattern, so blocks differ:
    // byte 0 is 0, while byte 4096 is 53248 + 1, which is 1 modulo 256. A block sent twice or out
    // of order is therefore noticed.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + i / 4093);
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "fifo" : "file");
        ScriptedFtpServer server;
        server.Reply("200 type\r\n").Passive().ReceiveData("150 go\r\n", "226 stored\r\n");
        // Only a regular file gets a SIZE answer in the script; the FIFO's script ends with the
        // 226.
        if (!pipe) server.Reply("213 " + std::to_string(content.size()) + "\r\n");
        Connect(server);
        std::string local = folder_.WriteFile("up", content);
        std::thread writer;
        if (pipe) {
            local = folder_.path() + "/fifo";
            ASSERT_EQ(mkfifo(local.c_str(), 0600), 0);
            // Opening a FIFO for writing blocks until a reader opens it, and the reader is the
            // upload on the main thread, so the writer needs a thread of its own.
            writer = std::thread([&] {
                const int fd = open(local.c_str(), O_WRONLY | O_CLOEXEC);
                for (size_t at = 0; fd >= 0 && at < content.size();) {
                    // A write may take fewer bytes than offered, so the loop moves on by what was
                    // taken.
                    const ssize_t n = write(fd, content.data() + at, content.size() - at);
                    if (n <= 0) break;
                    at += static_cast<size_t>(n);
                }
                // Closing the only writing end is what gives the upload its end of file; a FIFO
                // has no length to go by.
                close(fd);
            });
        }
        std::vector<int64_t> done;
        session_->channel()->progressContext = &done;
        session_->channel()->progressHook = [](void* context, int64_t bytes, int64_t) {
            static_cast<std::vector<int64_t>*>(context)->push_back(bytes);
        };
        EXPECT_EQ(session_.Note(session_->Upload(local.c_str(), "/up", 'I', 0)), 1) << Reply();
        // The thread uses local and content by reference, and destroying a thread that was not
        // joined ends the program.
        if (writer.joinable()) writer.join();
        EXPECT_EQ(server.Received() == content, true);
        ASSERT_FALSE(done.empty());
        for (size_t i = 1; i < done.size(); ++i) EXPECT_GT(done[i], done[i - 1]);
        EXPECT_EQ(done.back(), static_cast<int64_t>(content.size()));
        // done goes away with this round while the session lives on, so the hook must not stay
        // set.
        session_->channel()->progressHook = nullptr;
        session_.Note(session_->QuitNow());
    }
}

// A server that closes the data connection during an upload: the upload fails with the server's
// word, no SIGPIPE ends the program or stays pending, and the thread's mask is as before.
TEST_F(FtpStall, AnUploadIntoAClosedDataConnectionFailsWithoutSigpipe) {
    ScriptedFtpServer server;
    // An empty body closes the data connection straight after the 150, while the client still has
    // 32 MiB to write.
    server.Reply("200 type\r\n").Passive().SendData("150 go\r\n", "", "426 aborted\r\n");
    Connect(server);
    const std::string local = folder_.WriteFile("big", std::string(32 << 20, 'u'));
    sigset_t before;
    // With a null new set the call only reads the mask, and SIG_SETMASK has no effect.
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    EXPECT_EQ(session_.Note(session_->Upload(local.c_str(), "/big", 'I', 0)), 0);
    // The server's final reply is reported in preference to the local write error.
    EXPECT_EQ(Reply(), "426 aborted\n");
    sigset_t after, pending;
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    EXPECT_EQ(sigismember(&after, SIGPIPE), sigismember(&before, SIGPIPE));
    ASSERT_EQ(sigpending(&pending), 0);
    // A blocked SIGPIPE that was left pending would be delivered as soon as the thread unblocked
    // it.
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

// Another thread cancels while the owner waits: on a reply, on the data, on a connect.
TEST_F(FtpStall, AbortEndsEveryWaitFromAnotherThread) {
    session_->SetTimeout(60000);  // only the abort can end these waits
    // More than the socket buffers of both ends hold.
    const std::string big = folder_.WriteFile("big", std::string(32 << 20, 'a'));
    struct AbortCase {
        const char* name;
        std::function<void(ScriptedFtpServer&)> script;
        size_t commandsBefore;  // commands that arrive before the wait
        bool upload = false;    // an upload the server never reads
    };
    // The counts include the command whose wait is to be cancelled: TYPE alone is 1; TYPE, SIZE,
    // PASV and RETR are 4; an upload sends no SIZE beforehand, which makes 3.
    const AbortCase cases[] = {
        {"reply", [](ScriptedFtpServer& s) { s.Silence(); }, 1},
        {"data",
         [](ScriptedFtpServer& s) {
             s.Reply("200 type\r\n").Reply("213 5\r\n").Passive().AcceptAndDrop("150 go\r\n", "");
         },
         4},
        {"upload",
         [](ScriptedFtpServer& s) {
             s.Reply("200 type\r\n").Passive().AcceptAndIgnore("150 go\r\n");
         },
         3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer server;
        c.script(server);
        Connect(server);
        std::thread canceller([&] {
            // Without this the abort could come before the transfer had sent anything, and the
            // case would not test the wait it is named after.
            server.WaitForCommands(c.commandsBefore);
            // The wait has begun or is about to: an abort before it still ends it.
            session_->Abort();
        });
        if (c.upload)
            EXPECT_EQ(session_.Note(session_->Upload(big.c_str(), "f", 'I', 0)), 0);
        else
            EXPECT_EQ(
                session_.Note(session_->Download((folder_.path() + "/got").c_str(), "f", 'I', 0)),
                0);
        // Joined first, so that no other thread is using the session when its reply is read and it
        // connects again.
        canceller.join();
        EXPECT_EQ(Reply(), kCancelled);
        EXPECT_EQ(session_.Note(session_->Command("NOOP")), 0);  // later calls fail too
        // A new conversation on the record is not cancelled.
        ScriptedFtpServer next;
        next.Reply("200 noop\r\n");
        // Connect is what lifts the cancellation; the NOOP above failed on the same session, and
        // the one below succeeds.
        Connect(next);
        EXPECT_EQ(session_.Note(session_->Command("NOOP")), 1);
        session_.Note(session_->QuitNow());
    }
}

}  // namespace
