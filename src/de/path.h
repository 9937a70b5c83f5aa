// Key-path tracking of undeclared keys on the text route. Nodes live on the
// reader's stack; the text of a path is only rendered when a key is reported.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

struct PathNode {
  enum class Kind : uint8_t { Key, Index, Some };
  const PathNode* parent;
  Kind kind;
  std::string_view key;
  size_t index = 0;
};

// Steps joined by "." from the root; array elements as bare indices, a present
// optional value as "?".
std::string render_path(const PathNode* node);

}  // namespace vantorel
