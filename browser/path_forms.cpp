#include "browser/path_forms.h"

#include <string>

#include "browser/file_source.h"
#include "platform/wide_text.h"

namespace {

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

}  // namespace

bool IsDeviceMarked(const char16_t* path) {
    return path && WideStartsWith(path, kDeviceMarker);
}

const char16_t* DevicePathOf(const char16_t* path) {
    return IsDeviceMarked(path) ? path + kDeviceMarkerLength : nullptr;
}

std::u16string NormalizePath(const std::u16string& in) {
    const size_t n = in.size();

    std::u16string out;
    size_t i = 0;      // next input character
    size_t floor = 0;  // ".." never removes output below this (a scheme prefix)
    size_t base = 0;   // where ".." goes back to when no earlier separator is found
    if (n > 0 && in[0] == u'/') {
        // a server path: processed from its first separator
    } else if (n > 1 && in[0] == u'\\' && in[1] == u'\\') {
        out = u"\\";  // a leading pair of backslashes stays a pair
        i = 1;
        base = 1;
    } else if (n > 0 && in[0] == u'\\') {
        // a device path
    } else {
        static const char16_t* const kPrefixes[] = {u"file://", u"ftp://", u"http://"};
        bool prefixed = false;
        for (const char16_t* prefix : kPrefixes) {
            if (WideStartsWith(in.c_str(), prefix)) {
                out = prefix;
                i = out.size();
                floor = base = out.size();
                prefixed = true;
                break;
            }
        }
        if (!prefixed) {
            // A relative name lives in the current folder.
            FileSource* source = currentSource.load();
            if (source) out = source->GetCurrentFolder();
            base = out.size();
        }
    }

    while (i < n) {
        const char16_t c = in[i++];
        if (!IsSeparator(c)) {
            out.push_back(c);
            continue;
        }
        const size_t at = out.size();
        out.push_back(c);
        if (i < n && IsSeparator(in[i])) {
            out.pop_back();  // two separators collapse into the second
            continue;
        }
        if (i + 1 < n && in[i] == u'.' && IsSeparator(in[i + 1])) {
            out.pop_back();  // "." names the folder itself
            i += 1;
            continue;
        }
        if (i + 2 < n && in[i] == u'.' && in[i + 1] == u'.' && IsSeparator(in[i + 2])) {
            // ".." drops the component before it and goes on with the separator after it.
            size_t back = at;
            bool found = false;
            while (back > floor) {
                --back;
                if (IsSeparator(out[back])) {
                    found = true;
                    break;
                }
            }
            out.resize(found ? back : base);
            i += 2;
            continue;
        }
        out[at] = u'\\';
    }
    return out;
}

std::u16string JoinUrl(const char16_t* scheme, const char16_t* folder, const char16_t* name,
                       const char16_t* extension) {
    std::u16string text = scheme ? scheme : u"";
    text += u"://";
    text += folder ? folder : u"";
    text += name ? name : u"";
    if (extension && *extension) {
        text += u'.';
        text += extension;
    }
    return text;
}

char16_t* ToDeviceSeparators(char16_t* path) {
    if (!path) return path;
    for (char16_t* p = path; *p; ++p) {
        if (*p == u'/') *p = u'\\';
    }
    return path;
}

char16_t* ToServerSeparators(char16_t* path) {
    if (!path) return path;
    for (char16_t* p = path; *p; ++p) {
        if (*p == u'\\') *p = u'/';
    }
    return path;
}

std::u16string SeparatorKey(std::u16string_view path) {
    std::u16string key;
    for (char16_t c : path) {
        if (c == u'\\' || c == u'/') {
            if (!key.empty() && key.back() == u'\\') continue;
            c = u'\\';
        }
        key.push_back(c);
    }
    return key;
}
