#include "platform/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/text.h"
#include "platform/wide_text.h"

namespace {
std::mutex hookMutex;
std::function<void(const std::string&)> hook;

void Emit(const std::string& text) {
    if (DiagnosticsEnabled()) std::fputs(text.c_str(), stderr);
    std::lock_guard<std::mutex> lock(hookMutex);
    if (hook) hook(text);
}
}  // namespace

bool DiagnosticsEnabled() {
    static const bool enabled = std::getenv("BRISVANE_TRACE") != nullptr;
    return enabled;
}

void SetDiagnosticsHook(std::function<void(const std::string&)> h) {
    std::lock_guard<std::mutex> lock(hookMutex);
    hook = std::move(h);
}

void DebugOutput(const char16_t* text) {
    if (!text) return;
    Emit(NarrowFromWide(std::u16string_view(text, WideLength(text))) + "\n");
}

void ConsolePrintf(const char* format, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    Emit(buf);
}
