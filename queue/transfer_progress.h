#pragma once
// The progress of the transfer the queue's worker runs now (one file at a time, also inside a
// folder copy), for the Queue view. The copy on the worker writes it without any lock (plain
// atomic stores, once per progress step of the FTP client); readers take a snapshot.
#include <cstdint>
#include <string>

// After a file ended, the figures of that file stay until the next one begins.
struct TransferProgress {
    bool running = false;
    uint64_t done = 0;            // bytes moved so far
    uint64_t total = 0;           // bytes expected; 0 when unknown
    uint64_t bytesPerSecond = 0;  // average since the file began
    uint64_t updates = 0;         // progress steps seen for this file
};

// A file begins (total 0: unknown), moves on, ends. Called by the copy that runs the transfer.
void BeginTransferProgress(uint64_t total);
void SetTransferTotal(uint64_t total);
void UpdateTransferProgress(uint64_t done);
void EndTransferProgress();

TransferProgress CurrentTransferProgress();

// "24 %, 12.0 MiB of 50.0 MiB, 8.1 MiB/s" ("12.0 MiB, 8.1 MiB/s" when the total is unknown);
// empty when nothing runs.
std::u16string ProgressText(const TransferProgress& progress);
