/*
 * Turns an error number into a sentence and shows it in a message box next to the operation that
 * failed. ReportError gets the sentence from DeviceErrorDescription, which searches a constant
 * table, then formats everything into a local buffer before it beeps and opens the box. No state
 * is kept between calls.
 */
#include "device/device_errors.h"

#include "platform/error_numbers.h"
#include "platform/ui_services.h"
#include "platform/wide_format.h"

namespace {

struct ErrorDescription {
    uint32_t number;
    const char16_t* text;
};

// The program's sentences for its error numbers, including those Linux file calls map to.
constexpr ErrorDescription kDescriptions[] = {
    {0, u""},
    {kErrorFileNotFound, u"File Not Found."},
    {kErrorPathNotFound, u"Path Not Found."},
    {kErrorTooManyOpenFiles, u"Too Many Open Files."},
    {kErrorAccessDenied,
     u"Access Denied. The file or folder may be opened in another application, read-only or "
     u"hidden."},
    {kErrorInvalidHandle, u"Invalid Handle."},
    {kErrorNotEnoughMemory, u"Out of memory."},
    {kErrorOutOfMemory, u"Out of memory."},
    {kErrorNoMoreFiles, u"No more files."},
    {kErrorSharingViolation,
     u"Sharing Violation. The file or folder may be in use by another application."},
    {kErrorInvalidParameter, u"The parameter is incorrect."},
    {kErrorDiskFull, u"There is not enough space on the disk."},
    {kErrorDirNotEmpty, u"The folder is not empty."},
    {kErrorAlreadyExists, u"Cannot create a file when that file already exists."},
    {kErrorFilenameTooLong, u"The file name is too long."},
    {kErrorFileTooLarge, u"The file size exceeds the limit allowed and cannot be saved."},
    {kErrorIoDevice, u"The request could not be performed because of an I/O device error."},
};

constexpr int kBoxTextUnits = 1024;

}  // namespace

// The answer is never null and points to a literal, so it stays valid for the whole run and must
// not be freed. Where two rows share a number, the first one wins.
const char16_t* DeviceErrorDescription(uint32_t number) {
    for (const ErrorDescription& d : kDescriptions) {
        if (d.number == number) return d.text;
    }
    return u"No description available.";
}

namespace device {

int ReportError(uint32_t number, const char16_t* operation) {
    char16_t text[kBoxTextUnits];
    // The number is printed signed: a caller's -1 arrives as 4294967295, matches no row and shows
    // as (-1) with "No description available." A null operation prints as nothing.
    FormatWide(text, kBoxTextUnits,
               u"An error ocured with the file operation.\r\r{} ({})\rDescription:\r{}",
               operation ? operation : u"", static_cast<int>(number),
               DeviceErrorDescription(number));
    Ui().beep(kBoxIconError);
    return Ui().messageBox(text, u"File System Error", kBoxIconError);
}

}  // namespace device
