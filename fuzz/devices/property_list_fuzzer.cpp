// Feeds arbitrary bytes to the promotion flag's property-list reader: it must neither crash nor
// run away on nesting or shared references, and hand the parser only what its checks accept.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/devices/PropertyList.h"
#include "platform/devices/PropertyListBounds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const bool accepted = nembrix::propertyListWithinBounds(bytes);
    const auto dictionary = nembrix::parsePropertyListDictionary(bytes);
    if (dictionary && (!accepted || !dictionary->is_object())) {
        __builtin_trap();
    }
    return 0;
}
