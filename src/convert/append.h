// Appends the elements of one vector to another, moving them.
#pragma once

#include <iterator>
#include <utility>
#include <vector>

namespace vantorel {

// The vector grows geometrically, as push_back does: a list built by many appends stays linear.
template <class T>
void append_moved(std::vector<T>& to, std::vector<T>&& from) {
  if (to.empty()) {
    to = std::move(from);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace vantorel
