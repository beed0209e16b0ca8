#pragma once

#include <string>
#include <vector>

namespace nembrix {

class Settings;

// What the application tells the sharing kit at launch. Web address, Facebook application
// identifier and the Twitter consumer key and secret are deployment settings supplied with the
// build ("productWebAddress", "facebookAppId", "twitterConsumerKey", "twitterConsumerSecret"; or
// NEMBRIX_PRODUCT_WEB_ADDRESS etc. in the environment), never constants of the program. The
// secret is held only here and is never written to the log.
struct SharingConfiguration {
    std::string applicationName = "Nembrix";
    std::string applicationWebAddress;
    // 15 digits, or empty when the setting is missing or malformed (Facebook is then logged in
    // only through a share, and no incoming URL is taken for it).
    std::string facebookAppId;
    std::string facebookLocalAppSuffix;
    std::vector<std::string> facebookWritePermissions{"publish_actions"};
    std::vector<std::string> facebookReadPermissions;
    std::string twitterConsumerKey;
    std::string twitterConsumerSecret;
    bool twitterUseXAuth = false;
    bool emailBodyIsHtml = true;
    double emailJpegQuality = 1.0;
    bool queueSharesWhileOffline = true;
    bool autoShare = true;

    static SharingConfiguration fromSettings(const Settings& settings);
    // True for a 15-digit identifier.
    static bool isValidFacebookAppId(const std::string& id);
};

}  // namespace nembrix
