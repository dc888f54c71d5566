#pragma once
// The "File System Error" box and the descriptions of the program's error numbers
// (platform/last_error.h).
#include <cstdint>

// The sentence for an error number; "" for 0, "No description available." when unknown.
const char16_t* DeviceErrorDescription(uint32_t number);

namespace device {
// ReportError: beeps and shows the box for the last error; answers the box's result.
int ReportError(int reserved, const char16_t* operation);
// GetErrorText: the description of the last error number.
const char16_t* GetErrorText();
}  // namespace device
