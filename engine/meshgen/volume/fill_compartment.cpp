// Fills one compartment and proves that its cells fill the shell exactly.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/debug_levels.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/text_ref.h"
#include "baselib/runtime/thread_context.h"
#include "engine/meshgen/relaxer.h"
#include "engine/meshgen/smoothing2d.h"
#include "engine/meshgen/volume/node_front3d.h"

namespace quorvex {
namespace {

/// A face in a canonical rotation that keeps its orientation.
struct FaceKey {
  int a, b, c;
  bool operator==(const FaceKey&) const = default;
};
struct FaceKeyHash {
  std::size_t operator()(const FaceKey& k) const {
    return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(k.a) * 0x9e3779b97f4a7c15ULL) ^
                                      (static_cast<std::uint64_t>(k.b) << 21) ^
                                      (static_cast<std::uint64_t>(k.c) << 42));
  }
};
using FaceMap = std::unordered_map<FaceKey, int, FaceKeyHash>;

FaceKey face_key(int a, int b, int c) {
  if (b < a && b < c) return {b, c, a};
  if (c < a && c < b) return {c, a, b};
  return {a, b, c};
}
FaceKey reverse(const FaceKey& k) { return face_key(k.a, k.c, k.b); }

struct Sealed {
  bool ok = false;
  double volume = 0;
};

/// Faces in order, grouped by their first node, which is the least in a valid face. A lookup goes
/// straight to the group of its first node and halves only that.
struct SortedFaces {
  std::vector<std::pair<FaceKey, int>> faces;  ///< with a count, or a tag
  /// `faces` from `first[a]` to `first[a + 1]` are those whose first node is a.
  std::vector<std::size_t> first;
  const std::pair<FaceKey, int>* find(const FaceKey& key) const {
    if (key.a < 0 || static_cast<std::size_t>(key.a) + 1 >= first.size()) return nullptr;
    const auto begin = faces.begin() + static_cast<std::ptrdiff_t>(first[key.a]),
               end = faces.begin() + static_cast<std::ptrdiff_t>(first[key.a + 1]);
    const auto at = std::lower_bound(
        begin, end, key, [](const auto& entry, const FaceKey& k) { return less(entry.first, k); });
    return at != end && at->first == key ? &*at : nullptr;
  }
  static bool less(const FaceKey& x, const FaceKey& y) {
    return std::tie(x.a, x.b, x.c) < std::tie(y.a, y.b, y.c);
  }
  /// Takes the faces that `each`(add) hands to add(key, value), called twice and handing over the
  /// same faces in the same order both times, sorts them, and keeps one entry of each face: with
  /// the number of its entries when `count`, else the value of its last entry. The order is that of
  /// one sort of all the faces: they are dealt out by first node, keeping their order, and each
  /// group is sorted on its own, which costs time in proportion to the faces and the nodes, and
  /// reads and writes far less memory.
  template <class Each>
  void settle(bool count, const Each& each) {
    first.assign(1, 0);
    std::size_t total = 0;
    each([&](const FaceKey& key, int) {
      if (static_cast<std::size_t>(key.a) + 2 > first.size()) first.resize(key.a + 2, 0);
      ++first[key.a + 1];
      ++total;
    });
    std::partial_sum(first.begin(), first.end(), first.begin());
    faces.resize(total);
    {
      std::vector<std::size_t> next(first.begin(), first.end() - 1);
      each([&](const FaceKey& key, int value) { faces[next[key.a]++] = {key, value}; });
    }
    // Counts do not depend on the order of equal faces; the last value does.
    for (std::size_t a = 0; a + 1 < first.size(); ++a) {
      const auto begin = faces.begin() + static_cast<std::ptrdiff_t>(first[a]),
                 end = faces.begin() + static_cast<std::ptrdiff_t>(first[a + 1]);
      if (count)
        std::sort(begin, end, [](const auto& x, const auto& y) { return less(x.first, y.first); });
      else
        std::stable_sort(begin, end,
                         [](const auto& x, const auto& y) { return less(x.first, y.first); });
    }
    std::size_t kept = 0, group = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
      // Equal faces share a group; the group's start moves down to where its first face is kept.
      while (group + 1 < first.size() && first[group] <= i) first[group++] = kept;
      if (kept && faces[kept - 1].first == faces[i].first) {
        faces[kept - 1].second = count ? faces[kept - 1].second + 1 : faces[i].second;
        continue;
      }
      faces[kept++] = {faces[i].first, count ? 1 : faces[i].second};
    }
    while (group < first.size()) first[group++] = kept;
    faces.resize(kept);
  }
};

/// Whether the cells fill the shell: every shell triangle is a face of exactly one cell on its
/// inner side, every other face joins two cells from opposite sides, and every volume is positive.
/// Then their face tags are written afresh: a shell triangle's tag, elsewhere 0.
Sealed seal(CompMesh& mesh, const CompartmentShell& shell, const std::vector<int>& cells,
            double shell_volume) {
  Sealed result;
  // The shell's triangles with their tags, and the cells' faces with how often each occurs.
  SortedFaces tags, outward;
  tags.settle(false, [&](const auto& add) {
    for (const ShellFace& f : shell.faces) add(face_key(f.nodes[0], f.nodes[1], f.nodes[2]), f.tag);
  });
  double largest = 0;
  for (int cell : cells) {
    const double v = mesh.straight_measure(cell);
    if (!(v > 0)) return result;
    result.volume += v;
    largest = std::max(largest, v);
  }
  outward.settle(true, [&](const auto& add) {
    for (int cell : cells)
      for (int k = 1; k <= 4; ++k) {
        const auto& c = kFaceCorners[k];
        const auto& n = mesh.NODIX[cell];
        add(face_key(n[c[0]], n[c[1]], n[c[2]]), 0);
      }
  });
  for (const auto& [key, count] : outward.faces) {
    if (count != 1) return result;
    const FaceKey back = reverse(key);
    if (tags.find(back)) continue;
    if (!outward.find(back)) return result;
  }
  for (const auto& [key, tag] : tags.faces) {
    const auto* it = outward.find(reverse(key));
    if (!it || it->second != 1) return result;
  }
  result.ok = std::fabs(result.volume - shell_volume) <= 1e-9 * std::max(shell_volume, largest);
  if (!result.ok) return result;
  for (int cell : cells)
    for (int k = 1; k <= 4; ++k) {
      const auto& c = kFaceCorners[k];
      const auto& n = mesh.NODIX[cell];
      const auto* it = tags.find(reverse(face_key(n[c[0]], n[c[1]], n[c[2]])));
      mesh.FACETAGS[cell][k] = it ? it->second : 0;
    }
  return result;
}

