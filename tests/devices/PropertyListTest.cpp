/*
 * Tests reading property lists into JSON at three levels: the bounds check on the raw bytes, the
 * parser that gives a dictionary or nothing, and the fetch from a URL. Small builders put binary
 * and XML lists together by hand, so that the tests can make cycles, extreme nesting and heavily
 * shared objects. The last test goes the other way and makes sure that lists written by the plist
 * library itself still pass the check.
 */
#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>

#include "platform/devices/PropertyList.h"
#include "platform/devices/PropertyListBounds.h"
#include "test_support/LoopbackHttpServer.h"

using namespace nembrix;

// A well-formed list with an array on top gives nullopt just as broken, empty or cut input does,
// so a caller cannot tell these apart.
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
    // The body is a good list, so the status alone makes this one unreadable.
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
    // Five of the seven addresses lead to the server, the one without a set answer included, and
    // each is asked once. A retry would break this count as well.
    EXPECT_EQ(server.requestCount(), 5) << "other schemes never reach the network";
}

// The parsed host decides, not how the text looks. 127.0.0.1.example.com only begins like the
// loopback address, and in the address with a user name the host is example.com, since everything
// after # is a fragment.
TEST(PropertyListTest, OnlyHttpsOrThisMachineIsTrusted) {
    const struct {
        const char* url;
        bool trusted;
    } cases[] = {
        {"https://example.com/features.plist", true},
        {"http://127.0.0.1:8080/features.plist", true},
        {"http://localhost/features.plist", true},
        {"http://example.com/features.plist", false},
        {"http://127.0.0.1.example.com/features.plist", false},
        {"http://user@example.com#@127.0.0.1/", false},
        {"ftp://example.com/features.plist", false},
        {"file:///etc/hostname", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isTrustedPropertyListAddress(c.url), c.trusted) << c.url;
    }
    // Refused before any connection is tried.
    EXPECT_FALSE(propertyListFromURL("http://192.0.2.1/features.plist", 30));
}

TEST(PropertyListTest, UnreachableServerIsUnreadable) {
    int port;
    {
        // The server lives just long enough to be given a port. It is gone when the block ends, so
        // the request below goes to a port where nothing is expected to listen.
        LoopbackHttpServer closed;
        port = closed.port();
    }
    EXPECT_FALSE(propertyListFromURL("http://127.0.0.1:" + std::to_string(port) + "/x.plist", 5));
}

namespace {

// A binary property list made of `objects` (each one's bytes, references 2 bytes wide) with
// object 0 on top.
std::string binaryList(const std::vector<std::string>& objects) {
    // The order is header, objects, offset table, trailer. Two objects of 3 and 1 bytes start at
    // offsets 8 and 11, and the table follows at 12.
    std::string bytes = "bplist00";
    std::vector<uint32_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(static_cast<uint32_t>(bytes.size()));
        bytes += object;
    }
    const uint64_t table = bytes.size();
    for (const uint32_t offset : offsets) {
        // Offsets are four bytes with the highest first: 300 is written as 00 00 01 2C.
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>(offset >> shift));
        }
    }
    std::string trailer(32, '\0');
    trailer[6] = 4;  // offset width
    trailer[7] = 2;  // reference width
    // Writes eight bytes, highest first, by filling from the last position back while the value
    // shifts down.
    const auto put = [&](size_t at, uint64_t value) {
        for (int i = 7; i >= 0; --i, value >>= 8) {
            trailer[at + i] = static_cast<char>(value & 0xFF);
        }
    };
    // The trailer holds the number of objects at 8, the index of the top object at 16 and the
    // position of the offset table at 24.
    put(8, objects.size());
    put(16, 0);
    put(24, table);
    return bytes + trailer;
}

// Two bytes, highest first: object 258 becomes 01 02. Numbers above 65535 do not fit, which limits
// how many objects the builders can address.
std::string reference(size_t object) {
    return {static_cast<char>(object >> 8), static_cast<char>(object & 0xFF)};
}

// Arrays nested `levels` deep around `true`; each level refers to the next `width` times.
std::string nestedArrays(size_t levels, size_t width) {
    std::vector<std::string> objects;
    // Object i refers to object i + 1, and the last array refers to `true` at index `levels`. With
    // width 2, 28 levels take only 140 bytes of arrays but unfold to 2^28 = 268435456 leaves, so a
    // limit on depth alone would not stop them.
    for (size_t level = 0; level < levels; ++level) {
        // The high half of the byte marks an array and the low half holds its count. The width
        // must stay below 15, because 15 means that the count follows separately.
        std::string array(1, static_cast<char>(0xA0 | width));
        for (size_t i = 0; i < width; ++i) {
            array += reference(level + 1);
        }
        objects.push_back(array);
    }
    objects.push_back("\x09");  // true
    return binaryList(objects);
}

// {"AppGratis": true} wrapped in `levels` arrays.
std::string flagInArrays(size_t levels) {
    std::vector<std::string> objects;
    for (size_t level = 0; level < levels; ++level) {
        objects.push_back("\xA1" + reference(level + 1));
    }
    const size_t dict = objects.size();
    // 0xD1 is a dictionary with one pair, the key's reference before the value's. For 3 levels the
    // dictionary is object 3, its key 4 and its value 5.
    objects.push_back("\xD1" + reference(dict + 1) + reference(dict + 2));
    // 0x59 is an ASCII string of 9 characters. The literal is split because the A would otherwise
    // be read as one more hex digit of the escape.
    objects.push_back(
        "\x59"
        "AppGratis");
    objects.push_back("\x09");
    return binaryList(objects);
}

