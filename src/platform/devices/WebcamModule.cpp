/*
 * Loads the webcam module as a shared library once per process, hands out its interface, and tests
 * whether a camera opens. preloadWebcamModule starts the load on another thread;
 * sharedWebcamModule starts it too if nobody has, then waits for its end. Both work on one future
 * under loadingMutex, and its result holds either the interface or the reason there is none.
 * checkWebcam goes the same way and turns the outcome into text.
 */
#include "platform/devices/WebcamModule.h"

#include <dlfcn.h>

#include <future>
#include <mutex>

#include "common/Paths.h"
#include "common/Resources.h"

namespace nembrix {

namespace {

struct LoadedModule {
    const NembrixWebcamInterface* interface = nullptr;
    std::string why;
};

LoadedModule loadThisProgramsModule() {
    LoadedModule loaded;
    const std::string path = webcamModulePath();
    if (path.empty())
        loaded.why = "no module folder (lib/.../nembrix) beside the program or in its build tree";
    else
        loaded.interface = loadWebcamModule(path, NEMBRIX_WEBCAM_INTERFACE_VERSION, &loaded.why);
    return loaded;
}

std::mutex loadingMutex;
std::shared_future<LoadedModule> loading;

}  // namespace

std::string webcamModulePath() {
    const std::string directory = moduleDirectory();
    return directory.empty() ? std::string() : joinPath(directory, kWebcamModuleFile);
}

const NembrixWebcamInterface* loadWebcamModule(const std::string& path, uint32_t version,
                                               std::string* why) {
    auto fail = [&](const std::string& reason) -> const NembrixWebcamInterface* {
        if (why)
            *why = reason;
        return nullptr;
    };
    if (path.empty() || path.front() != '/')
        return fail("the module's path \"" + path + "\" is not absolute");
    if (!fileExists(path))
        return fail(path + " is missing");
    // Never closed (see the header); RTLD_NODELETE keeps it even should anything close it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        // dlerror may give null, and its text lasts only until the next loader error, so fail
        // copies it into a string at once.
        const char* error = dlerror();
        return fail(error ? error : path + " does not load");
    }
    auto entry =
        reinterpret_cast<NembrixWebcamEntryPoint>(dlsym(handle, NEMBRIX_WEBCAM_ENTRY_POINT));
    if (!entry)
        return fail(path + " has no entry point " + NEMBRIX_WEBCAM_ENTRY_POINT);
    const NembrixWebcamInterface* interface = entry(version);
    // An interface larger than this build's struct passes; only one too short to hold every field
    // known here is refused, as reading it would run past its end.
    if (!interface || interface->version != version ||
        interface->size < sizeof(NembrixWebcamInterface))
        return fail(path + " does not speak version " + std::to_string(version) +
                    " of the webcam interface (a module of another build)");
    return interface;
}

void preloadWebcamModule() {
    std::lock_guard lock(loadingMutex);
    // A valid future means a load was started, whether or not it has ended or succeeded, so a
    // failed load is not tried again.
    if (!loading.valid())
        loading = std::async(std::launch::async, loadThisProgramsModule).share();
}

const NembrixWebcamInterface* sharedWebcamModule(std::string* why) {
    preloadWebcamModule();
    std::shared_future<LoadedModule> result;
    {
        // Copied under the lock but waited on outside it, so a slow load does not hold up other
        // callers of preloadWebcamModule.
        std::lock_guard lock(loadingMutex);
        result = loading;
    }
    const LoadedModule& loaded = result.get();
    if (!loaded.interface && why)
        *why = loaded.why;
    return loaded.interface;
}

WebcamCheck checkWebcam(int index) {
    WebcamCheck check;
    std::string why;
    const NembrixWebcamInterface* module = sharedWebcamModule(&why);
    if (!module) {
        check.report = "webcam module: can't be loaded: " + why + "\n";
        return check;
    }
    check.moduleLoads = true;
    check.report = "webcam module: " + webcamModulePath() + " (interface version " +
                   std::to_string(module->version) + ")\n";
    const std::string device = "/dev/video" + std::to_string(index);
    // A negative index would give a name such as /dev/video-1, so it is reported as missing
    // without a look at the file system.
    if (index < 0 || !fileExists(device)) {
        check.report += "webcam " + std::to_string(index) + ": there is no " + device + "\n";
        return check;
    }
    // Starts as an empty string, so the report can append it even if open writes no reason.
    char error[256] = "";
    NembrixWebcam* webcam = module->open(index, error, sizeof error);
    if (!webcam) {
        check.report += "webcam " + std::to_string(index) + ": " + error + "\n";
        return check;
    }
    int width = 0, height = 0;
    module->previewSize(webcam, &width, &height);
    module->close(webcam);
    check.report += "webcam " + std::to_string(index) + ": opens, preview at " +
                    std::to_string(width) + "x" + std::to_string(height) + "\n";
    return check;
}

}  // namespace nembrix
