#include "engine/exchange/obj_volume.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "baselib/geometry/cell_quality.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/box_tree.h"
#include "engine/meshgen/volume/fill_surface.h"

namespace quorvex::ReadOBJ {
namespace {

/// The cell of a coordinate in a grid of that width, kept within the range of the key.
long long grid_cell(double x, double width) {
  return static_cast<long long>(std::clamp(std::floor(x / width), -1e18, 1e18));
}

/// The cell of a point in a grid of cubes.
using GridKey = std::array<long long, 3>;
struct GridKeyHash {
  std::size_t operator()(const GridKey& k) const {
    return std::hash<long long>{}(k[0] * 73856093LL ^ k[1] * 19349663LL ^ k[2] * 83492791LL);
  }
};

/// Points by position: each point's number is found again within the tolerance on every axis.
class PointLookup {
 public:
  explicit PointLookup(double tolerance)
      : tolerance_(tolerance), width_(tolerance > 0 ? 4 * tolerance : 1e-300) {}

  /// The number of a point within the tolerance, else -1.
  int find(const DPoint3& p) const {
    const Key home = key_of(p);
    for (long long i = -1; i <= 1; ++i)
      for (long long j = -1; j <= 1; ++j)
        for (long long k = -1; k <= 1; ++k) {
          const auto found = cells_.find({home[0] + i, home[1] + j, home[2] + k});
          if (found == cells_.end()) continue;
          for (int n : found->second) {
            const DPoint3& q = points_[n];
            if (std::abs(p.x - q.x) <= tolerance_ && std::abs(p.y - q.y) <= tolerance_ &&
                std::abs(p.z - q.z) <= tolerance_)
              return n;
          }
        }
    return -1;
  }
  /// The number of the point, a new one when none lies within the tolerance.
  int find_or_add(const DPoint3& p, bool* added = nullptr) {
    int n = find(p);
    if (added) *added = n < 0;
    if (n >= 0) return n;
    n = static_cast<int>(points_.size());
    points_.push_back(p);
    cells_[key_of(p)].push_back(n);
    return n;
  }

 private:
  using Key = GridKey;
  Key key_of(const DPoint3& p) const {
    return {grid_cell(p.x, width_), grid_cell(p.y, width_), grid_cell(p.z, width_)};
  }

