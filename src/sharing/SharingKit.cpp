#include "sharing/SharingKit.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "common/Settings.h"
#include "sharing/FacebookURL.h"
#include "sharing/PicturesDirectory.h"
#include "sharing/Sharers.h"

extern char** environ;

namespace nembrix {

namespace {

std::optional<std::string> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = joinPath(dir.empty() ? "." : dir, name);
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Starts the program with its arguments as they are (no shell reads them) and reaps it on a
// thread of its own.
bool launchProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return false;
    }
    const auto program = findProgram(argv.front());
    if (!program) {
        return false;
    }
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program->c_str(), nullptr, nullptr, args.data(), environ) != 0) {
        return false;
    }
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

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

void SharingKit::configure(SharingConfiguration configuration, SharingEnvironment environment) {
    sharedSlot() = std::make_unique<SharingKit>(std::move(configuration), std::move(environment));
}

std::unique_ptr<Sharer> SharingKit::makeSharer(const std::string& name) {
    std::unique_ptr<Sharer> sharer;
    if (name == kEmailSharer) {
        sharer = makeEmailSharer(*this);
    } else if (name == kPhotoAlbumSharer) {
        sharer = makePhotoAlbumSharer(*this);
    } else if (name == kFacebookSharer || name == kTwitterSharer || name == kInstagramSharer) {
        sharer = makePendingPostSharer(*this, name);
    }
    if (sharer) {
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
    return expiresAt == 0 || environment_.now() < expiresAt;
}

void SharingKit::logoutFacebook() {
    if (std::remove(sessionPath().c_str()) != 0 && errno != ENOENT) {
        ESLog("Could not remove the Facebook session file %s", sessionPath().c_str());
    }
}

bool SharingKit::storeFacebookSession(const std::string& accessToken, long long expiresInSeconds) {
    if (accessToken.empty()) {
        ESLog("No Facebook session stored: the login gave no token");
        return false;
    }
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
    return storeFacebookSession(authorization->accessToken,
                                authorization->expiresInSeconds.value_or(0));
}

}  // namespace nembrix
