// The node of an erased entry of a node-based table, kept emptied for the next new key: a table whose entries
// come and go one after another (a transfer per file of a long list) then allocates none.
#pragma once

#include <utility>

namespace vuvodez {

template <class Map>
class SpareNode {
 public:
  // Sets the value under `key`, in the kept node where the key is new and a node is kept.
  template <class Key, class Mapped>
  typename Map::iterator assign(Map& map, Key&& key, Mapped&& value) {
    if (const auto found = map.find(key); found != map.end()) {
      found->second = std::forward<Mapped>(value);
      return found;
    }
    return insert_new(map, std::forward<Key>(key), std::forward<Mapped>(value));
  }

  // The same for a key that the table does not hold.
  template <class Key, class Mapped>
  typename Map::iterator insert_new(Map& map, Key&& key, Mapped&& value) {
    if (!node_) return map.emplace(std::forward<Key>(key), std::forward<Mapped>(value)).first;
    node_.key() = std::forward<Key>(key);
    node_.mapped() = std::forward<Mapped>(value);
    return map.insert(std::move(node_)).position;
  }

  // Erases the entry and keeps its node, emptied.
  void erase(Map& map, typename Map::const_iterator at) {
    typename Map::node_type node = map.extract(at);
    node.key() = {};
    node.mapped() = {};
    node_ = std::move(node);
  }

 private:
  typename Map::node_type node_;
};

}  // namespace vuvodez
