/*
 * Sends diagnostic texts from two entry points, one 16-bit and one printf-style, through a single
 * process-wide sink. The sink writes to standard error only when tracing is on, but hands each
 * text to the hook either way.
 */
#include "platform/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/text.h"
#include "platform/wide_text.h"

namespace {

// The sink: whether tracing is on (read once from the environment) and the tests' hook.
class DiagnosticSink {
public:
    bool Enabled() const { return enabled_; }
    void Emit(const std::string& text) {
        if (enabled_) std::fputs(text.c_str(), stderr);
        // The hook runs under this lock, so it must not emit a text or set a hook itself: the
        // mutex is not recursive.
        std::lock_guard<std::mutex> lock(mutex_);
        if (hook_) hook_(text);
    }
    void SetHook(std::function<void(const std::string&)> hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        hook_ = std::move(hook);
    }

private:
    const bool enabled_ = std::getenv("BRISVANE_TRACE") != nullptr;
    std::mutex mutex_;
    std::function<void(const std::string&)> hook_;
};

// The process has one standard error, so it has one sink.
DiagnosticSink& Sink() {
    static DiagnosticSink sink;
    return sink;
}

void Emit(const std::string& text) {
    Sink().Emit(text);
}

}  // namespace

bool DiagnosticsEnabled() {
    return Sink().Enabled();
}

void SetDiagnosticsHook(std::function<void(const std::string&)> h) {
    Sink().SetHook(std::move(h));
}

void DebugOutput(const char16_t* text) {
    if (!text) return;
    Emit(NarrowFromWide(std::u16string_view(text, WideLength(text))) + "\n");
}

void ConsolePrintf(const char* format, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    // Output beyond 2047 bytes is cut off, still null-terminated.
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    Emit(buf);
}
