#include "platform/wide_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/text.h"

size_t WideLength(const char16_t* s) {
    size_t n = 0;
    if (!s) return 0;
    while (s[n]) ++n;
    return n;
}

char16_t* WideCopy(char16_t* dst, const char16_t* src, size_t capacity) {
    if (!dst || capacity == 0) return dst;
    if (!src) {
        dst[0] = 0;
        return dst;
    }
    if (dst == src) {
        if (WideLength(dst) >= capacity) dst[capacity - 1] = 0;
        return dst;
    }
    size_t n = 0;
    while (n + 1 < capacity && src[n]) ++n;
    std::memmove(dst, src, n * sizeof(char16_t));
    dst[n] = 0;
    return dst;
}

char16_t* WideAppend(char16_t* dst, const char16_t* src, size_t capacity) {
    size_t len = WideLength(dst);
    if (len + 1 >= capacity) return dst;
    WideCopy(dst + len, src, capacity - len);
    return dst;
}

int WideCompare(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(*a) - static_cast<int>(*b);
}

int WideCompareN(const char16_t* a, const char16_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i] || !a[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    }
    return 0;
}

bool WideEqual(const char16_t* a, const char16_t* b) {
    return WideCompare(a, b) == 0;
}

bool WideStartsWith(const char16_t* s, const char16_t* prefix) {
    while (*prefix) {
        if (*s++ != *prefix++) return false;
    }
    return true;
}

const char16_t* WideLastSeparator(const char16_t* s) {
    const char16_t* last = nullptr;
    for (; *s; ++s) {
        if (*s == u'\\' || *s == u'/') last = s;
    }
    return last;
}

char16_t* WideLastSeparator(char16_t* s) {
    return const_cast<char16_t*>(WideLastSeparator(static_cast<const char16_t*>(s)));
}

const char16_t* WideFind(const char16_t* s, const char16_t* needle) {
    size_t n = WideLength(needle);
    if (n == 0) return s;
    for (; *s; ++s) {
        if (WideCompareN(s, needle, n) == 0) return s;
    }
    return nullptr;
}

namespace {

struct Writer {
    char16_t* out;
    size_t capacity;
    size_t pos = 0;
    void Put(char16_t c) {
        if (pos + 1 < capacity) out[pos++] = c;
    }
    void PutAscii(const char* s) {
        while (*s) Put(static_cast<char16_t>(static_cast<unsigned char>(*s++)));
    }
};

}  // namespace

int WideFormat(char16_t* out, size_t capacity, const char16_t* format, ...) {
    if (!out || capacity == 0) return 0;
    Writer w{out, capacity};
    va_list ap;
    va_start(ap, format);
    for (const char16_t* f = format; *f; ++f) {
        if (*f != u'%') {
            w.Put(*f);
            continue;
        }
        ++f;
        if (*f == u'%') {
            w.Put(u'%');
            continue;
        }
        char fmt[16] = "%";
        size_t sp = 1;
        while ((*f >= u'0' && *f <= u'9') || *f == u'-') {
            if (sp < 8) fmt[sp++] = static_cast<char>(*f);
            ++f;
        }
        int longs = 0;
        bool narrowText = false;
        while (*f == u'l') {
            ++longs;
            ++f;
        }
        if (*f == u'h') {
            narrowText = true;
            ++f;
        }
        char buf[64];
        switch (*f) {
            case u's':
                if (narrowText) {
                    const char* s = va_arg(ap, const char*);
                    std::u16string ws = WideFromNarrow(s ? s : "(null)");
                    for (char16_t c : ws) w.Put(c);
                } else {
                    const char16_t* s = va_arg(ap, const char16_t*);
                    if (!s) s = u"(null)";
                    while (*s) w.Put(*s++);
                }
                break;
            case u'c':
                w.Put(static_cast<char16_t>(va_arg(ap, int)));
                break;
            case u'd':
            case u'i':
            case u'u':
            case u'x':
            case u'X': {
                char conv = static_cast<char>(*f == u'i' ? u'd' : *f);
                if (longs >= 2) {
                    fmt[sp++] = 'l';
                    fmt[sp++] = 'l';
                    fmt[sp++] = conv;
                    fmt[sp] = 0;
                    if (conv == 'd')
                        std::snprintf(buf, sizeof buf, fmt, va_arg(ap, long long));
                    else
                        std::snprintf(buf, sizeof buf, fmt, va_arg(ap, unsigned long long));
                } else if (longs == 1) {
                    fmt[sp++] = 'l';
                    fmt[sp++] = conv;
                    fmt[sp] = 0;
                    if (conv == 'd')
                        std::snprintf(buf, sizeof buf, fmt, va_arg(ap, long));
                    else
                        std::snprintf(buf, sizeof buf, fmt, va_arg(ap, unsigned long));
                } else {
                    fmt[sp++] = conv;
                    fmt[sp] = 0;
                    if (conv == 'd')
                        std::snprintf(buf, sizeof buf, fmt, va_arg(ap, int));
                    else
                        std::snprintf(buf, sizeof buf, fmt, va_arg(ap, unsigned int));
                }
                w.PutAscii(buf);
                break;
            }
            case 0:
                --f;  // a lone % at the end
                break;
            default:
                w.Put(u'%');
                w.Put(*f);
                break;
        }
    }
    va_end(ap);
    out[w.pos] = 0;
    return static_cast<int>(w.pos);
}
