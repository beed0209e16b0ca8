/*
 * Checks how the program picks its data and documents folders from environment variables and an
 * override, and what it reports when a folder can't be used. Each test sets up the surroundings
 * first, through scoped variables or a temporary folder, then asks for the path or the problem
 * text. The environment and the override are shared by the whole process, so tests must leave both
 * as they found them.
 */
#include "common/Paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "test_support/TempDir.h"

namespace nembrix {
namespace {

// Sets (or with nullopt unsets) an environment variable for the life of the object.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        // The final 1 makes setenv replace a value that is already there; with 0 the test would
        // silently run with the outer value.
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    ~ScopedEnvironment() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    // The pointer is kept, not the characters, so the name must outlive the object; the tests pass
    // string literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(Paths, XdgFoldersFollowTheBaseDirectoryRules) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string expected;
    };
    const Case cases[] = {
        {"absolute XDG", "/data", "/home/u", "/data/nembrix"},
        {"relative XDG is ignored", "data", "/home/u", "/home/u/.local/share/nembrix"},
        {"empty XDG", "", "/home/u", "/home/u/.local/share/nembrix"},
        {"no HOME, absolute XDG", "/data", std::nullopt, "/data/nembrix"},
        {"no HOME, no XDG: no place", std::nullopt, std::nullopt, ""},
        {"relative HOME: no place", std::nullopt, "home/u", ""},
    };
    for (const auto& c : cases) {
        // Both guards end with each pass, so the next case starts from the original environment
        // and not from this one's values.
        ScopedEnvironment xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(xdgSubdirectory("XDG_DATA_HOME", ".local/share"), c.expected) << c.name;
    }
}

TEST(Paths, WithoutAHomeThereIsNoDocumentsFolderAndTheProblemSaysWhy) {
    ScopedEnvironment nembrixHome("NEMBRIX_HOME", std::nullopt);
    ScopedEnvironment xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnvironment home("HOME", std::nullopt);
    // An empty override means none, so the lookup really falls through to the unset variables.
    setDocumentsDirectoryOverride("");
    EXPECT_EQ(documentsDirectory(), "");
    EXPECT_NE(documentsDirectoryProblem().find("HOME is not set"), std::string::npos);
}

TEST(Paths, DocumentsFolderProblems) {
    TempDir dir;
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // used as a path.
    std::ofstream(dir.path("file")) << "x";
    setDocumentsDirectoryOverride(dir.path("new/documents"));
    // Asking for the problem also makes the folder, both missing levels of it, as the next check
    // shows.
    EXPECT_EQ(documentsDirectoryProblem(), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("new/documents")));

    setDocumentsDirectoryOverride(dir.path("file"));
    EXPECT_NE(documentsDirectoryProblem().find("is not a folder"), std::string::npos);
    // A plain file stands where a parent folder is needed, so creation fails, unlike the case
    // above where the path itself exists.
    setDocumentsDirectoryOverride(dir.path("file/below"));
    EXPECT_NE(documentsDirectoryProblem().find("can't make the documents folder"),
              std::string::npos);

    if (::geteuid() != 0) {  // permissions do not bind the superuser
        std::filesystem::create_directories(dir.path("locked"));
        std::filesystem::permissions(dir.path("locked"), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
        setDocumentsDirectoryOverride(dir.path("locked"));
        EXPECT_NE(documentsDirectoryProblem().find("can't be written"), std::string::npos);
        // With false the same locked folder gives no problem: the write check is left out.
        EXPECT_EQ(documentsDirectoryProblem(false), "");
        std::filesystem::permissions(dir.path("locked"), std::filesystem::perms::owner_all);
    }
    setDocumentsDirectoryOverride("");
}

}  // namespace
}  // namespace nembrix
