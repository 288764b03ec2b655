// The plan view as a planar graph: paths cut and united so that edges meet only at joints, and the
// patches of ground between them.
#pragma once

#include <vector>

#include "engine/domain/box_tree.h"
#include "engine/domain/records.h"

namespace quorvex {

/// A box tree over the steps of the curve tables of the edges that were live when it was made.
class EdgeSteps {
 public:
  struct Step {
    int edge;
    int index;  ///< it runs from this sample of the edge's table to the next
  };

  EdgeSteps() = default;
  explicit EdgeSteps(const EdgeVector& edges);

  int size() const { return static_cast<int>(steps_.size()); }
  const Step& operator[](int id) const { return steps_[id]; }
  const BoxTree& tree() const { return tree_; }

 private:
  std::vector<Step> steps_;
  BoxTree tree_;
};

/// A connected piece of ground that no edge crosses.
struct Patch {
  LVector edges;            ///< all around it and its holes, signed so that it lies on their left
  LVector regions;          ///< the regions and excludes that contain it, ascending
  double outline_area = 0;  ///< holes included
  int owner = 0;            ///< 1D and 2D: the compartment that fills it
};

struct Layout {
  Vector<Patch> patches;
  EdgeSteps steps;

  /// The patch that holds the point's x and y; 0 outside all.
  int find_patch(const EdgeVector& edges, const DPoint3& point) const;
  /// The x of every crossing of the edges with the line at y up to `x_limit`, with its edge.
  std::vector<std::pair<double, int>> crossings(const EdgeVector& edges, double y,
                                                double x_limit) const;
};

}  // namespace quorvex
