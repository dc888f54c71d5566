// The owning control connection: its state, its settings, and each operation as a result.
#include "ftp/ftp_connection.h"

#include <sys/socket.h>

#include <mutex>
#include <utility>

#include "ftp/ftp_abort_registry.h"
#include "ftp/ftp_commands.h"
#include "ftp/ftp_connect.h"
#include "ftp/ftp_data.h"
#include "ftp/ftp_data_io.h"
#include "ftp/ftp_features.h"
#include "ftp/ftp_internal.h"
#include "ftp/ftp_listing.h"
#include "ftp/ftp_login.h"
#include "ftp/ftp_server_copy.h"
#include "ftp/ftp_transfer.h"
#include "ftp/tls_channel.h"

using namespace ftp_detail;

namespace {

// An empty path becomes null, which a listing takes as "no argument": with "" the command is plain
// "LIST -aL", with "pub" it is "LIST -aL pub". The pointer belongs to the caller's string, so use
// it only while that string lives unchanged.
const char* PathOrNull(const std::string& path) {
    return path.empty() ? nullptr : path.c_str();
}

}  // namespace

// The flag and both shutdowns happen under the one lock. shutdown wakes a thread blocked on the
// socket but leaves the descriptor open, so closing it stays with its owner and its number cannot
// be reused meanwhile. A number of 0 or below counts as no socket.
void ftp_detail::AbortChannel(FtpChannel* r) {
    std::lock_guard<std::mutex> hold(r->cancel.lock);
    r->cancel.cancelled = true;
    if (r->cancel.controlSocket > 0) shutdown(r->cancel.controlSocket, SHUT_RDWR);
    if (r->cancel.dataSocket > 0) shutdown(r->cancel.dataSocket, SHUT_RDWR);
}

// The channel and its receive buffer live here, at an address that stays while the connection
// object moves: the abort registry and Abort from another thread hold it.
struct FtpConnection::State {
    // Registering comes last: from Add on, another thread may reach the channel, so its buffer
    // must already be in place.
    explicit State(FtpAbortRegistry* r) : registry(r) {
        channel.lineBuffer = line.get();
        if (registry) registry->Add(&channel);
    }
    // Leaving the registry comes first, so that an abort of all connections cannot reach a channel
    // being torn down. QUIT is sent only on an open socket, and its outcome is dropped because
    // nobody is left to hear it.
    ~State() {
        if (registry) registry->Remove(&channel);
        if (channel.socketFd.valid()) (void)QuitChannel(&channel, true);
    }
    // A copy would have a lineBuffer pointing into the other state's storage, and the registry
    // would not know its channel.
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Declared before channel, so it is built first and destroyed last: the channel's lineBuffer
    // never outlives what it points to.
    std::unique_ptr<char[]> line = std::make_unique<char[]>(kFtpLineBufferSize);
    FtpChannel channel;
    FtpAbortRegistry* registry;
    // Set by Connect and not cleared again, even when the connect fails or the conversation ends.
    bool begun = false;
};

FtpConnection::FtpConnection(FtpAbortRegistry* registry)
    : state_(std::make_unique<State>(registry)) {}

// Defaulted here rather than in the header, since destroying the unique_ptr needs the complete
// State.
FtpConnection::~FtpConnection() = default;
// The source is left with a null state_, which is why the methods below test for it.
FtpConnection::FtpConnection(FtpConnection&& other) noexcept = default;
// The state held before is destroyed, which ends its conversation as the destructor would.
FtpConnection& FtpConnection::operator=(FtpConnection&& other) noexcept = default;

FtpChannel* FtpConnection::channel() const {
    return state_ ? &state_->channel : nullptr;
}

// Callers run the operation inside the argument, so it has finished before the body reads the
// response it left. After a move there is no state, and the message stays empty.
FtpResult FtpConnection::Answer(bool ok) const {
    FtpResult result;
    result.ok = ok;
    if (state_) result.message = state_->channel.response;
    return result;
}

void FtpConnection::SetTimeout(int milliseconds) {
    if (state_)
        state_->channel.timeoutMilliseconds =
            milliseconds > 0 ? milliseconds : kFtpDefaultTimeoutMilliseconds;
}

int FtpConnection::timeoutMilliseconds() const {
    return TimeoutOf(channel());
}

// Any other value is ignored and the earlier mode stands.
void FtpConnection::SetMode(int mode) {
    if (state_ && (mode == kFtpPassive || mode == kFtpActive))
        state_->channel.connectionMode = mode;
}

void FtpConnection::SetUsePeerAddress(bool on) {
    if (state_) state_->channel.usePeerAddress = on ? 1 : 0;
}

void FtpConnection::SetTlsOptions(const FtpTlsOptions& options) {
    SetFtpTlsOptions(channel(), options);
}

void FtpConnection::SetExpectedSize(int64_t bytes) {
    if (state_) state_->channel.expectedSize = bytes;
}

