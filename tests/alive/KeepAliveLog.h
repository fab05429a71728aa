// Reading KeepAliveApp's log, for the drivers that watch it on each platform.
// Each line is "<milliseconds> <event>": "status" for a read of the memory
// status (a tick), "step status" for the read a release makes between its
// steps, "commit start", "commit end", "commit stopped" (part way, by the
// release's own look at the status) or "commit refused"; "release" once the
// block is given back.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace keepalive {

// The log's lines without their time stamps.
inline std::vector<std::string> LogLines(const std::string& path) {
    std::vector<std::string> lines;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            std::string text = line;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            const std::size_t space = text.find(' ');
            lines.push_back(space == std::string::npos ? text : text.substr(space + 1));
        }
        std::fclose(f);
    }
    return lines;
}

inline int CountLines(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
}

inline bool EndsCommit(const std::string& line) {
    return line.rfind("commit end", 0) == 0 || line.rfind("commit stopped", 0) == 0 ||
           line.rfind("commit refused", 0) == 0;
}

// Calls that have returned, made resident, stopped or refused.
inline int Ended(const std::vector<std::string>& lines) {
    int n = 0;
    for (const std::string& l : lines) n += EndsCommit(l);
    return n;
}

// Status reads between a commit's start and its end: ticks handled during a
// call.
inline int StatusDuringCalls(const std::vector<std::string>& lines) {
    int reads = 0;
    bool during = false;
    for (const std::string& l : lines) {
        if (l.rfind("commit start", 0) == 0) during = true;
        if (EndsCommit(l)) during = false;
        if (during && l.rfind("status", 0) == 0) ++reads;
    }
    return reads;
}

// The pings a test sent during the first call (its own "sent STAMP" lines,
// each written once the display server had taken the ping), against the
// program's keep-alives and its handling of them ("keepalive", "pinged
// STAMP"). The call runs from "commit start" to "release": the keep-alives
// go on while the block is given back. A ping the server holds for the
// program before a keep-alive starts has reached the toolkit's queue by the
// next one at the latest (Qt reads its connection on a thread of its own,
// which may not have run yet when the first one looks): every ping sent
// before the call's last keep-alive but one is owed an answer during the
// call, however long each step takes; the pings sent later may wait for the
// loop after it.
struct PingTally {
    int Sent = 0;           // pings sent during the call
    int HandledDuring = 0;  // of them, handled before it ended
    int KeepAlives = 0;     // keep-alives of the call
    int Owed = 0;           // sent before its last keep-alive but one, and not handled during it
};

inline PingTally TallyPings(const std::vector<std::string>& lines) {
    PingTally t;
    std::size_t start = lines.size(), end = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (start == lines.size() && lines[i].rfind("commit start", 0) == 0) start = i;
        if (start < i && lines[i] == "release") {
            end = i;
            break;
        }
    }
    if (start == lines.size()) return t;
    std::vector<std::size_t> keepAlives;
    std::vector<std::string> handled;
    for (std::size_t i = start; i < end; ++i) {
        if (lines[i] == "keepalive") keepAlives.push_back(i);
        if (lines[i].rfind("pinged ", 0) == 0) handled.push_back(lines[i].substr(7));
    }
    t.KeepAlives = static_cast<int>(keepAlives.size());
    const std::size_t owedBefore = keepAlives.size() >= 2 ? keepAlives[keepAlives.size() - 2] : start;
    for (std::size_t i = start; i < end; ++i) {
        if (lines[i].rfind("sent ", 0) != 0) continue;
        ++t.Sent;
        const bool during = std::find(handled.begin(), handled.end(), lines[i].substr(5)) != handled.end();
        t.HandledDuring += during;
        t.Owed += i < owedBefore && !during;
    }
    return t;
}

}  // namespace keepalive
