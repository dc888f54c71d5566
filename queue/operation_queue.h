#pragma once
// The operation queue and its worker thread.

// Program end: stops the worker; never frees a record the worker is using.
void ShutdownQueue();