/// Takes out everything appended since the counts were taken.
struct Rollback {
  CompMesh& mesh;
  int nodes, cells, dead_nodes, dead_cells;
  double measure;
  explicit Rollback(CompMesh& m)
      : mesh(m),
        nodes(m.nodes()),
        cells(m.cells()),
        dead_nodes(m.dead_nodes),
        dead_cells(m.dead_cells),
        measure(m.measure_so_far) {}
  void operator()() const {
    for (int cell = cells + 1; cell <= mesh.cells(); ++cell)
      if (mesh.cell_live(cell)) mesh.clear_cell(cell);
    mesh.resize_cells(cells);
    mesh.resize_nodes(nodes);
    mesh.dead_nodes = dead_nodes;
    mesh.dead_cells = dead_cells;
    mesh.measure_so_far = measure;
    ++mesh.revision;
  }
};

double least_quality(const CompMesh& mesh, const LVector& cells) {
  double least = 1e300;
  for (int cell : cells) {
    const auto& c = mesh.NODIX[cell];
    least = std::min(least,
                     tet_quality(mesh.POS[c[1]], mesh.POS[c[2]], mesh.POS[c[3]], mesh.POS[c[4]]));
  }
  return least;
}

/// Whether `least_quality` of the cells exceeds the floor; stops at the first cell at or below it.
bool all_above(const CompMesh& mesh, const LVector& cells, double floor) {
  double least = 1e300;
  for (int cell : cells) {
    const auto& c = mesh.NODIX[cell];
    const double q = tet_quality(mesh.POS[c[1]], mesh.POS[c[2]], mesh.POS[c[3]], mesh.POS[c[4]]);
    if (q <= floor) return false;
    least = std::min(least, q);
  }
  return least > floor;
}

/// Guarded smoothing of the nodes made for the compartment: each moves towards the mean of its
/// neighbours, by the whole way or by half, only where the least quality of its cells rises.
void smooth(CompMesh& mesh, int first_node, int sweeps = 10) {
  for (int sweep = 0; sweep < sweeps; ++sweep) {
    int moved = 0;
    for (int node = first_node; node <= mesh.nodes(); ++node) {
      const LVector& around = mesh.NODECELLS[node];
      if (!mesh.node_live(node) || around.empty()) continue;
      DPoint3 sum{};
      int count = 0;
      for (int cell : around)
        for (int x : mesh.NODIX[cell])
          if (x != node) sum = sum + mesh.POS[x], ++count;
      const DPoint3 old = mesh.POS[node], mean = sum / static_cast<double>(count);
      const double before = least_quality(mesh, around);
      bool kept = false;
      for (double w : {1.0, 0.5}) {
        mesh.POS[node] = (1 - w) * old + w * mean;
        if (all_above(mesh, around, before * 1.001)) {
          kept = true;
          break;
        }
      }
      if (kept)
        ++moved;
      else
        mesh.POS[node] = old;
    }
    if (!moved) break;
  }
}

double cell_quality(const CompMesh& mesh, int cell) {
  const auto& c = mesh.NODIX[cell];
  return tet_quality(mesh.POS[c[1]], mesh.POS[c[2]], mesh.POS[c[3]], mesh.POS[c[4]]);
}

/// The qualities of cells, each worked out once while no node moves. A new cell takes a new
/// number, so a quality once known holds until `forget` after nodes have moved.
class Qualities {
 public:
  double operator()(const CompMesh& mesh, int cell) {
    if (static_cast<std::size_t>(cell) >= known_.size())
      known_.resize(mesh.cells() + 1, std::numeric_limits<double>::quiet_NaN());
    double& q = known_[cell];
    if (std::isnan(q)) q = cell_quality(mesh, cell);
    return q;
  }
  /// As `least_quality`.
  double least(const CompMesh& mesh, const std::vector<int>& cells) {
    double least = 1e300;
    for (int cell : cells) least = std::min(least, (*this)(mesh, cell));
    return least;
  }
  void forget() { known_.clear(); }

 private:
  std::vector<double> known_;
};

/// Relaxes the nodes made for the compartment by the kind that RELAX3 selects: energy minimisation,
/// undone for the guarded smoothing when it leaves a cell that is not positive or halves the least
/// quality, or the guarded smoothing alone.
void relax_region(const MeshingContext& context, CompMesh& mesh, int region, int first_node,
                  const std::vector<int>& cells, int sweeps, Qualities& qualities) {
  if (context.controls.relax3 == RelaxKind::minimise) {
    const double before = qualities.least(mesh, cells);
    std::vector<DPoint3> kept;
    kept.reserve(std::max(mesh.nodes() - first_node + 1, 0));
    for (int node = first_node; node <= mesh.nodes(); ++node) kept.push_back(mesh.POS[node]);
    Relaxer{}.relax3(mesh, region, 0.01);
    qualities.forget();
    const double after = qualities.least(mesh, cells);
    if (after > 0 && after >= 0.5 * before) return;
    for (int node = first_node; node <= mesh.nodes(); ++node)
      mesh.POS[node] = kept[node - first_node];
  }
  smooth(mesh, first_node, sweeps);
  qualities.forget();
}

/// Legs that a repair has removed, which no later repair may make again.
using LegSet = std::set<std::pair<int, int>>;

/// A set of cells to be replaced, with what a cone over it is checked against.
struct Cavity {
  std::vector<int> set;
  std::vector<std::pair<FaceKey, int>> outer;  ///< faces of one cell of the set, with their tags
  std::vector<int> nodes;                      ///< of the set, sorted, each once
  double volume = 0, least = 1e300;            ///< of the set
  bool sealed = false;  ///< a tagged face lies inside, and the set may not be replaced
};

/// The cavity of a set of cells.
void make_cavity(const CompMesh& mesh, const std::vector<int>& set, Cavity& cavity) {
  cavity.set = set;
  cavity.outer.clear();
  cavity.nodes.clear();
  cavity.volume = 0;
  cavity.least = 1e300;
  cavity.sealed = false;
  thread_local std::vector<std::pair<FaceKey, int>> faces;
  faces.clear();
  for (int cell : set) {
    cavity.volume += mesh.straight_measure(cell);
    cavity.least = std::min(cavity.least, cell_quality(mesh, cell));
    const auto& n = mesh.NODIX[cell];
    for (int k = 1; k <= 4; ++k) {
      const auto& c = kFaceCorners[k];
      faces.push_back({face_key(n[c[0]], n[c[1]], n[c[2]]), mesh.FACETAGS[cell][k]});
      cavity.nodes.push_back(n[k]);
    }
  }
  std::ranges::sort(cavity.nodes);
  cavity.nodes.erase(std::unique(cavity.nodes.begin(), cavity.nodes.end()), cavity.nodes.end());
  thread_local std::vector<FaceKey> sorted;
  sorted.clear();
  for (const auto& face : faces) sorted.push_back(face.first);
  std::ranges::sort(sorted, SortedFaces::less);
  for (const auto& [key, tag] : faces) {
    if (!std::ranges::binary_search(sorted, reverse(key), SortedFaces::less))
      cavity.outer.push_back({key, tag});
    else if (tag)
      cavity.sealed = true;
  }
}

