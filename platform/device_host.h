#pragma once
// Helpers shared by the device file calls: error numbers from errno and host-side checks.
// Not for use outside platform/.
#include <cstdint>
#include <string>

// The program's error number for errno value err on hostPath: ENOENT and ENOTDIR give 3 when
// the folder that should hold hostPath is missing, 2 otherwise.
uint32_t ErrorForPath(int err, const std::string& hostPath);

// The folder part of a host path ("/" for entries of the root).
std::string HostParentFolder(const std::string& hostPath);

// True when inner is outer itself or lies below it (both normalised host paths).
bool HostPathWithin(const std::string& inner, const std::string& outer);
