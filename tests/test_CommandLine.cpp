// The command line on a memory status the test chooses: what it parses and
// refuses, the figures against the window's labels, the JSON read back, the
// receipt of --free against the window's own release, --watch's lines, and
// start at login through the platform's entry.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "main_window/CommandLine.h"
#include "main_window/MyMemory.h"
#include "os/Autostart.h"
#include "tests/FakeMemory.h"

namespace {

constexpr std::uint64_t MiB = FakeMemory::MiB;

// Everything the command line wrote, and how it ended.
struct TRun {
    // Stays -99 only when RunCommand gives up before it calls RunCommands, so a run that never
    // took place is not mistaken for -1, the status for no command at all.
    int Status = -99;
    std::string Out, Err;
    std::vector<int> Waits;  // the waits asked for, in ms
    // Splits Out at its newlines and drops them. Text after the last newline gets a mark, so
    // "a\nb" gives "a" and "b<no newline>" and a test that expects whole lines fails on it. Empty
    // output gives no lines.
    std::vector<std::string> OutLines() const {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t nl; (nl = Out.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(Out.substr(start, nl - start));
        if (start < Out.size()) lines.push_back(Out.substr(start) + "<no newline>");
        return lines;
    }
};

// Takes over the file: it is closed here, which also deletes a tmpfile, so the caller must not use
// it again. The rewind is needed because writing left the position at the end.
std::string ReadBack(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// Runs the command line on `memory`; `duringWait` runs at each wait, and
// the run is asked to stop once `waitsBeforeStop` waits have passed.
TRun RunCommand(const std::vector<std::string>& args, FakeMemory* memory = nullptr,
                const std::function<void(int)>& duringWait = {}, int waitsBeforeStop = 1000) {
    TRun run;
    TCommandLineContext c;
    c.Out = std::tmpfile();
    c.Err = std::tmpfile();
    EXPECT_TRUE(c.Out && c.Err);
    // A fatal gtest assertion needs a function that returns void, so the failure is recorded above
    // and the early return is made by hand.
    if (!c.Out || !c.Err) return run;
    c.Memory = memory;
    // Nothing sleeps: a wait is only recorded, and recorded before duringWait runs. The lambda
    // refers to this call's locals, which is enough because RunCommands is finished before they
    // go.
    c.Wait = [&run, &duringWait](int ms) {
        run.Waits.push_back(ms);
        if (duringWait) duringWait(ms);
    };
    // Counts the recorded waits, so with 3 it answers true from the third wait on. The default of
    // 1000 also ends a loop that a test forgot to stop.
    c.Stopping = [&run, waitsBeforeStop] { return static_cast<int>(run.Waits.size()) >= waitsBeforeStop; };
    double now = 100.0;
    // Two successive readings differ by exactly 0.75, which binary floating point holds without
    // error, so a span measured with them prints as 0.750 s.
    c.Clock = [&now] { return now += 0.75; };  // each reading 0.75 s after the last
    run.Status = RunCommands(args, c);
    run.Out = ReadBack(c.Out);
    run.Err = ReadBack(c.Err);
    return run;
}

TEST(CommandLine, NoArgumentsStartTheWindow) {
    TRun run = RunCommand({});
    EXPECT_EQ(run.Status, -1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "");
    // The same rule through main's own arguments: the program's name alone is no command, and
    // false tells the caller to go on to the window.
    int status = 7;
    char name[] = "pelvorin";
    char* argv[] = {name, nullptr};
    EXPECT_FALSE(RunCommandLine(1, argv, status));
}

// What is not a command: one line on stderr, nothing on stdout, status 2,
// and no memory read or taken.
TEST(CommandLine, UsageErrorsAreOneLineAndStatusTwo) {
    // Some refusals sit close to accepted input: "5 " fails though leading spaces pass, and "$10"
    // is an amount for --free but no interval. 2147483648 is one above the largest signed 32-bit
    // number. Amounts of 0 and below are absent because --free answers them with a receipt
    // instead.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"-x"},
        {"print"},
        {"--print", "--bogus"},
        {"--free"},
        {"--free", "abc"},
        {"--free", ""},
        {"--free", "   "},
        {"--free", "5 "},
        {"--free", "12x"},
        {"--free", "+"},
        {"--free", "$"},
        {"--free", "2147483648"},
        {"--free=ten"},
        {"--autostart"},
        {"--autostart", "maybe"},
        {"--autostart=ON"},
        {"--watch", "--interval"},
        {"--watch", "--interval", "0"},
        {"--watch", "--interval", "-5"},
        {"--watch", "--interval", "$10"},
        {"--watch", "--interval", "fast"},
        {"--print", "--interval", "100"},
        {"--json"},
        {"--free", "5", "--json"},
        {"--print", "--watch"},
        {"--print", "--print"},
        {"--version", "--help"},
        {"--print=yes"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& a : args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        // A new memory for each case, so that the counts checked below belong to this run alone.
        FakeMemory memory;
        TRun run = RunCommand(args, &memory);
        EXPECT_EQ(run.Status, ceUsage);
        EXPECT_EQ(run.Out, "");
        // Must come before the newline check: on an empty string find gives npos and size() - 1
        // wraps round to the same value, so that check would pass.
        ASSERT_FALSE(run.Err.empty());
        // The first newline is also the last character, which proves one whole line and no more.
        EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
        EXPECT_EQ(run.Err.compare(0, 10, "pelvorin: "), 0) << run.Err;
        EXPECT_EQ(memory.statusReads, 0);
        EXPECT_TRUE(memory.commits.empty());
    }
}

TEST(CommandLine, HelpNamesEveryCommandAndVersionTheRelease) {
    TRun help = RunCommand({"--help"});
    EXPECT_EQ(help.Status, ceDone);
    EXPECT_EQ(help.Err, "");
    for (const char* word : {"--print", "--json", "--watch", "--interval", "--free", "--autostart", "--version"})
        EXPECT_NE(help.Out.find(word), std::string::npos) << word;
    // The short form must give the same text to the byte.
    EXPECT_EQ(RunCommand({"-h"}).Out, help.Out);

    TRun version = RunCommand({"--version"});
    EXPECT_EQ(version.Status, ceDone);
    EXPECT_EQ(version.OutLines(), std::vector<std::string>{"Pelvorin 1.0a"});
}

// A status whose figures all differ, one with a fraction that rounds up.
os::MemoryStatus Chosen() {
    os::MemoryStatus s;
    s.TotalPhys = 8192 * MiB;
    // 3000 MiB and 629145 bytes, about 3000.6, so rounding gives 3001 where cutting off the
    // fraction would give 3000.
    s.AvailPhys = 3000 * MiB + MiB * 6 / 10;
    s.TotalPageFile = 10240 * MiB;
    s.AvailPageFile = 4000 * MiB;
    // The 1 is widened first, since shifting a plain int by 47 would be undefined.
    s.TotalVirtual = std::uint64_t{1} << 47;
    s.AvailVirtual = (std::uint64_t{1} << 47) - 123 * MiB;
    return s;
}

TEST(CommandLinePrint, TheSixLinesAreTheWindowsLabels) {
    FakeMemory memory;
    memory.status = Chosen();
    TMyMemory form(nullptr);
    // The chosen memory must be in place before the timer's handler runs, because that call fills
    // the labels read below.
    form.AboutComp->SetMemorySystem(&memory);
    form.Timer1Timer(nullptr);
    const std::vector<std::string> shown = {form.Label1->Caption(), form.Label2->Caption(), form.Label3->Caption(),
                                            form.Label4->Caption(), form.Label6->Caption(), form.Label7->Caption()};
    TRun run = RunCommand({"--print"}, &memory);
    EXPECT_EQ(run.Status, ceDone);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.OutLines(), shown);
    // The comparison above shows only that the two agree; this fixed text would catch both being
    // wrong in the same way.
    EXPECT_EQ(run.OutLines().at(1), "Ridi  Zurory  : 3001 Mb");
    EXPECT_TRUE(memory.commits.empty());
}

// A reader of the one JSON object --print --json writes: names and whole
// numbers only, as it promises. Fails on anything else.
bool ParseFigures(const std::string& text, std::vector<std::pair<std::string, long long>>& out) {
    // The one reading position, which both lambdas move. A failure returns at once, and pairs read
    // before it stay in `out`, so the result counts only when true is returned.
    std::size_t i = 0;
    auto space = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    // Skips white space, then passes over c only if it is the next character; otherwise the
    // position stays there for another try, as with ',' and then '}' below.
    auto take = [&](char c) {
        space();
        if (i >= text.size() || text[i] != c) return false;
        ++i;
        return true;
    };
    if (!take('{')) return false;
    if (take('}')) return false;  // the figures are never empty
    do {
        if (!take('"')) return false;
        // A name runs to the next quote; escapes are not understood, so a name holding one would
        // be misread.
        const std::size_t end = text.find('"', i);
        if (end == std::string::npos) return false;
        std::string name = text.substr(i, end - i);
        i = end + 1;
        if (!take(':')) return false;
        space();
        const std::size_t start = i;
        if (i < text.size() && text[i] == '-') ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        // Refuses a missing number and a lone minus sign. A fraction such as 1.5 gets past here as
        // 1, but the '.' left over is neither ',' nor '}' and fails below.
        if (i == start || (i == start + 1 && text[start] == '-')) return false;
        out.emplace_back(name, std::stoll(text.substr(start, i - start)));
    } while (take(','));
    if (!take('}')) return false;
    space();
    // Anything but white space after the closing brace is refused.
    return i == text.size();
}

TEST(CommandLinePrint, JsonReadsBackAsTheSixFigures) {
    FakeMemory memory;
    memory.status = Chosen();
    TAboutComp comp(nullptr);
    comp.SetMemorySystem(&memory);
    comp.RefreshMemory();
    TRun run = RunCommand({"--print", "--json"}, &memory);
    EXPECT_EQ(run.Status, ceDone);
    ASSERT_EQ(run.OutLines().size(), 1u) << run.Out;
    std::vector<std::pair<std::string, long long>> figures;
    ASSERT_TRUE(ParseFigures(run.OutLines()[0], figures)) << run.Out;
    // A vector of pairs, not a map, so the order of the figures is checked along with their names
    // and values.
    const std::vector<std::pair<std::string, long long>> want = {
        {"TotalMem", comp.TotalMem()}, {"FreeMemory", comp.FreeMemory()}, {"SwapOcupied", comp.SwapOcupied()},
        {"FreeHard", comp.FreeHard()}, {"DiskUsage", comp.DiskUsage()},   {"TotalMemV", comp.TotalMemV()},
    };
    EXPECT_EQ(figures, want);
    EXPECT_EQ(figures[1].second, 3001);
    EXPECT_EQ(RunCommand({"--json", "--print"}, &memory).Out, run.Out);
}

TEST(CommandLinePrint, JsonReaderRejectsWhatIsNotTheObject) {
    // Each text breaks the form in one place, so that a true from the reader means something in
    // the other tests.
    for (const char* bad : {"", "{}", "{\"a\": }", "{\"a\": 1,}", "{\"a\": 1} x", "{\"a\" 1}", "[1]", "{\"a\": -}"}) {
        std::vector<std::pair<std::string, long long>> figures;
        EXPECT_FALSE(ParseFigures(bad, figures)) << bad;
    }
}

// A memory status that cannot be read ends a command with one line and
// status 1, not with an exception out of main.
TEST(CommandLine, AnUnreadableStatusIsOneLineAndStatusOne) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--print"}, {"--print", "--json"}, {"--watch"}, {"--free", "16"}}) {
        SCOPED_TRACE(args[0]);
        FakeMemory memory;
        // The very first read throws. The --free table below fails the second one instead, and
        // that ends in a receipt and not in this error.
        memory.statusThrowsAtRead = 1;
        TRun run = RunCommand(args, &memory);
        EXPECT_EQ(run.Status, ceFailed);
        EXPECT_EQ(run.Out, "");
        // The message names the first argument only, so --print with --json reports just --print.
        EXPECT_EQ(run.Err, "pelvorin: " + args[0] + ": status unreadable\n");
    }
}

