// What an add would add to a store opened to read only, which adds nothing:
// a ban the store holds already (held) or that this unit counted before is
// left out; every other event counts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>

#include "store.h"

namespace qev::store {

class CountedBans {
public:
    template <typename Held>
    std::uint64_t Count(std::span<const Event> events, Held held) {
        std::uint64_t added = 0;
        for (const Event& event : events) {
            std::string key;
            if (event.kind == static_cast<int>(EventKind::BanLine))
                key = "line " + event.line;
            else if (event.id && event.ends)
                key = "record " + std::to_string(*event.id) + " " + std::to_string(*event.ends);
            if (!key.empty() && (held(event) || !counted_.insert(std::move(key)).second)) continue;
            ++added;
        }
        return added;
    }
    // A new unit counts anew.
    void Clear() { counted_.clear(); }

private:
    std::unordered_set<std::string> counted_;
};

}  // namespace qev::store
