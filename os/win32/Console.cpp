// The standard streams on Windows: a write to a closed pipe already fails
// with an error (there is no SIGPIPE).
#include "os/Console.h"

namespace os {

void PrepareConsole() {}

}  // namespace os
