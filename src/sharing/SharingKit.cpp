/*
 * Builds sharers by target name and keeps the Facebook login as a JSON file. handleFacebookURL
 * passes a callback's token to storeFacebookSession, which writes the file; isFacebookAuthorized
 * reads it afresh on every call, so no login state sits in memory and logoutFacebook only has to
 * remove the file. One kit serves the whole process, built on first use by shared() or put in
 * place by configure().
 */
#include "sharing/SharingKit.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/ProgramLauncher.h"
#include "common/Settings.h"
#include "sharing/FacebookURL.h"
#include "sharing/PicturesDirectory.h"
#include "sharing/Sharers.h"

namespace nembrix {

namespace {

// Holds the process-wide kit for both shared() and configure(); empty until one of them fills it.
std::unique_ptr<SharingKit>& sharedSlot() {
    static std::unique_ptr<SharingKit> kit;
    return kit;
}

}  // namespace

SharingEnvironment SharingEnvironment::standard() {
    SharingEnvironment env;
    env.documentsDirectory = nembrix::documentsDirectory();
    env.picturesDirectory = userPicturesDirectory();
    env.sessionDirectory = configDirectory();
    env.now = [] { return std::time(nullptr); };
    env.launch = launchProgram;
    env.run = [](const std::vector<std::string>& argv, const std::string& input) {
        return runDesktopTool(argv, input);
    };
    return env;
}

SharingKit::SharingKit(SharingConfiguration configuration, SharingEnvironment environment)
    : configuration_(std::move(configuration)), environment_(std::move(environment)) {}

SharingKit& SharingKit::shared() {
    auto& kit = sharedSlot();
    if (!kit) {
        kit = std::make_unique<SharingKit>(SharingConfiguration::fromSettings(Settings::shared()),
                                           SharingEnvironment::standard());
    }
    return *kit;
}

// The old kit is destroyed here, so references taken earlier from shared() end with it. A default
// delegate set on it is not carried over and has to be set again on the new kit.
void SharingKit::configure(SharingConfiguration configuration, SharingEnvironment environment) {
    sharedSlot() = std::make_unique<SharingKit>(std::move(configuration), std::move(environment));
}

std::unique_ptr<Sharer> SharingKit::makeSharer(const std::string& name) {
    std::unique_ptr<Sharer> sharer;
    if (name == kEmailSharer) {
        sharer = makeEmailSharer(*this);
    } else if (name == kPhotoAlbumSharer) {
        sharer = makePhotoAlbumSharer(*this);
    } else if (name == kCopySharer || name == kOpenWithSharer || name == kShowInFolderSharer) {
        sharer = makeDesktopSharer(*this, name);
    } else if (name == kFacebookSharer || name == kTwitterSharer || name == kInstagramSharer) {
        sharer = makePendingPostSharer(*this, name);
    }
    if (sharer) {
        // The delegate is taken at this moment: a later setDefaultDelegate does not reach sharers
        // already made.
        sharer->setDelegate(defaultDelegate_);
    }
    return sharer;
}

std::string SharingKit::sessionPath() const {
    return joinPath(environment_.sessionDirectory, "facebook-session.json");
}

bool SharingKit::isFacebookAuthorized() const {
    const auto bytes = readFileBytes(sessionPath(), 64 * 1024);
    if (!bytes) {
        return false;
    }
    const auto session = Settings::parse(std::string(bytes->begin(), bytes->end()));
    if (!session) {
        return false;
    }
    // A session is a token; a file without one (as earlier versions wrote) is no login.
    const auto token = session->find("accessToken");
    if (token == session->end() || !token->is_string() || token->get<std::string>().empty()) {
        return false;
    }
    const long long expiresAt = session->value("expiresAt", 0LL);
    // An expiry of 0, or none in the file, means the session does not run out. Otherwise it ends
    // at the very second stored: with 4600, it holds at 4599 and not at 4600.
    return expiresAt == 0 || environment_.now() < expiresAt;
}

void SharingKit::logoutFacebook() {
    // A file that is already gone counts as logged out, so only other failures are logged.
    if (std::remove(sessionPath().c_str()) != 0 && errno != ENOENT) {
        ESLog("Could not remove the Facebook session file %s", sessionPath().c_str());
    }
}

bool SharingKit::storeFacebookSession(const std::string& accessToken, long long expiresInSeconds) {
    if (accessToken.empty()) {
        ESLog("No Facebook session stored: the login gave no token");
        return false;
    }
    // The lifetime becomes a point in time, since the file may be read long after: 3600 seconds
    // stored at 1000 gives 4600. Zero or a negative lifetime is kept as 0, no expiry.
    const long long expiresAt =
        expiresInSeconds > 0 ? static_cast<long long>(environment_.now()) + expiresInSeconds : 0;
    const nlohmann::json session = {{"accessToken", accessToken}, {"expiresAt", expiresAt}};
    if (!makeDirectories(environment_.sessionDirectory) ||
        !writeFileAtomically(sessionPath(), session.dump(), {.replace = true, .mode = 0600})) {
        ESLog("Could not store the Facebook session in %s", environment_.sessionDirectory.c_str());
        return false;
    }
    return true;
}

bool SharingKit::handleFacebookURL(const std::string& url) {
    const auto authorization = parseFacebookCallback(url, configuration_.facebookAppId);
    if (!authorization) {
        return false;
    }
    if (!authorization->error.empty()) {
        ESLog("Facebook login did not succeed: %s", authorization->error.c_str());
        return false;
    }
    // A callback that names no lifetime is stored as a session without expiry.
    return storeFacebookSession(authorization->accessToken,
                                authorization->expiresInSeconds.value_or(0));
}

}  // namespace nembrix
