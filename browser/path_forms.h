#pragma once
// The text forms a path takes between the device ("\" separators), the server ("/") and the
// operation queue, which needs to know which end of a copy is the device.
#include <cstddef>
#include <string>
#include <string_view>

// "file://" in front of a device path marks it as the device end of a copy.
constexpr char16_t kDeviceMarker[] = u"file://";
constexpr size_t kDeviceMarkerLength = 7;

// True only when path begins with the device marker; the text elsewhere in a path (a server
// name may contain it) marks nothing.
bool IsDeviceMarked(const char16_t* path);
// The device path behind the marker, or null when path is not device-marked.
const char16_t* DevicePathOf(const char16_t* path);

// The normalised form of input: every separator becomes "\", runs of separators collapse,
// "." and ".." components are resolved. A leading "file://", "ftp://" or "http://" is kept as
// it is; a relative input is taken relative to the current source's folder.
std::u16string NormalizePath(const std::u16string& input);

// "scheme://folder" + name, plus "." and extension when extension is not empty.
std::u16string JoinUrl(const char16_t* scheme, const char16_t* folder, const char16_t* name,
                       const char16_t* extension);

// In place: every "/" becomes "\" (device form), or every "\" becomes "/" (server form).
char16_t* ToDeviceSeparators(char16_t* path);
char16_t* ToServerSeparators(char16_t* path);

// The path with one "\\" for each run of separators of either kind, so that two spellings of
// one path compare equal.
std::u16string SeparatorKey(std::u16string_view path);
