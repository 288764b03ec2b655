// Finds the cell of a mesh that holds a point.
#pragma once

#include <atomic>
#include <mutex>

#include "engine/domain/box_tree.h"
#include "engine/element/element.h"

namespace quorvex {

class CoreMesh;

/// A tree of the cells' boxes, rebuilt when the mesh's revision has changed. Several threads may
/// search at once, each with its own element, while the mesh stands still.
class finder {
 public:
  explicit finder(const CoreMesh& mesh) : mesh_(mesh) {}

  void build_finder() const;
  /// Forces a rebuild; for use after nodes have moved.
  void clear() { built_for_ = kNever; }
  /// The cell in which the point's smallest local coordinate is largest, when that exceeds
  /// -tolerance. Otherwise 0, or with `nearest` the negated nearest cell. Unless the result is 0
  /// the element holds that cell, with its locator at the point.
  int find_cell(Element& element, const DPoint3& point, bool nearest, double tolerance) const;

 private:
  static constexpr long kNever = -1;

  const CoreMesh& mesh_;
  mutable BoxTree tree_;
  mutable std::atomic<long> built_for_ = kNever;
  mutable std::mutex building_;
};

}  // namespace quorvex
