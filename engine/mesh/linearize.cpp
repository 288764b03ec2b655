// Cutting cells of higher order into straight ones on the lattice of local coordinates i / order.
#include <algorithm>
#include <bit>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "baselib/runtime/trace.h"
#include "engine/mesh/core_mesh.h"

namespace quorvex {
namespace {

constexpr int kInterruptEvery = 4096;

/// Local coordinates times the order.
using LatticePoint = Row<4>;

/// Bit k - 1 is set when corner k has weight in the point.
unsigned support(const LatticePoint& point) {
  unsigned mask = 0;
  for (int k = 1; k <= 4; ++k) mask |= point[k] ? 1U << (k - 1) : 0;
  return mask;
}

struct Pattern {
  Vector<LatticePoint> points;
  std::vector<Row<4>> children;  ///< as numbers of points
};

/// The simplices of Kuhn's split of the unit cubes that lie in u1 >= ... >= ud. Their faces agree
/// between neighbouring cells whatever the order of their corners.
Pattern kuhn_pattern(int dimension, int order) {
  Pattern pattern;
  const int cubes = order * (dimension > 1 ? order : 1) * (dimension > 2 ? order : 1);
  for (int cube = 0; cube < cubes; ++cube) {
    std::array<int, 3> axes{0, 1, 2};
    do {
      std::array<int, 3> u{cube % order, cube / order % order, cube / order / order};
      Row<4> child;
      int k = 1;
      for (; k <= dimension + 1 && u[0] >= u[1] && u[1] >= u[2]; ++k) {
        child[k] = pattern.points.push_unique({order - u[0], u[0] - u[1], u[1] - u[2], u[2]});
        if (k <= dimension) ++u[axes[k - 1]];
      }
      if (k <= dimension + 1) continue;
      if ((axes[0] > axes[1]) ^ (axes[0] > axes[2]) ^ (axes[1] > axes[2]))
        std::swap(child[1], child[2]);
      pattern.children.push_back(child);
    } while (std::next_permutation(axes.begin(), axes.begin() + dimension));
  }
  return pattern;
}

/// What a side or leg passes on to whatever lies on it.
struct Site {
  int kind = 0, id = 0;
  MeshFlags flags = SideFlag::live;
};

/// The side or leg of a cell that is spanned by the corners in the mask.
Site site_of(const MeshData& mesh, int cell, unsigned mask) {
  const int count = std::popcount(mask);
  if (count == mesh.dimension && mesh.sides_valid) {
    const int side = mesh.SIDIX[cell][std::countr_one(mask) + 1];
    return {mesh.SIDEKIND[side], mesh.SBDID[side], mesh.SIDEFLAGS[side]};
  }
  if (count == 2 && mesh.legs_valid) {
    const int k = kLegOfCorners[std::countr_zero(mask) + 1][std::bit_width(mask)];
    const int leg = mesh.LEGIX[cell][k];
    return {mesh.LEGKIND[leg], mesh.LBDID[leg], mesh.LEGFLAGS[leg]};
  }
  return {};
}

/// The points met so far that cells share, each chained from the highest node of its key: the few
/// points of a node lie together, as hashing would not have them.
class SharedPoints {
 public:
  explicit SharedPoints(int nodes) : head_(nodes + 1, -1) {}
  /// The value stored with the key, after storing `value` with it when it is new.
  int find_or_add(const Row<3>& key, int value, bool& added) {
    int& head = head_[key[3]];
    for (int e = head; e >= 0; e = entries_[e].next)
      if (entries_[e].key == key) {
        added = false;
        return entries_[e].value;
      }
    entries_.push_back({key, head, value});
    head = static_cast<int>(entries_.size()) - 1;
    added = true;
    return value;
  }

