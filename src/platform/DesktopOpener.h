#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/ProgramLauncher.h"

namespace nembrix {

// What may be handed to the desktop's handler: a web address (http, https), a mail address
// (mailto) or an existing regular file. Never anything with control characters or starting with
// '-', which the handler would read as an option.
bool isOpenableTarget(const std::string& target);

// Hands web addresses and files to the desktop's handler, xdg-open. Tests give a launcher that
// records instead of starting anything.
class DesktopOpener {
  public:
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;
    enum class Result { Opened, Refused, NoHandler };

    explicit DesktopOpener(Launcher launcher = launchProgram) : launcher_(std::move(launcher)) {}
    Result open(const std::string& target) const;

  private:
    Launcher launcher_;
};

// Makes the application's links open through `opener`. When no handler can take one, an alert
// says so and shows the address, so the person can copy it; a refused target is only logged.
void installDesktopURLOpener(DesktopOpener opener);

}  // namespace nembrix
