#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/ViewController.h"

namespace nembrix {

// Screens and view layouts made by name, as the screen layout description names them. Modules
// register their makers at start-up.
class Registry {
  public:
    static Registry& shared();

    void registerScreen(const std::string& identifier, std::function<ViewControllerPtr()> make);
    void registerLayout(const std::string& name, std::function<ViewPtr()> make);
    // Null and a log line when no screen has that identifier.
    ViewControllerPtr instantiateScreen(const std::string& identifier) const;
    // An empty view and a log line when no layout has that name.
    ViewPtr loadLayout(const std::string& name) const;

  private:
    std::map<std::string, std::function<ViewControllerPtr()>> screens_;
    std::map<std::string, std::function<ViewPtr()>> layouts_;
};

}  // namespace nembrix
