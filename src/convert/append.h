// Appends the elements of one vector to another, moving them.
#pragma once

#include <utility>
#include <vector>

namespace vantorel {

template <class T>
void append_moved(std::vector<T>& to, std::vector<T>&& from) {
  if (to.empty()) {
    to = std::move(from);
    return;
  }
  to.reserve(to.size() + from.size());
  for (auto& x : from) to.push_back(std::move(x));
}

}  // namespace vantorel
