#pragma once
// The one diagnostic sink: texts go to standard error when BRISVANE_TRACE is set, nowhere
// otherwise. The user never sees them. Never pass a secret.
#include <functional>
#include <string>

// The debug-output channel: 16-bit texts such as "FTP:: ...".
void DebugOutput(const char16_t* text);
// The console: formatted 8-bit text such as "short write: passed %d, wrote %d\n".
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool DiagnosticsEnabled();
// Tests capture the sink: every text (UTF-8, debug texts get a newline) goes to the hook as
// well. Pass an empty function to stop.
void SetDiagnosticsHook(std::function<void(const std::string&)> hook);
