#include "engine/meshgen/boundary_nodes.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "baselib/geometry/segments.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

constexpr int kUntanglingPasses = 20;

/// The places of the nodes along every edge, before they become nodes.
class Chains {
 public:
  Chains(const domain& geometry, int cell_limit)
      : domain_(geometry), distances_(geometry.edges.size() + 1), points_(distances_.size()) {
    for (int e = 1; e <= geometry.edges.size(); ++e) {
      const edge& line = geometry.edges[e];
      if (!line.live() || leader(e) != e) continue;
      const bool needs_two =
          geometry.dimension == 2 &&
          (line.curved() || line.map || (line.flags & EdgeFlag::jump) || line.left == line.right);
      distances_[e] = divide_length(
          line.length, [&](double s) { return geometry.size_field(line.move_dist(s)); },
          needs_two ? 2 : 1, cell_limit, line.span);
      cell_limit -= static_cast<int>(distances_[e].size()) - 1;
    }
    place_points();
    if (geometry.dimension == 2 && geometry.curved) untangle();
  }

  const std::vector<DPoint3>& points(int e) const { return points_[e]; }

 private:
  /// The piece of an edge that follows its point `index`.
  struct Side {
    int edge, index;
    auto operator<=>(const Side&) const = default;
  };

  /// The edge whose nodes this one copies through a periodic map; else itself.
  int leader(int e) const {
    const edge& line = domain_.edges[e];
    return line.image && !line.periodic ? line.image : e;
  }

  bool runs_against_leader(int e) const {
    const edge& line = domain_.edges[e];
    const DPoint3 start = domain_.maps[line.map].forward(domain_.edges[leader(e)].move_dist(0));
    return norm(start - line.move_dist(line.length)) < norm(start - line.move_dist(0));
  }

  void place_points() {
    for (int e = 1; e <= domain_.edges.size(); ++e) {
      const edge& line = domain_.edges[e];
      if (!line.live()) continue;
      std::vector<DPoint3>& points = points_[e];
      points.clear();
      for (double s : distances_[leader(e)])
        points.push_back(domain_.edges[leader(e)].move_dist(s));
      if (leader(e) != e) {
        for (DPoint3& p : points) p = domain_.maps[line.map].forward(p);
        if (runs_against_leader(e)) std::ranges::reverse(points);
      }
      points.front() = domain_.joints[line.joint1].position;
      points.back() = domain_.joints[line.joint2].position;
    }
  }

  Side leading_side(Side side) const {
    if (leader(side.edge) == side.edge) return side;
    const int last = static_cast<int>(points_[side.edge].size()) - 2;
    return {leader(side.edge), runs_against_leader(side.edge) ? last - side.index : side.index};
  }

  DPoint3 curve_midpoint(Side side) const {
    const auto [e, i] = leading_side(side);
    const DPoint3 p = domain_.edges[e].move_dist((distances_[e][i] + distances_[e][i + 1]) / 2);
    return e == side.edge ? p : domain_.maps[domain_.edges[e].map].forward(p);
  }

  /// The curved sides whose chord crosses another side or cuts off a foreign node.
  std::set<Side> tangled_sides() const {
    std::vector<Side> sides;
    std::vector<SegmentRecord> chords;
    for (int e = 1; e <= domain_.edges.size(); ++e)
      for (int i = 0; i + 1 < static_cast<int>(points_[e].size()); ++i) {
        sides.push_back({e, i});
        chords.push_back({points_[e][i], points_[e][i + 1]});
      }
    for (const Joint& joint : domain_.joints)
      if (joint.live() && joint.edges.empty()) chords.push_back({joint.position, joint.position});
    std::vector<BoxTree::Item> items;
    for (const auto& [a, b] : chords)
      items.push_back({box_around(a).extend(b), static_cast<int>(items.size())});
    const BoxTree tree(std::move(items));

    std::set<Side> tangled;
    for (std::size_t i = 0; i < sides.size(); ++i) {
      if (!domain_.edges[sides[i].edge].curved()) continue;
      const DPoint3 a = chords[i].first, b = chords[i].second;
      const double sagitta = segment_offset(curve_midpoint(sides[i]), a, b);
      const auto cut_off = [&](const DPoint3& p) {
        const auto [u, v] = segment_coordinates(p, a, b);
        return p != a && p != b && u > 0 && u < 1 && v / sagitta > -1e-6 &&
               v / sagitta < 4 * u * (1 - u);
      };
      tree.search(
          padded(box_around(a).extend(b), std::fabs(sagitta) * norm(b - a)), [&](int other) {
            const auto& [c, d] = chords[other];
            DPoint3 crossing;
            const bool twin =
                static_cast<std::size_t>(other) != i && ((a == c && b == d) || (a == d && b == c));
            if (!twin && !cut_off(c) && !cut_off(d) &&
                !segment_intersection(a, b, c, d, crossing, 1e-9))
              return true;
            tangled.insert(leading_side(sides[i]));
            return false;
          });
    }
    return tangled;
  }

