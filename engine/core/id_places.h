// Where each id stands in a list of records, found by its hash while the list itself keeps the ids: no
// id is copied, so indexing tens of thousands of records costs a hash each and one allocation in all.
// `idAt(place)` gives the id at a place ("" past the end or for a record without one); the first place
// of an id wins. The list's ids must not change while the index is in use; a place found may be checked
// by the caller against a list changed behind the index's back. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace lorva {

class IdPlaces {
 public:
  static constexpr size_t npos = SIZE_MAX;

  // Indexes places 0 … count−1 (records without an id are left out).
  template <class IdAt>
  void build(size_t count, IdAt idAt) {
    size_t capacity = 16;
    while (capacity < 2 * count + 2) capacity *= 2;
    slots_.assign(capacity, 0);
    used_ = 0;
    for (size_t place = 0; place < count; ++place) add(place, idAt);
  }

  // Adds a place (a record appended to the list) unless its id already has one.
  template <class IdAt>
  void add(size_t place, IdAt idAt) {
    std::string_view id = idAt(place);
    if (id.empty()) return;
    if (2 * (used_ + 1) > slots_.size()) {
      std::vector<std::uint32_t> old = std::move(slots_);
      slots_.assign(old.size() * 2, 0);
      used_ = 0;
      for (std::uint32_t slot : old)
        if (slot) add(slot - 1, idAt);
    }
    for (size_t i = std::hash<std::string_view>()(id) & mask();; i = (i + 1) & mask()) {
      if (!slots_[i]) {
        slots_[i] = static_cast<std::uint32_t>(place + 1);
        ++used_;
        return;
      }
      if (idAt(slots_[i] - 1) == id) return;
    }
  }

  // The first place of the id, or npos.
  template <class IdAt>
  size_t find(std::string_view id, IdAt idAt) const {
    if (id.empty() || slots_.empty()) return npos;
    for (size_t i = std::hash<std::string_view>()(id) & mask(); slots_[i]; i = (i + 1) & mask())
      if (idAt(slots_[i] - 1) == id) return slots_[i] - 1;
    return npos;
  }

  bool empty() const { return slots_.empty(); }

 private:
  size_t mask() const { return slots_.size() - 1; }
  std::vector<std::uint32_t> slots_;  // place + 1; 0 is free
  size_t used_ = 0;
};

}  // namespace lorva
