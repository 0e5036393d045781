#pragma once
// The platform layer's log hooks, debug output and the halt switch.
#include <string>

#include "PlatformAbstractionLayer/PAL_Export.h"

enum tagPAL_LogError { PAL_LOG_WARNING = 0, PAL_LOG_ERROR = 1, PAL_LOG_FATAL = 2 };

// Receive log messages and do nothing with them; a host may interpose them.
ZYL_EXPORT_C void PAL_PutLogInfo(int kind, const wchar_t* message, const wchar_t* sourceFile, int line);
ZYL_EXPORT_C void PAL_PutLogError(int kind, const wchar_t* message, const wchar_t* sourceFile, int line);

// "Warning", "Error", "Fatal"; any other value is an unsupported case.
std::string PalLogErrorTypeToString(tagPAL_LogError type);

// Log the text as it is (it is an argument of "%s", never a format).
void OutputDebugStringW(const wchar_t* text);
void OutputDebugStringA(const char* text);

// Raises an internal error while "$HOME/HaltOnInternalErrors" exists and is
// not a folder; otherwise returns. Leaves errno as it found it.
void IfNeededHaltOnInternalError();

// A soft failure of the platform layer: logs "Internal error" under the source
// (e.g. "PAL"), the function and the line, then applies the halt switch.
// Leaves errno as it found it.
void PAL_InternalError(const char* source, const char* function, int line);

// Test seam: every message handed to PAL_PutLogInfo / PAL_PutLogError is also
// given to the observer, when one is set (null clears it).
using PAL_LogObserver = void (*)(void* context, bool isError, int kind, const wchar_t* message,
                                 const wchar_t* sourceFile, int line);
void PAL_SetLogObserver(PAL_LogObserver observer, void* context);
