#pragma once

#include <string>

namespace nembrix {

// The picture a desktop window shows as its icon (title bar, task switcher): the application's
// icon from the hicolor theme. Installed, the theme lies beside the resource folder
// (share/icons next to share/nembrix); in a checkout, inside it (resources/icons). Empty when
// neither holds it.
std::string findWindowIcon(const std::string& resourceDirectory);

}  // namespace nembrix
