/*
 * Parses a composed message with GMime and copies what the tests compare into plain strings, so
 * that no GMime object outlives the call.
 */
#pragma once

#include <gmime/gmime.h>

#include <string>
#include <vector>

namespace nembrix {

// A message read back with the MIME library: the decoded subject, the raw header block, and each
// leaf part's type and decoded content.
struct ReadMessage {
    // Stays false when the parser yields no message; the other fields are then empty.
    bool parsed = false;
    std::string subject;
    std::string headers;
    struct Part {
        std::string type;
        std::string filename;
        std::string content;
    };
    std::vector<Part> parts;
};

inline ReadMessage readMessage(const std::string& text) {
    // GMime has to be initialised before its other calls. It counts repeated calls, so each read
    // can make its own.
    g_mime_init();
    ReadMessage out;
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(text.data(), text.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    // Released before the null check, so the early return leaks neither of them.
    g_object_unref(parser);
    g_object_unref(stream);
    if (!message) {
        return out;
    }
    out.parsed = true;
    const char* subject = g_mime_message_get_subject(message);
    out.subject = subject ? subject : "";
    // The headers end at the first blank line. Without one, find gives npos and substr keeps the
    // whole text.
    out.headers = text.substr(0, text.find("\n\n"));
    GMimePartIter* iter = g_mime_part_iter_new(GMIME_OBJECT(message));
    do {
        GMimeObject* object = g_mime_part_iter_get_current(iter);
        // In a do-while loop, continue jumps to the condition, so the iterator still moves on past
        // containers such as the multipart itself.
        if (!object || !GMIME_IS_PART(object)) {
            continue;
        }
        GMimePart* part = GMIME_PART(object);
        ReadMessage::Part p;
        // The caller owns this string, so it is copied and then freed.
        char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(object));
        p.type = type;
        g_free(type);
        const char* filename = g_mime_part_get_filename(part);
        p.filename = filename ? filename : "";
        GMimeStream* decoded = g_mime_stream_mem_new();
        // Writing through the wrapper undoes the transfer encoding such as base64.
        g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(part), decoded);
        GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(decoded));
        // The array belongs to the stream, so it is copied before the stream is released; the
        // explicit length keeps zero bytes.
        p.content.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
        g_object_unref(decoded);
        out.parts.push_back(std::move(p));
    } while (g_mime_part_iter_next(iter));
    g_mime_part_iter_free(iter);
    g_object_unref(message);
    return out;
}

}  // namespace nembrix
