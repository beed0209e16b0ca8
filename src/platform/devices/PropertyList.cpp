/*
 * Turns a property list, given as bytes or fetched from a URL, into a JSON object. A fetch first
 * checks the address, then downloads the body with libcurl on a short-lived thread and passes it
 * to the same parser that callers can use directly. The parser checks size and structure before
 * libplist reads the bytes, then converts the node tree recursively. A refused address, a failed
 * transfer or a root that is not a dictionary gives nullopt.
 */
#include "platform/devices/PropertyList.h"

#include <cstdlib>
#include <memory>
#include <thread>

#include <curl/curl.h>
#include <plist/plist.h>

#include "common/Log.h"
#include "platform/devices/PropertyListBounds.h"

namespace nembrix {

namespace {

// 1 MiB, applied to the growing download as well as to bytes handed straight to the parser.
constexpr size_t kMaxPropertyListBytes = size_t(1) << 20;

// Takes over a string allocated by libplist and frees it after copying; null becomes an empty
// string.
std::string takeString(char* text) {
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

// Data nodes give nullopt (they are left out of their container).
std::optional<nlohmann::json> toJson(plist_t node, int depth = 0) {
    // Bounds the recursion. The root has depth 0, so nodes down to depth 64 are converted and
    // deeper ones are left out like data nodes.
    if (depth > 64)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return nlohmann::json(value != 0);
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return nlohmann::json(value);
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return nlohmann::json(value);
        }
        case PLIST_DATE: {
            int32_t seconds = 0, microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            // Both parts become one number: 10 s and 500000 microseconds give 10.5.
            return nlohmann::json(seconds + microseconds / 1e6);
        }
        case PLIST_STRING: {
            char* text = nullptr;
            plist_get_string_val(node, &text);
            return nlohmann::json(takeString(text));
        }
        case PLIST_ARRAY: {
            nlohmann::json array = nlohmann::json::array();
            // An item left out leaves no gap, so later items move down: a list of string, data,
            // string becomes an array of two.
            for (uint32_t i = 0, n = plist_array_get_size(node); i < n; ++i)
                if (auto item = toJson(plist_array_get_item(node, i), depth + 1))
                    array.push_back(std::move(*item));
            return array;
        }
        case PLIST_DICT: {
            nlohmann::json object = nlohmann::json::object();
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                // A null value marks the end of the dictionary, the only way out of this loop.
                if (!value) {
                    std::free(key);
                    break;
                }
                std::string name = takeString(key);
                if (auto item = toJson(value, depth + 1))
                    object[name] = std::move(*item);
            }
            // The iterator was allocated for the caller, while the value nodes still belong to the
            // tree.
            std::free(it);
            return object;
        }
        default:
            return std::nullopt;
    }
}

// libcurl may call this many times for one body. The sum is tested before appending, so the body
// never passes the limit, and one of exactly 1 MiB is still accepted.
size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    if (body->size() + size * count > kMaxPropertyListBytes)
        return 0;  // ends the transfer with an error
    body->append(data, size * count);
    return size * count;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Declared ahead because propertyListFromURL() calls it before its definition.
CURLcode fetch(const std::string& url, double timeoutSeconds, std::string& body);

}  // namespace

std::optional<nlohmann::json> parsePropertyListDictionary(const std::string& bytes) {
    // The upper limit also means the cast to uint32_t below loses nothing.
    if (bytes.empty() || bytes.size() > kMaxPropertyListBytes)
        return std::nullopt;
    // The parser follows nesting and references as the bytes say: its input is checked first.
    std::string why;
    if (!propertyListWithinBounds(bytes, &why)) {
        ESLog("Property list refused: %s", why.c_str());
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
    if (!root)
        return std::nullopt;
    std::optional<nlohmann::json> result;
    if (plist_get_node_type(root) == PLIST_DICT)
        result = toJson(root);
    // The JSON values are copies, so the tree can go before the result is returned.
    plist_free(root);
    return result;
}

bool isTrustedPropertyListAddress(const std::string& url) {
    // The prefix is compared case-sensitively, so an address written with HTTPS in capitals is
    // refused.
    if (url.rfind("https://", 0) == 0)
        return true;
    if (url.rfind("http://", 0) != 0)
        return false;
    // The host is taken from libcurl's URL parser instead of being cut out of the text, so a port
    // does not disturb the comparison: localhost:8080 gives localhost.
    std::unique_ptr<CURLU, void (*)(CURLU*)> parsed(curl_url(), curl_url_cleanup);
    char* host = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return false;
    const std::string name = host;
    curl_free(host);
    return name == "127.0.0.1" || name == "[::1]" || name == "localhost";
}

std::optional<nlohmann::json> propertyListFromURL(const std::string& url, double timeoutSeconds) {
    if (!isTrustedPropertyListAddress(url)) {
        if (!url.empty())
            ESLog("Property list not read: only https addresses are read");
        return std::nullopt;
    }
    // The transfer (and the library's one-time set-up) runs on a thread of its own: the TLS
    // library keeps state per thread, which is released when that thread ends instead of staying
    // with a long-lived caller's thread.
    std::string body;
    CURLcode code = CURLE_FAILED_INIT;
    // The thread writes code and body by reference; both may be read only after the join.
    std::thread transfer([&] { code = fetch(url, timeoutSeconds, body); });
    transfer.join();
    if (code != CURLE_OK) {
        // The address is a setting and may carry a query; only the failure is said.
        ESLog("Property list cannot be read: %s", curl_easy_strerror(code));
        return std::nullopt;
    }
    return parsePropertyListDictionary(body);
}

namespace {
CURLcode fetch(const std::string& url, double timeoutSeconds, std::string& body) {
    // Runs once per process, even with several transfer threads at the same time; a failure is
    // remembered and makes later fetches fail too.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return CURLE_FAILED_INIT;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return CURLE_FAILED_INIT;
    // The default of 15 s becomes 15000 ms. The same figure limits the connection phase and the
    // transfer as a whole, so the two do not add up.
    const long timeoutMs = long(timeoutSeconds * 1000);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect leaves for another server: only https.
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 3L);
    // Without this, a status of 400 or above would count as success and the error page would go to
    // the parser.
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for its timeouts, as a transfer outside the main thread
    // requires.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    return curl_easy_perform(curl.get());
}
}  // namespace

}  // namespace nembrix
