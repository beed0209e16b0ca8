#include "platform/NotificationCenter.h"

#include <algorithm>

namespace nembrix {

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers leave in their destructors, which may run during static
    // teardown (a screen released by another process-wide object).
    static auto& center = *new NotificationCenter;
    return center;
}

void NotificationCenter::addObserver(const void* owner, const std::string& name, Handler handler,
                                     const void* object) {
    entries_.push_back({nextId_++, owner, name, object, std::move(handler)});
}

void NotificationCenter::removeObserver(const void* owner) {
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    std::erase_if(entries_, [&](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::post(const Notification& notification) {
    // Handlers may add or remove observers; deliver to those present when posting began and
    // still present when their turn comes.
    std::vector<uint64_t> ids;
    for (auto& e : entries_) {
        if (e.name == notification.name && (!e.object || e.object == notification.object))
            ids.push_back(e.id);
    }
    for (uint64_t id : ids) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.id == id; });
        if (it == entries_.end())
            continue;
        auto handler = it->handler;
        handler(notification);
    }
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.name == name; });
}

}  // namespace nembrix
