/*
 * Serves canned HTTP answers to the test's own process or its children from a background thread.
 * The constructor binds and starts the thread, which polls for connections and handles them one at
 * a time, so a slow client delays the next. The answer table is shared with the test under a
 * mutex, while the stop flag and request count are atomic.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace nembrix {

// A tiny HTTP server on 127.0.0.1 at a free port, answering GET requests by path from a table
// (404 otherwise). Each connection gets one answer and is closed. Waits are bounded by poll()
// time-outs, so a test never hangs on it; the destructor stops it.
class LoopbackHttpServer {
  public:
    struct Answer {
        int status = 200;
        std::string body;
    };

    // If any step fails, the port stays 0 and no thread starts, which the destructor copes with.
    LoopbackHttpServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free one; getsockname then reads back which it was.
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackHttpServer() {
        // The order matters: the thread must see the flag and be joined before the socket it polls
        // is closed.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // May be called while the server runs; later requests for the path get the new answer.
    void setAnswer(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    int requestCount() const { return requests_; }

  private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The short time-out lets an idle thread notice the stop flag within about 50 ms.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0)
                continue;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client) {
        std::string request;
        char buffer[4096];
        // Reads up to the blank line that ends the headers, or until 64 KiB have come in. A client
        // silent for two seconds is dropped uncounted.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                return;
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, size_t(n));
        }
        // Counted before the reply goes out, so a client that has its answer finds the request
        // included, even a 404.
        ++requests_;
        // For "GET /a HTTP/1.1" the first space is at 3, so the path starts at 4 and ends before
        // the space at 6, giving "/a". A query string stays part of it.
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        Answer reply{404, "not found"};
        {
            // The answer is copied so that the lock is not held while sending.
            std::lock_guard lock(mutex_);
            if (auto it = answers_.find(path); it != answers_.end())
                reply = it->second;
        }
        std::string response = "HTTP/1.1 " + std::to_string(reply.status) +
                               " X\r\nContent-Length: " + std::to_string(reply.body.size()) +
                               "\r\nConnection: close\r\n\r\n" + reply.body;
        for (size_t sent = 0; sent < response.size();) {
            // One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
            // connection into an error instead of a signal that would end the test.
            ssize_t n =
                ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += size_t(n);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::thread thread_;
};

// A property list dictionary with one boolean or string entry, as XML.
inline std::string plistWithEntry(const std::string& key, const std::string& valueElement) {
    // Both parts are inserted as they are, so the value must be a complete XML element and the key
    // already escaped.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\"><dict><key>" +
           key + "</key>" + valueElement + "</dict></plist>\n";
}

}  // namespace nembrix
