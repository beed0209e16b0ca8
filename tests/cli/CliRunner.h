#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "test_support/RunCommand.h"
#include "test_support/TempDir.h"

namespace nembrix {

// Runs the nembrix executable with `arguments`, isolated from the user's own files: the default
// documents, settings and log folders lie in a folder of the test process, out of the way of
// `scratch` (which keeps the command's output). `environment` may name others ("NAME=value").
// `wrapper` (for example {"timeout", "-s", "INT", "5"}) goes in front of the executable.
inline CommandOutcome runNembrix(const TempDir& scratch, const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment = {},
                                 const std::vector<std::string>& wrapper = {}) {
    static const TempDir isolation;
    std::vector<std::string> assignments = {"-u", "NEMBRIX_SCREEN",
                                            "NEMBRIX_HOME=" + isolation.path("default-home"),
                                            "NEMBRIX_CONFIG_HOME=" + isolation.path("config"),
                                            "XDG_STATE_HOME=" + isolation.path("state")};
    assignments.insert(assignments.end(), environment.begin(), environment.end());
    std::vector<std::string> words(wrapper.begin(), wrapper.end());
    words.push_back(NEMBRIX_CLI);
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::string executable = words.front();
    words.erase(words.begin());
    return runCommand(executable, words, scratch.root(), assignments);
}

// The words of `text`, split at spaces (for arguments without spaces in them).
inline std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// The lines of a command's output, without header lines ("#...").
inline std::vector<std::string> outputLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (line.rfind('#', 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace nembrix
