#pragma once

#include <optional>
#include <string>

namespace nembrix {

// The scheme of a URL, lower-cased ("FB123://x" -> "fb123"); nullopt when the URL does not start
// with a valid scheme (a letter, then letters, digits, '+', '-' or '.', then ':').
std::optional<std::string> urlScheme(const std::string& url);

// True when the URL's scheme is exactly "fb" followed by `appId`, a 15-digit identifier. A longer
// or shorter scheme that merely starts the same way is someone else's.
bool isFacebookCallbackURL(const std::string& url, const std::string& appId);

// What the Facebook login hands back: an access token (and its lifetime) or an error.
struct FacebookAuthorization {
    std::string accessToken;
    std::optional<long long> expiresInSeconds;
    std::string error;
};

// The parameters of a callback URL for `appId`, from its fragment or else its query
// (access_token, expires_in, error or error_reason; percent-decoded). nullopt when the URL is not
// a callback for `appId`, carries neither a token nor an error, or the token holds characters a
// token never has.
std::optional<FacebookAuthorization> parseFacebookCallback(const std::string& url,
                                                           const std::string& appId);

}  // namespace nembrix
