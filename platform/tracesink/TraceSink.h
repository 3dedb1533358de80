#pragma once
// TraceSink: log lines of the device layer and small settings-file reads.
//
// Load by name ("TraceSink.dll") and call by ordinal, or link the library and
// call the functions directly; the ordinal of each function is given beside it.
//
// Log lines go to "<program folder>/log/<program name>.log" while
// [APP_SECTION] APP_LOG_WRITE_ON of "App.Config.ini" is 1 (read at every line),
// else nowhere. Writing never fails visibly.
//
// Settings files are named as the suite names them ("\App.Config.ini") and
// resolved in the program folder; an absolute path is used as it stands. The
// *From/*To functions take the file with each call and are safe between
// threads. The select-then-read functions work on one process-wide selection
// (initially "\App.Config.ini") that TraceSinkSetConfigFile replaces; each read
// takes a snapshot of the selection, so a read never sees half a file name.
#include <cstdarg>

#include "platform/core/types.h"

extern "C" {

// 16: one log line: `moduleTag` (for example "[DEVICEFACADE]"), then `format`
// with its values (the device layer passes "\n[Velmar][%d][%s:%d][%s]" followed
// by its message, with the level, function, line and TraceSinkTimeText()).
// Lines are cut at 4095 bytes.
void TraceSinkWriteLog(int level, const char* moduleTag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void TraceSinkWriteLogV(int level, const char* moduleTag, const char* format, va_list args);

// 11: the local time as "YYYY-MM-DD HH:MM:SS.mmm"; the text belongs to the
// calling thread and stays valid until its next call.
const char* TraceSinkTimeText();

// 1: selects the settings file for the reads and writes below.
void TraceSinkSetConfigFile(LPCWSTR name);
// 2: [section] key of the selected file into `out` (`size` wide characters,
// cut at a character boundary, always terminated); `def` when missing.
// Returns the characters written.
DWORD TraceSinkReadConfigString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size);
// 3: [section] key of the selected file as an integer (leading decimal digits
// with an optional sign); `def` when missing.
int TraceSinkReadConfigInt(LPCWSTR section, LPCWSTR key, int def);
// 4: writes `value` as decimal text to [section] key of the selected file;
// non-zero when the file was written.
BOOL TraceSinkWriteConfigInt(LPCWSTR section, LPCWSTR key, int value);
// 5, 6: the same reads on the dial-up profile file "\NetWorkConfig.ini".
DWORD TraceSinkReadNetConfigString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out, DWORD size);
int TraceSinkReadNetConfigInt(LPCWSTR section, LPCWSTR key, int def);

// 7 to 10: the reads and the write on the file named with the call.
DWORD TraceSinkReadConfigStringFrom(LPCWSTR file, LPCWSTR section, LPCWSTR key, LPCWSTR def, LPWSTR out,
                                    DWORD size);
int TraceSinkReadConfigIntFrom(LPCWSTR file, LPCWSTR section, LPCWSTR key, int def);
BOOL TraceSinkWriteConfigIntTo(LPCWSTR file, LPCWSTR section, LPCWSTR key, int value);
// The full path a settings-file name resolves to, into `out` (`size` wide
// characters); returns the characters written.
DWORD TraceSinkResolveConfigFile(LPCWSTR name, LPWSTR out, DWORD size);

}  // extern "C"
