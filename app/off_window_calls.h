#pragma once
// The Remote source's server operations asked for on the window thread run on a thread of
// their own, while the window keeps its event loop: it repaints, shows that it is busy, and
// Back or Cancel stops the operation (its sockets are aborted and it reports the cancel).
struct FileSource;

// A server call that ends within this time never shows that the window waits (no flicker);
// a listing that waits longer shows it too.
constexpr int kQuietWaitMs = 100;

// Replaces the server slots of source (the Remote source) by calls that leave the window
// thread. Calls from any other thread go straight through.
void RunServerSlotsOffWindowThread(FileSource* source);