// ---- --free ----
std::map<std::string, std::string> Receipt(const TRun& run) {
    std::map<std::string, std::string> fields;
    for (const std::string& line : run.OutLines()) {
        // The first colon ends the name, so a value may hold colons itself, as "yes, refused: the
        // safe limit" does. Lines without a colon are passed over.
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::size_t value = line.find_first_not_of(' ', colon + 1);
        // A name with nothing after it gives an empty value; substr would throw if handed npos.
        fields[line.substr(0, colon)] = value == std::string::npos ? "" : line.substr(value);
    }
    return fields;
}

struct TFreeCase {
    const char* Name;
    const char* Amount;
    std::function<void(FakeMemory&)> Setup;
    int Status;
    const char* Resident;
    const char* Stopped;  // the start of the "Stopped early" field
};

TEST(CommandLineFree, TheReceiptSaysWhatWasTakenAndWhy) {
    // In the reserve case 400 MiB is 419430400 bytes; less 343597383, the 327.68 MiB in whole
    // bytes, that leaves 75833017, which is 72 MiB and 335545 bytes. With 300 MiB available the
    // reserve is not even covered, so nothing is taken.
    const TFreeCase cases[] = {
        {"the whole amount", "64", {}, ceDone, "64 MiB", "no"},
        {"hexadecimal, as the box reads it", "$10", {}, ceDone, "16 MiB", "no"},
        {"leading spaces", "  5", {}, ceDone, "5 MiB", "no"},
        {"limited by the reserve", "1000",
         [](FakeMemory& m) { m.status.AvailPageFile = 400 * MiB; },  // 400 less the 327.68 reserve
         ceStoppedEarly, "72 MiB and 335545 bytes", "yes, the safe limit allowed only 72 MiB and 335545 bytes"},
        {"nothing above the reserve", "64", [](FakeMemory& m) { m.status.AvailPageFile = 300 * MiB; }, ceRefused,
         "0 MiB", "yes, refused: the safe limit"},
        {"zero", "0", {}, ceRefused, "0 MiB", "yes, refused: 0 is not an amount above 0"},
        {"negative", "-5", {}, ceRefused, "0 MiB", "yes, refused: -5 is not an amount above 0"},
        {"others take memory meanwhile", "300",
         [](FakeMemory& m) {
             // The hook is kept in the memory object and runs after this setup has returned, so it
             // holds a pointer to that object. The fall to 500 MiB comes during the release, and
             // only 100 of the 300 MiB are reported.
             FakeMemory* p = &m;
             m.betweenSteps = [p](int) { p->status.AvailPageFile = 500 * MiB; };
         },
         ceStoppedEarly, "100 MiB", "yes, under pressure"},
        {"the system refuses the block", "64", [](FakeMemory& m) { m.refuse = true; }, ceRefused, "0 MiB",
         "yes, the system refused"},
        {"the commit fails", "64", [](FakeMemory& m) { m.raise = true; }, ceRefused, "0 MiB",
         "yes, the system refused"},
        {"the status cannot be read", "64", [](FakeMemory& m) { m.statusThrowsAtRead = 2; }, ceRefused, "0 MiB",
         "yes, the system refused"},
    };
    for (const TFreeCase& k : cases) {
        SCOPED_TRACE(k.Name);
        FakeMemory memory;
        // An empty Setup leaves the fake's own defaults; calling it would throw.
        if (k.Setup) k.Setup(memory);
        // Available memory after the wait differs from the rest: the last
        // figure is read after it.
        FakeMemory* m = &memory;
        TRun run = RunCommand({"--free", k.Amount}, &memory, [m](int) { m->status.AvailPhys = 7000 * MiB; });
        EXPECT_EQ(run.Status, k.Status) << run.Out << run.Err;
        EXPECT_EQ(run.Err, "");
        std::map<std::string, std::string> r = Receipt(run);
        // Checked before the lookups, because operator[] adds an empty entry for a name that is
        // missing.
        EXPECT_EQ(r.size(), 7u) << run.Out;
        EXPECT_EQ(r["Made resident"], k.Resident);
        EXPECT_EQ(r["Stopped early"].compare(0, std::string(k.Stopped).size(), k.Stopped), 0) << r["Stopped early"];
        // One wait of five seconds, even when the amount was refused.
        EXPECT_EQ(run.Waits, std::vector<int>{5000});
        // The case whose status read throws is left out of these two figures.
        if (!memory.statusThrowsAtRead) {
            EXPECT_EQ(r["Available before"], "12288 Mb");
            EXPECT_EQ(r["Available just after"], "12288 Mb");  // the block is given back
        }
        EXPECT_EQ(r["Available 5 s after"], "7000 Mb");
        EXPECT_EQ(r["Time taken"], "0.750 s");
    }
}