/// The least quality of the cone from the apex over the cavity's outer faces that do not hold
/// it, or -1 when that cone would not do: when it is not above `floor`, or a cell is not positive,
/// the volume changes, a node but `vanishing` would be lost, or a leg from the apex to a node that
/// is no neighbour of it inside the cavity is one that a cell outside has or that `removed`
/// lists. The apex may be a node that no cell holds yet.
double cone_quality(const CompMesh& mesh, const Cavity& cavity, int apex, double floor,
                    int vanishing = 0, const LegSet* removed = nullptr) {
  if (cavity.sealed) return -1;
  double made = 0, after = 1e300;
  thread_local std::vector<int> kept;
  kept.clear();
  kept.push_back(apex);
  const DPoint3& o = mesh.POS[apex];
  for (const auto& [key, tag] : cavity.outer) {
    if (key.a == apex || key.b == apex || key.c == apex) continue;
    const DPoint3 &p = mesh.POS[key.a], &q = mesh.POS[key.c], &r = mesh.POS[key.b];
    const double v = CoreMesh3d::tet_volume(p, q, r, o);
    if (!(v > 0)) return -1;
    made += v;
    after = std::min(after, tet_quality(p, q, r, o));
    if (!(after > floor)) return -1;
    kept.insert(kept.end(), {key.a, key.b, key.c});
  }
  if (!(after > floor) || std::fabs(made - cavity.volume) > 1e-12 * cavity.volume) return -1;
  std::ranges::sort(kept);
  for (int x : cavity.nodes)
    if (x != vanishing && !std::binary_search(kept.begin(), kept.end(), x)) return -1;
  // Every leg from the apex must be new to the cells outside the set, or already in it.
  for (const auto& [key, tag] : cavity.outer) {
    if (key.a == apex || key.b == apex || key.c == apex) continue;
    for (int x : {key.a, key.b, key.c}) {
      if (removed && removed->contains(std::minmax(x, apex))) return -1;
      bool inside = false;
      for (int cell : cavity.set)
        inside = inside || (mesh.node_position(cell, x) && mesh.node_position(cell, apex));
      if (inside) continue;
      for (int cell : mesh.NODECELLS[apex])
        if (mesh.node_position(cell, x)) return -1;
    }
  }
  return after;
}

/// Replaces the cavity's cells by the cone from the apex. Each new face that is an outer face of
/// the set keeps its tag: the face opposite the apex, and those through the apex too, where the
/// cavity ends at a shell triangle that holds it. A wall inside the compartment has cells on both
/// sides, and only its tags keep a later cavity from taking in both and the wall with them.
void fill_cone(CompMesh& mesh, const Cavity& cavity, int apex, int region,
               std::vector<int>& cells) {
  for (int cell : cavity.set) {
    mesh.measure_so_far -= mesh.straight_measure(cell);
    mesh.clear_cell(cell);
  }
  for (const auto& [key, tag] : cavity.outer) {
    if (key.a == apex || key.b == apex || key.c == apex) continue;
    const int cell = mesh.new_cell3(key.a, key.c, key.b, apex, region);
    mesh.FACETAGS[cell] = {};
    mesh.FACETAGS[cell][4] = tag;
    for (int k = 1; k <= 3; ++k) {
      const auto& f = kFaceCorners[k];
      const auto& n = mesh.NODIX[cell];
      const FaceKey face = face_key(n[f[0]], n[f[1]], n[f[2]]);
      const auto outer =
          std::ranges::find_if(cavity.outer, [&](const auto& g) { return g.first == face; });
      if (outer != cavity.outer.end()) mesh.FACETAGS[cell][k] = outer->second;
    }
    cells.push_back(cell);
  }
}

/// Replaces a set of cells by the cone from a node over their outer faces that do not hold it,
/// when `cone_quality` allows it with a least quality above `floor`, or 5% above the present one
/// when `floor` is negative. Returns whether it did.
bool refill(CompMesh& mesh, const std::vector<int>& set, int apex, int region,
            std::vector<int>& cells, double floor = -1, int vanishing = 0,
            const LegSet* removed = nullptr) {
  thread_local Cavity cavity;
  make_cavity(mesh, set, cavity);
  const double least = floor < 0 ? 1.05 * cavity.least : floor;
  if (cone_quality(mesh, cavity, apex, least, vanishing, removed) < 0) return false;
  fill_cone(mesh, cavity, apex, region, cells);
  return true;
}

/// The number of cells that `refill` of the set from the apex would make: the outer faces of the
/// set that do not hold the apex.
long long cone_size(const CompMesh& mesh, const std::vector<int>& set, int apex) {
  thread_local std::vector<FaceKey> faces;
  faces.clear();
  for (int cell : set)
    for (int k = 1; k <= 4; ++k) {
      const auto& c = kFaceCorners[k];
      const auto& n = mesh.NODIX[cell];
      faces.push_back(face_key(n[c[0]], n[c[1]], n[c[2]]));
    }
  long long outer = 0;
  for (const FaceKey& key : faces)
    outer += key.a != apex && key.b != apex && key.c != apex &&
             std::ranges::find(faces, reverse(key)) == faces.end();
  return outer;
}

/// Puts each pending node that no cell uses into the cells that hold it, within a millionth of
/// their volume: one cell when it lies inside, those about a face or a leg when it lies on one.
/// False when one lies in no cell.
bool insert_pending(CompMesh& mesh, const CompartmentShell& shell, std::vector<int>& cells) {
  for (int node : shell.pending) {
    if (!mesh.NODECELLS[node].empty()) continue;
    const DPoint3& p = mesh.POS[node];
    std::vector<int> holders;
    double scale = 0;
    for (int cell : cells) {
      const auto& c = mesh.NODIX[cell];
      const double v = mesh.straight_measure(cell);
      bool inside = true;
      for (int k = 1; k <= 4 && inside; ++k) {
        DPoint3 q[4] = {mesh.POS[c[1]], mesh.POS[c[2]], mesh.POS[c[3]], mesh.POS[c[4]]};
        q[k - 1] = p;
        inside = CoreMesh3d::tet_volume(q[0], q[1], q[2], q[3]) > -1e-6 * v;
      }
      if (!inside) continue;
      holders.push_back(cell);
      for (int x : c) scale += mesh.SCALE[x] / 4;
    }
    if (holders.empty()) return false;
    mesh.SCALE[node] = scale / static_cast<double>(holders.size());
    if (refill(mesh, holders, node, shell.region, cells, 0)) {
      std::erase_if(cells, [&](int cell) { return !mesh.cell_live(cell); });
      continue;
    }
    // Too near a node of the cells for a cone: it takes the place of the nearest inner one.
    int nearest = 0;
    double least = 0.3 * mesh.SCALE[node];
    for (int cell : holders)
      for (int x : mesh.NODIX[cell])
        if (mesh.NODEKIND[x] == NodeKind::interior && norm(mesh.POS[x] - p) < least)
          least = norm(mesh.POS[x] - p), nearest = x;
    if (!nearest) return false;
    const DPoint3 old = mesh.POS[nearest];
    mesh.POS[nearest] = p;
    const LVector around = mesh.NODECELLS[nearest];
    const bool positive = std::ranges::all_of(
        around, [&](int cell) { return !mesh.cell_live(cell) || mesh.straight_measure(cell) > 0; });
    mesh.POS[nearest] = old;
    if (!positive) return false;
    for (int cell : around) {
      if (!mesh.cell_live(cell)) continue;
      mesh.NODIX[cell][mesh.node_position(cell, nearest)] = node;
      mesh.new_nodecell(node, cell);
    }
    mesh.NODECELLS[nearest].clear();
    mesh.kill_node(nearest);
  }
  return true;
}

