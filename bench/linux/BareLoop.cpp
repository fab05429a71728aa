// The floor for the idle program's CPU: what its ticks must do at the least,
// reading /proc/meminfo and /proc/self/status every 500 ms, and nothing else.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

void ReadFile(const char* path) {
    char buf[8192];
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    while (read(fd, buf, sizeof buf) > 0) {
    }
    close(fd);
}

}  // namespace

int main() {
    const timespec interval{0, 500 * 1000 * 1000};
    for (;;) {
        ReadFile("/proc/meminfo");
        ReadFile("/proc/self/status");
        nanosleep(&interval, nullptr);
    }
}
