#include "engine/mesh/edge_ring.h"

namespace quorvex {
namespace {

/// Enumerates the triangulations depth first. A gap (i, j) is the part of the polygon from corner
/// i to corner j that is still open.
struct Search {
  const CoreMesh& mesh;
  const LVector& polygon;
  std::vector<Row<3>>& best;
  std::vector<Row<3>> trial{};
  double best_length = INFINITY, best_spread = INFINITY;

  double area(const Row<3>& nodes) const {
    const DPoint3& origin = mesh.POS[nodes[1]];
    return cross_z(mesh.POS[nodes[2]] - origin, mesh.POS[nodes[3]] - origin) / 2;
  }

  void judge() {
    double smallest = INFINITY, largest = 0, squares = 0;
    for (const Row<3>& nodes : trial) {
      smallest = std::min(smallest, area(nodes));
      largest = std::max(largest, area(nodes));
      for (int k = 1; k <= 3; ++k) {
        const DPoint3 side = mesh.POS[nodes[k]] - mesh.POS[nodes[next_corner(k)]];
        squares += dot(side, side);
      }
    }
    const double length = std::sqrt(squares), spread = largest - smallest;
    const bool tie = std::abs(length - best_length) <= 0.001 * length;
    if (smallest <= 0.1 * largest || (tie ? spread >= best_spread : length > best_length)) return;
    best = trial;
    best_length = length;
    best_spread = spread;
  }

  void fill(std::vector<std::pair<int, int>> gaps) {
    std::erase_if(gaps, [](const auto& gap) { return gap.second - gap.first < 2; });
    if (gaps.empty()) return judge();
    const auto [i, j] = gaps.back();
    if (j - i + 1 < polygon.size() && mesh.shared_cell(polygon[i], polygon[j])) return;
    for (int apex = i + 1; apex < j; ++apex) {
      trial.push_back({polygon[i], polygon[apex], polygon[j]});
      auto rest = gaps;
      rest.back() = {i, apex};
      rest.emplace_back(apex, j);
      if (area(trial.back()) > 0) fill(std::move(rest));
      trial.pop_back();
    }
  }
};

}  // namespace

int EdgeRing::best_fill(const CoreMesh& mesh, const LVector& polygon) {
  triangles.clear();
  if (polygon.size() >= 3 && polygon.size() <= kMaxCorners)
    Search{mesh, polygon, triangles}.fill({{1, polygon.size()}});
  return static_cast<int>(triangles.size());
}

}  // namespace quorvex