/// The live cells at u that also hold v, or all of them when v is 0.
void cells_at(const CompMesh& mesh, int u, int v, std::vector<int>& ring) {
  // Whether a cell holds v cannot be foretold, so it is tested without a branch. A dead cell has
  // no corners and so holds no v; the few cells kept are then tested for life.
  const LVector& around = mesh.NODECELLS[u];
  ring.resize(around.size());
  std::size_t kept = 0;
  for (int cell : around) {
    const Row<4>& c = mesh.NODIX[cell];
    ring[kept] = cell;
    kept += (v == 0) | (c[1] == v) | (c[2] == v) | (c[3] == v) | (c[4] == v);
  }
  ring.resize(kept);
  std::erase_if(ring, [&](int cell) { return !mesh.cell_live(cell); });
}

/// The corners of the cells other than u and v, each once.
std::vector<int>& other_corners(const CompMesh& mesh, const std::vector<int>& set, int u, int v,
                                std::vector<int>& list) {
  list.clear();
  for (int cell : set)
    for (int x : mesh.NODIX[cell])
      if (x != u && x != v && std::ranges::find(list, x) == list.end()) list.push_back(x);
  return list;
}

/// The number of cells that a cone from the apex over the cavity would make.
long long cone_cells(const Cavity& cavity, int apex) {
  return std::ranges::count_if(cavity.outer, [&](const auto& f) {
    return f.first.a != apex && f.first.b != apex && f.first.c != apex;
  });
}

/// Repairs the cells whose quality is below 0.15, worst first. Of the cones that remove one of
/// its legs (from a node of the leg's ring), flip one of its faces (two cells become three) or
/// remove one of its inner nodes (from a neighbour), the one with the best least quality is made,
/// when that is 5% above the least quality of the cells it replaces. Failing those, one of its
/// legs is split at a new node that moves from the leg's midpoint towards the mean of its
/// neighbours while that raises the least quality, on the same terms. No repair makes a leg that
/// `removed` lists or takes the mesh past `cell_limit` cells. Returns the number of repairs.
int scan_flat_cells(CompMesh& mesh, int region, std::vector<int>& cells, const LegSet& removed,
                    int cell_limit, Qualities& qualities) {
  std::vector<std::pair<double, int>> flat;
  for (int cell : cells)
    if (const double q = qualities(mesh, cell); q < 0.15) flat.push_back({q, cell});
  std::sort(flat.begin(), flat.end());
  // The cavities of a cell's legs serve the removals and the splits.
  std::array<Cavity, 6> leg_cavities;
  Cavity other_cavity, best;
  const Cavity* trial = &other_cavity;
  std::vector<int> set, around;
  int best_apex = 0, best_vanishing = 0;
  double best_quality = -1;
  const auto consider = [&](int apex, int vanishing) {
    const double floor = std::max(1.05 * trial->least, best_quality);
    const double after = cone_quality(mesh, *trial, apex, floor, vanishing, &removed);
    if (after < 0 ||
        mesh.live_cells() - static_cast<long long>(trial->set.size()) + cone_cells(*trial, apex) >
            cell_limit)
      return false;
    best_quality = after;
    best = *trial;
    best_apex = apex;
    best_vanishing = vanishing;
    return true;
  };
  int spare = 0;  // a node for splitting, made once and used when a split is made
  int repairs = 0;
  for (const auto& [q, cell] : flat) {
    if (!mesh.cell_live(cell)) continue;
    const Row<4> n = mesh.NODIX[cell];
    best_quality = -1;
    for (int leg = 1; leg <= 6; ++leg) {
      const auto [u, v] = mesh.leg_nodes3(cell, leg);
      cells_at(mesh, u, v, set);
      make_cavity(mesh, set, leg_cavities[leg - 1]);
      trial = &leg_cavities[leg - 1];
      for (int w : other_corners(mesh, set, u, v, around)) consider(w, 0);
    }
    for (int k = 1; k <= 4; ++k) {
      const auto& c = kFaceCorners[k];
      for (int other : mesh.NODECELLS[n[c[0]]]) {
        if (other == cell || !mesh.cell_live(other) || !mesh.node_position(other, n[c[1]]) ||
            !mesh.node_position(other, n[c[2]]))
          continue;
        make_cavity(mesh, {cell, other}, other_cavity);
        trial = &other_cavity;
        consider(n[k], 0);
        break;
      }
    }
    for (int x : n) {
      if (mesh.NODEKIND[x] != NodeKind::interior || mesh.NBDID[x] != region) continue;
      cells_at(mesh, x, 0, set);
      make_cavity(mesh, set, other_cavity);
      trial = &other_cavity;
      for (int w : other_corners(mesh, set, x, 0, around)) consider(w, x);
    }
    if (best_quality < 0 && mesh.live_cells() < cell_limit) {
      if (!spare) spare = mesh.new_node(mesh.POS[n[1]], region);
      DPoint3 best_place{};
      double best_scale = 0;
      for (int leg = 1; leg <= 6; ++leg) {
        const auto [u, v] = mesh.leg_nodes3(cell, leg);
        trial = &leg_cavities[leg - 1];
        DPoint3 mean{};
        for (int x : trial->nodes) mean = mean + mesh.POS[x];
        mean = mean / static_cast<double>(trial->nodes.size());
        DPoint3 place = (mesh.POS[u] + mesh.POS[v]) * 0.5;
        mesh.POS[spare] = place;
        double now = cone_quality(mesh, *trial, spare, 0, 0, &removed);
        if (now < 0) continue;
        for (int step = 0; step < 8; ++step) {
          bool moved = false;
          for (double w : {1.0, 0.5}) {
            mesh.POS[spare] = (1 - w) * place + w * mean;
            const double after = cone_quality(mesh, *trial, spare, now * 1.001, 0, &removed);
            if (after < 0) continue;
            place = mesh.POS[spare], now = after, moved = true;
            break;
          }
          if (!moved) break;
        }
        mesh.POS[spare] = place;
        if (consider(spare, 0))
          best_place = place, best_scale = (mesh.SCALE[u] + mesh.SCALE[v]) / 2;
      }
      if (best_quality >= 0) {
        mesh.POS[spare] = best_place;
        if (!mesh.POS2.empty()) mesh.POS2[spare] = best_place;
        mesh.SCALE[spare] = best_scale;
      }
    }
    if (best_quality < 0) continue;
    fill_cone(mesh, best, best_apex, region, cells);
    if (best_vanishing) mesh.kill_node(best_vanishing);
    if (best_apex == spare) spare = 0;
    ++repairs;
  }
  if (spare) mesh.kill_node(spare);
  std::erase_if(cells, [&](int cell) { return !mesh.cell_live(cell); });
  return repairs;
}

