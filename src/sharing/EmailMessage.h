#pragma once

#include <ctime>
#include <string>

#include "common/AtomicFile.h"

namespace nembrix {

struct EmailContent {
    std::string subject;
    // Plain text; it goes into the HTML body escaped.
    std::string text;
    Bytes jpeg;
    std::string attachmentName = "picture.jpg";
    std::time_t date = 0;
};

// A complete unsent MIME message, ready to be saved as .eml: multipart/mixed with the text as a
// UTF-8 HTML part and the picture as a base64 image/jpeg attachment. The subject is made one line
// (headerSafeText) and encoded as RFC 2047 words when it is not plain ASCII, so no text can
// start a header of its own.
std::string composeEmail(const EmailContent& content);

// `text` as one header line: line breaks, tabs and other control characters become spaces,
// invalid UTF-8 is repaired, and the ends are trimmed.
std::string headerSafeText(const std::string& text);

}  // namespace nembrix
