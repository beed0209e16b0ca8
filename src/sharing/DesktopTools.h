#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nembrix {

// How a desktop tool run went: it could not start (not installed), it ended with a status, or it
// still ran when the wait was over (then reaped by a thread of its own).
struct ToolRun {
    bool started = false;
    bool ended = false;
    int status = -1;  // the exit status, once ended
    bool succeeded() const { return started && ended && status == 0; }
};

// Runs a program (looked up in PATH, arguments as they are, no shell) with the file `input` as its
// standard input when it is not empty, and waits up to `seconds` for it to end.
ToolRun runDesktopTool(const std::vector<std::string>& argv, const std::string& input = {},
                       double seconds = 5);

}  // namespace nembrix
