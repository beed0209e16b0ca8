#pragma once

#include <string>
#include <vector>

namespace nembrix {

// The folder of the resources (lookup tables, tile set, artwork, sounds), looked for in turn:
//  1. share/nembrix beside the folder of the running program (an installed program: bin/ and
//     share/ under one prefix);
//  2. $NEMBRIX_RESOURCES;
//  3. the source tree of the build tree the program was built in (a developer's build): the build
//     tree's "nembrix-build-tree.txt" names it; it is looked for in the program's folder and up
//     to three folders above.
// Nothing about the source tree is compiled in. Empty when none of the three has them.
std::string resourceDirectory();
// The resource's path in that folder; empty when there is no folder.
std::string resourcePath(const std::string& name);

// The same search with its inputs given, for tests: the running program's folder and the value of
// $NEMBRIX_RESOURCES ("" when unset).
std::string findResourceDirectory(const std::string& programDirectory,
                                  const std::string& fromEnvironment);

// The folder of the programs' private modules (the webcam's), looked for in turn:
//  1. lib/<multiarch>/nembrix beside the folder of the running program (an installed program);
//  2. the same folder in the build tree the program was built in: the folder of the build tree's
//     marker, looked for in the program's folder and up to three folders above.
// Never from the environment or the current folder: only modules the program's own installation
// or build ships are loaded. Empty when neither has the folder.
std::string moduleDirectory();
// The same search from a given program folder, for tests.
std::string findModuleDirectory(const std::string& programDirectory);

// The build tree's marker file: its first line is the source tree's folder.
inline constexpr const char* kBuildTreeMarker = "nembrix-build-tree.txt";

// The bundled sample pictures (the screens' snapshots use them): "samples" inside the resource
// folder of an installed program, else beside it (the source tree's resources/ and samples/).
std::string sampleDirectory();

// The folder of the running program ("" when the system does not say).
std::string programDirectory();

// A resource that was asked for and is not there: recorded so the user can be told (the command
// line's error, the application's alert), with where it was looked for.
void noteMissingResource(const std::string& name);
// Every resource noted missing so far, each once, in order.
std::vector<std::string> missingResources();
// "resource X is missing from DIR" or, when no folder was found, where it was looked for.
std::string missingResourceMessage(const std::string& name);

}  // namespace nembrix
