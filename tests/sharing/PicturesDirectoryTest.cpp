/*
 * Checks how the pictures folder is read from the text of a user-dirs file, given a home
 * directory.
 */
#include <gtest/gtest.h>

#include "sharing/PicturesDirectory.h"

namespace nembrix {
namespace {

TEST(PicturesDirectory, ReadsTheUserDirsLine) {
    // $HOME is replaced by the given home. A folder that is just the home itself, a relative path,
    // a value without quotes and an indented line give no result.
    const struct {
        std::string text;
        std::optional<std::string> dir;
    } cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/u/Bilder"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/data/pics\"\n",
         "/data/pics"},
        {"XDG_PICTURES_DIR=\"$HOME/\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOME\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"relative/pics\"", std::nullopt},
        {"XDG_PICTURES_DIR=$HOME/Unquoted", std::nullopt},
        {"  XDG_PICTURES_DIR=\"$HOME/Indented\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picturesDirectoryFromUserDirs(c.text, "/home/u"), c.dir) << c.text;
    }
}

}  // namespace
}  // namespace nembrix
