#pragma once

namespace nembrix {

// The release, as the build names it (the project's version), for --version.
const char* nembrixVersion();

}  // namespace nembrix
