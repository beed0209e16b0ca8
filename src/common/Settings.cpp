/*
 * Reads and writes single values of a JSON settings file, with environment variables taking
 * precedence on reading. The typed getters go through value(), which looks at the environment and
 * then loads the file afresh, so a change on disk is seen by the next call. The setters and
 * remove() go through store(), which loads the object, changes one key and writes the whole back.
 * mutex_ covers each load and each load-change-write cycle; load() itself takes no lock and relies
 * on its callers holding it.
 */
#include "common/Settings.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/Paths.h"

namespace nembrix {

namespace {

// 1,048,576 bytes, the limit handed to readFileBytes().
constexpr size_t kMaxSettingsBytes = 1 << 20;

// The whole text must be a decimal number: "12" gives 12, while "12a", "" and "2.5" give nothing.
// errno is cleared first because strtoll() reports overflow through it and leaves it alone on
// success.
std::optional<long long> integerFromText(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || errno != 0 || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Settings::Settings(std::string filePath) : filePath_(std::move(filePath)) {}

Settings& Settings::shared() {
    static std::mutex mutex;
    static std::unique_ptr<Settings> settings;
    // No home: no file (nothing is read from or written to the current folder).
    const std::string directory = configDirectory();
    const std::string path =
        directory.empty() ? std::string() : joinPath(directory, "settings.json");
    std::lock_guard lock(mutex);
    // A changed path brings a new object. A reference obtained earlier stays valid but goes on
    // using its old file, so call shared() each time rather than keep the result.
    if (!settings || settings->filePath() != path) {
        // The previous object stays alive for callers still holding it; it is a few bytes.
        static std::vector<std::unique_ptr<Settings>> retired;
        if (settings) {
            retired.push_back(std::move(settings));
        }
        settings = std::make_unique<Settings>(path);
    }
    return *settings;
}

std::string Settings::environmentName(const std::string& key) {
    std::string name = "NEMBRIX_";
    for (size_t i = 0; i < key.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        // Each capital after the first character gets its own underscore: "gridSize" becomes
        // NEMBRIX_GRID_SIZE, but "baseURL" becomes NEMBRIX_BASE_U_R_L. The unsigned char above
        // matters because the ctype functions are undefined for negative values.
        if (std::isupper(c) && i > 0) {
            name += '_';
        }
        name += std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_';
    }
    return name;
}

std::optional<nlohmann::json> Settings::parse(const std::string& text) {
    // With exceptions off, malformed text comes back as a discarded value, which is tested here
    // together with the object check.
    auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

nlohmann::json Settings::load() const {
    const auto bytes = readFileBytes(filePath_, kMaxSettingsBytes);
    if (!bytes) {
        return nlohmann::json::object();
    }
    auto parsed = parse(std::string(bytes->begin(), bytes->end()));
    if (!parsed) {
        ESLog("Settings file %s is not a JSON object; using defaults", filePath_.c_str());
        return nlohmann::json::object();
    }
    return *parsed;
}

std::optional<nlohmann::json> Settings::value(const std::string& key) const {
    // An override is handed on as a JSON string whatever its content, which is why getInteger()
    // and getNumber() also accept strings. One that does not convert gives nothing; the file is
    // not consulted instead.
    if (const char* overridden = std::getenv(environmentName(key).c_str())) {
        return nlohmann::json(std::string(overridden));
    }
    std::lock_guard lock(mutex_);
    const auto all = load();
    const auto found = all.find(key);
    if (found == all.end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<std::string> Settings::getString(const std::string& key) const {
    const auto found = value(key);
    if (!found) {
        return std::nullopt;
    }
    if (found->is_string()) {
        return found->get<std::string>();
    }
    // A number or boolean in the file is given as its JSON text: 5 as "5", true as "true".
    if (found->is_number() || found->is_boolean()) {
        return found->dump();
    }
    return std::nullopt;
}

std::optional<long long> Settings::getInteger(const std::string& key) const {
    const auto found = value(key);
    if (!found) {
        return std::nullopt;
    }
    if (found->is_number_integer()) {
        return found->get<long long>();
    }
    if (found->is_number_float()) {
        const double number = found->get<double>();
        // The cast drops the fraction, so 2.9 gives 2 and -2.9 gives -2. The bound lies below 2^63
        // (about 9.22e18), since casting a double outside the range of long long is undefined.
        if (std::isfinite(number) && std::fabs(number) < 9e18) {
            return static_cast<long long>(number);
        }
        return std::nullopt;
    }
    if (found->is_string()) {
        return integerFromText(found->get<std::string>());
    }
    return std::nullopt;
}

std::optional<double> Settings::getNumber(const std::string& key) const {
    const auto found = value(key);
    if (!found) {
        return std::nullopt;
    }
    if (found->is_number()) {
        return found->get<double>();
    }
    if (found->is_string()) {
        char* end = nullptr;
        const std::string text = found->get<std::string>();
        const double number = std::strtod(text.c_str(), &end);
        if (!text.empty() && *end == '\0') {
            return number;
        }
    }
    return std::nullopt;
}

bool Settings::store(const std::string& key, nlohmann::json newValue) {
    // Held from load to write, so two threads setting different keys through this object cannot
    // lose one another's change.
    std::lock_guard lock(mutex_);
    if (filePath_.empty()) {
        ESLog("Settings can't be saved: there is no home folder for them");
        return false;
    }
    auto all = load();
    // Null stands for removal, which is how remove() shares this path; erasing an absent key does
    // nothing, yet the file is still written.
    if (newValue.is_null()) {
        all.erase(key);
    } else {
        all[key] = std::move(newValue);
    }
    const auto slash = filePath_.find_last_of('/');
    if (slash != std::string::npos) {
        makeDirectories(filePath_.substr(0, slash));
    }
    if (!writeFileAtomically(filePath_, all.dump(2) + "\n")) {
        ESLog("Could not save settings to %s", filePath_.c_str());
        return false;
    }
    return true;
}

bool Settings::setString(const std::string& key, const std::string& v) {
    return store(key, v);
}
bool Settings::setInteger(const std::string& key, long long v) {
    return store(key, v);
}
bool Settings::setNumber(const std::string& key, double v) {
    // JSON has no form for NaN or infinity, so they are refused before the file is touched.
    return std::isfinite(v) && store(key, v);
}
bool Settings::remove(const std::string& key) {
    return store(key, nullptr);
}

}  // namespace nembrix
