#pragma once
// A sorted list of strings with one object each: ordering and lookup ignore letter case and a
// key that is present already is refused, like the class library's sorted string lists.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/errors.h"

int CompareTextIgnoringCase(std::string_view a, std::string_view b);

template <typename T>
class TSortedStringList {
public:
    struct Entry {
        std::string Key;
        T Object;
    };

    int Count() const { return static_cast<int>(entries_.size()); }
    const Entry& operator[](int index) const {
        if (index < 0 || index >= Count()) throw EStringListError::IndexOutOfBounds(index);
        return entries_[static_cast<std::size_t>(index)];
    }

    // Index of the key, or -1.
    int IndexOf(std::string_view key) const {
        auto it = LowerBound(key);
        return it != entries_.end() && CompareTextIgnoringCase(it->Key, key) == 0
                   ? static_cast<int>(it - entries_.begin())
                   : -1;
    }
    void Add(std::string key, T object) {
        auto it = LowerBound(key);
        if (it != entries_.end() && CompareTextIgnoringCase(it->Key, key) == 0)
            throw EStringListError::Duplicate();
        entries_.insert(it, Entry{std::move(key), std::move(object)});
    }
    void Delete(int index) {
        if (index < 0 || index >= Count()) throw EStringListError::IndexOutOfBounds(index);
        entries_.erase(entries_.begin() + index);
    }

private:
    typename std::vector<Entry>::const_iterator LowerBound(std::string_view key) const {
        return std::lower_bound(entries_.begin(), entries_.end(), key,
                                [](const Entry& e, std::string_view k) {
                                    return CompareTextIgnoringCase(e.Key, k) < 0;
                                });
    }

    std::vector<Entry> entries_;
};