void FtpConnection::SetProgressHook(FtpProgressHook hook, void* context) {
    if (!state_) return;
    state_->channel.progressHook = hook;
    state_->channel.progressContext = context;
}

// Looks only at the descriptor; nothing is sent to test the link.
bool FtpConnection::connected() const {
    return state_ && state_->channel.socketFd.valid();
}

bool FtpConnection::begun() const {
    return state_ && state_->begun;
}

bool FtpConnection::encrypted() const {
    return state_ && IsFtpEncrypted(channel());
}

FtpTlsResult FtpConnection::tlsResult() const {
    return GetFtpTlsResult(channel());
}

const FtpCertificateInfo* FtpConnection::certificate() const {
    return GetFtpCertificate(channel());
}

// A reference into the channel, not a copy: it is good only while this state lives, and its
// contents change as the channel learns or forgets features.
const std::vector<FtpFeature>& FtpConnection::features() const {
    return state_->channel.features;
}

bool FtpConnection::HasFeature(std::string_view name) const {
    return FindFeature(features(), name) != nullptr;
}

bool FtpConnection::utf8On() const {
    return state_ && state_->channel.utf8On;
}

bool FtpConnection::transferAccepted() const {
    return state_ && state_->channel.transferAccepted;
}

char FtpConnection::transferType() const {
    return state_ ? state_->channel.transferType : 0;
}

FtpResult FtpConnection::Connect(const std::string& address) {
    if (!state_) return {};
    const bool closing = state_->registry && state_->registry->closed();
    // Set before the attempt, so a refused connect counts as begun too.
    state_->begun = true;
    return Answer(ConnectChannel(channel(), address.c_str(), closing) == 1);
}

FtpResult FtpConnection::Login(const std::string& user, const std::string& password) {
    return Answer(LoginChannel(channel(), user.c_str(), password.c_str()) == 1);
}

FtpResult FtpConnection::Open(const std::string& address, const std::string& user,
                              const std::string& password) {
    FtpResult connected = Connect(address);
    // Login is not tried after a failed connect, so the caller gets the connect's own reason.
    if (!connected) return connected;
    return Login(user, password);
}

FtpResult FtpConnection::Quit() {
    // The second argument chooses the wait: false reads the reply to QUIT, true does not.
    return Answer(QuitChannel(channel(), false) == 1);
}

FtpResult FtpConnection::QuitNow() {
    return Answer(QuitChannel(channel(), true) == 1);
}

FtpResult FtpConnection::Command(std::string_view text, char expected) {
    bool replied = false;
    // A string_view need not end in a terminator, as when it is a slice of a longer text; the copy
    // supplies one.
    const std::string line(text);
    // replied is dropped here: a refusal and a missing reply both come back as failure, and only
    // the message tells them apart.
    return Answer(SendCommandNoting(channel(), line.c_str(), expected, &replied) == 1);
}

FtpResult FtpConnection::ReadReply(char expected) {
    bool replied = false;
    return Answer(ReadReplyNoting(channel(), expected, &replied) == 1);
}

FtpResult FtpConnection::QueryFeatures() {
    return Answer(QueryServerFeatures(channel()) == 1);
}

FtpResult FtpConnection::MakeFolder(const std::string& path) {
    return Answer(MakeServerFolder(channel(), path.c_str()) == 1);
}

FtpResult FtpConnection::ChangeFolder(const std::string& path) {
    return Answer(ChangeServerFolder(channel(), path.c_str()) == 1);
}

FtpResult FtpConnection::RemoveFolder(const std::string& path) {
    return Answer(RemoveServerFolder(channel(), path.c_str()) == 1);
}

FtpResult FtpConnection::DeleteFile(const std::string& path) {
    return Answer(DeleteServerFile(channel(), path.c_str()) == 1);
}

FtpResult FtpConnection::Rename(const std::string& from, const std::string& to) {
    return Answer(RenameOnServer(channel(), from.c_str(), to.c_str()) == 1);
}

FtpResult FtpConnection::QuerySize(const std::string& path, int64_t* bytes) {
    int64_t size = -1;
    FtpResult result = Answer(QueryServerSize(channel(), path.c_str(), &size) == 1);
    // Copied out on failure as well, so the caller never keeps a stale size; the local also lets
    // bytes be null.
    if (bytes) *bytes = size;
    return result;
}

FtpResult FtpConnection::QueryModified(const std::string& path, int64_t* seconds) {
    int64_t value = 0;
    FtpResult result = Answer(QueryServerModified(channel(), path.c_str(), &value) == 1);
    // 0 is also a real time, the start of 1970, so go by the result and not by the value.
    if (seconds) *seconds = value;
    return result;
}

FtpResult FtpConnection::ListToFile(const std::string& localPath, const std::string& remotePath) {
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no channel.
    return Answer(::ListToFile(channel(), localPath.c_str(), PathOrNull(remotePath)) == 1);
}

