#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "effects/EffectCatalogue.h"

namespace nembrix::cli {

// The words of one command, split into options and the rest. A word starting with "-" (other
// than "-" itself) is an option; "--" ends the options, so every word after it is positional.
struct SplitArguments {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for flags)
    std::string error;                                         // empty when the words are sound

    bool has(const std::string& name) const;
    // The value of the last `name` given; nullopt when it was not given.
    std::optional<std::string> value(const std::string& name) const;
};

// Options in `valued` take the next word as their value (it may start with "-"); those in `flags`
// take none. Anything else starting with "-" is an unknown option.
SplitArguments splitArguments(const std::vector<std::string>& arguments,
                              const std::set<std::string>& valued,
                              const std::set<std::string>& flags = {});

// A set index as typed: decimal digits only (at most nine).
std::optional<int> parseIndex(const std::string& text);
// A whole number within int, in decimal.
std::optional<int> parseInteger(const std::string& text);
// A finite number.
std::optional<float> parseNumber(const std::string& text);

// An effect named by its code, its stored name or its display name (letter case ignored for
// names), optionally followed by ":VALUE" when `withValue`. nullptr entry: nothing that builds.
struct EffectChoice {
    const EffectCatalogueEntry* entry = nullptr;
    std::optional<float> value;

    // The value given, else the slider's default; nullopt for an effect without a slider and
    // no value.
    std::optional<float> valueOrDefault() const;
};
std::optional<EffectChoice> parseEffectChoice(const std::string& text, bool withValue);

// True when both paths name one existing file (through links or different spellings).
bool isSameFile(const std::string& a, const std::string& b);

// True when both paths name one file: the same existing file, or, for files not there yet, the
// same place once "." and ".." and links of the folders are resolved.
bool namesSameFile(const std::string& a, const std::string& b);

// True when `path` ends in ".png" (any letter case).
bool hasPngEnding(const std::string& path);

// Output endings: what the written bytes are is chosen by the name, so a name is refused unless
// it ends in one of these (any letter case).
inline const std::vector<std::string> kJpegEndings = {".jpg", ".jpeg"};
inline const std::vector<std::string> kPictureEndings = {".jpg", ".jpeg", ".png"};
inline const std::vector<std::string> kPngEndings = {".png"};
// Empty when `path` ends in one of `endings`; else a message naming them.
std::string outputEndingProblem(const std::string& path, const std::vector<std::string>& endings);

// Empty when the chosen value lies on the effect's slider (or the effect has none); else why not.
std::string effectValueProblem(const EffectChoice& choice);

// Empty when the effect can be built here; else why not (the resource it misses and where it was
// looked for).
std::string effectBuildProblem(const EffectCatalogueEntry& entry);

}  // namespace nembrix::cli
