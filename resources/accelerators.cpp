/*
 * Maps key combinations to command numbers in one fixed table, handed out with its length; another
 * id gives null and count zero.
 */
#include "resources/resource_tables.h"

namespace {

const Accelerator table2[] = {
    {"Ctrl+A", kCmdAbout}, {"Ctrl+Q", kCmdQuit},  {"Ctrl+X", kCmdCut},
    {"Ctrl+C", kCmdCopy},  {"Ctrl+V", kCmdPaste}, {"Del", kCmdDelete},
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