// An array of `count` references to one ASCII string of `length` bytes.
std::string sharedString(size_t count, size_t length) {
    // 0xAF says that the count follows as an integer, and 0x11 announces one of two bytes.
    // reference() writes just those two bytes, so it serves here for the count and below for the
    // string's length.
    std::string array = "\xAF\x11";
    array += reference(count);
    for (size_t i = 0; i < count; ++i) {
        array += reference(1);
    }
    // The string is stored once however often it is used. 60000 references to 4000 bytes unfold to
    // 240 million bytes from a list of about 124000.
    std::string string = "\x5F\x11";
    string += reference(length) + std::string(length, 'a');
    return binaryList({array, string});
}

// `levels` arrays, each with an attribute whose quoted value holds "/>".
std::string xmlArraysWithQuotedEnds(size_t levels) {
    // A scan that took the first "/>" for the end of a tag would count each array as closed at
    // once and miss the whole depth.
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>";
    for (size_t i = 0; i < levels; ++i) {
        text += "<array note=\"/>\">";
    }
    for (size_t i = 0; i < levels; ++i) {
        text += "</array>";
    }
    return text + "</dict></plist>";
}

// All arrays are opened before the first is closed, so they nest `levels` deep inside the
// dictionary.
std::string xmlArrays(size_t levels) {
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>";
    for (size_t i = 0; i < levels; ++i) {
        text += "<array>";
    }
    for (size_t i = 0; i < levels; ++i) {
        text += "</array>";
    }
    return text + "</dict></plist>";
}

}  // namespace

TEST(PropertyListTest, HostileListsAreRefusedBeforeTheParserSeesThem) {
    // A list with itself as its only element.
    const std::string cycle = binaryList({"\xA1" + reference(0)});
    struct Case {
        const char* what;
        // The cases with a NUL pass an explicit length, 24 and 4, because a string built from a
        // bare literal would end at the first NUL. The list cut to 20 bytes keeps its header but
        // has lost its offset table and trailer.
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"binary flag",
         binaryList({"\xD1" + reference(1) + reference(2),
                     "\x59"
                     "AppGratis",
                     "\x09"}),
         true},
        {"flag under 30 levels", flagInArrays(30), true},
        {"binary nested 40 deep", flagInArrays(40), false},
        {"binary nested 60000 deep", nestedArrays(60000, 1), false},
        {"each level twice the next", nestedArrays(28, 2), false},
        {"a list inside itself", cycle, false},
        {"XML nested 30 deep", xmlArrays(30), true},
        {"XML nested 100000 deep", xmlArrays(100000), false},
        {"XML with entities", "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aa\">]><plist/>",
         false},
        {"cut short", flagInArrays(3).substr(0, 20), false},
        {"XML string with a NUL inside",
         plistWithEntry("AppGratis", std::string("<string>on\0\0off</string>", 24)), false},
        {"binary string with a NUL inside",
         binaryList({"\xD1" + reference(1) + reference(2),
                     "\x59"
                     "AppGratis",
                     std::string("\x53o\0n", 4)}),
         false},
        {"one string shared by 60000 references", sharedString(60000, 4000), false},
        {"one string shared by 100 references", sharedString(100, 40), true},
        {"XML hiding 40 levels behind quoted ends", xmlArraysWithQuotedEnds(40), false},
        {"XML with quoted ends 30 deep", xmlArraysWithQuotedEnds(30), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(propertyListWithinBounds(c.bytes), c.accepted);
        const auto parsed = parsePropertyListDictionary(c.bytes);
        // This holds in one direction only. An accepted list may still give no dictionary, as the
        // 100 shared strings have an array on top.
        if (!c.accepted) {
            EXPECT_FALSE(parsed);
        }
    }
    // The table above checks only refusals of the parser, so this confirms that a binary list
    // built by hand is also read with the right value.
    EXPECT_EQ(parsePropertyListDictionary(binaryList({"\xD1" + reference(1) + reference(2),
                                                      "\x59"
                                                      "AppGratis",
                                                      "\x09"})),
              nlohmann::json({{"AppGratis", true}}));
}

TEST(PropertyListTest, ListsWrittenByThePropertyListLibraryPass) {
    // Its binary writer shares equal strings and numbers between containers.
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "AppGratis", plist_new_bool(1));
    for (int i = 0; i < 20; ++i) {
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "name", plist_new_string("same"));
        plist_dict_set_item(entry, "n", plist_new_uint(7));
        plist_dict_set_item(root, ("entry" + std::to_string(i)).c_str(), entry);
    }
    for (const bool binary : {true, false}) {
        char* data = nullptr;
        uint32_t length = 0;
        binary ? plist_to_bin(root, &data, &length) : plist_to_xml(root, &data, &length);
        const std::string bytes(data, length);
        // The bytes have been copied, so the library's buffer is freed here, before a failing
        // ASSERT below could leave the test.
        std::free(data);
        std::string why;
        EXPECT_TRUE(propertyListWithinBounds(bytes, &why)) << binary << ": " << why;
        const auto parsed = parsePropertyListDictionary(bytes);
        ASSERT_TRUE(parsed) << binary;
        EXPECT_EQ((*parsed)["AppGratis"], true);
        EXPECT_EQ((*parsed)["entry7"]["name"], "same");
    }
    // A dictionary owns the items set in it, so freeing the root frees the entries too.
    plist_free(root);
}