// The command line asks the system for exactly what the window's box asks
// for, on the same text and the same memory.
TEST(CommandLineFree, TakesWhatTheBoxTakes) {
    // 5000 and 4096 ask for more than the 3000 MiB available, and $40 and 0x20 are 64 and 32 in
    // the two hexadecimal spellings.
    const char* texts[] = {"64", "$40", "0x20", " 7", "1000", "5000", "-1", "0", "2048", "4096"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto setup = [](FakeMemory& m) {
            m.status.AvailPageFile = 3000 * MiB;
            m.steps = 4;
        };
        // One memory for each way in, set up alike, so that the two records can be compared
        // afterwards.
        FakeMemory byBox, byCommand;
        setup(byBox);
        setup(byCommand);
        TMyMemory form(nullptr);
        form.AboutComp->SetMemorySystem(&byBox);
        form.TryToFree->SetText(text);
        char enter = 13;
        form.TryToFreeKeyPress(form.TryToFree, enter);
        RunCommand({"--free", text}, &byCommand);
        EXPECT_EQ(byCommand.commits, byBox.commits);
        EXPECT_EQ(byCommand.releasedResident, byBox.releasedResident);
    }
}

// ---- --watch ----
TEST(CommandLineWatch, ALineATickUntilAskedToStop) {
    FakeMemory memory;
    int tick = 0;
    FakeMemory* m = &memory;
    // Runs inside each wait, so a new figure shows first on the line after it. The first line
    // still has the starting 12288, the next two 1010 and 1020, and the 1030 set in the third wait
    // is never printed because the run stops there.
    auto between = [m, &tick](int) { m->status.AvailPhys = (1000 + 10 * ++tick) * MiB; };
    TRun run = RunCommand({"--watch"}, &memory, between, 3);
    EXPECT_EQ(run.Status, ceDone);
    EXPECT_EQ(run.Err, "");
    const std::vector<std::string> want = {"Ridi Zur : 12288 Mb", "Ridi Zur : 1010 Mb", "Ridi Zur : 1020 Mb"};
    EXPECT_EQ(run.OutLines(), want);
    EXPECT_EQ(run.Waits, (std::vector<int>{500, 500, 500}));
    // Ties the line to the window's title, which is built from the same figure.
    EXPECT_EQ(TMyMemory::TitleText(1010), want[1]);

    TRun faster = RunCommand({"--watch", "--interval", "250"}, &memory, {}, 2);
    EXPECT_EQ(faster.Waits, (std::vector<int>{250, 250}));
    // The interval may be joined with '=' and may stand before the command it belongs to.
    TRun attached = RunCommand({"--interval=40", "--watch"}, &memory, {}, 1);
    EXPECT_EQ(attached.Waits, std::vector<int>{40});
}

