#pragma once
// The "File System Error" box and the descriptions of the program's error numbers
// (platform/error_numbers.h).
#include <cstdint>

// The sentence for an error number; "" for 0, "No description available." when unknown.
const char16_t* DeviceErrorDescription(uint32_t number);

namespace device {
// ReportError: beeps and shows the box for error number; answers the box's result.
int ReportError(uint32_t number, const char16_t* operation);
}  // namespace device
