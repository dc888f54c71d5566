// Folder listings: LIST and MLSD into a local file, and MLSD into parsed entries.
#include "ftp/ftp_listing.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "ftp/ftp_data.h"
#include "ftp/ftp_internal.h"
#include "ftp/ftp_transfer.h"

using namespace ftp_detail;

namespace {

// The whole content of fd, read from its start; false when a read fails.
bool ReadWhole(int fd, std::string* text) {
    char block[64 * 1024];
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, block, sizeof block, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        text->append(block, static_cast<size_t>(got));
        at += got;
    }
}

// The MLSD lines of text that read, in their order.
void ParseMlsdLines(std::string_view text, std::vector<MlsdEntry>* entries) {
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        MlsdEntry entry;
        if (ParseMlsdLine(text.substr(start, end - start), &entry))
            entries->push_back(std::move(entry));
        start = end + 1;
    }
}

}  // namespace

int ListToFile(FtpChannel* k, const char* localPath, const char* remotePath) {
    if (!k) return 0;
    k->restartOffset = 0;
    return TransferFile(k, localPath, remotePath, kFtpOpenLongListing, 'A');
}

int MachineListToFile(FtpChannel* k, const char* localPath, const char* remotePath) {
    if (!k) return 0;
    k->restartOffset = 0;
    return TransferFile(k, localPath, remotePath, kFtpOpenMachineListing, 'A');
}

int ListMachineEntries(FtpChannel* k, const char* remotePath, std::vector<MlsdEntry>* entries) {
    if (!k || !entries) return 0;
    entries->clear();
    k->restartOffset = 0;
    // The listing goes through an anonymous file, bounded like every listing.
    UniqueFd file(memfd_create("mlsd", MFD_CLOEXEC));
    if (!file) {
        SetResponse(k, "Unknown Error");
        return 0;
    }
    if (!TransferDescriptor(k, file.get(), remotePath, kFtpOpenMachineListing, 'A')) return 0;
    std::string text;
    if (!ReadWhole(file.get(), &text)) {
        SetResponse(k, "unable to read local file.\n");
        return 0;
    }
    ParseMlsdLines(text, entries);
    return 1;
}