  double tolerance_, width_;
  std::vector<DPoint3> points_;
  std::unordered_map<Key, std::vector<int>, GridKeyHash> cells_;
};

double distance(const DPoint3& a, const DPoint3& b) { return norm(a - b); }

std::uint64_t edge_key(int a, int b) {
  if (a > b) std::swap(a, b);
  return static_cast<std::uint64_t>(a) << 32 | static_cast<std::uint32_t>(b);
}

void add_unique(std::vector<int>& list, int value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

/// Side k (1 to 3) of a triangle joins the two corners other than corner k.
std::pair<int, int> side_corners(int k) {
  static constexpr std::pair<int, int> kEnds[] = {{1, 2}, {0, 2}, {0, 1}};
  return kEnds[k - 1];
}

/// Whether length a exceeds b by more than rounding. Edges of a regular grid that are equal in
/// length tie, and so are split alike whatever the model's units and place.
bool longer(double a, double b) { return a > b * (1 + 1e-9); }

/// Triangles whose normals differ by less than this angle lie in one plane: the files' faces are
/// flat to rounding, and so are the splits of their sides.
constexpr double kFlat = 1e-9;

/// Once the file's triangles are flipped, no node's size exceeds this many times its shortest
/// side, which is then about the width of the file's thin faces.
constexpr double kSidesPerSize = 2;

/// Fronts remeshed for a second fill hold at most this many times the triangles of the refined
/// fronts that could not be filled; thin bars take two or three times as many.
constexpr std::size_t kRemeshedPerRefined = 8;

/// The fronts of all regions while they are refined, with each node's place among all of them.
class Refinement {
 public:
  Refinement(std::vector<FrontMesh>& fronts, double tolerance)
      : fronts_(fronts), points_(tolerance), place_(fronts.size()), edges_(fronts.size()) {
    for (std::size_t r = 0; r < fronts.size(); ++r) {
      for (const DPoint3& p : fronts[r].position) place_[r].push_back(points_.find_or_add(p));
      for (int t = 0; t < static_cast<int>(fronts[r].cell.size()); ++t) enter(r, t);
    }
  }

  /// Triangles of different regions with the same three corners.
  void build_cellmatches() {
    std::map<std::array<int, 3>, std::pair<int, int>> first;
    for (std::size_t r = 0; r < fronts_.size(); ++r) {
      FrontMesh& front = fronts_[r];
      front.match.assign(front.cell.size(), {0, 0});
      for (int t = 0; t < static_cast<int>(front.cell.size()); ++t) {
        const auto key = places(r, t);
        const auto [at, fresh] = first.try_emplace(key, static_cast<int>(r), t);
        if (fresh || at->second.first == static_cast<int>(r)) continue;
        const auto [s, u] = at->second;
        FrontMesh& other = fronts_[s];
        if (other.match[u].first || front.match[t].first) continue;
        front.match[t] = {s + 1, u};
        other.match[u] = {static_cast<int>(r) + 1, t};
      }
    }
  }

  /// Corners that coincide with corners of a matched triangle take the smaller size.
  void copy_match_scales(int r) {
    FrontMesh& front = fronts_[r];
    for (int t = 0; t < static_cast<int>(front.cell.size()); ++t) {
      const auto [region, u] = front.match[t];
      if (!region) continue;
      FrontMesh& other = fronts_[region - 1];
      for (int a : front.cell[t])
        for (int b : other.cell[u])
          if (place_[r][a] == place_[region - 1][b])
            front.size[a] = other.size[b] = std::min(front.size[a], other.size[b]);
    }
  }

  /// Grades the sizes: no node's size exceeds another's by more than `growth` times their
  /// distance. Returns whether a size changed.
  bool induce_scales(int r, double growth) {
    FrontMesh& front = fronts_[r];
    const int n = static_cast<int>(front.position.size());
    if (n == 0 || !(growth > 0)) return false;
    const double largest = *std::max_element(front.size.begin(), front.size.end());
    if (!(largest > 0)) return false;
    // Only nodes within size / growth can lower a size; the cells of the search are that wide.
    const double width = largest / growth;
    using Key = std::array<long long, 3>;
    std::map<Key, std::vector<int>> cells;
    const auto key_of = [width](const DPoint3& p) {
      return Key{grid_cell(p.x, width), grid_cell(p.y, width), grid_cell(p.z, width)};
    };
    for (int i = 0; i < n; ++i) cells[key_of(front.position[i])].push_back(i);
    std::vector<double> graded = front.size;
    bool changed = false;
    for (int i = 0; i < n; ++i) {
      const Key home = key_of(front.position[i]);
      for (long long a = -1; a <= 1; ++a)
        for (long long b = -1; b <= 1; ++b)
          for (long long c = -1; c <= 1; ++c) {
            const auto found = cells.find({home[0] + a, home[1] + b, home[2] + c});
            if (found == cells.end()) continue;
            for (int j : found->second) {
              const double bound =
                  front.size[j] + growth * distance(front.position[i], front.position[j]);
              if (bound < graded[i]) {
                graded[i] = bound;
                changed = true;
              }
            }
          }
    }
    front.size = std::move(graded);
    return changed;
  }

  /// Moves each node of region r whose triangles all lie in one plane, are of one group and match
  /// no other region's, close around it and no other node has its place, towards the mean of its
  /// neighbours, where that keeps every triangle at it turning as before and raises their least
  /// shape. The triangles then still cover the same part of the plane. Returns the number of
  /// nodes moved.
  int smooth_pass(int r) {
    FrontMesh& front = fronts_[r];
    const int n = static_cast<int>(front.position.size());
    std::vector<std::vector<int>> star(n);
    for (int t = 0; t < static_cast<int>(front.cell.size()); ++t)
      for (int x : front.cell[t]) star[x].push_back(t);
    // A node on a side that only one triangle has lies on the edge of its patch, as where a corner
    // of the file lies on another triangle's side; it, and a node on the place of another, holds
    // the shell together there.
    std::unordered_map<int, int> on_place;
    for (int place : place_[r]) ++on_place[place];
    const auto closed = [&](int x) {
      for (int t : star[x])
        for (int y : front.cell[t]) {
          const auto side = edges_[r].find(edge_key(x, y));
          if (y != x && (side == edges_[r].end() || side->second.size() != 2)) return false;
        }
      return on_place[place_[r][x]] == 1;
    };
    const auto normal = [&](int t) {
      const auto& c = front.cell[t];
      return cross(front.position[c[1]] - front.position[c[0]],
                   front.position[c[2]] - front.position[c[0]]);
    };
    const auto least_shape = [&](const std::vector<int>& cells) {
      double least = 1;
      for (int t : cells) {
        const auto& c = front.cell[t];
        least = std::min(least, triangle_shape(front.position[c[0]], front.position[c[1]],
                                               front.position[c[2]]));
      }
      return least;
    };
    int moved = 0;
    for (int x = 0; x < n; ++x) {
      const std::vector<int>& cells = star[x];
      if (cells.size() < 3 || shared_place(r, x) || !closed(x)) continue;
      const DPoint3 plane = normal(cells[0]);
      DPoint3 sum{};
      bool flat = true;
      for (int t : cells) {
        const DPoint3 nt = normal(t);
        flat = flat && front.cell_face[t] == front.cell_face[cells[0]] && !front.match[t].first &&
               dot(nt, plane) > 0 && norm(cross(nt, plane)) <= kFlat * norm(nt) * norm(plane);
        for (int y : front.cell[t])
          if (y != x) sum = sum + front.position[y];
      }
      if (!flat) continue;
      const DPoint3 old = front.position[x];
      const double before = least_shape(cells);
      // Each neighbour is counted twice, once from each triangle on its side to x.
      const DPoint3 step = sum / (2.0 * static_cast<double>(cells.size())) - old;
      // The whole step, else a half or a quarter of it.
      bool better = false;
      for (double part = 1; !better && part > 0.2; part /= 2) {
        front.position[x] = old + step * part;
        better = std::ranges::all_of(cells, [&](int t) { return dot(normal(t), plane) > 0; }) &&
                 least_shape(cells) > before;
      }
      if (better)
        ++moved;
      else
        front.position[x] = old;
    }
    return moved;
  }

  /// Lowers each node's size to `factor` times its shortest side. Returns whether a size changed.
  bool fit_sizes_to_sides(int r, double factor) {
    FrontMesh& front = fronts_[r];
    std::vector<double> shortest(front.position.size(), std::numeric_limits<double>::infinity());
    for (const auto& c : front.cell)
      for (int k = 0; k < 3; ++k) {
        const int a = c[k], b = c[(k + 1) % 3];
        const double length = distance(front.position[a], front.position[b]);
        shortest[a] = std::min(shortest[a], length);
        shortest[b] = std::min(shortest[b], length);
      }
    bool changed = false;
    for (std::size_t n = 0; n < shortest.size(); ++n)
      if (factor * shortest[n] < front.size[n]) {
        front.size[n] = factor * shortest[n];
        changed = true;
      }
    return changed;
  }

  /// The side that the refinement splits in triangle t of region r, and its length.
  std::pair<int, double> split_side(int r, int t) const {
    const FrontMesh& front = fronts_[r];
    const auto& c = front.cell[t];
    const DPoint3 &p1 = front.position[c[0]], &p2 = front.position[c[1]],
                  &p3 = front.position[c[2]];
    const double e23 = distance(p2, p3), e13 = distance(p1, p3), e12 = distance(p1, p2);
    if (longer(e23, e13)) return longer(e12, e23) ? std::pair{3, e12} : std::pair{1, e23};
    return longer(e12, e13) ? std::pair{3, e12} : std::pair{2, e13};
  }

  /// Whether cutting triangle t of region r across its side a-b at the midpoint leaves a half
  /// with less than 0.6 of its shape, as a cut of a thin triangle's short side does. A half of
  /// just 0.6, as where a quadrilateral three times longer than wide is cut across its end, is
  /// kept alike at any scale and place.
  bool cut_spoils(int r, int t, int a, int b) const {
    const FrontMesh& front = fronts_[r];
    int c = front.cell[t][0];
    for (int x : front.cell[t])
      if (x != a && x != b) c = x;
    const DPoint3 &pa = front.position[a], &pb = front.position[b], &pc = front.position[c];
    const DPoint3 m = (pa + pb) * 0.5;
    const double whole = triangle_shape(pa, pb, pc);
    return longer(0.6 * whole, std::min(triangle_shape(pa, m, pc), triangle_shape(m, pb, pc)));
  }

  /// The number of triangles in all fronts.
  std::size_t triangles() const {
    std::size_t count = 0;
    for (const FrontMesh& front : fronts_) count += front.cell.size();
    return count;
  }

  /// Splits every triangle edge longer than 1.5 times the mean size of the triangle's corners,
  /// while the fronts hold at most `most_triangles`. Returns whether it split one.
  bool refine_pass(std::size_t most_triangles = std::numeric_limits<std::size_t>::max()) {
    bool split = false;
    for (int r = 0; r < static_cast<int>(fronts_.size()); ++r) {
      FrontMesh& front = fronts_[r];
      const std::size_t others = triangles() - front.cell.size();
      for (int t = 0; t < static_cast<int>(front.cell.size()); ++t) {
        if (others + front.cell.size() > most_triangles) return split;
        const auto& c = front.cell[t];
        const double target = 1.5 * (front.size[c[0]] + front.size[c[1]] + front.size[c[2]]) / 3;
        const auto [side, length] = split_side(r, t);
        if (!longer(length, target)) continue;
        split_along_path(r, t, side);
        split = true;
      }
    }
    return split;
  }

  /// Flips the shared side of every two triangles of one region and group that lie in one plane,
  /// where the two are not Delaunay in it: their angles facing the side sum to more than a half
  /// turn. The flipped pair covers the same quadrilateral, turns the same way and keeps its group,
  /// so the surface and its outline stay as they were. Triangles that match another region's,
  /// and sides whose two ends another region also has, are left alone, so that shared surfaces
  /// stay alike. Within a plane such flips end, with every pair Delaunay that may be flipped
  /// (Lawson's algorithm). Returns the number of flips.
  int flip_pass() {
    find_users();
    const auto shared = [&](int r, int a, int b) {
      if (users_.empty()) return false;
      const std::vector<int>& at_a = users_[place_[r][a]];
      return std::ranges::any_of(users_[place_[r][b]], [&](int s) {
        return s != r && std::ranges::find(at_a, s) != at_a.end();
      });
    };
    int flips = 0;
    for (int r = 0; r < static_cast<int>(fronts_.size()); ++r) {
      FrontMesh& front = fronts_[r];
      std::vector<std::uint64_t> queue;
      std::unordered_set<std::uint64_t> queued;
      const auto push = [&](int a, int b) {
        if (queued.insert(edge_key(a, b)).second) queue.push_back(edge_key(a, b));
      };
      for (const auto& c : front.cell)
        for (int k = 0; k < 3; ++k) push(c[k], c[(k + 1) % 3]);
      // Each flip queues the four sides around it, so the pass ends Delaunay wherever it can.
      for (std::size_t next = 0; next < queue.size(); ++next) {
        const std::uint64_t key = queue[next];
        queued.erase(key);
        const int a = static_cast<int>(key >> 32), b = static_cast<int>(key & 0xffffffffU);
        const auto flipped = flip(r, a, b);
        if (!flipped || shared(r, a, b)) continue;
        const auto [t, u, c, d] = *flipped;
        leave(r, t);
        leave(r, u);
        front.cell[t] = {c, a, d};
        front.cell[u] = {d, b, c};
        enter(r, t);
        enter(r, u);
        ++flips;
        push(a, d);
        push(d, b);
        push(b, c);
        push(c, a);
      }
    }
    return flips;
  }

  /// Splits side `side` of triangle t. Where that would spoil a triangle across it, the
  /// longest edge of that one is split first, and so on along the path of longest edges
  /// (Rivara's longest-edge propagation), until t's side is split. The cuts of thin triangles'
  /// short sides, which the splits of a long neighbour's edge would make one after another, leave
  /// slivers that no good cell can stand on. An edge that another region shares is split in both,
  /// so the path goes on into that region's triangles on it too.
  void split_along_path(int r, int t, int side) {
    // Each step of a path goes to an edge at least as long, and never back to a triangle on the
    // path, so a path ends; every split on it shortens it, and a longer run only defers t to the
    // next pass.
    constexpr int kPathSplits = 64;
    for (int splits = 0; splits < kPathSplits; ++splits) {
      std::vector<Spot> path{{r, t}};
      int sx = side;
      while (const auto next = spoiled_neighbour(path, sx)) {
        path.push_back(*next);
        sx = split_side(next->region, next->cell).first;
      }
      const auto [q, x] = path.back();
      const std::array<int, 3> before = fronts_[r].cell[t];
      split_front_cell(q, x, sx);
      if ((q == r && x == t) || fronts_[r].cell[t] != before) return;
    }
  }

 private:
  /// A triangle of one region.
  struct Spot {
    int region, cell;
    bool operator==(const Spot&) const = default;
  };

  /// Whether the triangle, or the one of another region that lies on it, is on the path.
  bool on_path(const std::vector<Spot>& path, int r, int t) const {
    const auto [region, u] = fronts_[r].match[t];
    return std::ranges::any_of(path, [&](const Spot& s) {
      return s == Spot{r, t} || (region && s == Spot{region - 1, u});
    });
  }

  /// Whether triangle u of region r, cut across its side a-b, which is not the side that the
  /// refinement splits in it, is spoilt.
  bool spoilt_across(int r, int u, int a, int b) const {
    const auto [i, j] = side_corners(split_side(r, u).first);
    return edge_key(fronts_[r].cell[u][i], fronts_[r].cell[u][j]) != edge_key(a, b) &&
           cut_spoils(r, u, a, b);
  }

  /// The next triangle on a path that ends in splitting side `side` of its last triangle: one
  /// off the path, on that edge, that the cut would spoil. Of the region's own triangles the last
  /// other one on the edge is judged; of the region that shares the edge, those that do not lie
  /// on a triangle of this one.
  std::optional<Spot> spoiled_neighbour(const std::vector<Spot>& path, int side) const {
    const auto [r, x] = path.back();
    const auto [i, j] = side_corners(side);
    const int a = fronts_[r].cell[x][i], b = fronts_[r].cell[x][j];
    int u = -1;
    for (int y : edges_[r].at(edge_key(a, b)))
      if (y != x) u = y;
    if (u >= 0 && !on_path(path, r, u) && spoilt_across(r, u, a, b)) return Spot{r, u};
    const auto beside = shared_edge(r, a, b);
    if (!beside || beside->three_way) return std::nullopt;
    const auto [s, sa, sb, three_way] = *beside;
    for (int y : edges_[s].at(edge_key(sa, sb)))
      if (!fronts_[s].match[y].first && !on_path(path, s, y) && spoilt_across(s, y, sa, sb))
        return Spot{s, y};
    return std::nullopt;
  }

  /// The edge of another region that lies on edge a-b of region r: that region and the edge's
  /// ends there, found through the triangles that match ours on the edge. `three_way` when they
  /// match triangles of more than one region, or the ends are not found.
  struct SharedEdge {
    int region, a, b;
    bool three_way;
  };
  std::optional<SharedEdge> shared_edge(int r, int a, int b) const {
    const FrontMesh& front = fronts_[r];
    int other = 0, other_cell = 0;
    bool three_way = false;
    for (int x : edges_[r].at(edge_key(a, b))) {
      const auto [region, u] = front.match[x];
      if (!region) continue;
      if (other && region != other) three_way = true;
      other = region;
      other_cell = u;
    }
    if (!other) return std::nullopt;
    const int s = other - 1;
    int sa = -1, sb = -1;
    for (int corner : fronts_[s].cell[other_cell]) {
      if (place_[s][corner] == place_[r][a]) sa = corner;
      if (place_[s][corner] == place_[r][b]) sb = corner;
    }
    return SharedEdge{s, sa, sb, three_way || sa < 0 || sb < 0};
  }

  /// Lists the regions that have a node at each place, where there are several regions.
  void find_users() {
    users_.clear();
    if (fronts_.size() > 1)
      for (std::size_t r = 0; r < fronts_.size(); ++r)
        for (int place : place_[r]) add_unique(users_[place], static_cast<int>(r));
  }
  /// Whether another region has a node at the place of node x of region r.
  bool shared_place(int r, int x) {
    if (users_.empty()) return false;
    const std::vector<int>& at = users_[place_[r][x]];
    return std::ranges::any_of(at, [r](int s) { return s != r; });
  }

  /// The two triangles on side a-b of region r, t with a before b in its turn and u the other way,
  /// and their far corners c and d, when flipping the side to c-d is sound and makes them
  /// Delaunay: they are the only two, of one group and matching no other region's, and lie in one
  /// plane, their far angles sum to more than a half turn, and c-d is not a side already.
  struct Flip {
    int t, u, c, d;
  };
  std::optional<Flip> flip(int r, int a, int b) const {
    const FrontMesh& front = fronts_[r];
    const auto on_side = edges_[r].find(edge_key(a, b));
    if (on_side == edges_[r].end() || on_side->second.size() != 2) return std::nullopt;
    int t = on_side->second[0], u = on_side->second[1];
    if (front.cell_face[t] != front.cell_face[u] || front.match[t].first || front.match[u].first)
      return std::nullopt;
    // The corner after `from` in triangle x's turn, and the one after that.
    const auto after = [&](int x, int from) {
      const auto& c = front.cell[x];
      const int k = static_cast<int>(std::ranges::find(c, from) - c.begin());
      return std::pair{c[(k + 1) % 3], c[(k + 2) % 3]};
    };
    if (after(t, a).first != b) std::swap(t, u);
    const auto [bt, c] = after(t, a);
    const auto [au, d] = after(u, b);
    if (bt != b || au != a || c == d) return std::nullopt;
    if (const auto other = edges_[r].find(edge_key(c, d));
        other != edges_[r].end() && !other->second.empty())
      return std::nullopt;
    const DPoint3 &pa = front.position[a], &pb = front.position[b], &pc = front.position[c],
                  &pd = front.position[d];
    const DPoint3 nt = cross(pb - pa, pc - pa), nu = cross(pa - pb, pd - pb);
    if (!(dot(nt, nu) > 0) || norm(cross(nt, nu)) > kFlat * norm(nt) * norm(nu))
      return std::nullopt;
    // sin(alpha + beta) of the angles at c and d, which is negative past a half turn. Cocircular
    // corners, as of a rectangle, tie and are not flipped.
    const auto sin_cos = [](const DPoint3& apex, const DPoint3& p, const DPoint3& q) {
      const DPoint3 u1 = (p - apex) / norm(p - apex), u2 = (q - apex) / norm(q - apex);
      return std::pair{norm(cross(u1, u2)), dot(u1, u2)};
    };
    const auto [sa, ca] = sin_cos(pc, pa, pb);
    const auto [sb, cb] = sin_cos(pd, pb, pa);
    if (!(sa * cb + ca * sb < -1e-12)) return std::nullopt;
    // Past a half turn the quadrilateral is convex; the new triangles must turn as the old did.
    if (!(dot(cross(pa - pc, pd - pc), nt) > 0) || !(dot(cross(pb - pd, pc - pd), nt) > 0))
      return std::nullopt;
    return Flip{t, u, c, d};
  }

  std::array<int, 3> places(std::size_t r, int t) const {
    std::array<int, 3> key;
    for (int k = 0; k < 3; ++k) key[k] = place_[r][fronts_[r].cell[t][k]];
    std::sort(key.begin(), key.end());
    return key;
  }

  void enter(std::size_t r, int t) {
    const auto& c = fronts_[r].cell[t];
    for (int k = 0; k < 3; ++k) edges_[r][edge_key(c[k], c[(k + 1) % 3])].push_back(t);
  }
  void leave(std::size_t r, int t) {
    const auto& c = fronts_[r].cell[t];
    for (int k = 0; k < 3; ++k) {
      auto& list = edges_[r][edge_key(c[k], c[(k + 1) % 3])];
      list.erase(std::remove(list.begin(), list.end(), t), list.end());
    }
  }

  /// Splits the edge a-b of region r at its midpoint, and with it every triangle on the edge.
  /// Returns the triangles made or changed.
  std::vector<int> split_edge(int r, int a, int b) {
    FrontMesh& front = fronts_[r];
    const std::vector<int> on_edge = edges_[r][edge_key(a, b)];
    const int m = static_cast<int>(front.position.size());
    const DPoint3 middle = (front.position[a] + front.position[b]) * 0.5;
    front.position.push_back(middle);
    front.size.push_back((front.size[a] + front.size[b]) / 2);
    front.faces.emplace_back();
    place_[r].push_back(points_.find_or_add(middle));
    std::vector<int> made;
    for (int t : on_edge) {
      add_unique(front.faces[m], front.cell_face[t]);
      leave(r, t);
      // The half at b keeps the triangle's number; the half at a is new, with the same turn.
      std::array<int, 3> half = front.cell[t];
      for (int& corner : front.cell[t])
        if (corner == a) corner = m;
      for (int& corner : half)
        if (corner == b) corner = m;
      const int u = static_cast<int>(front.cell.size());
      front.cell.push_back(half);
      front.cell_face.push_back(front.cell_face[t]);
      front.match.push_back({0, 0});
      enter(r, t);
      enter(r, u);
      made.push_back(t);
      made.push_back(u);
    }
    return made;
  }

  void unmatch(int r, int t) {
    const auto [region, u] = fronts_[r].match[t];
    if (!region) return;
    fronts_[region - 1].match[u] = {0, 0};
    fronts_[r].match[t] = {0, 0};
  }

  void split_front_cell(int r, int t, int side) {
    FrontMesh& front = fronts_[r];
    const auto [i, j] = side_corners(side);
    const int a = front.cell[t][i], b = front.cell[t][j];
    const auto beside = shared_edge(r, a, b);
    if (beside && beside->three_way) Exec_Error("Three-way split error in OBJ refine frontmeshes");
    for (int x : std::vector<int>(edges_[r][edge_key(a, b)])) unmatch(r, x);
    const std::vector<int> ours = split_edge(r, a, b);
    if (!beside) return;
    const auto [s, sa, sb, three_way] = *beside;
    FrontMesh& other = fronts_[s];
    for (int x : std::vector<int>(edges_[s][edge_key(sa, sb)])) unmatch(s, x);
    const std::vector<int> theirs = split_edge(s, sa, sb);
    for (int x : ours)
      for (int y : theirs)
        if (!other.match[y].first && places(r, x) == places(s, y)) {
          front.match[x] = {s + 1, y};
          other.match[y] = {r + 1, x};
          break;
        }
  }

  std::vector<FrontMesh>& fronts_;
  PointLookup points_;
  std::vector<std::vector<int>> place_;  ///< per region and node, its place among all points
  std::vector<std::unordered_map<std::uint64_t, std::vector<int>>> edges_;
  std::unordered_map<int, std::vector<int>> users_;  ///< per place, the regions with a node there
};

[[noreturn]] void too_many_regions() { Fatal_Error("\nToo many regions on face!\n"); }

void register_region(domain& obj, int face, int region) {
  if (face > 0 && !obj.faces[face].add_region(region)) too_many_regions();
}

/// The domain's regions and faces, from the record's names and the tags that the script gave.
std::unique_ptr<domain> build_regions(PDEData& problem, const OBJData& record) {
  auto obj = std::make_unique<domain>();
  obj->short_copy(problem.domain_spec);
  obj->dimension = 3;
  obj->plan = obj.get();
  while (obj->surface_names.size() < 2) obj->surface_names.push("");
  while (obj->layer_names.size() < 1) obj->layer_names.push("");
  DRect3 box{};
  bool first = true;
  for (const DPoint3& p : record.vertices) {
    if (first) box = {p.x, p.y, p.z, p.x, p.y, p.z};
    first = false;
    box.extend(p);
  }
  obj->grow_bounds(box);
  for (std::size_t j = 0; j < record.distinct_objects.size(); ++j) {
    const int number = obj->new_region(RegionKind::includereg, 0, 1);
    obj->regions[number].name = record.distinct_objects[j];
  }
  for (std::size_t i = 0; i < record.distinct_groups.size(); ++i) {
    const int number = obj->new_face(FaceShape::named);
    Face& face = obj->faces[number];
    face.name = record.distinct_groups[i];
    face.tag = i < record.face_tags.size() ? record.face_tags[i] : 0;
    face.layer = face.sheet_top = 1;
  }
  return obj;
}

/// Makes an edge for every set of two or more faces that meet at a node, and puts the node on it.
void build_edges(domain& obj, CompMesh& mesh, std::vector<std::vector<int>>& node_faces) {
  std::map<std::vector<int>, int> by_faces;
  for (int n = 1; n <= mesh.nodes(); ++n) {
    if (!mesh.node_live(n) || node_faces[n].size() < 2) continue;
    std::vector<int> faces = node_faces[n];
    std::sort(faces.begin(), faces.end());
    auto [at, fresh] = by_faces.try_emplace(faces, 0);
    if (fresh) {
      edge made;
      made.length = obj.size();
      for (int f : faces) {
        made.faces.push(f);
        for (int region : {obj.faces[f].below, obj.faces[f].above})
          if (region) made.regions.push_unique(region);
      }
      at->second = obj.edges.push(std::move(made));
    }
    mesh.NODEKIND[n] = NodeKind::edge;
    mesh.NBDID[n] = at->second;
  }
}

/// Each front node's place among the points of all fronts, as the problem mesh will number them:
/// nodes within the tolerance of each other are one.
std::vector<std::vector<int>> point_places(const std::vector<FrontMesh>& fronts, double tolerance) {
  PointLookup points(tolerance);
  std::vector<std::vector<int>> place_of(fronts.size());
  for (std::size_t r = 0; r < fronts.size(); ++r)
    for (const DPoint3& p : fronts[r].position) place_of[r].push_back(points.find_or_add(p));
  return place_of;
}

/// Where the front's triangles fail to close: the middle of an edge between places that is not
/// crossed as often one way as the other. Nodes on one place are one, as in the mesh: where a
/// triangle's side passes a corner of its neighbours, the refinement's split of that side can put
/// a node there.
std::optional<DPoint3> open_edge(const FrontMesh& front, const std::vector<int>& place) {
  struct Crossings {
    int balance = 0;
    DPoint3 middle;
  };
  std::unordered_map<std::uint64_t, Crossings> crossings;
  for (const auto& c : front.cell)
    for (int k = 0; k < 3; ++k) {
      const int i = c[k], j = c[(k + 1) % 3], a = place[i], b = place[j];
      Crossings& edge = crossings[edge_key(a, b)];
      edge.balance += a < b ? 1 : -1;
      edge.middle = (front.position[i] + front.position[j]) * 0.5;
    }
  for (const auto& [key, edge] : crossings)
    if (edge.balance != 0) return edge.middle;
  return std::nullopt;
}

/// Whether the front's triangles, which close, enclose a volume that is not flat.
bool encloses_volume(const FrontMesh& front, double size) {
  if (front.cell.empty()) return false;
  double six_volume = 0;
  // About a point of the surface, which keeps the sum clear of cancellation far from the origin.
  const DPoint3& o = front.position[front.cell.front()[0]];
  for (const auto& c : front.cell) {
    const DPoint3 p = front.position[c[0]] - o, q = front.position[c[1]] - o,
                  r = front.position[c[2]] - o;
    six_volume -= dot(p, cross(q, r));  // the triangles face inward
  }
  return six_volume > 6e-12 * size * size * size;
}

/// Six times the signed volume of the tetrahedron a, b, c, d.
double orient(const DPoint3& a, const DPoint3& b, const DPoint3& c, const DPoint3& d) {
  return dot(b - a, cross(c - a, d - a));
}

/// Where the segment p-q passes through the inside of triangle a-b-c, both strictly beyond
/// `margin` (a volume, like `orient`); nothing when it only touches the triangle or misses it.
std::optional<DPoint3> pierces(const DPoint3& p, const DPoint3& q, const DPoint3& a,
                               const DPoint3& b, const DPoint3& c, double margin) {
  const double dp = orient(a, b, c, p), dq = orient(a, b, c, q);
  if (!((dp > margin && dq < -margin) || (dp < -margin && dq > margin))) return std::nullopt;
  const double s1 = orient(p, q, a, b), s2 = orient(p, q, b, c), s3 = orient(p, q, c, a);
  const bool inside =
      (s1 > margin && s2 > margin && s3 > margin) || (s1 < -margin && s2 < -margin && s3 < -margin);
  if (!inside) return std::nullopt;
  return p + (q - p) * (dp / (dp - dq));
}

using Corners = std::array<DPoint3, 3>;

/// The longest edge of two triangles.
double longest_edge(const Corners& t, const Corners& u) {
  double edge = 0;
  for (const Corners* n : {&t, &u})
    for (int c = 0; c < 3; ++c) edge = std::max(edge, distance((*n)[c], (*n)[(c + 1) % 3]));
  return edge;
}

/// Where an edge of one triangle passes through the inside of the other.
std::optional<DPoint3> crossing(const Corners& t, const Corners& u) {
  const double edge = longest_edge(t, u);
  const double margin = 1e-9 * edge * edge * edge;
  // Triangles that cross do so along a segment, which ends on an edge of one of them.
  for (const auto& [edges, other] : {std::pair{&t, &u}, std::pair{&u, &t}})
    for (int e = 0; e < 3; ++e)
      if (const auto at = pierces((*edges)[e], (*edges)[(e + 1) % 3], (*other)[0], (*other)[1],
                                  (*other)[2], margin))
        return at;
  return std::nullopt;
}

/// Whether two triangles lie in one plane and cover a common part of it, more than along an edge
/// or at a corner.
bool overlap_in_plane(const Corners& t, const Corners& u) {
  const double edge = longest_edge(t, u);
  const double margin = 1e-9 * edge * edge * edge;
  for (const DPoint3& p : u)
    if (!(std::abs(orient(t[0], t[1], t[2], p)) <= margin)) return false;
  // In the plane of the two axes across which t spreads most, no edge may keep them apart.
  const DPoint3 n = cross(t[1] - t[0], t[2] - t[0]);
  const int drop = std::abs(n.x) >= std::abs(n.y) && std::abs(n.x) >= std::abs(n.z) ? 0
                   : std::abs(n.y) >= std::abs(n.z)                                 ? 1
                                                                                    : 2;
  const auto flat = [drop](const DPoint3& p) {
    return drop == 0 ? std::pair{p.y, p.z} : drop == 1 ? std::pair{p.z, p.x} : std::pair{p.x, p.y};
  };
  for (const Corners* side : {&t, &u})
    for (int e = 0; e < 3; ++e) {
      const auto [x0, y0] = flat((*side)[e]);
      const auto [x1, y1] = flat((*side)[(e + 1) % 3]);
      const double ax = y0 - y1, ay = x1 - x0;  // across the edge
      double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
      for (int k = 0; k < 2; ++k)
        for (const DPoint3& p : k ? u : t) {
          const auto [x, y] = flat(p);
          const double along = ax * x + ay * y;
          lo[k] = std::min(lo[k], along);
          hi[k] = std::max(hi[k], along);
        }
      if (std::min(hi[0], hi[1]) - std::max(lo[0], lo[1]) <= 1e-9 * edge * std::hypot(ax, ay))
        return false;
    }
  return true;
}

/// Calls `visit`(t, u) once for each pair t < u of triangles whose boxes meet in a cell of a grid
/// about as wide as their mean longest edge, until it returns true. A grid of at most some
/// hundreds of cells a side keeps the buckets few for large triangles.
template <class Visit>
void near_pairs(const std::vector<Corners>& triangles, double size, Visit visit) {
  const int count = static_cast<int>(triangles.size());
  std::vector<DRect3> boxes(count);
  double longest = 0;
  for (int t = 0; t < count; ++t) {
    const auto& [a, b, c] = triangles[t];
    boxes[t] = {a.x, a.y, a.z, a.x, a.y, a.z};
    boxes[t].extend(b);
    boxes[t].extend(c);
    longest += std::max({distance(a, b), distance(b, c), distance(c, a)});
  }
  if (count == 0 || !(size > 0)) return;
  const double width = std::max(longest / count, size / 256);
  using Key = GridKey;
  std::unordered_map<Key, std::vector<int>, GridKeyHash> cells;
  const auto range = [width](const DRect3& box) {
    return std::pair<Key, Key>{
        {grid_cell(box.xmin, width), grid_cell(box.ymin, width), grid_cell(box.zmin, width)},
        {grid_cell(box.xmax, width), grid_cell(box.ymax, width), grid_cell(box.zmax, width)}};
  };
  for (int t = 0; t < count; ++t) {
    const auto [lo, hi] = range(boxes[t]);
    for (long long i = lo[0]; i <= hi[0]; ++i)
      for (long long j = lo[1]; j <= hi[1]; ++j)
        for (long long k = lo[2]; k <= hi[2]; ++k) cells[{i, j, k}].push_back(t);
  }
  std::vector<int> seen(count, -1);
  for (int t = 0; t < count; ++t) {
    const auto [lo, hi] = range(boxes[t]);
    for (long long i = lo[0]; i <= hi[0]; ++i)
      for (long long j = lo[1]; j <= hi[1]; ++j)
        for (long long k = lo[2]; k <= hi[2]; ++k)
          for (int u : cells[{i, j, k}]) {
            if (u <= t || seen[u] == t) continue;
            seen[u] = t;
            if (visit(t, u)) return;
          }
  }
}

/// A point where two triangles of the front that share no edge pass through each other. Such a
/// shell can enclose a positive volume and balance its edges, yet no volume mesh fills it.
std::optional<DPoint3> self_crossing(const FrontMesh& front, const std::vector<int>& place,
                                     double size) {
  std::vector<Corners> corners;
  corners.reserve(front.cell.size());
  for (const auto& c : front.cell)
    corners.push_back({front.position[c[0]], front.position[c[1]], front.position[c[2]]});
  std::optional<DPoint3> found;
  near_pairs(corners, size, [&](int t, int u) {
    int common = 0;
    for (int a : front.cell[t])
      for (int b : front.cell[u]) common += place[a] == place[b];
    // Neighbours across an edge may fold, but do not cross.
    if (common < 2) found = crossing(corners[t], corners[u]);
    return found.has_value();
  });
  return found;
}

/// The number of times the triangles, turned into what they enclose, wind about p: 1 inside a
/// closed shell, 0 outside. By the solid angles of the triangles seen from p (Van Oosterom and
/// Strackee). Nothing when p lies within `tolerance` of a triangle: seen from there the triangle
/// is edge on, and rounding alone decides whether it counts a half turn either way or none.
std::optional<double> winding_number(const std::vector<Corners>& shell, const DPoint3& p,
                                     double tolerance) {
  double sum = 0;
  for (const Corners& t : shell) {
    const DPoint3 a = t[0] - p, b = t[1] - p, c = t[2] - p;
    const double la = norm(a), lb = norm(b), lc = norm(c);
    const double six_volume = dot(a, cross(b, c));
    const double below = la * lb * lc + dot(a, b) * lc + dot(b, c) * la + dot(c, a) * lb;
    // Within the tolerance of the triangle's plane (the volume over twice the area is the
    // height) and of the triangle: `below` is negative inside it, 0 on its rim and grows about
    // as the distance outside it.
    if (std::abs(six_volume) <= tolerance * norm(cross(b - a, c - a)) &&
        below <= tolerance * (la * lb + lb * lc + lc * la))
      return std::nullopt;
    sum += 2 * std::atan2(six_volume, below);
  }
  return -sum / (4 * std::numbers::pi);  // the triangles face inward
}

/// The box of the points, grown by `margin` on every side.
DRect3 bounding_box(const std::vector<DPoint3>& points, double margin) {
  DRect3 box = kEmptyBox;
  for (const DPoint3& p : points) box.extend(p);
  return padded(box, margin);
}

/// The triangles of a region, found by their boxes, and how often they wind about a point.
class Enclosure {
 public:
  Enclosure(std::vector<Corners> triangles, double tolerance)
      : triangles_(std::move(triangles)), tolerance_(tolerance), box_(kEmptyBox) {
    std::vector<BoxTree::Item> items;
    for (std::size_t t = 0; t < triangles_.size(); ++t) {
      DRect3 box = box_around(triangles_[t][0]);
      for (const DPoint3& p : triangles_[t]) box.extend(p);
      items.push_back({box, static_cast<int>(t)});
      box_ = merged(box_, box);
    }
    box_ = padded(box_, tolerance);
    tree_ = BoxTree(std::move(items));
  }

  bool empty() const { return triangles_.empty(); }
  /// The box of the triangles, grown by the tolerance: outside it they wind about no point.
  const DRect3& box() const { return box_; }

  /// As `winding_number`. Counted as the triangles that a ray from p passes through, with the
  /// sign of the side it leaves them by, which finds the few triangles near the ray by their
  /// boxes. Where the ray passes within the tolerance of an edge or has an end that near a
  /// triangle's plane, it is `winding_number` of all the triangles.
  std::optional<double> turns(const DPoint3& p) const {
    // Askew of the axes, so that a ray from a corner of a regular grid of points misses its edges.
    const DPoint3 q = p + DPoint3{1, 0.00123, 0.00071} * (2 * largest_extent(box_));
    DRect3 reach = box_around(p);
    reach.extend(q);
    const double length = distance(p, q);
    int turns = 0;
    bool clear = true;
    tree_.search(padded(reach, tolerance_), [&](int t) {
      const auto& [a, b, c] = triangles_[t];
      const double plane = tolerance_ * norm(cross(b - a, c - a));
      const double dp = orient(a, b, c, p), dq = orient(a, b, c, q);
      if (std::abs(dp) <= plane || std::abs(dq) <= plane) return clear = false;
      if ((dp > 0) == (dq > 0)) return true;
      const double side[3] = {orient(p, q, a, b), orient(p, q, b, c), orient(p, q, c, a)};
      const double edge[3] = {distance(a, b), distance(b, c), distance(c, a)};
      for (int k = 0; k < 3; ++k)
        if (std::abs(side[k]) <= tolerance_ * length * edge[k]) return clear = false;
      const bool through = (side[0] > 0 && side[1] > 0 && side[2] > 0) ||
                           (side[0] < 0 && side[1] < 0 && side[2] < 0);
      // Inward-facing triangles have the inside on the side of positive `orient`.
      if (through) turns += dp > 0 ? 1 : -1;
      return true;
    });
    if (!clear) return winding_number(triangles_, p, tolerance_);
    return turns;
  }

 private:
  std::vector<Corners> triangles_;
  double tolerance_;
  DRect3 box_;
  BoxTree tree_;
};

/// One shell of a front: a set of triangles joined at their corners.
struct Shell {
  std::vector<int> nodes, cells;
};

/// The shells of a front.
std::vector<Shell> front_shells(const FrontMesh& front) {
  std::vector<int> root(front.position.size());
  for (std::size_t n = 0; n < root.size(); ++n) root[n] = static_cast<int>(n);
  const auto find = [&root](int n) {
    while (root[n] != n) n = root[n] = root[root[n]];
    return n;
  };
  for (const auto& c : front.cell)
    for (int k = 1; k < 3; ++k) root[find(c[k])] = find(c[0]);
  std::vector<Shell> shells;
  std::vector<int> shell_of(root.size(), -1);
  for (int n = 0; n < static_cast<int>(root.size()); ++n) {
    if (front.faces[n].empty()) continue;  // only on triangles that merged away
    int& shell = shell_of[find(n)];
    if (shell < 0) {
      shell = static_cast<int>(shells.size());
      shells.emplace_back();
    }
    shells[shell].nodes.push_back(n);
  }
  for (int t = 0; t < static_cast<int>(front.cell.size()); ++t)
    shells[shell_of[find(front.cell[t][0])]].cells.push_back(t);
  return shells;
}

/// Two regions and a point where their fronts overlap.
struct Overlap {
  int first, second;
  DPoint3 at;
};

/// Two regions whose fronts pass through each other, lie on each other without matching triangle
/// for triangle, or of which one holds the other: their volume meshes would overlap, or meet
/// along a crack without sharing their faces. None when the regions only share matching
/// triangles, edges or corners.
std::optional<Overlap> overlapping_regions(const std::vector<FrontMesh>& fronts,
                                           const std::vector<std::vector<int>>& place_of,
                                           double tolerance, double size) {
  if (fronts.size() < 2) return std::nullopt;
  std::vector<Corners> corners;
  std::vector<int> region;
  std::vector<std::array<int, 3>> places, turns;
  std::vector<int> first_cell;
  for (std::size_t r = 0; r < fronts.size(); ++r) {
    first_cell.push_back(static_cast<int>(corners.size()));
    for (const auto& c : fronts[r].cell) {
      corners.push_back(
          {fronts[r].position[c[0]], fronts[r].position[c[1]], fronts[r].position[c[2]]});
      region.push_back(static_cast<int>(r) + 1);
      // The places in the triangle's turn, starting from the least.
      std::array<int, 3> turn{place_of[r][c[0]], place_of[r][c[1]], place_of[r][c[2]]};
      std::ranges::rotate(turn, std::ranges::min_element(turn));
      turns.push_back(turn);
      std::ranges::sort(turn);
      places.push_back(turn);
    }
  }
  std::optional<Overlap> found;
  near_pairs(corners, size, [&](int t, int u) {
    if (region[t] == region[u]) return false;
    if (places[t] == places[u]) {
      // Regions that share a triangle lie on its two sides; on one side they fill one place.
      if (turns[t] == turns[u])
        found =
            Overlap{region[t], region[u], (corners[u][0] + corners[u][1] + corners[u][2]) / 3.0};
    } else if (const auto at = crossing(corners[t], corners[u])) {
      found = Overlap{region[t], region[u], *at};
    } else if (overlap_in_plane(corners[t], corners[u])) {
      found = Overlap{region[t], region[u], (corners[u][0] + corners[u][1] + corners[u][2]) / 3.0};
    }
    return found.has_value();
  });
  if (found) return found;
  // Where no triangles cross or lie on each other, each shell of a region lies wholly inside
  // another region or wholly outside it. A corner of the shell that the other region lacks and
  // that is not on its surface tells which, or else a point inside a triangle of the shell that
  // the other lacks; outside that region's box it is outside. A shell made wholly of the other's
  // triangles, turned the other way, is the wall of a hollow in it.
  const std::size_t count = fronts.size();
  std::vector<std::vector<Corners>> triangles(count);
  for (std::size_t t = 0; t < corners.size(); ++t) triangles[region[t] - 1].push_back(corners[t]);
  std::vector<Enclosure> enclosures;
  std::vector<BoxTree::Item> boxes;
  std::vector<std::vector<int>> own_places(count);
  std::vector<std::vector<std::array<int, 3>>> own_cells(count);
  for (std::size_t r = 0; r < count; ++r) {
    enclosures.emplace_back(std::move(triangles[r]), tolerance);
    boxes.push_back({enclosures[r].box(), static_cast<int>(r)});
    own_places[r] = place_of[r];
    std::ranges::sort(own_places[r]);
    own_cells[r].assign(places.begin() + first_cell[r],
                        places.begin() + first_cell[r] + fronts[r].cell.size());
    std::ranges::sort(own_cells[r]);
  }
  const BoxTree regions(std::move(boxes));
  for (std::size_t r = 0; r < count; ++r)
    for (const Shell& shell : front_shells(fronts[r])) {
      std::vector<DPoint3> shell_points;
      for (int n : shell.nodes) shell_points.push_back(fronts[r].position[n]);
      regions.search(bounding_box(shell_points, tolerance), [&](int s) {
        const Enclosure& other = enclosures[s];
        if (s == static_cast<int>(r) || other.empty()) return true;
        // Whether p, a point of the shell, settles where the shell lies.
        const auto settles = [&](const DPoint3& p) {
          if (!other.box().contains(p)) return true;
          const auto w = other.turns(p);
          if (!w) return false;
          if (std::abs(*w) > 0.99) found = Overlap{static_cast<int>(r) + 1, s + 1, p};
          return std::abs(*w) > 0.99 || std::abs(*w) < 0.01;
        };
        bool settled = false;
        for (std::size_t k = 0; !settled && k < shell.nodes.size(); ++k) {
          const int n = shell.nodes[k];
          if (!std::ranges::binary_search(own_places[s], place_of[r][n]))
            settled = settles(fronts[r].position[n]);
        }
        for (std::size_t k = 0; !settled && k < shell.cells.size(); ++k) {
          const int t = first_cell[r] + shell.cells[k];
          if (!std::ranges::binary_search(own_cells[s], places[t]))
            settled = settles((corners[t][0] + corners[t][1] + corners[t][2]) / 3.0);
        }
        return !found;
      });
      if (found) return found;
    }
  return std::nullopt;
}

/// Reports that region r could not be filled, as the volume mesher does.
void report_holes(const MeshingContext& context, int r) {
  context.report_failure(format_text(
      "Mesh Construction Has Failed\nin Layer %d Region %d!\n(this will leave holes in the mesh)",
      1, r));
}

/// Stops the run when region r's front cannot be filled: it does not close, or passes through
/// itself.
void check_front(ProblemMeshing& meshing, const TextLoc& where, const FrontMesh& front,
                 const std::vector<int>& place, int r, double size, const std::string& object) {
  const std::optional<DPoint3> open = open_edge(front, place);
  if (open || !encloses_volume(front, size)) {
    // Left to the mesher, such a front grows without end before it gives up.
    report_holes(meshing.context, r);
    where.Parse_Error(
        "Mesh Generation Failed",
        open ? format_text("\nThe surface of the object '%s' is not closed: its edge at (%g,%g,%g) "
                           "borders one face only, or two whose corners run the same way round.",
                           object.c_str(), open->x, open->y, open->z)
             : format_text("\nThe faces of the object '%s' enclose no volume.", object.c_str()));
  }
  if (const auto at = self_crossing(front, place, size)) {
    meshing.context.report_failure(
        format_text("Mesh Construction Has Failed\nin Layer %d Region %d!\n"
                    "(the OBJ surface passes through itself at (%g,%g,%g))",
                    1, r, at->x, at->y, at->z));
    where.Parse_Error("Mesh Generation Failed");
  }
}

/// Fills region r from its front: the nodes join the problem mesh (shared ones are found by
/// position), the faces of surfaces that an earlier region meshed are reconciled, and the volume
/// is grown. False when the front did not close; the region's nodes and cells are then gone.
bool build_compmesh(const MeshingContext& context, CompMesh& mesh, domain& obj,
                    const FrontMesh& front, int r, PointLookup& nodes,
                    std::vector<int>& node_of_point, std::vector<std::vector<int>>& node_faces) {
  std::vector<int> node(front.position.size());
  std::vector<bool> shared(front.position.size());
  for (std::size_t i = 0; i < front.position.size(); ++i) {
    if (front.faces[i].empty()) continue;  // only on triangles that merged away
    bool added = false;
    const int point = nodes.find_or_add(front.position[i], &added);
    if (added) {
      node_of_point.push_back(mesh.new_node(front.position[i]));
      node_faces.resize(mesh.nodes() + 1);
    }
    const int n = node[i] = node_of_point[point];
    shared[i] = !added;
    mesh.NODEKIND[n] = NodeKind::face;
    mesh.NBDID[n] = front.faces[i].back();
    for (int f : front.faces[i]) add_unique(node_faces[n], f);
    mesh.SCALE[n] = front.size[i];
  }
  std::vector<SurfaceTriangle> shell;
  for (std::size_t t = 0; t < front.cell.size(); ++t) {
    const auto& c = front.cell[t];
    SurfaceTriangle face{{node[c[0]], node[c[1]], node[c[2]]}, front.cell_face[t]};
    if (r > 1 && shared[c[0]] && shared[c[1]] && shared[c[2]]) {
      for (int cell : mesh.NODECELLS[face.nodes[0]]) {
        const int k = mesh.cell_live(cell)
                          ? mesh.face_of_nodes(cell, face.nodes[0], face.nodes[1], face.nodes[2])
                          : 0;
        if (!k) continue;
        int& existing = mesh.FACETAGS[cell][k];
        const int v = obj.faces[face.face].tag, u = existing ? obj.faces[existing].tag : 0;
        if (v > 0 && u > 0 && u != v) Fatal_Error("\nConflicting boundary conditions!\n");
        if (v == 0 && u > 0) {
          face.face = existing;
          register_region(obj, existing, r);
        } else if (u == 0 && v > 0) {
          existing = face.face;
          register_region(obj, face.face, mesh.CELLREG[cell]);
        } else {
          register_region(obj, existing, r);
          register_region(obj, face.face, mesh.CELLREG[cell]);
        }
        break;
      }
    }
    shell.push_back(face);
  }
  if (!fill_surface(context, mesh, r, shell)) return false;
  if (FDrawing* drawing = context.pictures.drawing()) drawing->explode();
  context.pictures.status_mesh(mesh, "OBJ Mesh Object");
  return true;
}

/// Fills the regions in order from their fronts, and lists the faces of each node of the mesh.
/// Returns 0, or the first region whose front did not close, with the regions before it left in
/// the mesh.
int fill_regions(const MeshingContext& context, CompMesh& mesh, domain& obj,
                 const std::vector<FrontMesh>& fronts, double tolerance,
                 std::vector<std::vector<int>>& node_faces) {
  PointLookup nodes(tolerance);
  std::vector<int> node_of_point;
  node_faces.assign(1, {});
  for (int r = 1; r <= static_cast<int>(fronts.size()); ++r)
    if (!build_compmesh(context, mesh, obj, fronts[r - 1], r, nodes, node_of_point, node_faces))
      return r;
  return 0;
}

}  // namespace

FrontMesh build_frontmesh(const OBJData& record, int region, double tolerance) {
  FrontMesh front;
  const std::string& name = record.distinct_objects[region - 1];
  PointLookup points(tolerance);
  std::vector<int> node_of_vertex(record.vertices.size(), -1);
  const auto node_of = [&](int vertex) {
    int& n = node_of_vertex[vertex - 1];
    if (n < 0) {
      const DPoint3& p = record.vertices[vertex - 1];
      n = points.find_or_add(p);
      if (n == static_cast<int>(front.position.size())) {
        front.position.push_back(p);
        front.faces.emplace_back();
      }
    }
    return n;
  };
  for (std::size_t g = 0; g < record.faces.size(); ++g) {
    if (record.object_names[g] != name) continue;
    const auto found = std::find(record.distinct_groups.begin(), record.distinct_groups.end(),
                                 record.group_names[g]);
    const int face = static_cast<int>(found - record.distinct_groups.begin()) + 1;
    for (const OBJData::Triangle& t : record.faces[g]) {
      const int a = node_of(t[0]), b = node_of(t[1]), c = node_of(t[2]);
      // A triangle whose corners merge covers nothing.
      if (a == b || b == c || c == a) continue;
      front.cell.push_back({a, c, b});  // the file's triangles turn outward
      front.cell_face.push_back(face);
      for (int n : {a, b, c}) add_unique(front.faces[n], face);
    }
  }
  front.match.assign(front.cell.size(), {0, 0});
  std::vector<double> sum(front.position.size()), count(front.position.size());
  for (const auto& c : front.cell)
    for (int k = 0; k < 3; ++k)
      for (int other : {c[(k + 1) % 3], c[(k + 2) % 3]}) {
        sum[c[k]] += dot(front.position[c[k]] - front.position[other],
                         front.position[c[k]] - front.position[other]);
        count[c[k]] += 1;
      }
  front.size.resize(front.position.size());
  for (std::size_t n = 0; n < front.size.size(); ++n)
    front.size[n] = count[n] > 0 ? std::sqrt(sum[n] / count[n]) : 0;
  return front;
}

namespace {

/// Grades the sizes of all fronts by `growth`, alike on the triangles that two regions share.
void grade_sizes(Refinement& refinement, int regions, double growth, JobView& view) {
  for (int r = 0; r < regions; ++r) refinement.copy_match_scales(r);
  view.start_progress("Induce Mesh Scales", 100);
  bool changed = true;
  for (int pass = 0; pass < 99 && changed; ++pass) {
    view.increment_progress();
    changed = false;
    for (int r = 0; r < regions; ++r)
      if (refinement.induce_scales(r, growth)) {
        refinement.copy_match_scales(r);
        changed = true;
      }
  }
}

}  // namespace

void refine_frontmeshes(std::vector<FrontMesh>& fronts, double growth, double tolerance,
                        JobView* progress) {
  JobView silent;
  JobView& view = progress ? *progress : silent;
  Refinement refinement(fronts, tolerance);
  refinement.build_cellmatches();
  grade_sizes(refinement, static_cast<int>(fronts.size()), growth, view);
  view.start_progress("Refine Front Meshes", 100);
  for (int pass = 0; pass < 99 && refinement.refine_pass(); ++pass) view.increment_progress();
}

int flip_frontmeshes(std::vector<FrontMesh>& fronts, double growth, double tolerance,
                     std::size_t most_triangles, JobView* progress) {
  JobView silent;
  JobView& view = progress ? *progress : silent;
  Refinement refinement(fronts, tolerance);
  refinement.build_cellmatches();
  int flips = refinement.flip_pass();
  const int regions = static_cast<int>(fronts.size());
  for (int r = 0; r < regions; ++r) refinement.fit_sizes_to_sides(r, kSidesPerSize);
  grade_sizes(refinement, regions, growth, view);
  view.start_progress("Refine Front Meshes", 100);
  // Each pass of splits leaves needles, which flips and smoothing within the planes mend before
  // the next pass cuts them again; a few more rounds settle the last pass.
  const auto mend = [&] {
    int moved = 0;
    for (int r = 0; r < regions; ++r) moved += refinement.smooth_pass(r);
    flips += refinement.flip_pass();
    return moved;
  };
  // Where a face is far wider than the short sides of its neighbours, as the top of a thin slab,
  // the sizes taken from those sides would cover it with more triangles than any fill could take.
  for (int pass = 0; pass < 99 && refinement.refine_pass(most_triangles); ++pass) {
    if (refinement.triangles() > most_triangles) return 0;
    view.increment_progress();
    flips += refinement.flip_pass();
    for (int round = 0; round < 3; ++round) mend();
  }
  for (int round = 0; round < 10 && mend(); ++round) {
  }
  // The mesh would join the ends of a side shorter than this into one node.
  for (const FrontMesh& front : fronts)
    for (const auto& c : front.cell)
      for (int k = 0; k < 3; ++k)
        if (!(distance(front.position[c[k]], front.position[c[(k + 1) % 3]]) > tolerance)) return 0;
  return flips;
}

void grid3dCAD(ProblemMeshing& meshing, const OBJData& record) {
  TraceScope trace{"mesher3::grid3dCAD"};
  PDEData& problem = meshing.problem;
  if (record.distinct_objects.empty())
    Fatal_Error("\nFailed to construct regions from OBJ file data\n");
  std::unique_ptr<domain> obj = build_regions(problem, record);
  // A surface of one point encloses nothing.
  if (!(obj->size() > 0)) record.where.Parse_Error("Mesh Generation Failed");
  if (std::FILE* out = thread_context().out) validate_import(record, out);

  CompMesh& mesh = problem.mesh;
  mesh.domain = obj.get();
  mesh.set_basis(3, 1, 1);
  mesh.images_on = false;
  mesh.face_tags_on = true;
  const DPoint3 extent = obj->bounds.extent;
  mesh.total_measure = extent.x * extent.y * extent.z;

  const double tolerance = kSamePoint * obj->size();
  const int regions = obj->regions.size();
  std::vector<FrontMesh> fronts;
  problem.job.view.start_progress("Build Front Mesh", regions);
  for (int r = 1; r <= regions; ++r) {
    fronts.push_back(build_frontmesh(record, r, tolerance));
    for (int f : fronts.back().cell_face) register_region(*obj, f, r);
    problem.job.view.increment_progress();
  }
  if (problem.controls.refineobj)
    refine_frontmeshes(fronts, problem.controls.grow3, tolerance, &problem.job.view);

  // Each front is judged alone first: a shell that is open or passes through itself may also
  // seem to overlap another, but it is the shell that is at fault.
  const std::vector<std::vector<int>> places = point_places(fronts, tolerance);
  for (int r = 1; r <= regions; ++r)
    check_front(meshing, record.where, fronts[r - 1], places[r - 1], r, obj->size(),
                obj->regions[r].name);
  if (const auto overlap = overlapping_regions(fronts, places, tolerance, obj->size())) {
    const auto [one, other, at] = *overlap;
    const int later = std::max(one, other);
    meshing.context.report_failure(
        format_text("Mesh Construction Has Failed\nin Layer %d Region %d!\n"
                    "(the OBJ surfaces of regions %d and %d overlap at (%g,%g,%g))",
                    1, later, std::min(one, other), later, at.x, at.y, at.z));
    record.where.Parse_Error("Mesh Generation Failed");
  }
  problem.job.view.setup_plot(StatusPlotKind::nodes, 2);
  // Where the file's faces are long thin triangles or quadrilaterals, splitting their long edges
  // keeps their angles, and the front may not close over the needles that it leaves. Remeshed
  // within their planes, the same surfaces can be filled: when some region cannot be, all are
  // filled again from fronts remeshed so. The first fill then leaves its failure to be reported
  // here or by the second.
  const bool may_flip = problem.controls.refineobj;
  MeshingContext first = meshing.context;
  first.trial = may_flip;
  std::vector<std::vector<int>> node_faces;
  int failed = fill_regions(first, mesh, *obj, fronts, tolerance, node_faces);
  if (failed && may_flip) {
    std::vector<FrontMesh> flipped;
    for (int r = 1; r <= regions; ++r) flipped.push_back(build_frontmesh(record, r, tolerance));
    // The refined fronts that could not be filled set the scale of what a second fill may take.
    std::size_t refined = 0;
    for (const FrontMesh& front : fronts) refined += front.cell.size();
    if (const int flips = flip_frontmeshes(flipped, problem.controls.grow3, tolerance,
                                           kRemeshedPerRefined * refined, &problem.job.view)) {
      problem.job.debug_print(
          "Region %d could not be filled: meshing all regions again, %d sides of the fronts "
          "flipped\n",
          failed, flips);
      fronts = std::move(flipped);
      mesh.clear_mesh();
      failed = fill_regions(meshing.context, mesh, *obj, fronts, tolerance, node_faces);
    } else {
      report_holes(meshing.context, failed);
    }
  }
  if (failed) record.where.Parse_Error("Mesh Generation Failed");
  mesh.resolve_nabors();
  meshing.context.pictures.status_mesh(mesh, "OBJ Build Mesh");

  for (int f = 1; f <= obj->faces.size(); ++f) {
    const Face& face = obj->faces[f];
    if (face.below) obj->regions[face.below].faces.push(f);
    if (face.above) obj->regions[face.above].faces.push(-f);
  }
  obj->set_scales(meshing.domain_context.NGRID);
  node_faces.resize(mesh.nodes() + 1);
  build_edges(*obj, mesh, node_faces);
  obj->sort_materials(meshing.domain_context);
  obj->map_jumps3();
  if (std::ranges::any_of(obj->faces, &Face::jump)) mesh.images_on = true;

  mesh.set_materials();
  mesh.set_basis(3, problem.order_in_force, problem.geometry_order);
  mesh.build_side_lists(problem.order_in_force > 2);
  mesh.build_leg_lists(problem.order_in_force > 2);
  if (problem.has_contacts) mesh.split_jumps();
  mesh.mesh_bounds();
  problem.layered_domain = std::move(obj);
  problem.domain = problem.layered_domain.get();
  mesh.check_mesh("GRID3D", kCheckAll);
}

}  // namespace quorvex::ReadOBJ
