#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nembrix {

struct Notification {
    std::string name;
    const void* object = nullptr;
    std::map<std::string, std::any> userInfo;
};

// Named broadcasts on the main thread. Observers are grouped by an owner key so a screen can
// remove all of its handlers at once when it goes away.
class NotificationCenter {
  public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // `object` null: any sender.
    void addObserver(const void* owner, const std::string& name, Handler handler,
                     const void* object = nullptr);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);
    void post(const Notification& notification);
    void post(const std::string& name, const void* object = nullptr) { post({name, object, {}}); }
    size_t observerCount(const std::string& name) const;

  private:
    struct Entry {
        uint64_t id;
        const void* owner;
        std::string name;
        const void* object;
        Handler handler;
    };
    std::vector<Entry> entries_;
    uint64_t nextId_ = 0;
};

}  // namespace nembrix
