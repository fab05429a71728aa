// The program's standard streams when it works from the command line.
#pragma once

namespace os {

// Readies standard output and error for the command line, before anything
// is written to them: a write to a reader that has gone away then fails
// with an error the program sees, instead of ending it.
void PrepareConsole();

}  // namespace os
