/*
 * Renders a path by collecting nodes from the innermost up through parent links, then joining them
 * root first.
 */
#include "de/path.h"

namespace vantorel {

std::string render_path(const PathNode* node) {
  // With no node the path is the root, rendered as ".".
  if (!node) return ".";
  std::vector<const PathNode*> chain;
  for (const PathNode* n = node; n; n = n->parent) chain.push_back(n);
  std::string out;
  bool first = true;
  // For example, key a, then index 2, then key b renders as a.2.b.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!first) out += '.';
    first = false;
    switch ((*it)->kind) {
      case PathNode::Kind::Key:
        out += (*it)->key;
        break;
      case PathNode::Kind::Index:
        out += std::to_string((*it)->index);
        break;
      case PathNode::Kind::Some:
        out += '?';
        break;
    }
  }
  return out;
}

}  // namespace vantorel
