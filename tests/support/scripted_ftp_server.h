#pragma once
// A small scripted FTP server on a free 127.0.0.1 port, for the exact replies that no real server
// gives. A thread accepts control connections and serves each on a thread of its own (a client
// may hold one connection open while it opens another), greets each with the greeting and
// answers every command line with the next step of the script, recording what it received.
// Data connections: a step can open a passive listener (answering 227 with its address, or 229
// with its port) or use the address of the last PORT command, and send or receive the data of a
// transfer.
//
// Unless ScriptExtended() is called, the server stands for one without EPSV and EPRT: it refuses
// them itself with 500, outside the script and the command record, so that scripts written for
// PASV and PORT need not spell out the client's first try on each connection. FEAT is refused
// the same way (the client then lists by LIST), and "AUTH TLS" unless ScriptTls() or ServeTls()
// is called.
//
// ServeTls() makes it speak TLS: it takes "AUTH TLS" itself (234 and the handshake), answers
// "PBSZ" and "PROT" with 200 outside the script (all three are still recorded), and after
// "PROT P" the data connections of SendData, SendDataUnended, ReceiveData and AcceptAndDrop steps
// are TLS as well.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

// Commands of several servers in the order they arrived, each as "name:command" (or just the
// command when the server has no name).
class CommandLog {
public:
    void Add(std::string entry);
    std::vector<std::string> Entries();

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

struct ScriptStep {
    enum class Kind {
        Reply,            // send text
        Passive,          // open a data listener, send "227 ... (h1,h2,h3,h4,p1,p2)" (text: h1..h4)
        ExtendedPassive,  // open a data listener, send "229 ... (|||port|)"
        SendData,  // send text, open the data connection, send data, close it, send finalText
                   // (over TLS: close_notify first)
        SendDataUnended,  // SendData, but a TLS data connection ends without close_notify
        ReceiveData,      // send text, open the data connection, read it to the end, send finalText
        AcceptAndDrop,    // send text, accept the passive data connection, wait for the client to
                          // close it, send finalText
        Delayed,          // send text, then finalText a little later in a packet of its own
        Gated,            // wait until the test opens the gate (at most 10 s), then send text
        Silence,          // answer nothing
        Close,            // close the control connection (after sending text)
        ResetData,        // send text, open the data connection, send data, reset it (RST), send
                          // finalText
        DropControl,      // send text, open the data connection, send data, close the control
                          // connection and hold the data connection open until the client closes it
        SendEndless,      // send text, open the data connection, send data over and over until the
                          // client closes it, send finalText
        AcceptAndIgnore,  // send text, open the data connection and never read it, until the
                          // client sends or closes on the control connection
        ReplyEndless,     // send text over and over on the control connection until that fails
        Die,              // send text, open the data connection, send data, then reset the data and
                          // the control connection, as a server that was killed
    };
    Kind kind = Kind::Reply;
    std::string text;
    std::string data;
    std::string finalText;
};

class ScriptedFtpServer {
public:
    explicit ScriptedFtpServer(std::string greeting = "220 scripted server ready\r\n",
                               std::string name = {}, std::shared_ptr<CommandLog> log = nullptr);
    ~ScriptedFtpServer();
    ScriptedFtpServer(const ScriptedFtpServer&) = delete;
    ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

    int port() const { return port_; }
    std::string address() const;  // "127.0.0.1:PORT"

    // Script building; steps are taken in order by the commands of every connection.
    ScriptedFtpServer& Reply(std::string text);
    ScriptedFtpServer& Passive(std::string host = "127,0,0,1");
    ScriptedFtpServer& ExtendedPassive();
    // EPSV and EPRT go to the script and the record like any other command.
    ScriptedFtpServer& ScriptExtended();
    // "AUTH TLS" goes to the script like any other command (a server that takes it).
    ScriptedFtpServer& ScriptTls();
    // TLS with this certificate and key (PEM files), as described above.
    ScriptedFtpServer& ServeTls(const std::string& certificateFile, const std::string& keyFile);
    // From now on "AUTH TLS" is refused with 500, as by a server that stopped offering TLS.
    void StopServingTls();
    // EPSV and EPRT commands refused outside the script.
    int ExtendedRefused();
    ScriptedFtpServer& SendData(std::string text, std::string data, std::string finalText);
    ScriptedFtpServer& SendDataUnended(std::string text, std::string data, std::string finalText);
    ScriptedFtpServer& ReceiveData(std::string text, std::string finalText);
    ScriptedFtpServer& AcceptAndDrop(std::string text, std::string finalText);
    ScriptedFtpServer& Delayed(std::string text, std::string finalText);
    ScriptedFtpServer& Gated(std::string text);
    void OpenGate();
    ScriptedFtpServer& Silence();
    ScriptedFtpServer& Close(std::string text = {});
    ScriptedFtpServer& ResetData(std::string text, std::string data, std::string finalText);
    ScriptedFtpServer& DropControl(std::string text, std::string data);
    ScriptedFtpServer& SendEndless(std::string text, std::string data, std::string finalText);
    ScriptedFtpServer& Die(std::string text, std::string data);
    ScriptedFtpServer& AcceptAndIgnore(std::string text);
    ScriptedFtpServer& ReplyEndless(std::string text);
    ScriptedFtpServer& Add(ScriptStep step);

    // Command lines received (line end removed), in order, over all connections.
    std::vector<std::string> Commands();
    // Bytes that ReceiveData steps read, concatenated.
    std::string Received();
    // Data connections that the client closed (seen as the end of the stream by a ReceiveData or
    // AcceptAndDrop step).
    int DataClosedByClient();
    // Control connections accepted so far.
    int Connections();
    // Waits until n commands have arrived or the server's session ended (at most 10 s); for
    // checks on what the client did not wait for.
    bool WaitForCommands(size_t n);
    // True when every step has been used.
    bool ScriptDone();

private:
    // A socket and, once it speaks TLS, its session (owned).
    struct Link {
        int fd = -1;
        ssl_st* ssl = nullptr;
    };
    // What one control connection holds of its data connections (its serving thread only).
    struct Session {
        Link control;
        bool protectData = false;  // "PROT P" taken
        int passiveListener = -1;
        int heldData = -1;        // a DropControl step's data connection
        std::string portAddress;  // "h1,h2,h3,h4,p1,p2" of the last PORT
    };
    void Run();
    void RunSession(int control);
    void Serve(Session& session);
    // Answers the TLS commands when the server speaks TLS; false for any other line.
    bool ServeTlsCommand(Session& session, const std::string& line);
    bool ReadCommand(Link& control, std::string& pending, std::string& line);
    int OpenDataConnection(Session& session);
    // The data connection of a transfer step, in TLS after "PROT P" (fd -1 on failure).
    Link OpenDataLink(Session& session);
    // Ends a data link: close_notify first when asked and it speaks TLS; then the end of the
    // stream, waiting (at most 10 s) for the client's own close before the socket goes.
    void CloseDataLink(Link& data, bool closeNotify);
    static void CloseData(Session& session);

    std::string greeting_;
    std::string name_;
    std::shared_ptr<CommandLog> log_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::vector<std::thread> sessions_;  // accept thread only, joined at the end

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ScriptStep> steps_;
    std::vector<std::string> commands_;
    std::string received_;
    int connections_ = 0;
    int dataClosedByClient_ = 0;
    bool sessionOver_ = false;
    bool gateOpen_ = false;
    bool scriptExtended_ = false;
    bool scriptTls_ = false;
    ssl_ctx_st* tlsContext_ = nullptr;  // ServeTls; owned
    bool servingTls_ = false;
    int extendedRefused_ = 0;
};
