/*
 * Checks a link or path, hands it to xdg-open and reports what came of it. The check runs before
 * the launcher, so a refused target starts no program. installDesktopURLOpener connects this to
 * the application's links and reduces the result to true or false.
 */
#include "platform/DesktopOpener.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>

#include "common/Log.h"
#include "platform/Application.h"
#include "platform/SystemActionSheet.h"

namespace nembrix {

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size())
        return false;
    // Only the text is lowered, so `prefix` must be given in lower case. The cast matters because
    // tolower is undefined for negative char values.
    return std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char t) { return std::tolower(uint8_t(t)) == p; });
}

}  // namespace

bool isOpenableTarget(const std::string& target) {
    if (target.empty() || target.front() == '-')
        return false;
    // Without the cast, bytes of UTF-8 text could be negative where char is signed and pass for
    // control characters.
    if (std::any_of(target.begin(), target.end(),
                    [](char c) { return uint8_t(c) < 0x20 || c == 0x7f; }))
        return false;
    for (const char* scheme : {"http://", "https://"})
        if (startsWith(target, scheme))
            return target.size() > std::string(scheme).size();
    if (startsWith(target, "mailto:"))
        return target.size() > 7;
    // With an error code, a path that can't be examined gives false instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(target, error);
}

DesktopOpener::Result DesktopOpener::open(const std::string& target) const {
    if (!isOpenableTarget(target)) {
        ESLog("Not handed to the desktop: %s", target.c_str());
        return Result::Refused;
    }
    // An empty launcher counts as having no handler.
    if (!launcher_ || !launcher_({"xdg-open", target})) {
        ESLog("No program opens %s (xdg-open is missing)", target.c_str());
        return Result::NoHandler;
    }
    ESLog("Opened with the desktop: %s", target.c_str());
    return Result::Opened;
}

void installDesktopURLOpener(DesktopOpener opener) {
    Application::shared().setURLOpener([opener = std::move(opener)](const std::string& url) {
        switch (opener.open(url)) {
            case DesktopOpener::Result::Opened:
                return true;
            case DesktopOpener::Result::Refused:
                return false;
            case DesktopOpener::Result::NoHandler:
                break;
        }
        std::make_shared<AlertView>("Can't open the link",
                                    "No program to open it was found on this computer (xdg-open "
                                    "is missing). The address is:\n" +
                                        url,
                                    "OK")
            ->show();
        return false;
    });
}

}  // namespace nembrix
