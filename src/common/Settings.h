#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace nembrix {

// User defaults and deployment settings: one JSON object in a file. A value can be overridden by
// an environment variable named NEMBRIX_ plus the key in upper snake case ("hardwareModel" ->
// NEMBRIX_HARDWARE_MODEL); overrides are read, never written back. Thread-safe.
class Settings {
  public:
    explicit Settings(std::string filePath);

    // The process-wide settings in configDirectory()/settings.json. Follows a change of the
    // config directory (tests point it elsewhere).
    static Settings& shared();

    std::optional<std::string> getString(const std::string& key) const;
    std::optional<long long> getInteger(const std::string& key) const;
    std::optional<double> getNumber(const std::string& key) const;

    // Each write saves the whole file atomically; false when it could not be saved.
    bool setString(const std::string& key, const std::string& value);
    bool setInteger(const std::string& key, long long value);
    bool setNumber(const std::string& key, double value);
    bool remove(const std::string& key);

    const std::string& filePath() const { return filePath_; }

    // Parses settings text: an object, or nullopt for anything else.
    static std::optional<nlohmann::json> parse(const std::string& text);
    static std::string environmentName(const std::string& key);

  private:
    std::optional<nlohmann::json> value(const std::string& key) const;
    bool store(const std::string& key, nlohmann::json value);
    nlohmann::json load() const;

    std::string filePath_;
    mutable std::mutex mutex_;
};

}  // namespace nembrix
