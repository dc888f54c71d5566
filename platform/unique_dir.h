#pragma once
// An open folder stream (DIR*) with one owner: closedir() once, when the owner goes.
#include <dirent.h>

#include <memory>

#include "platform/unique_fd.h"

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// Turns an open folder descriptor into a stream. The stream takes the descriptor only when it
// opens; on failure fd keeps it (and closes it when it goes).
inline UniqueDir OpenDir(UniqueFd& fd) {
    DIR* dir = fdopendir(fd.get());
    if (dir) (void)fd.release();
    return UniqueDir(dir);
}
