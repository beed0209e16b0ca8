/*
 * Reads the words of a command line: splits them into options and positional words, turns texts
 * into numbers and effect choices, and checks output names and effect values. The parsers answer
 * nullopt for text they refuse, while the checking functions return a message that is empty when
 * nothing is wrong, so a caller can pass it on as its own error. Nothing here prints, and no state
 * is kept here between calls.
 */
#include "cli/Arguments.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "common/Resources.h"
#include "effects/ESEffectsQueue.h"
#include "effects/EffectFactory.h"

namespace nembrix::cli {

namespace {

std::string lowerCase(std::string text) {
    for (char& c : text) {
        // std::tolower accepts only EOF and the values of unsigned char; a plain char may be
        // negative, so it is converted first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

const EffectCatalogueEntry* entryForName(const std::string& name) {
    // The exact stored name is tried first, so a name that matches only by ignoring letter case
    // can't take its place. After that the first match in catalogue order wins.
    if (const auto* entry = catalogueEntryForStoredName(name)) {
        return entry;
    }
    const std::string wanted = lowerCase(name);
    for (const auto& entry : effectCatalogue()) {
        if (lowerCase(entry.storedName) == wanted ||
            lowerCase(effectDisplayName(entry.code)) == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

bool SplitArguments::has(const std::string& name) const {
    return value(name).has_value();
}

std::optional<std::string> SplitArguments::value(const std::string& name) const {
    // Searched from the end, so -o a.jpg -o b.jpg answers b.jpg. A flag is stored with an empty
    // string, which still counts as given for has().
    for (auto option = options.rbegin(); option != options.rend(); ++option) {
        if (option->first == name) {
            return option->second;
        }
    }
    return std::nullopt;
}

SplitArguments splitArguments(const std::vector<std::string>& arguments,
                              const std::set<std::string>& valued,
                              const std::set<std::string>& flags) {
    SplitArguments split;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // An empty word and a lone - are too short to be options. Testing optionsEnded first makes
        // a second -- an ordinary word.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            split.positional.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (valued.count(word)) {
            if (i + 1 >= arguments.size()) {
                split.error = word + " needs a value";
                return split;
            }
            // Steps over the value so it isn't judged as an option itself: with -o in valued, the
            // words -o -x a give -o the value -x and leave a positional.
            split.options.emplace_back(word, arguments[++i]);
        } else if (flags.count(word)) {
            split.options.emplace_back(word, std::string());
        } else {
            split.error = "unknown option " + word;
            return split;
        }
    }
    return split;
}

std::optional<int> parseIndex(const std::string& text) {
    // Nine digits reach at most 999999999, which fits a 32-bit int, so std::stoi can't throw here.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoi(text);
}

std::optional<int> parseInteger(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it can't use, so leftovers as in 12x are refused. Empty
    // text also leaves end on the terminator and needs its own test.
    if (text.empty() || *end != '\0' || value < INT_MIN || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<float> parseNumber(const std::string& text) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // strtof also reads inf and nan, and gives infinity for a number too large; isfinite refuses
    // them all.
    if (text.empty() || *end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> EffectChoice::valueOrDefault() const {
    if (value || entry == nullptr) {
        return value;
    }
    float min = 0, max = 0, def = 0;
    if (ESEffectsQueue::getFilterSliderValues(entry->code, min, max, def)) {
        return def;
    }
    return std::nullopt;
}

std::optional<EffectChoice> parseEffectChoice(const std::string& text, bool withValue) {
    // The last colon parts name from value, so 3:0.5 is code 3 with the value 0.5. Without a
    // colon, npos makes substr take the whole text.
    const auto colon = withValue ? text.rfind(':') : std::string::npos;
    const std::string name = text.substr(0, colon);
    EffectChoice choice;
    if (const auto code = parseInteger(name)) {
        // A whole number is taken as a code only: out of range it is refused, not looked up as a
        // name.
        if (*code < 0 || *code > kEffectTypeLast) {
            return std::nullopt;
        }
        choice.entry = catalogueEntryForCode(*code);
    } else {
        choice.entry = entryForName(name);
    }
    if (choice.entry == nullptr) {
        return std::nullopt;
    }
    if (colon != std::string::npos) {
        choice.value = parseNumber(text.substr(colon + 1));
        if (!choice.value) {
            return std::nullopt;
        }
    }
    return choice;
}

bool isSameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // With an error_code, a path that isn't there gives false instead of an exception.
    return std::filesystem::equivalent(a, b, error) && !error;
}

bool namesSameFile(const std::string& a, const std::string& b) {
    if (isSameFile(a, b)) {
        return true;
    }
    std::error_code errorA, errorB;
    // Links are resolved in the part of the path that exists and the rest is only tidied as text,
    // so out.jpg and ./out.jpg agree before either is written.
    const auto placeA = std::filesystem::weakly_canonical(std::filesystem::absolute(a), errorA);
    const auto placeB = std::filesystem::weakly_canonical(std::filesystem::absolute(b), errorB);
    return !errorA && !errorB && placeA == placeB;
}

bool hasPngEnding(const std::string& path) {
    return path.size() >= 4 && lowerCase(path.substr(path.size() - 4)) == ".png";
}

std::string outputEndingProblem(const std::string& path, const std::vector<std::string>& endings) {
    const std::string lower = lowerCase(path);
    std::string names;
    for (const auto& ending : endings) {
        // The name must be longer than the ending, so a bare .jpg is refused.
        if (lower.size() > ending.size() && lower.ends_with(ending)) {
            return {};
        }
        // Comparing addresses finds the last ending, which gives ".jpg, .jpeg or .png" for three
        // of them.
        names += (names.empty() ? "" : (&ending == &endings.back() ? " or " : ", ")) + ending;
    }
    return path + ": the output's name must end in " + names + " (it decides the format)";
}

std::string effectValueProblem(const EffectChoice& choice) {
    const EffectCatalogueEntry* entry = choice.entry;
    if (entry == nullptr || !choice.value || !entry->hasSlider) {
        return {};
    }
    const float value = *choice.value;
    if (value >= entry->sliderMin && value <= entry->sliderMax) {
        return {};
    }
    char text[160];
    std::snprintf(text, sizeof(text), "%s takes values from %g to %g, not %g",
                  effectDisplayName(entry->code), static_cast<double>(entry->sliderMin),
                  static_cast<double>(entry->sliderMax), static_cast<double>(value));
    return text;
}

std::string effectBuildProblem(const EffectCatalogueEntry& entry) {
    if (createEffectByName(entry.storedName)) {
        return {};
    }
    std::string message =
        std::string("the effect ") + effectDisplayName(entry.code) + " can't be built";
    // A resource it needs is missing (the only way a catalogued effect fails to build).
    if (const auto missing = missingResources(); !missing.empty()) {
        message += ": " + missingResourceMessage(missing.back());
    }
    return message;
}

}  // namespace nembrix::cli
