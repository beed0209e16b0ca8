#pragma once

#include <string>

namespace nembrix {

// The documents directory: the override when one is set (command line --home), else $NEMBRIX_HOME,
// else $XDG_DATA_HOME/nembrix, else ~/.local/share/nembrix. Created when missing.
std::string documentsDirectory();
void setDocumentsDirectoryOverride(const std::string& directory);

// Folder of the settings file: $NEMBRIX_CONFIG_HOME, else $XDG_CONFIG_HOME/nembrix, else
// ~/.config/nembrix.
std::string configDirectory();

// Folder of the system log: $XDG_STATE_HOME/nembrix, else ~/.local/state/nembrix. Not created.
std::string stateDirectory();

// Folder of the committed resources: $NEMBRIX_RESOURCES when set, else the source tree's.
std::string resourceDirectory();
std::string resourcePath(const std::string& name);

// `directory` + "/" + `name`.
std::string joinPath(const std::string& directory, const std::string& name);

// Creates the directory and its parents; false when it does not exist afterwards.
bool makeDirectories(const std::string& directory);

bool fileExists(const std::string& path);

}  // namespace nembrix
