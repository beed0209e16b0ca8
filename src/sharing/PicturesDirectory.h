#pragma once

#include <optional>
#include <string>

namespace nembrix {

// The user's pictures folder: XDG_PICTURES_DIR from user-dirs.dirs in $XDG_CONFIG_HOME (else
// ~/.config), else ~/Pictures.
std::string userPicturesDirectory();

// The pictures folder named in the text of a user-dirs.dirs file: a line
// XDG_PICTURES_DIR="$HOME/..." or ="/absolute/...". nullopt when there is no usable line (other
// forms, relative paths, "$HOME" alone, which means the folder is switched off).
std::optional<std::string> picturesDirectoryFromUserDirs(const std::string& text,
                                                         const std::string& home);

}  // namespace nembrix
