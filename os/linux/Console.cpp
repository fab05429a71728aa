// The standard streams on Linux: a write to a closed pipe fails with EPIPE
// instead of raising SIGPIPE, whose default action ends the program.
#include "os/Console.h"

#include <signal.h>

namespace os {

void PrepareConsole() { signal(SIGPIPE, SIG_IGN); }

}  // namespace os
