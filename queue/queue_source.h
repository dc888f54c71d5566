#pragma once
// The Queue source: the operation queue shown as four pseudo-folders, and the browser's way
// into the queue (its copy, move and delete slots queue operations instead of doing them).
#include "browser/file_source.h"

// Fills source (the queueSource instance) and remembers it as the Queue source. Answers 1.
int BuildQueueSource(FileSource* source);
