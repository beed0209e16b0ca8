/*
 * Checks how an address handed back by a Facebook login is recognised and read. The scheme must be
 * "fb" followed by the configured identifier; only then are a token, its lifetime or an error
 * taken from the fragment or the query.
 */
#include <gtest/gtest.h>

#include "sharing/FacebookURL.h"

namespace nembrix {
namespace {

const std::string kAppId = "123456789012345";

TEST(FacebookURL, OnlyTheExactSchemeIsACallback) {
    // The near misses differ by one character or lack a part, so a mere prefix comparison would
    // fail on the longer identifier and on the trailing x.
    const struct {
        std::string url;
        bool callback;
    } cases[] = {
        {"fb123456789012345://authorize#access_token=abc", true},
        {"FB123456789012345://authorize", true},    // schemes ignore case
        {"fb1234567890123456://authorize", false},  // longer identifier
        {"fb12345678901234://authorize", false},    // shorter
        {"fb123456789012345x://authorize", false},
        {"fb://authorize", false},
        {"http://fb123456789012345", false},
        {"fb123456789012345", false},  // no scheme at all
        {"", false},
        {":fb123456789012345", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isFacebookCallbackURL(c.url, kAppId), c.callback) << c.url;
    }
    // Without a configured identifier nothing is a callback, not even "fb://".
    EXPECT_FALSE(isFacebookCallbackURL("fb://authorize", ""));
    // The scheme matches this identifier letter for letter, yet it is refused because the
    // identifier is not made of digits.
    EXPECT_FALSE(isFacebookCallbackURL("fbabc://authorize", "abc"));
}

TEST(FacebookURL, TokenAndErrorAreReadFromTheFragmentOrQuery) {
    const std::string scheme = "fb" + kAppId + "://authorize";
    const auto token =
        parseFacebookCallback(scheme + "#access_token=AB%2Dcd_9&expires_in=5183", kAppId);
    ASSERT_TRUE(token);
    // Values are percent-decoded: %2D becomes "-".
    EXPECT_EQ(token->accessToken, "AB-cd_9");
    EXPECT_EQ(token->expiresInSeconds, 5183);

    const auto query = parseFacebookCallback(scheme + "?access_token=xyz", kAppId);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->accessToken, "xyz");
    // A missing lifetime stays unset, which a caller can tell apart from a lifetime of zero.
    EXPECT_FALSE(query->expiresInSeconds);

    const auto error = parseFacebookCallback(scheme + "?error_reason=user_denied", kAppId);
    // A refused login still gives a result, with an empty token and the error filled in, so having
    // a result does not mean being logged in.
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->accessToken.empty());
    EXPECT_EQ(error->error, "user_denied");

    // In order: neither token nor error, an empty token, an escape that decodes to a line break,
    // an escape cut short, characters not allowed in a token, and the scheme of another
    // identifier.
    for (const std::string& rejected :
         {scheme, scheme + "#access_token=", scheme + "#access_token=a%0Ab",
          scheme + "#access_token=a%2", scheme + "#access_token=<script>",
          std::string("fb999999999999999://authorize#access_token=abc")}) {
        EXPECT_FALSE(parseFacebookCallback(rejected, kAppId)) << rejected;
    }
}

}  // namespace
}  // namespace nembrix
