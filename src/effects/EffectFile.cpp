#include "effects/EffectFile.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "effects/EffectCatalogue.h"

namespace nembrix {

namespace {

// A JSON number as a finite 32-bit float, or false.
bool finiteFloat(const nlohmann::json& number, float& out) {
    if (!number.is_number()) {
        return false;
    }
    const double value = number.get<double>();
    if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max()) {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

// The double whose shortest text is the float's shortest text, so that 0.2f is written "0.2"
// and reads back as the same float.
double shortestDouble(float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text) - 1, value);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

}  // namespace

std::vector<EffectFileEntry> parseEffectFile(std::string_view text) {
    std::vector<EffectFileEntry> entries;
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_array()) {
        return entries;
    }
    for (const auto& element : document) {
        if (!element.is_object()) {
            break;
        }
        const auto name = element.find("name");
        const auto value = element.find("value");
        if (name == element.end() || value == element.end() || !name->is_string()) {
            break;
        }
        EffectFileEntry entry;
        entry.name = name->get<std::string>();
        if (catalogueEntryForStoredName(entry.name) == nullptr ||
            !finiteFloat(*value, entry.value)) {
            break;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string serializeEffectFile(const std::vector<EffectFileEntry>& entries) {
    nlohmann::json document = nlohmann::json::array();
    for (const auto& entry : entries) {
        // A float that is not finite has no JSON form; callers never store one (the holder
        // refuses them), and 0 keeps the file readable should one slip through.
        const double value = std::isfinite(entry.value) ? shortestDouble(entry.value) : 0.0;
        document.push_back({{"name", entry.name}, {"value", value}});
    }
    return document.dump(4) + "\n";
}

}  // namespace nembrix
