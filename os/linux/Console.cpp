// The standard streams on Linux: a write to a closed pipe fails with EPIPE
// instead of raising SIGPIPE, whose default action ends the program.
#include "os/Console.h"

#include <errno.h>
#include <signal.h>

namespace os {

void PrepareConsole() { signal(SIGPIPE, SIG_IGN); }

bool ReaderGone(int error) { return error == EPIPE; }

}  // namespace os
