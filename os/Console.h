// The program's standard streams when it works from the command line.
#pragma once

namespace os {

// Readies standard output and error for the command line, before anything
// is written to them: a write to a reader that has gone away then fails
// with an error the program sees, instead of ending it.
void PrepareConsole();

// Whether the write to standard output or error that has just failed,
// leaving the C library's `error` (errno), failed because its reader went
// away (a closed pipe). Asked at once, before any other call.
bool ReaderGone(int error);

}  // namespace os
