// The progress text of the running transfer.
#include "queue/transfer_progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copying unit by unit is enough here because the expected texts are plain ASCII.
std::string Text(const TransferProgress& progress) {
    const std::u16string text = ProgressText(progress);
    return std::string(text.begin(), text.end());
}

TEST(TransferProgressText, ShowsPercentAmountsAndRate) {
    struct Case {
        uint64_t done, total, rate;
        const char* text;
    } cases[] = {
        {0, 0, 0, "0 B, 0 B/s"},                        // nothing known yet
        {512 * 1024, 0, 2048, "512.0 KiB, 2.0 KiB/s"},  // a download whose size is not known
        {3 << 20, 12 << 20, 5 << 20, "25 %, 3.0 MiB of 12.0 MiB, 5.0 MiB/s"},
        {13 << 20, 12 << 20, 0, "100 %, 13.0 MiB of 12.0 MiB, 0 B/s"},  // more than announced
        {5ULL << 30, 10ULL << 30, 1023, "50 %, 5.0 GiB of 10.0 GiB, 1023 B/s"},
    };
    // A total of 0 leaves out the percentage. 3 of 12 MiB gives 25 %, 13 of 12 is held at 100 %
    // and 12.0 MiB, and 1023 stays in bytes because the next unit begins at 1024.
    for (const Case& c : cases) {
        TransferProgress p;
        p.running = true;
        p.done = c.done;
        p.total = c.total;
        p.bytesPerSecond = c.rate;
        EXPECT_EQ(Text(p), c.text);
    }
    // Since running is not set, the text is empty although 5 bytes are recorded.
    TransferProgress ended;
    ended.done = 5;
    EXPECT_EQ(Text(ended), "");
}

}  // namespace
