/* Moves the machine's available memory as another program would: every
 * PERIOD_MS it maps MIB MiB, makes every page of it resident, and gives it
 * all back, so the system's figures swing by that much while the checks
 * read them. One line a cycle in the log (stdout): when it started, how
 * long the pages took, or that it skipped a cycle because the machine had
 * too little to spare. Ends on SIGTERM or SIGINT, its memory returned.
 *
 *   memory_mover MIB PERIOD_MS RESERVE_MIB
 *
 * RESERVE_MIB: a cycle runs only while MemAvailable stays that much above
 * MIB, so the mover never drives a shared machine into the OOM killer; and
 * it offers itself as the first victim if it still comes to that. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

static volatile sig_atomic_t stop;
static void on_signal(int sig) {
    (void)sig;
    stop = 1;
}

static long long now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static long long available_mib(void) {
    FILE* f = fopen("/proc/meminfo", "r");
    char line[256];
    long long kib = -1;
    if (!f) return -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "MemAvailable: %lld kB", &kib) == 1) break;
    fclose(f);
    return kib < 0 ? -1 : kib / 1024;
}

/* Sleeps until `until` (CLOCK_MONOTONIC ms) or a signal to stop. */
static void sleep_until(long long until) {
    while (!stop) {
        const long long left = until - now_ms();
        if (left <= 0) return;
        struct timespec t = {left / 1000, (left % 1000) * 1000000};
        nanosleep(&t, NULL);
    }
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s MIB PERIOD_MS RESERVE_MIB\n", argv[0]);
        return 2;
    }
    const long long mib = atoll(argv[1]), period = atoll(argv[2]), reserve = atoll(argv[3]);
    if (mib <= 0 || period <= 0 || reserve < 0) {
        fprintf(stderr, "%s: MIB and PERIOD_MS must be positive\n", argv[0]);
        return 2;
    }
    const size_t size = (size_t)mib << 20;
    const long page = sysconf(_SC_PAGESIZE);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);
    FILE* score = fopen("/proc/self/oom_score_adj", "w");
    if (score) {
        fputs("1000", score);
        fclose(score);
    }
    setvbuf(stdout, NULL, _IOLBF, 0);
    printf("moving %lld MiB every %lld ms, keeping %lld MiB to spare\n", mib, period, reserve);
    long long cycles = 0, skipped = 0;
    for (long long start = now_ms(); !stop; start += period) {
        const long long avail = available_mib();
        if (avail < mib + reserve) {
            printf("%lld skipped: %lld MiB available\n", start, avail);
            ++skipped;
        } else {
            unsigned char* block = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED) {
                printf("%lld mmap failed: %s\n", start, strerror(errno));
            } else {
                /* The kernel's populate call is many times faster here than
                 * a fault a page; one write a page where it is missing. Both
                 * make every page resident, stopping early on a signal. */
                const size_t step = (size_t)64 << 20;
                size_t done = 0;
                int populate = 1;
                for (; done < size && !stop; done += step) {
                    const size_t n = size - done < step ? size - done : step;
                    if (populate && madvise(block + done, n, MADV_POPULATE_WRITE) != 0) populate = 0;
                    if (!populate)
                        for (size_t at = 0; at < n; at += (size_t)page) block[done + at] = 1;
                }
                const long long resident = now_ms();
                munmap(block, size);
                printf("%lld took %zu MiB in %lld ms, gave it back in %lld ms\n", start, done >> 20, resident - start,
                       now_ms() - resident);
                ++cycles;
            }
        }
        /* A cycle that took longer than the period starts the next at once. */
        if (now_ms() > start + period) start = now_ms() - period;
        sleep_until(start + period);
    }
    printf("stopped after %lld cycles, %lld skipped\n", cycles, skipped);
    return 0;
}
