// Reading KeepAliveApp's log, for the drivers that watch it on each platform.
// Each line is "<milliseconds> <event>": "status" for a read of the memory
// status (a tick), "step status" for the read a release makes between its
// steps, "commit start", "commit end", "commit stopped" (part way, by the
// release's own look at the status) or "commit refused".
#pragma once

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

}  // namespace keepalive
