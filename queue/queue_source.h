#pragma once
// The Queue source: the operation queue shown as four pseudo-folders, and the browser's way
// into the queue (its copy, move and delete slots queue operations instead of doing them).
#include "browser/file_source.h"

// The queue's rows are its operations, named by their destinations; nothing is done to them
// from the browser.
constexpr uint32_t kQueueCapabilities =
    kSourceRowsArePaths | kSourceKeepsOrder | kSourceChangesByItself;

// Fills source (the queueSource instance) and remembers it as the Queue source. Answers 1.
int BuildQueueSource(FileSource* source);