  void untangle() {
    for (int pass = 0;; ++pass) {
      const std::set<Side> tangled = tangled_sides();
      if (tangled.empty()) return;
      if (pass == kUntanglingPasses) {
        const DPoint3 p = curve_midpoint(*tangled.begin());
        Parse_Error(domain_.edges[tangled.begin()->edge].span,
                    format_text("Boundaries cannot be resolved near (%g,%g)", p.x, p.y));
      }
      for (auto side = tangled.rbegin(); side != tangled.rend(); ++side) {
        std::vector<double>& s = distances_[side->edge];
        s.insert(s.begin() + side->index + 1, (s[side->index] + s[side->index + 1]) / 2);
      }
      place_points();
    }
  }

  const domain& domain_;
  std::vector<std::vector<double>> distances_;  ///< of the edges that copy no other
  std::vector<std::vector<DPoint3>> points_;
};

}  // namespace

std::vector<double> divide_length(double length, const std::function<double(double)>& size_at,
                                  int least, int most, const TextLoc& where) {
  // An edge whose length overflows (a corner near the end of the range of doubles) takes no
  // finite number of nodes; tabulating it would only fill memory up to the limit.
  if (std::isinf(length)) Parse_Error(where, "Boundary needs more than CELL_LIMIT nodes");
  // The integral of ds / size, tabulated at steps of a quarter size.
  std::vector<double> distance{0}, integral{0};
  for (double size = size_at(0); distance.back() < length;) {
    const double s = std::min(length, distance.back() + size / 4), next_size = size_at(s);
    integral.push_back(integral.back() + 2 * (s - distance.back()) / (size + next_size));
    if (!(integral.back() <= most && s > distance.back()))
      Parse_Error(where, "Boundary needs more than CELL_LIMIT nodes");
    distance.push_back(s);
    size = next_size;
  }
  const int pieces = std::max(least, static_cast<int>(std::ceil(integral.back() - 0.001)));
  std::vector<double> cuts{0};
  for (int i = 1, k = 1; i < pieces && length > 0; ++i) {
    const double target = integral.back() * i / pieces;
    while (integral[k] < target) ++k;
    const double share = (target - integral[k - 1]) / (integral[k] - integral[k - 1]);
    cuts.push_back(std::lerp(distance[k - 1], distance[k], share));
  }
  cuts.push_back(length);
  return cuts;
}

namespace compmesh1d {

void joint_nodes(CompMesh& mesh) {
  domain& geometry = *mesh.domain;
  mesh.joint_nodes.create(geometry.joints.size());
  geometry.fixed_points.clear();
  for (int j = 1; j <= geometry.joints.size(); ++j) {
    const Joint& joint = geometry.joints[j];
    if (!joint.live()) continue;
    const int node = mesh.joint_nodes[j] = mesh.new_node(joint.position, j);
    mesh.NODEKIND[node] = NodeKind::joint;
    mesh.SCALE[node] = joint.edges.empty() ? geometry.size_field(joint.position) : 1e300;
    if (joint.edges.empty()) geometry.fixed_points.push(node);
  }
}

void grid_edges(CompMesh& mesh, int cell_limit) {
  TraceScope trace{"compmesh1d::grid_edges"};
  const domain& geometry = *mesh.domain;
  const Chains chains(geometry, cell_limit);
  mesh.edge_nodes.create(geometry.edges.size());
  for (int e = 1; e <= geometry.edges.size(); ++e) {
    const edge& line = geometry.edges[e];
    if (!line.live()) continue;
    const std::vector<DPoint3>& p = chains.points(e);
    LVector& chain = mesh.edge_nodes[e];
    chain.push(mesh.joint_nodes[line.joint1]);
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
      const int node = mesh.new_node(p[i], e);
      mesh.NODEKIND[node] = NodeKind::edge;
      mesh.SCALE[node] = (norm(p[i] - p[i - 1]) + norm(p[i + 1] - p[i])) / 2;
      chain.push(node);
    }
    chain.push(mesh.joint_nodes[line.joint2]);
    for (auto [end, next] :
         {std::pair{chain[1], chain[2]}, {chain.back(), chain[chain.size() - 1]}})
      mesh.SCALE[end] = std::min(mesh.SCALE[end], norm(mesh.POS[next] - mesh.POS[end]));
  }
}

void oned_cells(CompMesh& mesh) {
  for (int e = 1; e <= mesh.edge_nodes.size(); ++e) {
    const LVector& chain = mesh.edge_nodes[e];
    for (int i = 1; i < chain.size(); ++i)
      mesh.new_cell1(chain[i], chain[i + 1], mesh.domain->edges[e].left);
  }
  CoreMesh1d::resolve_nabors1(mesh);
  mesh.set_materials();
  mesh.build_side_lists(false);
  mesh.split_jumps();
  mesh.mesh_bounds();
}

}  // namespace compmesh1d
}  // namespace quorvex
