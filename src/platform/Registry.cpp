/*
 * Keeps maker functions for screens and layouts under their names in one process-wide object and
 * runs the matching maker on each request.
 */
#include "platform/Registry.h"

#include "common/Log.h"

namespace nembrix {

Registry& Registry::shared() {
    static Registry registry;
    return registry;
}

void Registry::registerScreen(const std::string& id, std::function<ViewControllerPtr()> make) {
    // Registering an identifier again replaces its earlier maker.
    screens_[id] = std::move(make);
}

void Registry::registerLayout(const std::string& name, std::function<ViewPtr()> make) {
    layouts_[name] = std::move(make);
}

ViewControllerPtr Registry::instantiateScreen(const std::string& id) const {
    auto it = screens_.find(id);
    if (it == screens_.end()) {
        ESLog("No screen with identifier %s", id.c_str());
        return nullptr;
    }
    return it->second();
}

ViewPtr Registry::loadLayout(const std::string& name) const {
    auto it = layouts_.find(name);
    // A maker that returns null is treated like an unknown name, so callers still get a view.
    ViewPtr view = it != layouts_.end() ? it->second() : nullptr;
    if (!view) {
        ESLog("Could not load layout %s", name.c_str());
        return View::create<View>();
    }
    return view;
}

}  // namespace nembrix
