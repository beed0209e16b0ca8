#include <gtest/gtest.h>

#include "platform/devices/PropertyList.h"
#include "test_support/LoopbackHttpServer.h"

using namespace nembrix;

TEST(PropertyListTest, OnlyDictionariesAreRead) {
    struct Case {
        std::string bytes;
        std::optional<nlohmann::json> expected;
    } cases[] = {
        {plistWithEntry("AppGratis", "<true/>"), nlohmann::json{{"AppGratis", true}}},
        {plistWithEntry("AppGratis", "<false/>"), nlohmann::json{{"AppGratis", false}}},
        {plistWithEntry("Other", "<string>yes</string>"), nlohmann::json{{"Other", "yes"}}},
        {plistWithEntry("n", "<integer>7</integer>"), nlohmann::json{{"n", 7}}},
        {"<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>",
         std::nullopt},
        {"<html>not found</html>", std::nullopt},
        {"", std::nullopt},
        {plistWithEntry("AppGratis", "<true/>").substr(0, 60), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(parsePropertyListDictionary(c.bytes), c.expected);
    }
}

TEST(PropertyListTest, ReadsFromALoopbackServerAndFailsCleanly) {
    LoopbackHttpServer server;
    ASSERT_GT(server.port(), 0);
    server.setAnswer("/features.plist", {200, plistWithEntry("AppGratis", "<true/>")});
    server.setAnswer("/broken.plist", {200, "garbage"});
    server.setAnswer("/error.plist", {500, plistWithEntry("AppGratis", "<true/>")});
    server.setAnswer("/huge.plist", {200, std::string(size_t(1) << 21, ' ')});
    struct Case {
        std::string url;
        bool readable;
    } cases[] = {
        {server.url("/features.plist"), true}, {server.url("/broken.plist"), false},
        {server.url("/error.plist"), false},   {server.url("/missing.plist"), false},
        {server.url("/huge.plist"), false},    {"", false},
        {"file:///etc/hostname", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto dictionary = propertyListFromURL(c.url, 5);
        EXPECT_EQ(dictionary.has_value(), c.readable);
        if (dictionary) {
            EXPECT_EQ((*dictionary)["AppGratis"], true);
        }
    }
    EXPECT_EQ(server.requestCount(), 5) << "other schemes never reach the network";
}

TEST(PropertyListTest, UnreachableServerIsUnreadable) {
    int port;
    {
        LoopbackHttpServer closed;
        port = closed.port();
    }
    EXPECT_FALSE(propertyListFromURL("http://127.0.0.1:" + std::to_string(port) + "/x.plist", 5));
}