TEST(CommandLineWatch, JsonLinesReadBack) {
    FakeMemory memory;
    memory.status = Chosen();
    TRun run = RunCommand({"--watch", "--json"}, &memory, {}, 2);
    EXPECT_EQ(run.Status, ceDone);
    ASSERT_EQ(run.OutLines().size(), 2u);
    // Each line must be a complete object by itself, not a part of one larger document.
    for (const std::string& line : run.OutLines()) {
        std::vector<std::pair<std::string, long long>> figures;
        EXPECT_TRUE(ParseFigures(line, figures)) << line;
        EXPECT_EQ(figures.size(), 6u);
    }
}

// ---- --autostart ----
// Through the platform's own entry: on Linux a file under XDG_CONFIG_HOME,
// which CTest points at a folder of the build (never the user's own).
TEST(CommandLineAutostart, OnStatusOffRoundTrip) {
#ifdef _WIN32
    GTEST_SKIP() << "the Run key is checked under Wine with reg query";
#else
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (!config || !*config)
        GTEST_SKIP() << "XDG_CONFIG_HOME is not set: the user's own autostart folder is left alone";
#endif
    // Clears whatever an earlier run left, so the status read next has a known answer.
    RunCommand({"--autostart", "off"});
    TRun before = RunCommand({"--autostart", "status"});
    EXPECT_EQ(before.Status, ceDone) << before.Err;
    ASSERT_EQ(before.OutLines().size(), 1u) << before.Out;
    EXPECT_EQ(before.OutLines()[0].compare(0, 5, "off: "), 0) << before.Out;
    // The text after the five characters of "off: " is the entry's place, and the later lines must
    // repeat it unchanged.
    const std::string where = before.OutLines()[0].substr(5);
    EXPECT_EQ(where, os::Autostart().Where);

    TRun on = RunCommand({"--autostart", "on"});
    EXPECT_EQ(on.Status, ceDone) << on.Err;
    EXPECT_EQ(on.OutLines(), std::vector<std::string>{"on: " + where});
    // Asks the platform directly, so that the command's own words are not the only evidence.
    EXPECT_TRUE(os::Autostart().On);
    EXPECT_EQ(RunCommand({"--autostart", "status"}).OutLines(), std::vector<std::string>{"on: " + where});

    // Also covers the '=' spelling, and leaves the entry off when the test ends.
    TRun off = RunCommand({"--autostart=off"});
    EXPECT_EQ(off.Status, ceDone) << off.Err;
    EXPECT_EQ(off.OutLines(), std::vector<std::string>{"off: " + where});
    EXPECT_FALSE(os::Autostart().On);
}

}  // namespace
