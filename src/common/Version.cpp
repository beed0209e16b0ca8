/*
 * Returns the version string that NEMBRIX_VERSION fixes at build time.
 */
#include "common/Version.h"

namespace nembrix {

const char* nembrixVersion() {
    return NEMBRIX_VERSION;
}

}  // namespace nembrix
