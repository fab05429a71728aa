// The standard streams on Windows: a write to a closed pipe already fails
// with an error (there is no SIGPIPE). The C library has no errno of its
// own for it: a write to a pipe whose reader has gone fails with
// ERROR_NO_DATA ("the pipe is being closed"; Wine says
// ERROR_PIPE_NOT_CONNECTED), which it turns into EINVAL, or with
// ERROR_BROKEN_PIPE (EPIPE). The system's code is kept in _doserrno.
#include "os/Console.h"

#include <windows.h>

#include <errno.h>
#include <stdlib.h>

namespace os {

void PrepareConsole() {}

bool ReaderGone(int error) {
    const unsigned long code = _doserrno;
    return error == EPIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED || code == ERROR_BROKEN_PIPE;
}

}  // namespace os
