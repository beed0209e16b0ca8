#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace nembrix {

// Property lists (XML or binary) as JSON values: dictionaries become objects, arrays arrays,
// booleans, integers, reals and strings the same; dates become seconds as numbers and data is
// left out (nothing here reads either).

// The dictionary a property list holds; nullopt when the bytes are not a property list or hold
// something other than a dictionary.
std::optional<nlohmann::json> parsePropertyListDictionary(const std::string& bytes);

// The list switches a feature on, so it must come from the server it names: an https address, or
// plain http to this machine itself (127.0.0.1, [::1], localhost), where no network lies between.
bool isTrustedPropertyListAddress(const std::string& url);

// Reads a dictionary property list from a trusted address (above); redirects go to https only.
// nullopt when the address is empty or not trusted, the server cannot be reached within
// `timeoutSeconds`, answers with an error status or more than 1 MiB, or the answer is not a
// dictionary property list.
std::optional<nlohmann::json> propertyListFromURL(const std::string& url,
                                                  double timeoutSeconds = 15);

}  // namespace nembrix
