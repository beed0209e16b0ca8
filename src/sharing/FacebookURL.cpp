/*
 * Recognises a Facebook login callback by its URL scheme and extracts the token or error it
 * carries. parseFacebookCallback first has isFacebookCallbackURL compare the scheme found by
 * urlScheme, then splits the fragment or query with parameters, which decodes each key and value
 * through percentDecode. Input that breaks a rule yields nullopt or is dropped; no error text is
 * produced here.
 */
#include "sharing/FacebookURL.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "sharing/SharingConfiguration.h"

namespace nembrix {

namespace {

// In bytes, compared with the token after percent-decoding.
constexpr size_t kMaxTokenLength = 4096;

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// nullopt for a broken escape.
std::optional<std::string> percentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Two characters must follow the '%'. For "%4", 0 + 2 >= 2 is a broken escape; for
            // "%41" the digits give 4 * 16 + 1 = 65, 'A'.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Pairs without '=' or with a broken escape are dropped and the rest kept. For a repeated key the
// first value stays, because emplace does not overwrite.
std::map<std::string, std::string> parameters(const std::string& text) {
    std::map<std::string, std::string> out;
    size_t start = 0;
    // Without a further '&', end is text.size() and start moves one past it, which ends the loop.
    // Empty text gives one empty pair, which is ignored.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('&', start), text.size());
        const std::string pair = text.substr(start, end - start);
        // Splitting at the first '=' lets a value contain further ones.
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) {
            const auto key = percentDecode(pair.substr(0, eq));
            const auto value = percentDecode(pair.substr(eq + 1));
            if (key && value) {
                out.emplace(*key, *value);
            }
        }
        start = end + 1;
    }
    return out;
}

bool isTokenCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
           c == '~' || c == '|';
}

}  // namespace

std::optional<std::string> urlScheme(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return std::nullopt;
    }
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        // The cast matters: the cctype functions are undefined for negative char values.
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
        c = static_cast<char>(std::tolower(u));
    }
    return scheme;
}

bool isFacebookCallbackURL(const std::string& url, const std::string& appId) {
    if (!SharingConfiguration::isValidFacebookAppId(appId)) {
        return false;
    }
    // The scheme comes back lower-cased, so "FB" matches too, and the comparison covers its whole
    // length.
    const auto scheme = urlScheme(url);
    return scheme && *scheme == "fb" + appId;
}

std::optional<FacebookAuthorization> parseFacebookCallback(const std::string& url,
                                                           const std::string& appId) {
    if (!isFacebookCallbackURL(url, appId)) {
        return std::nullopt;
    }
    const size_t hash = url.find('#');
    const size_t question = url.find('?');
    std::string query;
    // A fragment wins even when a query is present; the two are not merged. With neither, the
    // query stays empty and the result is nullopt.
    if (hash != std::string::npos) {
        query = url.substr(hash + 1);
    } else if (question != std::string::npos) {
        query = url.substr(question + 1);
    }
    const auto params = parameters(query);
    FacebookAuthorization authorization;
    if (const auto it = params.find("access_token"); it != params.end()) {
        const std::string& token = it->second;
        // A malformed token rejects the whole callback, even if it also names an error.
        if (token.empty() || token.size() > kMaxTokenLength ||
            !std::all_of(token.begin(), token.end(), isTokenCharacter)) {
            return std::nullopt;
        }
        authorization.accessToken = token;
        if (const auto e = params.find("expires_in"); e != params.end()) {
            const std::string& text = e->second;
            // Twelve digits at most fit a long long, so stoll cannot throw. An unusable lifetime
            // is left unset and the token is still returned.
            if (!text.empty() && text.size() <= 12 &&
                std::all_of(text.begin(), text.end(),
                            [](char c) { return c >= '0' && c <= '9'; })) {
                authorization.expiresInSeconds = std::stoll(text);
            }
        }
        return authorization;
    }
    // "error" is preferred; an empty value falls through to "error_reason".
    for (const char* key : {"error", "error_reason"}) {
        if (const auto it = params.find(key); it != params.end() && !it->second.empty()) {
            authorization.error = it->second;
            return authorization;
        }
    }
    return std::nullopt;
}

}  // namespace nembrix
