#include "engine/meshgen/smoothing2d.h"

#include "baselib/geometry/planes.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/core_refine.h"
#include "engine/meshgen/relaxer.h"

namespace quorvex {
namespace {

constexpr double kTolerance = 0.01;
constexpr int kMostSweeps = 20;
constexpr int kMostPasses = 5;

/// Area over the sum of the squared sides; negative when the triangle is inverted in plan.
double quality(const DPoint3& a, const DPoint3& b, const DPoint3& c) {
  const DPoint3 normal = triangle_normal(a, b, c);
  return (normal.z > 0 ? 1 : -1) * norm(normal) /
         (dot(b - a, b - a) + dot(c - b, c - b) + dot(a - c, a - c));
}

class Smoother {
 public:
  Smoother(CompMesh& mesh, const std::vector<LocalSpacing>& spacings)
      : mesh_(mesh), spacings_(spacings) {}

  void relax_by_type(int kind) {
    if (kind == RelaxKind::minimise && mesh_.space_dimension == 2) {
      const Vector<DPoint3> before = mesh_.POS;
      Relaxer().relax2(mesh_, 0, kTolerance);
      if (all_positive()) return;
      mesh_.POS = before;
    }
    stretch_mesh();
  }

  void renew_scales() {
    for (int node = 1; node <= mesh_.nodes(); ++node)
      if (is_free(node)) mesh_.SCALE[node] = spacing_of(node).bspace_feature(mesh_.POS[node]);
  }

  int scan_legs2() {
    int changes = 0;
    for (int cell = 1; cell <= mesh_.cells(); ++cell)
      if (mesh_.cell_live(cell) && !is_protected(mesh_.CELLREG[cell]))
        changes += split_if_long(cell) || flip(cell, 1) || flip(cell, 2) || flip(cell, 3);
    return changes;
  }

 private:
  bool is_protected(int region) const {
    return mesh_.domain && mesh_.domain->regions[region].copies_below;
  }
  bool is_free(int node) const {
    return mesh_.node_live(node) && mesh_.NODEKIND[node] == NodeKind::interior &&
           !is_protected(mesh_.NBDID[node]);
  }
  const LocalSpacing& spacing_of(int node) const { return spacings_[mesh_.NBDID[node] - 1]; }
  double quality_of(int cell) const {
    return quality(mesh_.corner(cell, 1), mesh_.corner(cell, 2), mesh_.corner(cell, 3));
  }

  bool all_positive() const {
    for (int cell = 1; cell <= mesh_.cells(); ++cell)
      if (mesh_.cell_live(cell) && !(quality_of(cell) > 0)) return false;
    return true;
  }

  double worst_around(int node) const {
    double worst = 1;
    for (int cell : mesh_.NODECELLS[node]) worst = std::min(worst, quality_of(cell));
    return worst;
  }

  /// Moves the node to the surface near a point, unless its worst cell then falls below `least`.
  void try_move(int node, DPoint3 point, double least) {
    spacing_of(node).surface().push_to_zero(point, mesh_.SCALE[node]);
    std::swap(mesh_.POS[node], point);
    if (!(worst_around(node) >= least)) mesh_.POS[node] = point;
  }

  void stretch_mesh() {
    LVector others;
    for (int sweep = 0; sweep < kMostSweeps; ++sweep) {
      double sum = 0;
      int count = 0;
      for (int node = 1; node <= mesh_.nodes(); ++node) {
        if (!is_free(node)) continue;
        mesh_.node_link_edges(others, node);
        DPoint3 mean;
        double weight = 0;
        for (int other : others) {
          mean += mesh_.POS[other] / mesh_.SCALE[other];
          weight += 1 / mesh_.SCALE[other];
        }
        const DPoint3 before = mesh_.POS[node];
        try_move(node, mean / weight, worst_around(node));
        const DPoint3 move = (mesh_.POS[node] - before) / mesh_.SCALE[node];
        sum += dot(move, move);
        ++count;
      }
      mesh_.test_interrupt();
      if (sum <= count * kTolerance * kTolerance) return;
    }
  }

  bool split_if_long(int cell) {
    double longest = 0, sizes = 0;
    for (int k = 1; k <= 3; ++k) {
      longest = std::max(longest, mesh_.side_length(cell, k));
      sizes += mesh_.SCALE[mesh_.NODIX[cell][k]];
    }
    if (longest <= 2 * sizes / 3) return false;
    print_to(thread_context().out, "SUBDIVIDE %d\n", cell);
    const int old_nodes = mesh_.nodes();
    CoreRefine2d::subdivide2(mesh_, cell, true);
    for (int node = old_nodes + 1; node <= mesh_.nodes(); ++node)
      if (is_free(node)) try_move(node, mesh_.POS[node], 0);
    return mesh_.nodes() > old_nodes;
  }

  /// Swaps side k for the other diagonal when that is much shorter and evens the two areas.
  bool flip(int cell, int k) {
    const int nabor = mesh_.NABOR[cell][k];
    if (nabor <= 0) return false;
    const auto [from, to] = mesh_.side_nodes2(cell, k);
    const int nabor_k = mesh_.facing_side(cell, k);
    const DPoint3 m = mesh_.corner(cell, k), o = mesh_.POS[from], t = mesh_.POS[to];
    const DPoint3 p = mesh_.corner(nabor, nabor_k);
    if (norm(p - m) >= 0.8 * norm(o - t) || mesh_.shared_bdid2(from, to)) return false;
    if (!(quality(m, o, p) > 0 && quality(m, p, t) > 0)) return false;
    const auto balance = [](double a, double b) { return std::min(a, b) / std::max(a, b); };
    if (balance(triangle_area3(m, o, p), triangle_area3(m, p, t)) <=
        balance(triangle_area3(m, o, t), triangle_area3(p, t, o)))
      return false;
    CoreMesh2d::flip_diagonal(mesh_, cell, k, nabor, nabor_k);
    return true;
  }

  CompMesh& mesh_;
  const std::vector<LocalSpacing>& spacings_;
};

}  // namespace

int relax_hooks(CompMesh& mesh, int kind, const std::vector<LocalSpacing>& spacings) {
  TraceScope trace{"NodeFront2D::relax_hooks"};
  Smoother smoother(mesh, spacings);
  mesh.relaxing = true;
  smoother.relax_by_type(kind);
  int total = 0;
  for (int pass = 0; pass < kMostPasses; ++pass) {
    smoother.renew_scales();
    const int changes = mesh.domain ? smoother.scan_legs2() : 0;
    if (changes == 0) break;
    total += changes;
    smoother.relax_by_type(kind);
  }
  mesh.relaxing = false;
  return total;
}

}  // namespace quorvex
