#pragma once
// The program's last error number, per thread. Device file calls set it with these
// numbers (2 file not found, 3 path not found, 5 access denied, 183 already exists, ...).
#include <cstdint>

#include "platform/error_numbers.h"

uint32_t GetLastErrorNumber();
void SetLastErrorNumber(uint32_t number);
