#include "engine/solve/boundary_position.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "engine/analysis/problem_context.h"
#include "engine/expr/evaluator.h"
#include "engine/host/front_end.h"

namespace quorvex::fit {
namespace {

std::optional<double> cross_segment(const DPoint3& a, const DPoint3& b, const DPoint3& point,
                                    int axis) {
  const int known = 3 - axis;
  if (point[known] < std::min(a[known], b[known]) || point[known] > std::max(a[known], b[known]))
    return {};
  if (a[known] == b[known]) return a[axis];
  return a[axis] + (point[known] - a[known]) * (b[axis] - a[axis]) / (b[known] - a[known]);
}

std::optional<double> cross_triangle(const DPoint3& a, const DPoint3& b, const DPoint3& c,
                                     const DPoint3& point, int axis) {
  const auto flat = [axis](const DPoint3& p) {
    return DPoint3{p[axis == 1 ? 2 : 1], p[axis == 3 ? 2 : 3], 0};
  };
  LocalCoord at;
  if (!(at.triangle_inside(flat(a), flat(b), flat(c), flat(point)) > -0.001)) return {};
  return at.weighted_sum3(a[axis], b[axis], c[axis]);
}

void boundary_warning_once(const PDEData& problem, int axis) {
  static std::atomic<bool> shown = false;
  if (shown.exchange(true)) return;
  const std::string message = format_text(
      "%cBOUNDARY may be inexact in curved cells.\nCell curvature is ignored.", "XYZ"[axis - 1]);
  if (problem.job.unattended())
    problem.job.debug_print("%s\n", message.c_str());
  else
    front_end().continuedlg("Warning", message);
}

}  // namespace

const std::vector<BoundaryPositions::Side>& BoundaryPositions::sides_of(const FitRecord& record) {
  const CompMesh& mesh = problem_.mesh;
  const std::lock_guard lock{mutex_};
  Selection& selection = selections_[record.number];
  if (selection.revision == mesh.revision) return selection.sides;
  selection = {mesh.revision, {}};
  const BitVector& selected = mesh.dimension == 3 ? record.face_set : record.side_set;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell) || !record.region_set[mesh.CELLREG[cell]]) continue;
    for (int k = 1; k <= mesh.corners(); ++k)
      if (const int id = mesh.cell_side_bdid(cell, k); id > 0 && selected[id])
        selection.sides.push_back({cell, k});
  }
  return selection.sides;
}

double BoundaryPositions::find_bpos(const FitRecord& record, DPoint3 point) {
  const CompMesh& mesh = problem_.mesh;
  const int axis = static_cast<int>(record.op) - static_cast<int>(Op::bxposop) + 1;
  if (mesh.dimension < 2 || axis > mesh.dimension) return 0;
  if (const Tree& given = record.general_tree; given && given->op == Op::pointval) {
    EvaluatorLease evaluator{source_of(problem_)};
    const DPoint3 here = point;
    for (int n = 1; n <= 3; ++n) point[n] = evaluator->eval_at_point(given->leaf(n), here);
  }
  for (const auto [cell, k] : sides_of(record)) {
    const Row<3> nodes = mesh.side_nodes(cell, k);
    const DPoint3 &a = mesh.POS[nodes[1]], &b = mesh.POS[nodes[2]];
    const auto position = mesh.dimension == 2
                              ? cross_segment(a, b, point, axis)
                              : cross_triangle(a, b, mesh.POS[nodes[3]], point, axis);
    if (!position) continue;
    if (mesh.SIDEFLAGS[mesh.SIDIX[cell][k]] & SideFlag::curved)
      boundary_warning_once(problem_, axis);
    return *position;
  }
  return 0;
}

}  // namespace quorvex::fit
