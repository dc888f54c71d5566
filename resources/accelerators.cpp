#include "resources/resource_tables.h"

namespace {

const Accelerator table2[] = {
    {"Ctrl+A", 40002},  // About
    {"Ctrl+Q", 40000},  // no behaviour attached
    {"Ctrl+X", 45100},  // Cut
    {"Ctrl+C", 45101},  // Copy
    {"Ctrl+V", 45102},  // Paste
    {"Del", 45104},     // Delete
};

}  // namespace

const Accelerator* AcceleratorTable(int id, int* count) {
    if (id != kAcceleratorTable) {
        *count = 0;
        return nullptr;
    }
    *count = static_cast<int>(sizeof table2 / sizeof table2[0]);
    return table2;
}