 private:
  struct Entry {
    Row<3> key;
    int next, value;
  };
  std::vector<int> head_;
  std::vector<Entry> entries_;
};

/// For each cell in turn, the node at each point of the pattern; new nodes are shared, and
/// numbered in the order in which the cells first reach them.
LVector place_nodes(CoreMesh& mesh, const Pattern& pattern, int order) {
  const int per_cell = pattern.points.size();
  LVector placed;
  placed.reserve(mesh.cells() * per_cell);
  // A new node is at first minus its place in `first`, the cell and point that make it.
  SharedPoints shared(mesh.nodes());
  std::vector<std::pair<int, int>> first;
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    for (int p = 1; p <= per_cell; ++p) {
      if (!mesh.cell_live(cell)) {
        placed.push(0);
        continue;
      }
      // Each corner's node, as often as its weight, names the point in every cell that has it.
      const LatticePoint& point = pattern.points[p];
      Row<3> key;
      for (int k = 1, filled = 0; k <= mesh.corners(); ++k)
        for (int i = 0; i < point[k]; ++i) key[++filled] = mesh.NODIX[cell][k];
      if (std::has_single_bit(support(point))) {
        placed.push(key[1]);
        continue;
      }
      std::ranges::sort(key);
      bool added = false;
      placed.push(shared.find_or_add(key, -static_cast<int>(first.size()) - 1, added));
      if (added) first.push_back({cell, p});
    }
  mesh.reserve(mesh.nodes() + static_cast<int>(first.size()), 0);
  LVector made(static_cast<int>(first.size()));
  for (int i = 1; i <= made.size(); ++i) {
    const auto [cell, p] = first[i - 1];
    const LatticePoint& point = pattern.points[p];
    LocalCoord at;
    for (int k = 1; k <= mesh.corners(); ++k) at[k] = static_cast<double>(point[k]) / order;
    const Site site = site_of(mesh, cell, support(point));
    made[i] = mesh.new_node(mesh.cell_point(cell, at), site.kind ? site.id : mesh.CELLREG[cell]);
    mesh.NODEKIND[made[i]] = site.kind;
  }
  for (int& node : placed)
    if (node < 0) node = made[-node];
  return placed;
}

/// Gives each node the cells that have it, in the order of `made`: what entering each cell in its
/// nodes' lists in turn gives, but written node by node rather than scattered over the lists.
void list_node_cells(CoreMesh& mesh, const std::vector<int>& made) {
  const int per_cell = mesh.corners();
  std::vector<int> start(mesh.nodes() + 2, 0);
  for (int cell : made)
    for (int k = 1; k <= per_cell; ++k) ++start[mesh.NODIX[cell][k] + 1];
  for (int node = 1; node < std::ssize(start); ++node) start[node] += start[node - 1];
  std::vector<int> cells(start.back());
  std::vector<int> next(start.begin(), start.end() - 1);
  for (int cell : made)
    for (int k = 1; k <= per_cell; ++k) cells[next[mesh.NODIX[cell][k]]++] = cell;
  for (int node = 1; node <= mesh.nodes(); ++node)
    mesh.NODECELLS[node].assign_from_array(cells.data() + start[node],
                                           start[node + 1] - start[node]);
}

/// A side of a live cell under its nodes in ascending order.
struct SideEntry {
  int second, third;  ///< the nodes after the lowest one; 0 where the side has fewer
  int cell, k;
};

/// Links each side that two live cells share and no other has, and leaves a side that no other
/// cell has unlinked: the links that searching the node lists would give, where that search has
/// but one cell to find. Returns the sides that three or more cells share, for that search, or
/// every side when a cell repeats a node, whose sides the grouping cannot tell apart.
std::vector<std::pair<int, int>> link_side_pairs(CoreMesh& mesh) {
  const int per_cell = mesh.corners(), dimension = mesh.dimension;
  std::vector<std::pair<int, int>> shared;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    const Row<4>& row = mesh.NODIX[cell];
    for (int a = 1; a < per_cell; ++a)
      for (int b = a + 1; b <= per_cell; ++b)
        if (row[a] == row[b]) {
          for (int c = 1; c <= mesh.cells(); ++c)
            for (int k = 1; k <= per_cell && mesh.cell_live(c); ++k) shared.emplace_back(c, k);
          return shared;
        }
  }
  const auto ascending = [&](int cell, int k) {
    Row<3> ends = mesh.side_nodes(cell, k);
    const auto order = [&ends](int i, int j) {
      if (ends[i] > ends[j]) std::swap(ends[i], ends[j]);
    };
    if (dimension == 3) order(2, 3);
    if (dimension >= 2) order(1, 2);
    if (dimension == 3) order(2, 3);
    return ends;
  };
  // Grouped by the lowest node: a group holds the few sides around one node.
  std::vector<int> start(mesh.nodes() + 2, 0);
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    for (int k = 1; k <= per_cell && mesh.cell_live(cell); ++k) ++start[ascending(cell, k)[1] + 1];
  for (int node = 1; node < std::ssize(start); ++node) start[node] += start[node - 1];
  std::vector<SideEntry> entries(start.back());
  std::vector<int> next(start.begin(), start.end() - 1);
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (cell % kInterruptEvery == 0) mesh.test_interrupt();
    for (int k = 1; k <= per_cell && mesh.cell_live(cell); ++k) {
      const Row<3> ends = ascending(cell, k);
      entries[next[ends[1]]++] = {ends[2], ends[3], cell, k};
    }
  }

