// The program's command line: the work it does without a window. It reads
// and frees memory through a TAboutComp of its own, with no form, so the
// figures, the amount's conversion and the freeing's rules are the window's
// own; it never makes a window, never touches the single-instance guard and
// never starts the window system.
#include "main_window/CommandLine.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "AboutComp/AboutComp.h"
#include "main_window/MyMemory.h"
#include "os/Autostart.h"
#include "os/Console.h"
#include "os/MemoryStatus.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

#ifndef PELVORIN_VERSION
// Stands in when the build defines no version, so --version then prints "Pelvorin unknown".
#define PELVORIN_VERSION "unknown"
#endif

namespace {

const char* const Program = "pelvorin";
constexpr int DefaultInterval = 500;  // ms, the window's refresh
constexpr int SettleWait = 5000;      // ms after a release, for the receipt's last figure
constexpr std::uint64_t MiB = 1048576;

// RunOurs cuts the last character before printing, so the text must go on ending in a newline. The
// exit codes listed here have to agree with the ce values the commands return.
const char* const HelpText =
    "Usage: pelvorin [COMMAND]\n"
    "With no command, opens the window. Commands (no display needed):\n"
    "  --print [--json]          print the six figures as the window shows them\n"
    "  --watch [--json] [--interval MS]\n"
    "                            print a line on every refresh (500 ms unless told),\n"
    "                            \"Ridi Zur : N Mb\" unless --json, until the reader\n"
    "                            goes away or SIGINT/SIGTERM comes\n"
    "  --free N                  free N MiB as the window's box does, print a receipt\n"
    "  --autostart on|off|status start the window at login, or not; say which\n"
    "  --help                    show this help\n"
    "  --version                 show the version\n"
    "Exit status: 0 done (--free: the whole amount taken), 1 failed, 2 bad usage,\n"
    "3 --free stopped early, 4 --free took nothing.\n";

// ---- ending on a signal ----
volatile std::sig_atomic_t StopSignal = 0;

// Only stores the number and resets the handler, as little else is allowed inside a signal
// handler; the watch loop sees the flag through Stopping. The reset covers the signal that came: a
// SIGTERM after a SIGINT is still caught once.
extern "C" void OnStopSignal(int signal) {
    StopSignal = signal;
    // A second one ends the program at once, as if nothing had been set (a
    // write blocked on a reader that never reads is not left hanging).
    std::signal(signal, SIG_DFL);
}

// ---- output ----
struct TOutput {
    // Borrowed from the context; nothing here closes it.
    std::FILE* Stream;
    bool Failed = false;
    int Error = 0;
    bool ReaderGone = false;  // the write failed on a closed pipe
    // Writes `text` and flushes it; false once a write has failed.
    bool Line(const std::string& text) {
        // The first failure sticks. Callers can write line after line without looking at the
        // result, and Error keeps the cause of the first failed write, which Finished reports.
        if (Failed) return false;
        // Cleared first so that Error cannot pick up a stale value from an earlier call. The flush
        // belongs to the test because a buffered write may show its failure only there, and
        // because a watch's reader needs each line as it comes.
        errno = 0;
        if (std::fputs(text.c_str(), Stream) < 0 || std::fputc('\n', Stream) == EOF || std::fflush(Stream) != 0) {
            Failed = true;
            Error = errno;
            ReaderGone = os::ReaderGone(Error);
        }
        return !Failed;
    }
};

int UsageError(TCommandLineContext& c, const std::string& message) {
    std::fprintf(c.Err, "%s: %s (%s --help lists the commands)\n", Program, message.c_str(), Program);
    std::fflush(c.Err);
    return ceUsage;
}

int Failure(TCommandLineContext& c, const std::string& message) {
    std::fprintf(c.Err, "%s: %s\n", Program, message.c_str());
    std::fflush(c.Err);
    return ceFailed;
}

// The end of a command that wrote `out`: a reader that went away (a closed
// pipe) ends it quietly; any other failed write is said.
int Finished(TCommandLineContext& c, const TOutput& out, int status) {
    // The command's own status counts only if all its output got through; a failed write turns
    // even a successful --free into ceFailed.
    if (!out.Failed) return status;
    if (out.ReaderGone) return ceFailed;
    return Failure(c, std::string("cannot write the output: ") + std::strerror(out.Error));
}

// ---- the figures ----
struct TNamedFigure {
    const char* Name;
    // A pointer to a const getter, so Json can walk the table and call each one on whatever
    // component it is given.
    std::int64_t (TAboutComp::*Value)() const;
};
// The window's order from the top, the names the README gives.
const TNamedFigure Figures[] = {
    {"TotalMem", &TAboutComp::TotalMem},       {"FreeMemory", &TAboutComp::FreeMemory},
    {"SwapOcupied", &TAboutComp::SwapOcupied}, {"FreeHard", &TAboutComp::FreeHard},
    {"DiskUsage", &TAboutComp::DiskUsage},     {"TotalMemV", &TAboutComp::TotalMemV},
};

// Gives one line such as {"TotalMem": 8000, "FreeMemory": 3000, ...}. The names go in unescaped,
// so a name added to the table must hold no quotes or backslashes.
std::string Json(const TAboutComp& figures) {
    std::string json = "{";
    for (const TNamedFigure& f : Figures) {
        // A size above 1 means something already follows the opening brace, so the comma goes
        // before every figure but the first.
        if (json.size() > 1) json += ", ";
        json += std::string("\"") + f.Name + "\": " + IntToStr((figures.*f.Value)());
    }
    return json + "}";
}

struct TFigures {
    TAboutComp Comp{nullptr};
    explicit TFigures(TCommandLineContext& c) {
        // A memory system given by the caller has to be in place before the first RefreshMemory;
        // without one the component keeps its own.
        if (c.Memory) Comp.SetMemorySystem(c.Memory);
    }
};

int Print(TCommandLineContext& c, bool json) {
    TFigures figures(c);
    figures.Comp.RefreshMemory();
    TOutput out{c.Out};
    if (json) {
        out.Line(Json(figures.Comp));
    } else {
        for (const String& line : figures.Comp.FigureLines()) out.Line(line);
    }
    return Finished(c, out, ceDone);
}

// Refreshes, writes, then waits, so the first line appears at once. A signal ends the loop through
// Stopping and gives ceDone; a failed write leaves it without another wait.
int Watch(TCommandLineContext& c, bool json, int interval) {
    TFigures figures(c);
    TOutput out{c.Out};
    while (!c.Stopping()) {
        figures.Comp.RefreshMemory();
        const String line = json ? Json(figures.Comp) : TMyMemory::TitleText(figures.Comp.FreeMemory());
        if (!out.Line(line)) break;
        // The wait starts after the line is out, so the real period is the interval plus the time
        // of the refresh and the write.
        c.Wait(interval);
    }
    // The reader going away is the usual end of a watch, not a failure.
    if (out.Failed && out.ReaderGone) return ceDone;
    return Finished(c, out, ceDone);
}

// Keeps the odd bytes instead of rounding: 16777216 gives "16 MiB", 16781312 gives "16 MiB and
// 4096 bytes".
std::string MiBText(std::uint64_t bytes) {
    const std::uint64_t whole = bytes / MiB, rest = bytes % MiB;
    std::string text = IntToStr(static_cast<std::int64_t>(whole)) + " MiB";
    if (rest) text += " and " + IntToStr(static_cast<std::int64_t>(rest)) + " bytes";
    return text;
}

std::string Padded(const char* label) {
    std::string text = label;
    // The longest label, "Available just after:", has 21 characters, which leaves one space before
    // the value. A label over 22 would be cut short.
    text.resize(22, ' ');
    return text;
}

// Has no default case on purpose of the enum's values being spelled out; the "?" at the end is
// reached only by a value outside them.
std::string StopText(const TFreeResult& r) {
    switch (r.Stop) {
        case TFreeResult::Whole:
            return "no";
        case TFreeResult::Limited:
            return "yes, the safe limit allowed only " + MiBText(r.Allowed) + " (a reserve stays free)";
        case TFreeResult::Refused:
            // Two refusals share this value: an amount that asks for nothing, such as 0, and a
            // valid one for which the limit leaves no room. Asked tells them apart.
            if (r.Asked == 0) return "yes, refused: " + IntToStr(r.Amount) + " is not an amount above 0";
            return "yes, refused: the safe limit allows nothing (the reserve would be reached)";
        case TFreeResult::Pressure:
            return "yes, under pressure: the next step would have reached into the reserve";
        case TFreeResult::SystemRefused:
            return "yes, the system refused the memory";
    }
    return "?";
}

// Takes three readings of the available memory: before, just after, and after the settling wait.
// The receipt is printed only when all are in, so nothing appears during those 5 seconds.
int Free(TCommandLineContext& c, const std::string& text) {
    // The amount as the window's box reads it.
    std::int32_t amount = 0;
    // Checked before the component exists, so a mistyped amount touches no memory.
    if (!TryStrToInt(text, amount)) return UsageError(c, "--free: '" + text + "' is not an amount in MiB");
    TFigures figures(c);
    TAboutComp& comp = figures.Comp;
    comp.RefreshMemory();
    const std::int64_t before = comp.FreeMemory();
    // The clock encloses TryFree alone; the refreshes on either side stay out of the time taken.
    const double start = c.Clock();
    comp.TryFree(amount);
    const double taken = c.Clock() - start;
    comp.RefreshMemory();
    const std::int64_t after = comp.FreeMemory();
    c.Wait(SettleWait);
    comp.RefreshMemory();
    const std::int64_t later = comp.FreeMemory();

    const TFreeResult& r = comp.LastFree();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f s", taken);
    TOutput out{c.Out};
    out.Line(Padded("Asked:") + IntToStr(r.Amount) + " MiB");
    out.Line(Padded("Made resident:") + MiBText(r.Resident));
    out.Line(Padded("Stopped early:") + StopText(r));
    out.Line(Padded("Available before:") + IntToStr(before) + " Mb");
    out.Line(Padded("Available just after:") + IntToStr(after) + " Mb");
    out.Line(Padded("Available 5 s after:") + IntToStr(later) + " Mb");
    out.Line(Padded("Time taken:") + seconds);
    // With 256 asked and 64 MiB made resident before a stop the status is ceStoppedEarly; with
    // nothing resident it is ceRefused.
    const int status = r.Stop == TFreeResult::Whole ? ceDone : r.Resident > 0 ? ceStoppedEarly : ceRefused;
    return Finished(c, out, status);
}

// RunOurs has already limited the word to on, off or status. The line printed comes from the entry
// the call returns, not from the word asked for.
int Autostart(TCommandLineContext& c, const std::string& what) {
    os::AutostartEntry entry;
    try {
        if (what == "status")
            entry = os::Autostart();
        else
            entry = os::SetAutostart(what == "on", what == "on" ? os::ProgramPath() : std::string());
    } catch (const std::exception& e) {
        return Failure(c, std::string("start at login: ") + e.what());
    }
    TOutput out{c.Out};
    out.Line(std::string(entry.On ? "on: " : "off: ") + entry.Where);
    return Finished(c, out, ceDone);
}

void DefaultWait(int ms) {
    using namespace std::chrono;
    // The deadline is fixed once and the rest worked out anew each round, so late wake-ups do not
    // add up. Slices of at most 20 ms let a stop signal end a long interval promptly: 50 ms is
    // slept as about 20, 20 and 10.
    const auto end = steady_clock::now() + milliseconds(ms);
    for (auto now = steady_clock::now(); now < end && !StopSignal; now = steady_clock::now())
        std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, milliseconds(20)));
}

