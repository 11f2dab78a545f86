// Room for a large list at once as address space: a page costs memory only
// when an element is written to it, and a list that fits never moves its
// elements (no copy, no second buffer at the peak).
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace vorsa {

template <typename T>
void reserveAhead(std::vector<T>& list, size_t iCount) {
  if (list.capacity() >= iCount) return;
  try {
    list.reserve(iCount);
  } catch (const std::bad_alloc&) {
    // A system that grants no address space ahead: the list grows as it goes.
  } catch (const std::length_error&) {
  }
}

}  // namespace vorsa
