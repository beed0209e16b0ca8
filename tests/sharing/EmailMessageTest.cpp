/*
 * Composes e-mails and reads them back through readMessage, so the checks see what a MIME parser
 * sees and not just the composed text. Difficult subjects must neither add headers nor harm the
 * parts, markup in the text must be escaped in the HTML part, and headerSafeText is also checked
 * on its own.
 */
#include <gtest/gtest.h>

#include "sharing/EmailMessage.h"
#include "sharing/MimeReader.h"

namespace nembrix {
namespace {

// 7919 is odd, so the products modulo 256 run through all byte values: 0, 239, 222 and so on. That
// includes zeros, line breaks and bytes above 0x7f, which get through a mail only if the part is
// encoded properly.
Bytes someJpegLikeBytes() {
    Bytes bytes;
    for (int i = 0; i < 5000; ++i) {
        bytes.push_back(static_cast<uint8_t>((i * 7919) % 256));
    }
    return bytes;
}

// Whatever the subject holds, the message keeps its own headers, the subject reads back as one
// line, and the picture part's bytes are exactly the picture's.
TEST(EmailMessage, SubjectsOfAnyKindAreEncodedSafely) {
    // Each control character turns into one space, so "\r\n" leaves two, and the ends are trimmed.
    // Each byte that is not valid UTF-8 becomes U+FFFD, which is ef bf bd in UTF-8.
    struct Case {
        const char* subject;
        const char* readBack;
    } cases[] = {
        {"Created in Nembrix \n", "Created in Nembrix"},
        {"Grüße aus Zürich ☀", "Grüße aus Zürich ☀"},
        {"Hi\r\nBcc: someone@example.org", "Hi  Bcc: someone@example.org"},
        {"Line\nContent-Type: text/plain\n\nbody", "Line Content-Type: text/plain  body"},
        {"Tab\there", "Tab here"},
        {"\xff\xfe broken", "\xef\xbf\xbd\xef\xbf\xbd broken"},
    };
    const Bytes jpeg = someJpegLikeBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        const std::string message = composeEmail({c.subject, c.subject, jpeg, "Nembrix.jpg", 0});
        const ReadMessage read = readMessage(message);
        ASSERT_TRUE(read.parsed);
        EXPECT_EQ(read.subject, c.readBack);
        // No header of its own: every header line is one the writer made.
        EXPECT_EQ(read.headers.find("\nBcc:"), std::string::npos);
        EXPECT_EQ(read.headers.find("\nContent-Type: text/plain"), std::string::npos);
        // Read as unsigned, since a signed char above 0x7f would be negative and pass the
        // comparison.
        for (const unsigned char byte : read.headers) {
            EXPECT_LT(byte, 0x80) << "headers are plain ASCII";
        }
        // Stops here on a wrong count, because the lines below index both parts.
        ASSERT_EQ(read.parts.size(), 2u);
        EXPECT_EQ(read.parts[0].type, "text/html");
        EXPECT_EQ(read.parts[1].type, "image/jpeg");
        EXPECT_EQ(read.parts[1].filename, "Nembrix.jpg");
        EXPECT_EQ(read.parts[1].content, std::string(jpeg.begin(), jpeg.end()));
    }
}

TEST(EmailMessage, TextIsEscapedIntoTheHtmlBody) {
    const std::string message =
        composeEmail({"s", "<b>Fish & chips</b>\nnext", someJpegLikeBytes(), "a.jpg", 0});
    const ReadMessage read = readMessage(message);
    ASSERT_EQ(read.parts.size(), 2u);
    EXPECT_NE(read.parts[0].content.find("&lt;b&gt;Fish &amp; chips&lt;/b&gt;<br>"),
              std::string::npos)
        << read.parts[0].content;
    EXPECT_EQ(read.parts[0].content.find("<b>"), std::string::npos);
}

TEST(EmailMessage, HeaderSafeTextTrimsAndFlattens) {
    // The fields are strings and not char pointers so that the embedded zero byte, given with its
    // length of 3, is part of the input. In the last case 0x7f becomes a space and is then trimmed
    // away.
    const struct {
        std::string in, out;
    } cases[] = {{"", ""},
                 {" \r\n ", ""},
                 {"a\nb", "a b"},
                 {std::string("a\0b", 3), "a b"},
                 {"\x7f x", "x"}};
    for (const auto& c : cases) {
        EXPECT_EQ(headerSafeText(c.in), c.out);
    }
}

}  // namespace
}  // namespace nembrix
