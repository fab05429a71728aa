// Windows and the null backend: no window-manager ping to watch (Windows
// judges a window hung by the messages its thread retrieves).
#include "tests/alive/PingWatch.h"

namespace pingwatch {

void Watch(std::function<void(long)>) {}

}  // namespace pingwatch
