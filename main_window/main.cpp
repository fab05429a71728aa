// Pelvorin: the program entry. Command-line work is done first, with no
// window and no window system; only then does the window start.
#include <cstdio>

#include "main_window/CommandLine.h"
#include "main_window/MyMemory.h"

int main(int argc, char** argv) {
    int exitCode = 0;
    if (RunCommandLine(argc, argv, exitCode)) return exitCode;
    String why;
    if (!TApplication::WindowSystemReachable(argc, argv, why)) {
        std::fprintf(stderr, "Pelvorin: no display to open (%s); `pelvorin --print` works without one\n", why.c_str());
        return 1;
    }
    Application->Initialize(argc, argv);
    Application->SetTitle("Pelvorin");
    Application->CreateForm(MyMemory);
    Application->Run();
    return 0;
}
