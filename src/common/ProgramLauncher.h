#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nembrix {

// Where `name` lies in the folders of a PATH value (':'-separated; an empty entry is the current
// folder, as the shell has it): the first executable regular file of that name. Nothing for a name
// with a '/' or none found.
std::optional<std::string> findProgramIn(const std::string& name, const std::string& searchPath);
// The same in this process's PATH.
std::optional<std::string> findProgram(const std::string& name);

// Starts a program (looked up in PATH) with its arguments as they are, no shell reading them, and
// reaps it on a thread of its own. False when it is not installed or cannot start.
bool launchProgram(const std::vector<std::string>& argv);

}  // namespace nembrix