/// Reworks the legs that have an inner end and are too long or too short for the sizes at their
/// ends: x = length^2 / SCALE^2. Above `ratio` a leg is removed when that raises the least
/// quality by 5%, or else, above 4, split when the least quality stays above the smaller of its
/// present value and 0.3. Below 0.25 / ratio its inner end is removed on the same terms as a leg.
/// No repair takes the mesh past `cell_limit` cells. Returns the number of repairs.
int scan_legs3(CompMesh& mesh, int region, double ratio, std::vector<int>& cells, LegSet& removed,
               int cell_limit, Qualities& qualities) {
  const auto inner = [&](int node) { return mesh.NODEKIND[node] == NodeKind::interior; };
  // Each leg comes once from every cell on it, with the same x. Gathered by lower end, each is
  // kept once, and sorted as two words: x (whose bits order as its value does, x being positive)
  // and the two ends, lower first.
  struct Found {
    std::uint64_t x;
    int a, b;
  };
  // Room for every leg of every cell, and for every leg kept below, is only claimed where used.
  std::vector<Found> found;
  found.reserve(6 * cells.size());
  for (int cell : cells)
    for (int leg = 1; leg <= 6; ++leg) {
      const auto [u, v] = mesh.leg_nodes3(cell, leg);
      if (!inner(u) && !inner(v)) continue;
      const double size = (mesh.SCALE[u] + mesh.SCALE[v]) / 2;
      const DPoint3 d = mesh.POS[u] - mesh.POS[v];
      const double x = dot(d, d) / (size * size);
      if (x > ratio || x < 0.25 / ratio) {
        const auto [a, b] = std::minmax(u, v);
        found.push_back({std::bit_cast<std::uint64_t>(x), a, b});
      }
    }
  std::vector<int> start(mesh.nodes() + 2, 0), lower_end(mesh.nodes() + 1, 0);
  for (const Found& f : found) ++start[f.a + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<Found> by_end(found.size());
  for (const Found& f : found) by_end[start[f.a]++] = f;
  const auto others = [&](const std::vector<int>& set, int u, int v,
                          std::vector<int>& list) -> std::vector<int>& {
    return other_corners(mesh, set, u, v, list);
  };
  // No node moves while the legs are reworked.
  const auto quality = [&](int cell) { return qualities(mesh, cell); };
  // The lists below keep their storage from one leg to the next.
  std::vector<int> ring, star, around;
  // The cone from w over the ring of a long leg u-v has the cells (u, a, b, w) and (v, a, b, w)
  // for each cell (u, v, a, b) of the ring that w is no corner of; the cone from w over the star
  // of a short leg's end stands on the faces of the star opposite the end that w is no corner of.
  // Cells above the present least quality by 5% are a quick look before the full test.
  const auto promising_long = [&](int u, int v, int w, double before) {
    for (int cell : ring) {
      const Row<4>& c = mesh.NODIX[cell];
      if (c.find(w)) continue;
      int ab[2], k = 0;
      for (int y : c)
        if (y != u && y != v && k < 2) ab[k++] = y;
      for (int end : {u, v})
        if (!(std::fabs(tet_quality(mesh.POS[end], mesh.POS[ab[0]], mesh.POS[ab[1]], mesh.POS[w])) >
              1.05 * before))
          return false;
    }
    return true;
  };
  const auto promising_short = [&](int end, int w, double before) {
    for (int cell : star) {
      const Row<4>& c = mesh.NODIX[cell];
      if (c.find(w)) continue;
      DPoint3 q[4];
      for (int k = 1; k <= 4; ++k) q[k - 1] = c[k] == end ? mesh.POS[w] : mesh.POS[c[k]];
      if (!(std::fabs(tet_quality(q[0], q[1], q[2], q[3])) > 1.05 * before)) return false;
    }
    return true;
  };
  const auto inner_end = [&](int u, int v) { return inner(u) ? u : v; };
  // What a repair of the leg is weighed by: the least quality of the cells it would replace, and
  // the apexes whose cones look promising, in the order in which they are tried. False when no
  // cell is on the leg any more.
  const auto weigh = [&](double x, int u, int v, double& before, std::vector<int>& apexes) {
    quorvex::cells_at(mesh, u, v, ring);
    if (ring.empty()) return false;
    before = 1e300;
    if (x > ratio) {
      for (int cell : ring) before = std::min(before, quality(cell));
      for (int w : others(ring, u, v, around))
        if (promising_long(u, v, w, before)) apexes.push_back(w);
    } else if (x < 0.25 / ratio) {
      const int end = inner_end(u, v), other = end == u ? v : u;
      quorvex::cells_at(mesh, end, 0, star);
      others(star, end, 0, around);
      std::ranges::stable_partition(around, [&](int w) { return w == other; });
      for (int cell : star) before = std::min(before, quality(cell));
      for (int w : around)
        if (promising_short(end, w, before)) apexes.push_back(w);
    }
    return true;
  };
  // Every leg is weighed first in the order of the nodes, where the cells of neighbouring nodes
  // lie close together in memory; in the order of the legs they would be scattered, and most
  // legs have nothing to try. A leg's weights stand until a repair changes the cells at its lower
  // end, or at the end that a short leg would remove.
  struct Leg {
    double x, before = 0;
    int u, v;
    bool open = false;
    std::size_t first = 0, count = 0;  ///< of its apexes in `tries`
  };
  std::vector<Leg> weighed;
  std::vector<int> tries;
  std::vector<std::tuple<std::uint64_t, std::uint64_t, std::size_t>> keys;
  weighed.reserve(found.size());
  keys.reserve(found.size());
  for (const Found& f : by_end)
    if (std::exchange(lower_end[f.b], f.a) != f.a) {
      Leg leg{std::bit_cast<double>(f.x), 0, f.a, f.b};
      leg.first = tries.size();
      leg.open = weigh(leg.x, leg.u, leg.v, leg.before, tries);
      leg.count = tries.size() - leg.first;
      keys.push_back({f.x, static_cast<std::uint64_t>(f.a) << 32 | static_cast<std::uint32_t>(f.b),
                      weighed.size()});
      weighed.push_back(leg);
    }
  // The worst first: the longest, then the shortest. No two keys have the same ends.
  std::ranges::sort(keys, std::greater{});
  std::vector<char> changed(mesh.nodes() + 1, 0);
  // A repair replaces the cells at a node and at its neighbours in them.
  const auto mark_changed = [&](int node, const std::vector<int>& neighbours) {
    for (int x : neighbours)
      if (static_cast<std::size_t>(x) < changed.size()) changed[x] = 1;
    changed[node] = 1;
  };
  std::vector<int> fresh;
  int repairs = 0;
  for (const auto& [bits, ends, index] : keys) {
    const Leg& leg = weighed[index];
    const double x = leg.x;
    const int u = leg.u, v = leg.v;
    if (!mesh.node_live(u) || !mesh.node_live(v)) continue;
    const bool longer = x > ratio;
    double before = leg.before;
    std::span<const int> apexes{tries.data() + leg.first, leg.count};
    if (changed[u] || (!longer && changed[inner_end(u, v)])) {
      fresh.clear();
      if (!weigh(x, u, v, before, fresh)) continue;  // gone with an earlier repair
      apexes = fresh;
    } else if (!leg.open) {
      continue;  // no cell held the leg when it was weighed
    }
    if (longer) {
      if (apexes.empty() && !(x > 4)) continue;
      quorvex::cells_at(mesh, u, v, ring);
      others(ring, u, v, around);
      // Removing the leg from a ring of more than four cells makes more cells than it takes.
      const auto room = [&](int apex) {
        return mesh.live_cells() - static_cast<long long>(ring.size()) +
                   cone_size(mesh, ring, apex) <=
               cell_limit;
      };
      bool done = false;
      for (int w : apexes)
        if (room(w) && (done = refill(mesh, ring, w, region, cells, -1, 0, &removed))) break;
      if (!done && x > 4 && room(0)) {
        const int middle = mesh.new_node((mesh.POS[u] + mesh.POS[v]) * 0.5, region);
        mesh.SCALE[middle] = (mesh.SCALE[u] + mesh.SCALE[v]) / 2;
        done = refill(mesh, ring, middle, region, cells, std::min(before, 0.3), 0, &removed);
        if (!done) mesh.kill_node(middle);
      }
      if (done) {
        removed.insert({u, v}), ++repairs;
        mark_changed(u, around);
        changed[v] = 1;
      }
    } else if (x < 0.25 / ratio) {
      if (apexes.empty()) continue;
      const int end = inner_end(u, v);
      quorvex::cells_at(mesh, end, 0, star);
      others(star, end, 0, around);
      bool done = false;
      for (int w : apexes)
        if ((done = refill(mesh, star, w, region, cells, -1, end, &removed))) break;
      if (done) {
        mesh.kill_node(end), ++repairs;
        mark_changed(end, around);
      }
    }
  }
  std::erase_if(cells, [&](int cell) { return !mesh.cell_live(cell); });
  return repairs;
}

/// Runs `attempt`, one try of the repairs, which says whether it succeeded. When `guarded`, an
/// internal error ends just that try, which then failed: it goes to the debug file and not to the
/// user. A fatal error, a script error, a stop, an interrupt and a system error pass through.
template <class Attempt>
bool guarded_attempt(const MeshingContext& context, bool guarded, Attempt attempt) {
  if (!guarded) return attempt();
  try {
    return attempt();
  } catch (const RTException& error) {
    if (!error.fault) throw;
    thread_context().error = RTException();
    context.job.debug_print("Repair ended by an internal error:\n%s\n", error.message.c_str());
    return false;
  }
}

/// How one front over a shell ended: `spent` is left open by a front out of budget.
enum class GrowthEnd { filled, open, spent, broken };

/// The node advances that the fronts over a compartment may try beyond those their cells earn,
/// per triangle of its shell, and at least `kAdvancesPerShell` in all. Over a shell from a file,
/// fronts that close try fewer than 7 per triangle; one that tries twenty has spent about a
/// minute.
constexpr long long kAdvancesPerTriangle = 20;
/// The same for an extruded compartment. Its fronts that close try fewer than 3 per triangle, but
/// over a thin film with sheet links off, which only the restart fills, the first front and its
/// regrowths try up to 45; under a steep crest, fronts that cannot close try 120 to 390, for one
/// to two minutes, before the shells are meshed another way.
constexpr long long kAdvancesPerExtrudedTriangle = 70;
/// Small shells try many advances per triangle: the fronts that close over them have tried up to
/// 11,000.
constexpr long long kAdvancesPerShell = 20000;
/// The front faces that the ray searches of those fronts may look at beyond those their cells
/// earn, for each advance of the budget. Fronts that close look at less than half a face per
/// advance of their budget before their cells pay for any; a front over the walls of a very steep
/// top looks at that many in under a minute.
constexpr long long kFacesPerAdvance = 50;

/// Runs one front over the shell and fills what it leaves with centre nodes. Appends the cells;
/// when it does not close, also the target nodes of the faces left open. A front of the repairs
/// (`repair`) only logs its messages, and an internal error ends it as `broken`, with the cells
/// made until then. The front is handed over to `kept` when that is given, for its sizes. With
/// `guard_moves` its moves keep front nodes out of its cells.
GrowthEnd grow(const MeshingContext& context, CompMesh& mesh, const CompartmentShell& shell,
               double size_factor, bool sheet_links, bool guard_moves, bool repair,
               MeshProgress* progress, std::vector<int>& cells, std::vector<int>& open,
               bool& centred, long long& spent, long long budget, long long& examined,
               std::unique_ptr<NodeFront3D>* kept = nullptr) {
  auto owned = std::make_unique<NodeFront3D>(context, mesh, shell, size_factor, sheet_links);
  NodeFront3D& front = *owned;
  front.share_budget(spent, budget, &examined, kFacesPerAdvance * budget);
  if (kept) *kept = std::move(owned);
  if (repair) front.quieten();
  if (guard_moves) front.guard_moves();
  bool filled = false;
  const bool whole = guarded_attempt(context, repair, [&] {
    front.activate();
    const bool closed = front.growfront3(progress) && front.live_faces() == 0;
    centred = !closed;
    filled = closed || front.fill_centres();
    return true;
  });
  for (int cell : front.cells())
    if (mesh.cell_live(cell)) cells.push_back(cell);
  if (filled) return GrowthEnd::filled;
  open = front.open_targets();
  if (whole)
    guarded_attempt(context, repair, [&] {
      front.show_front("Front left open", false);
      return true;
    });
  if (!whole) return GrowthEnd::broken;
  return front.out_of_budget() ? GrowthEnd::spent : GrowthEnd::open;
}

/// Relaxation alternates with the two repairs, legs reworked more readily each time. The inner
/// nodes take the sizes of the front's size field where they are before each pass.
void improve(const MeshingContext& context, CompMesh& mesh, const CompartmentShell& shell,
             const NodeFront3D& sizes, int first_node, std::vector<int>& cells) {
  const std::uint32_t start = elapsed_ms(0);
  // The qualities of the cells found after a relaxation serve the repairs that follow it, and the
  // next relaxation.
  Qualities qualities;
  relax_region(context, mesh, shell.region, first_node, cells, 10, qualities);
  LegSet removed;
  for (int k = 0; k < 10; ++k) {
    for (int node = first_node; node <= mesh.nodes(); ++node)
      if (mesh.node_live(node) && mesh.NODEKIND[node] == NodeKind::interior &&
          mesh.NBDID[node] == shell.region)
        mesh.SCALE[node] = sizes.size_at(mesh.POS[node]);
    removed.clear();
    const int limit = context.controls.cell_limit;
    const int flat = scan_flat_cells(mesh, shell.region, cells, removed, limit, qualities);
    const int reworked =
        scan_legs3(mesh, shell.region, 1.4 - 0.025 * k, cells, removed, limit, qualities);
    context.job.tick();
    if (flat + reworked == 0) break;
    relax_region(context, mesh, shell.region, first_node, cells, 2, qualities);
  }
  if (debug_level(DebugTopic::grid3))
    context.job.debug_print("RELAX_HOOKS3 TIME = %d MS\n", static_cast<int>(elapsed_ms(start)));
}

/// Removes the cells that are not positive or lie within `rings` rings of the open nodes, and
/// the nodes made here that are left without cells.
void peel(CompMesh& mesh, std::vector<int>& cells, std::vector<int> open, int rings,
          int first_node) {
  std::vector<char> marked(mesh.nodes() + 1, 0);
  for (int node : open) marked[node] = 1;
  std::vector<char> doomed(mesh.cells() + 1, 0);
  for (int cell : cells)
    if (!(mesh.straight_measure(cell) > 0)) doomed[cell] = 1;
  for (int ring = 0; ring < rings; ++ring) {
    std::vector<int> reached;
    for (int cell : cells) {
      if (doomed[cell]) continue;
      bool touches = false;
      for (int x : mesh.NODIX[cell]) touches = touches || marked[x];
      if (!touches) continue;
      doomed[cell] = 1;
      for (int x : mesh.NODIX[cell]) reached.push_back(x);
    }
    for (int x : reached) marked[x] = 1;
  }
  std::vector<int> kept;
  for (int cell : cells) {
    if (!doomed[cell]) {
      kept.push_back(cell);
      continue;
    }
    const Row<4> corners = mesh.NODIX[cell];
    mesh.measure_so_far -= mesh.straight_measure(cell);
    mesh.clear_cell(cell);
    for (int x : corners)
      if (x >= first_node && mesh.NODECELLS[x].empty()) mesh.kill_node(x);
  }
  cells = std::move(kept);
  // A front that an error ended may have made a node and not yet its first cell.
  for (int node = first_node; node <= mesh.nodes(); ++node)
    if (mesh.node_live(node) && mesh.NODECELLS[node].empty()) mesh.kill_node(node);
}

/// The part of the shell that the cells leave empty, with its faces turned into it.
CompartmentShell cavity(const CompMesh& mesh, const CompartmentShell& shell,
                        const std::vector<int>& cells) {
  CompartmentShell result;
  result.region = shell.region;
  result.layer = shell.layer;
  result.shown_region = shell.shown_region;
  result.max_spacing = shell.max_spacing;
  result.size_limit = shell.size_limit;
  result.imported = shell.imported;
  FaceMap outward, shell_tags;
  for (const ShellFace& f : shell.faces)
    shell_tags[face_key(f.nodes[0], f.nodes[1], f.nodes[2])] = f.tag;
  for (int cell : cells)
    for (int k = 1; k <= 4; ++k) {
      const auto& c = kFaceCorners[k];
      const auto& n = mesh.NODIX[cell];
      ++outward[face_key(n[c[0]], n[c[1]], n[c[2]])];
    }
  for (const ShellFace& f : shell.faces)
    if (!outward.contains(reverse(face_key(f.nodes[0], f.nodes[1], f.nodes[2]))))
      result.faces.push_back({f.nodes, f.tag});
  for (const auto& [key, count] : outward) {
    const FaceKey back = reverse(key);
    if (outward.contains(back) || shell_tags.contains(back)) continue;
    result.faces.push_back({{key.a, key.b, key.c}, 0});
  }
  for (int node : shell.pending)
    if (mesh.NODECELLS[node].empty()) result.pending.push_back(node);
  return result;
}

/// The number of sides (a, b) of the shell's triangles that are not matched by as many sides
/// (b, a). A closed shell has none, also where it touches itself; no front can fill one that has.
int unmatched_sides(const CompartmentShell& shell) {
  std::vector<std::pair<int, int>> sides, backs;
  for (const ShellFace& face : shell.faces)
    for (int k = 0; k < 3; ++k) {
      const int a = face.nodes[k], b = face.nodes[(k + 1) % 3];
      sides.push_back({a, b});
      backs.push_back({b, a});
    }
  std::ranges::sort(sides);
  std::ranges::sort(backs);
  std::vector<std::pair<int, int>> unmatched;
  std::ranges::set_symmetric_difference(sides, backs, std::back_inserter(unmatched));
  return static_cast<int>(unmatched.size()) / 2;
}

}  // namespace

