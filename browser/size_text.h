#pragma once
// Byte counts as the user reads them, in one unit system everywhere (the list, Properties,
// the Queue): binary units with their IEC names, so "MiB" means the same in every view.
#include <cstdint>
#include <string>

// "900 B", "2.0 KiB", "300.0 MiB", "4.7 GiB": below 1024 the whole count, above it one
// decimal in the largest unit that keeps the figure below 1024 (KiB up to EiB).
std::string ByteSizeText(uint64_t bytes);

// The exact count with thousands separators: "5,000,000,123".
std::string GroupedByteCount(uint64_t bytes);
