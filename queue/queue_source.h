#pragma once
// The Queue source: the operation queue shown as four pseudo-folders.
#include "browser/file_source.h"

// Fills source (the queueSource instance). Answers 1.
int BuildQueueSource(FileSource* source);