FtpResult FtpConnection::MachineListToFile(const std::string& localPath,
                                           const std::string& remotePath) {
    return Answer(::MachineListToFile(channel(), localPath.c_str(), PathOrNull(remotePath)) == 1);
}

FtpResult FtpConnection::ListMachineEntries(const std::string& remotePath,
                                            std::vector<MlsdEntry>* entries) {
    return Answer(::ListMachineEntries(channel(), PathOrNull(remotePath), entries) == 1);
}

FtpResult FtpConnection::Download(const std::string& localPath, const std::string& remotePath,
                                  char transferMode, int64_t restartOffset) {
    return Answer(DownloadFile(channel(), localPath.c_str(), remotePath.c_str(), transferMode,
                               restartOffset) == 1);
}

FtpResult FtpConnection::DownloadTo(int fd, const std::string& remotePath, char transferMode,
                                    int64_t restartOffset) {
    return Answer(
        DownloadToDescriptor(channel(), fd, remotePath.c_str(), transferMode, restartOffset) == 1);
}

FtpResult FtpConnection::Upload(const std::string& localPath, const std::string& remotePath,
                                char transferMode, int64_t restartOffset) {
    return Answer(UploadFile(channel(), localPath.c_str(), remotePath.c_str(), transferMode,
                             restartOffset) == 1);
}

FtpResult FtpConnection::OpenData(const char* remotePath, int openType, char transferMode,
                                  FtpDataConnection* data) {
    if (!data) return {};
    *data = FtpDataConnection();
    const bool ok =
        OpenDataConnection(channel(), remotePath, openType, transferMode, &data->channel_) == 1;
    // Set only on success. It points into this connection's State, so it survives a move of the
    // connection but not its end: finish with the data connection first.
    if (ok) data->control_ = channel();
    return Answer(ok);
}

FtpResult FtpConnection::CopyFileTo(FtpConnection& target, const std::string& sourcePath,
                                    const std::string& targetPath, char transferMode,
                                    bool sourceListens, bool* setUp) {
    const int done = CopyBetweenServers(channel(), target.channel(), PathOrNull(sourcePath),
                                        PathOrNull(targetPath), transferMode, sourceListens);
    // 1 is success, 0 a failure after the set-up, and a negative value a failure during it.
    if (setUp) *setUp = done >= 0;
    // After a success the target's reply is the last word; after a failure the side whose
    // last reply is no success holds the reason.
    FtpResult source = Answer(done == 1);
    FtpResult other = target.Answer(done == 1);
    if (done == 1) return other;
    const char digit = source.digit();
    // If the source last said 150 and the target 425, the target's reply is returned; if the
    // source said 550, the source's is. A 3xx counts as no success here.
    return digit == '1' || digit == '2' ? other : source;
}

void FtpConnection::Abort() {
    if (state_) AbortChannel(&state_->channel);
}

FtpDataConnection::FtpDataConnection() = default;
// A record still held is discarded: its TLS goes without close_notify and its socket is closed.
FtpDataConnection::~FtpDataConnection() = default;
// Clearing the source's control_ leaves it fully empty, so its later answers carry no message from
// this conversation.
FtpDataConnection::FtpDataConnection(FtpDataConnection&& other) noexcept
    : channel_(std::move(other.channel_)), control_(std::exchange(other.control_, nullptr)) {}

FtpDataConnection& FtpDataConnection::operator=(FtpDataConnection&& other) noexcept {
    channel_ = std::move(other.channel_);
    control_ = std::exchange(other.control_, nullptr);
    return *this;
}

namespace {

// Data errors are reported through the control record's response, as a data connection keeps no
// message of its own here.
FtpResult DataAnswer(FtpChannel* control, bool ok) {
    FtpResult result;
    result.ok = ok;
    if (control) result.message = control->response;
    return result;
}

}  // namespace

FtpResult FtpDataConnection::Read(char* buffer, int size, int* count) {
    const int got = channel_ ? ReadData(channel_.get(), buffer, size) : -1;
    // 512 bytes give a count of 512 and success, the end gives 0 and success, an error gives 0 and
    // failure. A read loop must therefore check the result as well as the count.
    if (count) *count = got > 0 ? got : 0;
    return DataAnswer(control_, got >= 0);
}

FtpResult FtpDataConnection::Write(const char* bytes, int count, int* written) {
    const int sent = channel_ ? WriteData(channel_.get(), bytes, count) : 0;
    if (written) *written = sent;
    // A short write is a failure: 300 of 1000 bytes gives *written 300 and a failed result.
    return DataAnswer(control_, sent == count);
}

FtpResult FtpDataConnection::Close() {
    if (!channel_) return DataAnswer(control_, false);
    // The record is handed over, so open() is false afterwards even when the final reply is bad. A
    // second Close then stops at the test above and does not wait for a reply that will not come.
    const bool ok = CloseDataConnection(std::move(channel_)) == 1;
    return DataAnswer(control_, ok);
}