int RunOurs(const std::vector<std::string>& args, TCommandLineContext& c);

}  // namespace

// Returns -1 when the window should open: with no arguments, or with nothing but toolkit options.
// Otherwise the result is the exit status.
int RunCommands(const std::vector<std::string>& args, TCommandLineContext& c) {
    if (args.empty()) return -1;
    // The toolkit's own options go to the window; alone they start it.
    std::vector<std::string> ours;
    for (std::size_t i = 0; i < args.size();) {
        // The number of arguments the toolkit option takes up, 0 if it is not one; an option with
        // a separate value is thus skipped together with it.
        const std::size_t toolkit = TApplication::ToolkitOption(args, i);
        if (toolkit == 0) ours.push_back(args[i]);
        i += toolkit ? toolkit : 1;
    }
    if (ours.empty()) return -1;
    return RunOurs(ours, c);
}

namespace {

// Reads and checks the whole line before running anything, so a usage error has no side effects.
// Hooks the caller left empty are then filled in, and the command is run.
int RunOurs(const std::vector<std::string>& args, TCommandLineContext& c) {
    std::string command, value;
    bool json = false;
    int interval = DefaultInterval;
    bool intervalGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i], attached;
        bool hasAttached = false;
        if (arg.compare(0, 2, "--") == 0) {
            // Splits at the first "=", so "--interval=250" is handled like "--interval 250". An
            // empty value, as in "--free=", still counts as given and does not swallow the next
            // argument.
            const std::size_t eq = arg.find('=');
            if (eq != std::string::npos) {
                attached = arg.substr(eq + 1);
                arg.resize(eq);
                hasAttached = true;
            }
        }
        const bool takesValue = arg == "--free" || arg == "--autostart" || arg == "--interval";
        if (hasAttached && !takesValue) return UsageError(c, arg + " takes no value");
        std::string given = attached;
        if (takesValue && !hasAttached) {
            if (i + 1 >= args.size()) return UsageError(c, arg + " needs a value");
            // Takes the next argument whatever it looks like: in "--free --json" the amount is
            // "--json", which Free has to turn down.
            given = args[++i];
        }
        if (arg == "--json") {
            json = true;
        } else if (arg == "--interval") {
            std::int32_t ms = 0;
            // The digits-only test also refuses forms such as "+5", whatever TryStrToInt makes of
            // them.
            if (!TryStrToInt(given, ms) || ms < 1 || given.find_first_not_of("0123456789") != std::string::npos)
                return UsageError(c, "--interval: '" + given + "' is not a number of milliseconds above 0");
            interval = ms;
            intervalGiven = true;
        } else if (arg == "--print" || arg == "--watch" || arg == "--free" || arg == "--autostart" || arg == "--help" ||
                   arg == "-h" || arg == "--version") {
            if (arg == "-h") arg = "--help";
            // Also refuses the same command given twice. A repeated --interval is allowed, and the
            // last one holds.
            if (!command.empty()) return UsageError(c, command + " and " + arg + " cannot be given together");
            command = arg;
            value = given;
        } else {
            return UsageError(c, "unknown option '" + args[i] + "'");
        }
    }
    // Unknown options have already returned, so without a command only --json or --interval can
    // have been given.
    if (command.empty()) return UsageError(c, "--json and --interval go with --print or --watch");
    if (json && command != "--print" && command != "--watch")
        return UsageError(c, "--json goes with --print or --watch");
    if (intervalGiven && command != "--watch") return UsageError(c, "--interval goes with --watch");
    if (command == "--autostart" && value != "on" && value != "off" && value != "status")
        return UsageError(c, "--autostart: '" + value + "' is not on, off or status");

    if (!c.Wait) c.Wait = DefaultWait;
    // A caller with its own Stopping also keeps its own signal handling: no handler is installed
    // then.
    if (!c.Stopping) {
        c.Stopping = [] { return StopSignal != 0; };
        // Only a watch ends on them; any other command ends as it always has.
        if (command == "--watch") {
            // Cleared before the handlers go in: a signal left from an earlier run must not end
            // this watch, and one that comes right after must not be wiped.
            StopSignal = 0;
            std::signal(SIGINT, OnStopSignal);
            std::signal(SIGTERM, OnStopSignal);
        }
    }
    if (!c.Clock)
        c.Clock = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };

    if (command == "--help") {
        TOutput out{c.Out};
        // Drops the text's last newline, as Line adds one.
        out.Line(std::string(HelpText, std::strlen(HelpText) - 1));
        return Finished(c, out, ceDone);
    }
    if (command == "--version") {
        TOutput out{c.Out};
        out.Line(std::string("Pelvorin ") + PELVORIN_VERSION);
        return Finished(c, out, ceDone);
    }
    try {
        if (command == "--print") return Print(c, json);
        if (command == "--watch") return Watch(c, json, interval);
        if (command == "--free") return Free(c, value);
        // Only --autostart is left here, since the parser lets no other name through.
        return Autostart(c, value);
    } catch (const std::exception& e) {
        // The memory status unreadable, say: the window would stop on it
        // too, the command line says it.
        return Failure(c, command + ": " + e.what());
    }
}

}  // namespace

bool RunCommandLine(int argc, char** argv, int& exitCode) {
    // An argc of 0 gives an empty range instead of stepping past the end of argv.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    if (args.empty()) return false;
    os::PrepareConsole();
    TCommandLineContext context;
    exitCode = RunCommands(args, context);
    // False sends the caller on to the window; exitCode may then hold -1 and is not a status.
    return exitCode >= 0;
}
