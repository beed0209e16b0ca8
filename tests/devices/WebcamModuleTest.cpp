/*
 * Loads the real webcam module from the build tree and checks which modules are taken and what is
 * reported when something fails. loadWebcamModule gives back a table of functions, or null with
 * the reason in a string. No camera is needed: the tests count on the machine having no camera 97,
 * so opening it must fail with an explanation.
 */
#include "platform/devices/WebcamModule.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/Paths.h"
#include "platform/devices/CameraSources.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

// This test program lies in the build tree, which holds the module as an installation does.
TEST(WebcamModule, ThisBuildsModuleLoadsAndSaysWhyACameraDoesNotOpen) {
    const std::string path = webcamModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(fileExists(path)) << path;
    std::string why;
    const NembrixWebcamInterface* module =
        loadWebcamModule(path, NEMBRIX_WEBCAM_INTERFACE_VERSION, &why);
    ASSERT_NE(module, nullptr) << why;
    EXPECT_EQ(module->version, NEMBRIX_WEBCAM_INTERFACE_VERSION);
    // The lookup that takes no path must end at the same table as the explicit load above.
    EXPECT_EQ(sharedWebcamModule(nullptr), module) << "one module per process";

    // The buffer starts empty, so text found in it afterwards was written by open.
    char error[256] = "";
    EXPECT_EQ(module->open(97, error, sizeof error), nullptr);
    EXPECT_NE(std::string(error), "");
}

// What --check-camera prints: the module found and loaded, then the camera.
TEST(WebcamModule, TheCheckNamesTheModuleAndTheMissingCamera) {
    const WebcamCheck check = checkWebcam(97);
    EXPECT_TRUE(check.moduleLoads);
    EXPECT_NE(check.report.find(webcamModulePath()), std::string::npos) << check.report;
    EXPECT_NE(check.report.find("webcam 97: there is no /dev/video97"), std::string::npos)
        << check.report;
}

TEST(WebcamModule, OnlyOurModuleOfThisVersionAtAnAbsolutePathIsTaken) {
    TempDir dir;
    const std::string notALibrary = dir.path("text.so");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // loader tries the file.
    std::ofstream(notALibrary) << "not a shared object\n";
    struct Case {
        const char* name;
        std::string path;
        uint32_t version;
        // A piece of text that the reason must contain. For the file that is not a library only
        // its name is checked, not the wording of the error.
        const char* reasonHolds;
    };
    // The last case uses the real module's path and asks for a version one higher, so the version
    // is all that can make it fail.
    const Case cases[] = {
        {"a bare name the loader would search for", kWebcamModuleFile,
         NEMBRIX_WEBCAM_INTERFACE_VERSION, "not absolute"},
        {"a relative path", std::string("lib/nembrix/") + kWebcamModuleFile,
         NEMBRIX_WEBCAM_INTERFACE_VERSION, "not absolute"},
        {"a missing file", dir.path(kWebcamModuleFile), NEMBRIX_WEBCAM_INTERFACE_VERSION,
         "missing"},
        {"not a shared object", notALibrary, NEMBRIX_WEBCAM_INTERFACE_VERSION, "text.so"},
        {"another version", webcamModulePath(), NEMBRIX_WEBCAM_INTERFACE_VERSION + 1,
         "does not speak version"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(loadWebcamModule(c.path, c.version, &why), nullptr) << c.name;
        EXPECT_NE(why.find(c.reasonHolds), std::string::npos) << c.name << ": " << why;
    }
}

}  // namespace
}  // namespace nembrix