  const auto same_side = [](const SideEntry& a, const SideEntry& b) {
    return a.second == b.second && a.third == b.third;
  };
  for (int node = 1; node <= mesh.nodes(); ++node) {
    const auto first = entries.begin() + start[node], last = entries.begin() + start[node + 1];
    std::sort(first, last, [](const SideEntry& a, const SideEntry& b) {
      return std::tie(a.second, a.third, a.cell, a.k) < std::tie(b.second, b.third, b.cell, b.k);
    });
    for (auto run = first; run != last;) {
      auto end = run + 1;
      while (end != last && same_side(*run, *end)) ++end;
      if (end - run == 1) {
        mesh.NABOR[run->cell][run->k] = 0;
      } else if (end - run == 2) {
        mesh.NABOR[run->cell][run->k] = (run + 1)->cell;
        mesh.NABOR[(run + 1)->cell][(run + 1)->k] = run->cell;
      } else {
        for (auto entry = run; entry != end; ++entry) shared.emplace_back(entry->cell, entry->k);
      }
      run = end;
    }
  }
  return shared;
}

}  // namespace

void CoreMesh::linearize(const Basis& by, bool links) {
  TraceScope trace{"CoreMesh::linearize"};
  if (by.Ord < 2) return;
  const Pattern pattern = kuhn_pattern(dimension, by.Ord);
  const LVector placed = place_nodes(*this, pattern, by.Ord);
  for (LVector& list : NODECELLS) list.clear();
  // The new sides and legs take their kinds and ids from the old ones.
  const std::unique_ptr<const MeshData> old = links ? std::make_unique<MeshData>(*this) : nullptr;
  const int parent_count = cells();
  const int total = cells() + live_cells() * (static_cast<int>(pattern.children.size()) - 1);
  reserve(0, total);

  LVector parents(cells()), shapes(cells());
  parents.reserve(total);
  shapes.reserve(total);
  std::vector<int> made;
  made.reserve(total);
  for (int parent = 1; parent <= parent_count; ++parent) {
    parents[parent] = parent;
    if (!cell_live(parent)) continue;
    const MeshFlags flags = CELLFLAGS[parent] & ~CellFlag::curved;
    for (int shape = 0; shape < std::ssize(pattern.children); ++shape) {
      const int cell = shape == 0 ? parent : new_cell(CELLREG[parent]);
      if (shape > 0) parents.push(parent), shapes.push(shape);
      CELLMAT[cell] = CELLMAT[parent];
      CELLFLAGS[cell] = flags;
      NABOR[cell] = FACETAGS[cell] = {};
      for (int k = 1; k <= corners(); ++k)
        NODIX[cell][k] = placed[(parent - 1) * pattern.points.size() + pattern.children[shape][k]];
      made.push_back(cell);
    }
  }
  list_node_cells(*this, made);
  set_basis(dimension, 1, 1);
  if (!links) {
    sides_valid = side_refs_valid = legs_valid = leg_refs_valid = false;
    resize_sides(0);
    resize_legs(0);
    SIDIX.fill({});
    LEGIX.fill({});
    map_linear_cells(parents);
    return;
  }
  // The new cells have no links yet: every side of a live cell is to be linked.
  for (const auto& [cell, k] : link_side_pairs(*this)) NABOR[cell][k] = find_nabor(cell, k, false);
  if (old->sides_valid) build_side_lists(false);
  if (old->legs_valid) build_leg_lists(false);

  for (int cell = 1; cell <= cells(); ++cell) {
    if (!cell_live(cell)) continue;
    const auto span = [&](int k) {
      return support(pattern.points[pattern.children[shapes[cell]][k]]);
    };
    for (int k = 1; sides_valid && k <= corners(); ++k) {
      unsigned mask = 0;
      for (int i = 1; i <= corners(); ++i) mask |= i == k ? 0 : span(i);
      const Site site = site_of(*old, parents[cell], mask);
      const int side = SIDIX[cell][k];
      SIDEKIND[side] = site.kind;
      SBDID[side] = site.id;
      SIDEFLAGS[side] = site.flags & ~SideFlag::curved;
    }
    for (int k = 1; legs_valid && k <= 6; ++k) {
      const unsigned mask = span(kEdgeCorners[k].first) | span(kEdgeCorners[k].second);
      const Site site = site_of(*old, parents[cell], mask);
      const int leg = LEGIX[cell][k];
      LEGKIND[leg] = site.kind;
      LBDID[leg] = site.id;
      LEGFLAGS[leg] = site.flags & ~LegFlag::curved;
    }
    if (sides_valid) refresh_cell_flags(cell);
  }
  map_linear_cells(parents);
}

}  // namespace quorvex
