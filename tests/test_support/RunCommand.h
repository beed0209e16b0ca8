/*
 * Runs a program to its end through the shell and collects its exit code and both output streams
 * by way of temporary files. The file names are fixed, so runs that overlap need different scratch
 * directories.
 */
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace nembrix {

struct CommandOutcome {
    int exitCode = -1;
    std::string output;  // stdout
    std::string errors;  // stderr
};

// Runs `executable` with `arguments` (each passed as one word) through the shell, with the
// environment assignments of `environment` ("NAME=value") in front; stdout and stderr are kept
// in files under `scratchDirectory` and returned.
inline CommandOutcome runCommand(const std::string& executable,
                                 const std::vector<std::string>& arguments,
                                 const std::string& scratchDirectory,
                                 const std::vector<std::string>& environment = {}) {
    // Single quotes keep the shell from interpreting anything inside. A quote in the text closes
    // the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    const auto quoted = [](const std::string& text) {
        std::string result;
        result.reserve(text.size() + 2);
        result.push_back('\'');
        for (const char c : text) {
            if (c == '\'') {
                result.append("'\\''");
            } else {
                result.push_back(c);
            }
        }
        result.push_back('\'');
        return result;
    };
    // The env program takes the quoted assignments as arguments; the shell itself would not
    // recognise an assignment whose name is quoted.
    std::string command = "env";
    const auto addWord = [&](const std::string& word) {
        command.push_back(' ');
        command.append(quoted(word));
    };
    for (const auto& assignment : environment) {
        addWord(assignment);
    }
    addWord(executable);
    for (const auto& argument : arguments) {
        addWord(argument);
    }
    const std::string outPath = scratchDirectory + "/command-stdout.txt";
    const std::string errPath = scratchDirectory + "/command-stderr.txt";
    // Input comes from /dev/null, so a program that reads it meets the end at once instead of
    // waiting.
    command += " >" + quoted(outPath) + " 2>" + quoted(errPath) + " </dev/null";
    const int status = std::system(command.c_str());
    CommandOutcome outcome;
    // A program that cannot be found gives 127; -1 means that the shell did not exit normally or
    // could not be started.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto slurp = [](const std::string& path) {
        std::ifstream stream(path);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    };
    outcome.output = slurp(outPath);
    outcome.errors = slurp(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return outcome;
}

}  // namespace nembrix
