#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <optional>

#include "platform/NotificationCenter.h"

namespace nembrix {

inline constexpr const char* kApplicationDidReceiveMemoryWarningNotification =
    "ApplicationDidReceiveMemoryWarning";

// Keeps values (pictures, usually) that can be made again, within a number of entries and a total
// cost; beyond either, the entries used least recently go first. A memory warning empties it.
// Safe to use from any thread; make and destroy it on the main thread, which hears the warning.
template <class Key, class Value>
class Cache {
  public:
    // 0: no limit.
    explicit Cache(size_t countLimit = 0, size_t totalCostLimit = 0)
        : countLimit_(countLimit), costLimit_(totalCostLimit) {
        NotificationCenter::defaultCenter().addObserver(
            this, kApplicationDidReceiveMemoryWarningNotification,
            [this](const Notification&) { removeAllObjects(); });
    }
    ~Cache() { NotificationCenter::defaultCenter().removeObserver(this); }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // The value, which now counts as just used; none when it is not (or no longer) held.
    std::optional<Value> objectForKey(const Key& key) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end())
            return std::nullopt;
        order_.splice(order_.end(), order_, it->second);
        return it->second->value;
    }

    void setObject(const Key& key, Value value, size_t cost = 0) {
        std::lock_guard lock(mutex_);
        eraseLocked(key);
        order_.push_back({key, std::move(value), cost});
        index_[key] = std::prev(order_.end());
        totalCost_ += cost;
        // The newest entry stays even when it alone is over the cost limit.
        while (order_.size() > 1 && ((countLimit_ && order_.size() > countLimit_) ||
                                     (costLimit_ && totalCost_ > costLimit_)))
            eraseLocked(order_.front().key);
    }

    void removeObjectForKey(const Key& key) {
        std::lock_guard lock(mutex_);
        eraseLocked(key);
    }

    void removeAllObjects() {
        std::lock_guard lock(mutex_);
        order_.clear();
        index_.clear();
        totalCost_ = 0;
    }

    size_t count() const {
        std::lock_guard lock(mutex_);
        return order_.size();
    }
    size_t totalCost() const {
        std::lock_guard lock(mutex_);
        return totalCost_;
    }
    size_t countLimit() const { return countLimit_; }

  private:
    struct Entry {
        Key key;
        Value value;
        size_t cost;
    };
    void eraseLocked(const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end())
            return;
        totalCost_ -= it->second->cost;
        order_.erase(it->second);
        index_.erase(it);
    }

    size_t countLimit_, costLimit_;
    mutable std::mutex mutex_;
    std::list<Entry> order_;  // least recently used first
    std::map<Key, typename std::list<Entry>::iterator> index_;
    size_t totalCost_ = 0;
};

}  // namespace nembrix
