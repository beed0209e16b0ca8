#pragma once

#include <string>
#include <vector>

namespace nembrix {

// The documents directory: the override when one is set (command line --home), else $NEMBRIX_HOME,
// else $XDG_DATA_HOME/nembrix, else ~/.local/share/nembrix. Created when missing. Empty when there
// is no place for it (no override, no $NEMBRIX_HOME, no absolute $XDG_DATA_HOME and no $HOME):
// programs ask documentsDirectoryProblem() first.
std::string documentsDirectory();
void setDocumentsDirectoryOverride(const std::string& directory);

// Empty when the documents directory exists (or was just made) and, when `forWriting`, can be
// written; otherwise what is wrong, in words for the user ("HOME is not set ...", "... can't be
// written (Read-only file system)").
std::string documentsDirectoryProblem(bool forWriting = true);

// Folder of the settings file: $NEMBRIX_CONFIG_HOME, else $XDG_CONFIG_HOME/nembrix, else
// ~/.config/nembrix. Empty when there is no home to put it in.
std::string configDirectory();

// Folder of the system log: $XDG_STATE_HOME/nembrix, else ~/.local/state/nembrix. Not created.
// Empty when there is no home to put it in.
std::string stateDirectory();

// `$XDG_...` + "/nembrix" when that variable holds an absolute path, else $HOME + "/" +
// `fallback` + "/nembrix"; empty when neither is usable. Relative XDG paths are ignored.
std::string xdgSubdirectory(const char* xdgVariable, const char* fallback);

// `directory` + "/" + `name`.
std::string joinPath(const std::string& directory, const std::string& name);

// Creates the directory and its parents; false when it does not exist afterwards.
bool makeDirectories(const std::string& directory);

bool fileExists(const std::string& path);

}  // namespace nembrix
