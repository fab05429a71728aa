// TryFree of 256 MiB against the bare cost of the same work: VirtualAlloc
// of the block, one byte written a page, VirtualFree. Prints times and their
// ratio (TryFree adds a memory status read and its limit check on top, and
// the keep-alive between its 16 MiB steps).
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "AboutComp/AboutComp.h"
#include "vcl/Forms.h"

namespace {

constexpr int Amount = 256;  // MiB
constexpr int Rounds = 3;

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

template <typename F>
double Best(F run) {
    double best = 1e300;
    for (int i = 0; i < Rounds; ++i) {
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        run();
        QueryPerformanceCounter(&b);
        best = std::min(best, Milliseconds(a, b));
    }
    return best;
}

void Bare() {
    const SIZE_T bytes = static_cast<SIZE_T>(Amount) << 20;
    auto* p = static_cast<volatile char*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!p) return;
    for (SIZE_T at = 0; at < bytes; at += 4096) p[at] = 0;
    VirtualFree(const_cast<char*>(p), 0, MEM_RELEASE);
}

}  // namespace

int main() {
    // TryFree with its keep-alive in place: the thread looks at its message
    // queue between the steps, as in the program.
    Application->Initialize();
    TAboutComp comp(nullptr);
    const double bare = Best(Bare);
    const double tryFree = Best([&comp] { comp.TryFree(Amount); });
    std::printf("TryFree(%d)                       : %8.1f ms (best of %d)\n", Amount, tryFree, Rounds);
    std::printf("VirtualAlloc + 1 byte/page + free : %8.1f ms (best of %d)\n", bare, Rounds);
    std::printf("ratio TryFree / bare              : %8.2f\n", tryFree / bare);
    return 0;
}
