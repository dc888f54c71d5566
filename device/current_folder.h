#pragma once
// The Device source's current folder: the current filter's own folder when that filter is
// isolated, else the one shared device folder ("\" at start).

namespace device {
// GetCurrentFolder: the chosen buffer itself; resets placeIndex to 0 when it names no filter.
char16_t* GetCurrentFolder();
// SetCurrentFolder: copies at most 260 units of path into the chosen buffer. Answers 1.
int SetCurrentFolder(const char16_t* path);
}  // namespace device