FillResult fill_compartment(const MeshingContext& context, CompMesh& mesh,
                            const CompartmentShell& shell, MeshProgress* progress) {
  const Rollback rollback(mesh);
  const double volume = shell_volume(mesh, shell);
  const bool sheet_links = context.controls.sheetlinks;
  FillResult result;
  struct Attempt {
    double size_factor;
    bool sheet_links, guard_moves;
  };
  // The front alone; then the front once more, finer and with sheet links switched. A shell from
  // a file may hold a fine shell inside a coarse one, where cells grown from the coarse one can
  // swallow fine nodes: there the front is tried a last time with moves that keep them out.
  const Attempt attempts[] = {
      {1, sheet_links, false}, {0.7, !sheet_links, false}, {1, sheet_links, true}};
  const int rounds = shell.imported ? 3 : 2;
  // Where a front stays open, the cells about its holes are peeled off and the cavity regrown.
  constexpr int kPeelRings[] = {1, 1, 2, 3};
  constexpr double kRegrowSizes[] = {0.8, 1.25, 0.6, 1};
  // Repairs regrow cavities of the shell, and cannot close it either.
  const int open_sides = unmatched_sides(shell);
  if (open_sides)
    context.job.debug_print("Shell of region %d is open along %d sides\n", shell.region,
                            open_sides);
  // A front may end without faces of its own yet leave faces of its cells that no cell or shell
  // triangle meets; the nodes of those are then open, as about the holes of a front left open.
  // Cells that `seal` passes have none, and are not searched again for them.
  const auto closes = [&](const std::vector<int>& cells, std::vector<int>& open, bool& sealed) {
    sealed = seal(mesh, shell, cells, volume).ok;
    if (sealed) return true;
    const CompartmentShell left = cavity(mesh, shell, cells);
    if (left.faces.empty()) return true;
    context.job.debug_print("Front of region %d ended with %d faces unmatched\n", shell.region,
                            static_cast<int>(left.faces.size()));
    for (const ShellFace& face : left.faces)
      open.insert(open.end(), face.nodes.begin(), face.nodes.end());
    return false;
  };
  // The repairs share the first front's budget: a front that will not close ends with them after
  // several times the tries that fronts which close make.
  long long spent = 0, examined = 0;
  const long long triangles = static_cast<long long>(shell.faces.size());
  const long long budget =
      std::max((shell.imported ? kAdvancesPerTriangle : kAdvancesPerExtrudedTriangle) * triangles,
               kAdvancesPerShell);
  // A first attempt that spends the budget has stalled, and no other way is tried. The finer
  // restart can spend it on sheer work; the last attempt, whose moves differ, has one of its own.
  bool out_of_budget = false, stalled = false;
  for (int round = 0;
       round < rounds && !open_sides && !stalled && result.closure == Closure::failed; ++round) {
    if (round) rollback();
    if (attempts[round].guard_moves) spent = 0, examined = 0;
    std::vector<int> cells, open;
    bool centred = false;
    std::unique_ptr<NodeFront3D> sizes;
    // Only the first front shows its messages and may end the run with an internal error.
    const GrowthEnd first =
        grow(context, mesh, shell, attempts[round].size_factor, attempts[round].sheet_links,
             attempts[round].guard_moves, round > 0, progress, cells, open, centred, spent, budget,
             examined, &sizes);
    if (first == GrowthEnd::broken) {
      context.job.debug_print("Restart of region %d ended by an internal error\n", shell.region);
      continue;
    }
    bool sealed = false;
    bool filled = first == GrowthEnd::filled && closes(cells, open, sealed);
    Closure closure = round ? Closure::restarted : centred ? Closure::centre_node : Closure::front;
    // Each repair leaves a line in the debug file: the regrowths below, the restart where the first
    // front is left open, and again where the restart closes.
    if (filled && centred)
      context.job.debug_print("Region %d: centre nodes closed the front\n", shell.region);
    out_of_budget = first == GrowthEnd::spent;
    for (int peeling = 0; peeling < 4 && !filled && !out_of_budget; ++peeling) {
      peel(mesh, cells, open, kPeelRings[peeling], rollback.nodes + 1);
      const CompartmentShell hole = cavity(mesh, shell, cells);
      open.clear();
      const GrowthEnd regrown =
          grow(context, mesh, hole, attempts[round].size_factor * kRegrowSizes[peeling], false,
               attempts[round].guard_moves, true, progress, cells, open, centred, spent, budget,
               examined);
      filled = regrown == GrowthEnd::filled && closes(cells, open, sealed);
      out_of_budget = regrown == GrowthEnd::spent;
      context.job.debug_print("Region %d: regrowing a cavity of %d faces %s\n", shell.region,
                              static_cast<int>(hole.faces.size()),
                              filled                         ? "closed it"
                              : regrown == GrowthEnd::broken ? "ended by an internal error"
                              : out_of_budget                ? "spent the budget"
                                                             : "left it open");
      if (filled && !round) closure = Closure::regrown;
    }
    stalled = round == 0 && out_of_budget;
    if (!filled) {
      context.job.debug_print("Front of region %d left open after %d cells%s\n", shell.region,
                              static_cast<int>(cells.size()),
                              out_of_budget ? ", out of budget" : "");
      continue;
    }
    if (round)
      context.job.debug_print(
          "Region %d: starting again, %s, closed the front\n", shell.region,
          attempts[round].guard_moves ? "keeping front nodes out of moved cells" : "finer");
    // What follows a repair is part of it.
    const bool finished = guarded_attempt(context, closure >= Closure::regrown, [&] {
      if (!sealed && !seal(mesh, shell, cells, volume).ok) {
        context.job.debug_print("Cells of region %d do not fill their shell\n", shell.region);
        return false;
      }
      if (!insert_pending(mesh, shell, cells)) {
        context.job.debug_print("Unlinked Node in region %d\n", shell.region);
        return false;
      }
      if (mesh.live_cells() > context.controls.cell_limit)
        Parse_Error_unlocated("Mesh needs more than CELL_LIMIT cells");
      if (context.controls.relax) {
        improve(context, mesh, shell, *sizes, rollback.nodes + 1, cells);
        if (!seal(mesh, shell, cells, volume).ok)
          Exec_Error("Improving the cells of a compartment broke them");
      }
      return true;
    });
    if (!finished) continue;
    result.closure = closure;
    result.cells = static_cast<int>(cells.size());
    double least = 1e300, sum = 0;
    for (int cell : cells) {
      const auto& c = mesh.NODIX[cell];
      const double q = tet_quality(mesh.POS[c[1]], mesh.POS[c[2]], mesh.POS[c[3]], mesh.POS[c[4]]);
      least = std::min(least, q);
      sum += q;
    }
    result.least_quality = result.cells ? least : 0;
    result.mean_quality = result.cells ? sum / result.cells : 0;
  }
  if (result.closure == Closure::failed) {
    rollback();
    context.report_failure(format_text(
        "Mesh Construction Has Failed\nin Layer %d Region %d!\n(this will leave holes in the mesh)",
        shell.layer, shell.shown_region));
  }
  return result;
}

double shell_volume(const CompMesh& mesh, const CompartmentShell& shell) {
  if (shell.faces.empty()) return 0;
  // About a node of the shell: about the origin the terms of a shell far from it cancel.
  const DPoint3 o = mesh.POS[shell.faces.front().nodes[0]];
  double v = 0;
  for (const ShellFace& f : shell.faces)
    v -= dot(mesh.POS[f.nodes[0]] - o, cross(mesh.POS[f.nodes[1]] - o, mesh.POS[f.nodes[2]] - o)) /
         6;
  return v;
}

}  // namespace quorvex
