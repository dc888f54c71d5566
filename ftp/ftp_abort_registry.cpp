#include "ftp/ftp_abort_registry.h"

#include "ftp/ftp_internal.h"

void FtpAbortRegistry::AbortAll() {
    closed_ = true;
    std::lock_guard<std::mutex> hold(lock_);
    for (FtpChannel* channel : channels_) ftp_detail::AbortChannel(channel);
}

void FtpAbortRegistry::Add(FtpChannel* channel) {
    std::lock_guard<std::mutex> hold(lock_);
    channels_.insert(channel);
    // A connection made after the end began is stopped like the others.
    if (closed_) ftp_detail::AbortChannel(channel);
}

void FtpAbortRegistry::Remove(FtpChannel* channel) {
    std::lock_guard<std::mutex> hold(lock_);
    channels_.erase(channel);
}
