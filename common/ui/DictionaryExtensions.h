#pragma once

#include <utility>

namespace Assets::Common::Scripts::Extensions {

class DictionaryExtensions {
public:
    DictionaryExtensions() = delete;

    // Afterwards the key maps to the value, whether or not it was present.
    template <class Map, class Key, class Value>
    static void AddOrReplace(Map& dictionary, Key&& key, Value&& value) {
        dictionary.insert_or_assign(std::forward<Key>(key), std::forward<Value>(value));
    }
};

} // namespace Assets::Common::Scripts::Extensions
