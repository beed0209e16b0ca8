/*
 * Builds a draft mail message in memory with GMime and returns its bytes as a string. composeEmail
 * creates the message, gets the text body from htmlPart and the picture from jpegPart, nests both
 * in a multipart and serialises the whole into a memory stream. GMime objects are held through
 * GObjectPtr; a container keeps its own reference to what is added, so the local one can be
 * dropped at once. Text reaches the body through escapeHtml, and the subject and file name through
 * headerSafeText.
 */
#include "sharing/EmailMessage.h"

#include <gmime/gmime.h>

#include <memory>
#include <mutex>

namespace nembrix {

namespace {

// GMime must be initialised before its other functions are used. composeEmail calls this each
// time, and call_once keeps the set-up to a single run even with several threads.
void initialiseMime() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

// Each input character is looked at once, so the '&' of an entity is not escaped again: "a<b"
// becomes "a&lt;b". HTML folds plain line breaks into spaces, hence the <br>.
std::string escapeHtml(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\n':
                out += "<br>\n";
                break;
            default:
                out += c;
        }
    }
    return out;
}

GObjectPtr<GMimePart> htmlPart(const std::string& text) {
    GObjectPtr<GMimeTextPart> part(g_mime_text_part_new_with_subtype("html"));
    const std::string html = "<html><body><p>" + escapeHtml(text) + "</p></body></html>\n";
    g_mime_text_part_set_text(part.get(), html.c_str());
    g_mime_text_part_set_charset(part.get(), "utf-8");
    g_mime_part_set_content_encoding(GMIME_PART(part.get()),
                                     GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    // The same reference moves to the base type; no count changes.
    return GObjectPtr<GMimePart>(GMIME_PART(part.release()));
}

GObjectPtr<GMimePart> jpegPart(const EmailContent& content) {
    GObjectPtr<GMimePart> part(g_mime_part_new_with_type("image", "jpeg"));
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(
        reinterpret_cast<const char*>(content.jpeg.data()), content.jpeg.size()));
    // DEFAULT says the stream holds raw bytes; the base64 set below is applied when the part is
    // written out.
    GObjectPtr<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part.get(), wrapper.get());
    g_mime_part_set_content_encoding(part.get(), GMIME_CONTENT_ENCODING_BASE64);
    g_mime_part_set_filename(part.get(), headerSafeText(content.attachmentName).c_str());
    return part;
}

}  // namespace

std::string headerSafeText(const std::string& text) {
    std::string flat = text;
    for (char& c : flat) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            c = ' ';
        }
    }
    // NUL bytes are already spaces here, so reading the result back as a C string cuts nothing
    // off.
    char* valid = g_utf8_make_valid(flat.c_str(), static_cast<gssize>(flat.size()));
    std::string line(valid);
    g_free(valid);
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    // "\tHi\n" is " Hi " by now: first is 1, the last non-space is 2, and 2 - 1 + 1 = 2 characters
    // remain.
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

std::string composeEmail(const EmailContent& content) {
    initialiseMime();
    GObjectPtr<GMimeMessage> message(g_mime_message_new(TRUE));
    g_mime_message_set_subject(message.get(), headerSafeText(content.subject).c_str(), "utf-8");
    GDateTime* date = g_date_time_new_from_unix_utc(static_cast<gint64>(content.date));
    g_mime_message_set_date(message.get(), date);
    g_date_time_unref(date);
    // Mail programs open a message marked unsent as a draft the user completes and sends.
    g_mime_object_set_header(GMIME_OBJECT(message.get()), "X-Unsent", "1", nullptr);

    GObjectPtr<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    g_mime_multipart_add(mixed.get(), GMIME_OBJECT(htmlPart(content.text).get()));
    g_mime_multipart_add(mixed.get(), GMIME_OBJECT(jpegPart(content).get()));
    g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));

    GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(message.get()), nullptr, out.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    // The array belongs to the stream, so it is copied before `out` is released.
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

}  // namespace nembrix
