#include "engine/meshgen/volume/node_front3d.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "baselib/geometry/cell_quality.h"
#include "baselib/runtime/date_time.h"
#include "baselib/runtime/debug_levels.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/text_ref.h"

namespace quorvex {

// ---- Box grid -----------------------------------------------------------------------------------

BoxGrid::BoxGrid(const DPoint3& low, const DPoint3& high, double size) : low_(low) {
  const double span[3] = {std::max(high.x - low.x, 0.0), std::max(high.y - low.y, 0.0),
                          std::max(high.z - low.z, 0.0)};
  const double extent = std::max({span[0], span[1], span[2]});
  size_ = size > 0 ? size : std::max(extent, 1e-300);
  // The cap is on the number of boxes, not on each axis: in a long thin domain boxes sized by
  // its length would each hold a whole section of it.
  for (;;) {
    double total = 1;
    for (int a = 0; a < 3; ++a) {
      counts_[a] = static_cast<int>(std::min(std::ceil(span[a] / size_ * (1 + 1e-12)), 1e9));
      counts_[a] = std::max(counts_[a], 1);
      total *= counts_[a];
    }
    if (total <= kMaxBoxes) break;
    size_ *= std::max(std::cbrt(total / kMaxBoxes), 1.0 + 1e-6);
  }
  boxes_.assign(static_cast<size_t>(counts_[0]) * counts_[1] * counts_[2], {});
  stamps_.assign(boxes_.size(), 0);
}

// A quotient q lies in box floor(q): below 0 exactly when q is, at or beyond the count exactly
// when q is, and in between its truncation, which needs no rounding call.
int BoxGrid::box_of(const DPoint3& p) const {
  const double v[3] = {p.x - low_.x, p.y - low_.y, p.z - low_.z};
  int i[3];
  for (int a = 0; a < 3; ++a) {
    const double q = v[a] / size_;
    i[a] = q < 0 ? 0 : q >= counts_[a] ? counts_[a] - 1 : static_cast<int>(q);
  }
  return (i[2] * counts_[1] + i[1]) * counts_[0] + i[0];
}

DPoint3 BoxGrid::centre(int box) const {
  const int i = box % counts_[0], j = box / counts_[0] % counts_[1],
            k = box / (counts_[0] * counts_[1]);
  return low_ + DPoint3{(i + 0.5) * size_, (j + 0.5) * size_, (k + 0.5) * size_};
}

bool BoxGrid::holds(const DPoint3& p) const {
  const double v[3] = {p.x - low_.x, p.y - low_.y, p.z - low_.z};
  for (int a = 0; a < 3; ++a) {
    const double q = v[a] / size_;
    if (!(q >= 0 && q < counts_[a])) return false;
  }
  return true;
}

BoxGrid::Block BoxGrid::block_around(const DPoint3& point, int radius) const {
  const int box = box_of(point);
  Block block{
      {box % counts_[0], box / counts_[0] % counts_[1], box / (counts_[0] * counts_[1])}, {}, {}};
  for (int a = 0; a < 3; ++a) {
    block.lo[a] = std::max(0, block.centre[a] - radius);
    block.hi[a] = std::min(counts_[a] - 1, block.centre[a] + radius);
  }
  return block;
}

BoxGrid::Block BoxGrid::block_over(const DRect3& box) const {
  const std::array<int, 3> lo = indexes(box_of({box.xmin, box.ymin, box.zmin})),
                           hi = indexes(box_of({box.xmax, box.ymax, box.zmax}));
  Block block{};
  for (int a = 0; a < 3; ++a) block.centre[a] = block.lo[a] = lo[a], block.hi[a] = hi[a];
  return block;
}

DRect3 BoxGrid::block_bounds(const Block& block) const {
  const double origin[3] = {low_.x, low_.y, low_.z};
  double lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    // A point beyond the grid belongs to the nearest box.
    const double from = origin[a] + block.lo[a] * size_, to = origin[a] + (block.hi[a] + 1) * size_;
    const double slack = 1e-9 * (size_ + std::fabs(from) + std::fabs(to));
    lo[a] = block.lo[a] == 0 ? -HUGE_VAL : from - slack;
    hi[a] = block.hi[a] == counts_[a] - 1 ? HUGE_VAL : to + slack;
  }
  return {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
}

void BoxGrid::gather(const DPoint3& point, int radius, std::vector<int>& list) {
  if (boxes_.empty()) return;
  if (list.empty() && ++stamp_ == 0) std::fill(stamps_.begin(), stamps_.end(), 0), stamp_ = 1;
  const auto [c, lo, hi] = block_around(point, radius);
  for (int k = lo[2]; k <= hi[2]; ++k)
    for (int j = lo[1]; j <= hi[1]; ++j)
      for (int i = lo[0]; i <= hi[0]; ++i) {
        const int b = (k * counts_[1] + j) * counts_[0] + i;
        if (stamps_[b] == stamp_) continue;
        stamps_[b] = stamp_;
        list.push_back(b);
      }
}

std::vector<int> BoxGrid::item_distances() const {
  // Breadth first over the 26 neighbours of each box: a step in up to three axes at once is one
  // ring further out.
  std::vector<int> distance(boxes_.size(), -1);
  std::vector<int> queue;
  for (int b = 0; b < box_count(); ++b)
    if (!boxes_[b].empty()) distance[b] = 0, queue.push_back(b);
  for (size_t next = 0; next < queue.size(); ++next) {
    const int b = queue[next];
    const int i = b % counts_[0], j = b / counts_[0] % counts_[1],
              k = b / (counts_[0] * counts_[1]);
    for (int z = std::max(k - 1, 0); z <= std::min(k + 1, counts_[2] - 1); ++z)
      for (int y = std::max(j - 1, 0); y <= std::min(j + 1, counts_[1] - 1); ++y)
        for (int x = std::max(i - 1, 0); x <= std::min(i + 1, counts_[0] - 1); ++x) {
          const int n = (z * counts_[1] + y) * counts_[0] + x;
          if (distance[n] < 0) distance[n] = distance[b] + 1, queue.push_back(n);
        }
  }
  return distance;
}

void BoxGrid::remove(int box, int item) {
  auto& list = boxes_[box];
  if (auto it = std::find(list.begin(), list.end(), item); it != list.end()) {
    *it = list.back();
    list.pop_back();
  }
}

// ---- Data model ---------------------------------------------------------------------------------

NodeFront3D::NodeFront3D(const MeshingContext& context, CompMesh& mesh,
                         const CompartmentShell& shell, double size_factor, bool sheet_links)
    : context_(context),
      mesh_(mesh),
      shell_(shell),
      size_factor_(size_factor),
      sheet_links_(sheet_links),
      first_target_(mesh.nodes() + 1),
      pending_(shell.pending) {
  for (const ShellFace& face : shell.faces)
    if (face.tag)
      for (int t : face.nodes) {
        std::vector<int>& tags = bounding_faces_[t];
        if (std::ranges::find(tags, face.tag) == tags.end()) tags.push_back(face.tag);
      }
}

bool NodeFront3D::on_one_bounding_face(int a, int b) const {
  if (mesh_.shared_face2(a, b)) return true;
  // A node where bounding faces meet has the number of one of them, so the shell's triangles
  // tell which faces hold it.
  const auto of_a = bounding_faces_.find(a), of_b = bounding_faces_.find(b);
  if (of_a == bounding_faces_.end() || of_b == bounding_faces_.end()) return false;
  return std::ranges::find_first_of(of_a->second, of_b->second) != of_a->second.end();
}

int NodeFront3D::new_node(const DPoint3& pos, int target, double scale) {
  Node node;
  node.pos = pos;
  node.target = target;
  node.scale = scale;
  nodes_.push_back(std::move(node));
  const int n = static_cast<int>(nodes_.size()) - 1;
  if (!node_grid_.empty()) place_node(n);
  return n;
}

int NodeFront3D::new_face(int a, int b, int c, int tag) {
  faces_.emplace_back();
  const int f = static_cast<int>(faces_.size()) - 1;
  faces_[f].tag = tag;
  faces_[f].n = {a, b, c};
  for (int x : {a, b, c}) nodes_[x].faces.push_back(f);
  ++live_faces_;
  face_data(f);
  return f;
}

void NodeFront3D::kill_face(int f) {
  Face& face = faces_[f];
  if (!face.live) return;
  face.live = false;
  --live_faces_;
  if (face_tree_built_) {
    face_tree_.remove(f);
    hit_tree_.remove(f);
  }
  for (int x : face.n) {
    std::erase(nodes_[x].faces, f);
    if (nodes_[x].faces.empty()) kill_node(x);
  }
}

void NodeFront3D::kill_node(int n) {
  Node& node = nodes_[n];
  if (!node.live) return;
  node.live = false;
  if (node.box >= 0) node_grid_.remove(node.box, n);
  node.box = -1;
  // Nothing reads a dead node's vertex data, and it has no faces left.
  node.seen.due = false;
  std::vector<std::array<DPoint3, 2>>().swap(node.seen.sides);
  if (node.faces.empty()) std::vector<int>().swap(node.faces);
}

void NodeFront3D::set_face_nodes(int f, int a, int b, int c) {
  Face& face = faces_[f];
  for (int x : face.n) std::erase(nodes_[x].faces, f);
  face.n = {a, b, c};
  for (int x : face.n) nodes_[x].faces.push_back(f);
  face_data(f);
}

void NodeFront3D::face_data(int f) {
  Face& face = faces_[f];
  face.plane = PlaneTriangle(P(face.n[0]), P(face.n[1]), P(face.n[2]));
  for (int k = 0; k < 3; ++k)
    longest_edge_ = std::max(longest_edge_, norm(P(face.n[k]) - P(face.n[(k + 1) % 3])));
  index_face(f);
}

namespace {

/// An advance's ray hits a face where no barycentric weight of the point is below minus this: on
/// its triangle grown 1 + 3 times this about its centroid.
constexpr double kRayWeights = 0.5, kRayGrowth = 1 + 3 * kRayWeights;

constexpr DRect3 kEverywhere{-1e300, -1e300, -1e300, 1e300, 1e300, 1e300};

/// The box of the points, grown by `fraction` of its largest extent and room for rounding.
template <class Points>
DRect3 grown_box(const Points& points, double fraction) {
  DRect3 box = kEmptyBox;
  for (const DPoint3& p : points)
    box = {std::min(box.xmin, p.x), std::min(box.ymin, p.y), std::min(box.zmin, p.z),
           std::max(box.xmax, p.x), std::max(box.ymax, p.y), std::max(box.zmax, p.z)};
  const double extent = largest_extent(box);
  const double size = std::max({std::fabs(box.xmin), std::fabs(box.ymin), std::fabs(box.zmin),
                                std::fabs(box.xmax), std::fabs(box.ymax), std::fabs(box.zmax)});
  return padded(box, fraction * extent + 1e-9 * (extent + size));
}

/// The box of `hit_tree_` for a face whose corners are now at p, q and r.
DRect3 hit_box(const PlaneTriangle& plane, const DPoint3& p, const DPoint3& q, const DPoint3& r) {
  // A ray hit is judged on the plane's triangle, a closeness on the corners' own.
  if (!(p == plane.a && q == plane.b && r == plane.c)) return kEverywhere;
  const double longest = std::max({dot(q - p, q - p), dot(r - q, r - q), dot(p - r, p - r)});
  // Rounding moves the weights of a point by about 1e-16 of its distance over the height.
  if (!(plane.A > 1e-6 * longest)) return kEverywhere;
  const DPoint3 g = (p + q + r) / 3.0;
  const std::array<DPoint3, 3> grown{g + kRayGrowth * (p - g), g + kRayGrowth * (q - g),
                                     g + kRayGrowth * (r - g)};
  return grown_box(grown, 0.01);
}

}  // namespace

void NodeFront3D::index_face(int f) {
  if (!face_tree_built_ || !faces_[f].live) return;
  const Face& face = faces_[f];
  // A crossing test takes a side's line to a tenth of the side beyond its ends.
  const std::array<DPoint3, 6> points{P(face.n[0]), P(face.n[1]), P(face.n[2]),
                                      face.plane.a, face.plane.b, face.plane.c};
  face_tree_.place(f, grown_box(points, 0.1));
  hit_tree_.place(f, hit_box(face.plane, P(face.n[0]), P(face.n[1]), P(face.n[2])));
}

int NodeFront3D::faces_lost() const {
  int lost = 0;
  for (int f = 1; f <= face_count(); ++f) {
    if (!faces_[f].live) continue;
    bool found = face_tree_built_;
    for (int k = 0; k < 3 && found; ++k) {
      const DPoint3 &p = P(faces_[f].n[k]), &q = P(faces_[f].n[(k + 1) % 3]);
      for (const DPoint3& x : {p, p + 0.099 * (p - q), q + 0.099 * (q - p)}) {
        bool here = false;
        face_tree_.for_each(box_around(x), [&](int id) { here = here || id == f; });
        found = found && here;
      }
    }
    // The ray search and the closeness test look for it out to its grown triangle.
    const DPoint3 g = (P(faces_[f].n[0]) + P(faces_[f].n[1]) + P(faces_[f].n[2])) / 3.0;
    for (int k = 0; k < 3 && found; ++k) {
      const DPoint3& p = P(faces_[f].n[k]);
      for (const DPoint3& x : {p, g + kRayGrowth * (p - g)}) {
        bool here = false;
        hit_tree_.for_each(box_around(x), [&](int id) { here = here || id == f; });
        found = found && here;
      }
    }
    lost += !found;
  }
  return lost;
}

std::pair<int, int> NodeFront3D::neighbour(int f, int k, double* angle_found) const {
  const Face& face = faces_[f];
  const int u = face.n[k % 3], v = face.n[(k + 1) % 3];
  int best = 0, best_side = 0, twin = 0, twin_side = 0;
  double best_angle = 1e300;
  for (int g : nodes_[u].faces) {
    if (g == f) continue;
    const auto& n = faces_[g].n;
    for (int i = 0; i < 3; ++i) {
      if (n[i] != v || n[(i + 1) % 3] != u) continue;
      // The other side of a wall lies a full turn away: it continues only round a free edge.
      if (face.tag && faces_[g].tag &&
          nodes_[n[(i + 2) % 3]].target == nodes_[face.n[(k + 2) % 3]].target) {
        twin = g;
        twin_side = (i + 2) % 3 + 1;
        continue;
      }
      const double angle = face.plane.dihedral_angle(faces_[g].plane, P(u) - P(v));
      if (angle < best_angle) {
        best_angle = angle;
        best = g;
        best_side = (i + 2) % 3 + 1;
      }
    }
  }
  if (angle_found) *angle_found = best ? best_angle : 7;
  if (!best) return {twin, twin_side};
  return {best, best_side};
}

bool NodeFront3D::has_edge(int a, int b) const {
  for (int f : nodes_[a].faces)
    for (int x : faces_[f].n)
      if (x == b) return true;
  return false;
}

int NodeFront3D::find_face(int a, int b, int c) const {
  for (int f : nodes_[a].faces) {
    const auto& n = faces_[f].n;
    for (int i = 0; i < 3; ++i)
      if (n[i] == a && n[(i + 1) % 3] == b && n[(i + 2) % 3] == c) return f;
  }
  return 0;
}

bool NodeFront3D::check_facing_cells(int node) {
  bool any = false;
  for (bool again = true; again;) {
    again = false;
    const auto& list = nodes_[node].faces;
    for (size_t i = 0; i < list.size() && !again; ++i)
      for (size_t j = i + 1; j < list.size() && !again; ++j) {
        const auto& b = faces_[list[i]].n;
        const auto& f = faces_[list[j]].n;
        // Two triangles of the shell stay: they are the two sides of a wall inside the compartment.
        if (faces_[list[i]].tag && faces_[list[j]].tag) continue;
        for (int r = 0; r < 3; ++r)
          if (f[r] == b[0] && f[(r + 1) % 3] == b[2] && f[(r + 2) % 3] == b[1]) {
            const int fb = list[i], ff = list[j];
            kill_face(fb);
            kill_face(ff);
            again = any = true;
            break;
          }
        if (!nodes_[node].live) return any;
      }
  }
  return any;
}

void NodeFront3D::ring(int n, std::vector<int>& list) const {
  list.clear();
  const auto& faces = nodes_[n].faces;
  // Each face (n, a, b) runs a -> b around the node; follow those links.
  std::vector<std::pair<int, int>>& links = ring_links_;
  links.clear();
  for (int f : faces) {
    const auto& c = faces_[f].n;
    const int i = c[0] == n ? 0 : c[1] == n ? 1 : 2;
    links.push_back({c[(i + 1) % 3], c[(i + 2) % 3]});
  }
  std::vector<char>& used = ring_used_;
  used.assign(links.size(), 0);
  if (links.size() > kLongRing) {
    long_ring(list);
    return;
  }
  const auto add = [&list](int x) {
    if (std::find(list.begin(), list.end(), x) == list.end()) list.push_back(x);
  };
  for (size_t start = 0; start < links.size(); ++start) {
    if (used[start]) continue;
    int at = links[start].first;
    for (bool found = true; found;) {
      found = false;
      for (size_t i = 0; i < links.size(); ++i)
        if (!used[i] && links[i].first == at) {
          used[i] = found = true;
          add(at);
          at = links[i].second;
          break;
        }
    }
    add(at);
  }
}

void NodeFront3D::long_ring(std::vector<int>& list) const {
  // The same walk as in `ring`, which takes the first unused link from a node. Those taken from
  // one node are always the first ones from it, so a cursor into the links sorted by their first
  // node, and then by place, finds the next.
  const auto& links = ring_links_;
  std::vector<char>& used = ring_used_;
  std::vector<std::pair<int, int>> order(links.size());
  for (size_t i = 0; i < links.size(); ++i) order[i] = {links[i].first, static_cast<int>(i)};
  std::ranges::sort(order);
  std::vector<size_t> cursor(order.size());
  std::iota(cursor.begin(), cursor.end(), size_t{0});
  const auto next_from = [&](int at) -> int {
    const auto group = std::ranges::lower_bound(order, std::pair{at, -1});
    const size_t g = static_cast<size_t>(group - order.begin());
    if (g == order.size() || group->first != at) return -1;
    const size_t k = cursor[g];
    if (k == order.size() || order[k].first != at) return -1;
    ++cursor[g];
    return order[k].second;
  };
  std::unordered_set<int> seen;
  const auto add = [&](int x) {
    if (seen.insert(x).second) list.push_back(x);
  };
  for (size_t start = 0; start < links.size(); ++start) {
    if (used[start]) continue;
    int at = links[start].first;
    for (int i = next_from(at); i >= 0; i = next_from(at)) {
      used[i] = true;
      add(at);
      at = links[i].second;
    }
    add(at);
  }
}

void NodeFront3D::split_fans(int n) {
  // Walk each fan across the sides a -> g, taking the face at the smallest angle where several
  // continue it; every fan but the last gets its own copy of the node.
  std::vector<int> left = nodes_[n].faces;
  if (left.size() < 3) return;
  std::vector<std::vector<int>> fans;
  while (!left.empty()) {
    std::vector<int> fan;
    int current = left.front();
    int stop = 0;
    const int start = current;
    for (;;) {
      fan.push_back(current);
      std::erase(left, current);
      const auto& c = faces_[current].n;
      const int i = c[0] == n ? 0 : c[1] == n ? 1 : 2;
      const int f = c[(i + 1) % 3], g = c[(i + 2) % 3];
      if (current == start) stop = f;
      int next = 0, twin = 0;
      double best = 1e300;
      const auto consider = [&](int e) {
        const auto& d = faces_[e].n;
        const int j = d[0] == n ? 0 : d[1] == n ? 1 : 2;
        if (d[(j + 1) % 3] != g) return;
        // The twin continues the fan only round the free edge of a wall. Corners are compared
        // by target: a node of the wall split before this one has a copy on each side.
        if (nodes_[d[(j + 2) % 3]].target == nodes_[f].target) {
          twin = e;
          return;
        }
        const double angle = faces_[current].plane.dihedral_angle(faces_[e].plane, P(g) - P(n));
        if (angle < best) best = angle, next = e;
      };
      for (int e : left) consider(e);
      // Back at the first face the fan closes, unless another face turns less there: along a
      // line where the compartment touches itself, as where a layer thins to nothing between
      // two parts that keep some thickness, four faces meet, and each pairs with the one across
      // the wedge of its own part.
      if (g == stop) {
        if (!next && !twin) break;
        consider(start);
        if (!next) next = twin;
        if (next == start) break;
      }
      if (!next) next = twin;
      if (!next) {
        context_.job.debug_print("NO MATCHING CELL FOR NODE %d!\n", n);
        return;
      }
      current = next;
    }
    fans.push_back(std::move(fan));
  }
  for (size_t k = 0; k + 1 < fans.size(); ++k) {
    const int clone = new_node(P(n), nodes_[n].target, nodes_[n].scale);
    for (int f : fans[k]) {
      auto& c = faces_[f].n;
      for (int& x : c)
        if (x == n) x = clone;
      std::erase(nodes_[n].faces, f);
      nodes_[clone].faces.push_back(f);
    }
  }
}

int NodeFront3D::node_of_target(int target) const {
  for (size_t i = 1; i < nodes_.size(); ++i)
    if (nodes_[i].live && nodes_[i].target == target) return static_cast<int>(i);
  return 0;
}

int NodeFront3D::copies_of(int target) const {
  return static_cast<int>(std::count_if(nodes_.begin() + 1, nodes_.end(), [&](const Node& node) {
    return node.live && node.target == target;
  }));
}

void NodeFront3D::activate() {
  std::unordered_map<int, int> front_of;
  for (const ShellFace& face : shell_.faces) {
    int corner[3];
    for (int k = 0; k < 3; ++k) {
      const int t = face.nodes[k];
      auto [it, added] = front_of.try_emplace(t, 0);
      if (added) {
        it->second = new_node(mesh_.POS[t], t, mesh_.SCALE[t]);
        border_nodes_.push_back(t);
      }
      corner[k] = it->second;
    }
    faces_[new_face(corner[0], corner[1], corner[2], face.tag)].sheet = face.sheet;
    // About a node of the shell: about the origin the terms of a shell far from it cancel.
    const DPoint3 o = mesh_.POS[shell_.faces.front().nodes[0]];
    const DPoint3 a = mesh_.POS[face.nodes[0]] - o, b = mesh_.POS[face.nodes[1]] - o,
                  c = mesh_.POS[face.nodes[2]] - o;
    shell_volume_ += dot(a, cross(b, c)) / 6;
  }
  // The normals point inwards, so the divergence theorem gives minus the volume.
  shell_volume_ = -shell_volume_;
  find_twins();
  for (int n = 1, count = static_cast<int>(nodes_.size()); n < count; ++n)
    if (nodes_[n].live) split_fans(n);
}

void NodeFront3D::find_twins() {
  // Coincident faces of opposite orientation are twins, the two sides of a wall inside the
  // compartment. A face with two of them leaves the shell ambiguous.
  std::map<std::array<int, 3>, std::vector<int>> by_corners;
  for (int f = 1; f <= face_count(); ++f) {
    std::array<int, 3> key = faces_[f].n;
    std::ranges::sort(key);
    by_corners[key].push_back(f);
  }
  std::vector<int> twin(faces_.size(), 0);
  for (const auto& [corners, faces] : by_corners)
    for (int i : faces)
      for (int e : faces) {
        const auto &p = faces_[i].n, &q = faces_[e].n;
        const bool opposite = (q[0] == p[0] && q[1] == p[2]) || (q[0] == p[1] && q[1] == p[0]) ||
                              (q[0] == p[2] && q[1] == p[1]);
        if (e == i || !opposite) continue;
        if ((twin[i] && twin[i] != e) || (twin[e] && twin[e] != i)) {
          const std::string message = format_text(
              "Error Bifurcating Cell %d Match %d\nand Cell %d Match %d", i, twin[i], e, twin[e]);
          // The faces have the same corners: the picture is of their side p0 p1 and their apex.
          show_link(p[0], p[2], 0, p[1], message, false, true);
          Parse_Error_unlocated(message);
        }
        twin[i] = e;
        twin[e] = i;
      }
}

// ---- Sizes and boxes ----------------------------------------------------------------------------

double NodeFront3D::bspace_feature(const DPoint3& p) const {
  double s = shell_.max_spacing;
  const double g = context_.controls.grow3;
  const auto consider = [&](int i) {
    s = std::min(s, g * norm(p - mesh_.POS[border_nodes_[i]]) + border_sizes_[i]);
  };
  if (!border_grid_.empty()) {
    const std::vector<int>& list = border_lists_[border_grid_.box_of(p)];
    if (list.size() <= kLongList) {
      for (int i : list) consider(i);
    } else if (border_grid_.holds(p)) {
      s = border_tree_.least(p, s);
    } else {
      // Far outside the grid the nearest box's list need not hold the node that sets the size
      // there, and the size is the least over the list alone.
      s = border_tree_.least_among(p, s, query_box(p, HUGE_VAL), [&](int i) {
        return std::binary_search(list.begin(), list.end(), i);
      });
    }
  } else {
    for (size_t i = 0; i < border_nodes_.size(); ++i) consider(static_cast<int>(i));
  }
  if (shell_.size_limit) s = std::min(s, shell_.size_limit(p));
  return s;
}

void NodeFront3D::build_scales() {
  border_sizes_.resize(border_nodes_.size());
  for (size_t i = 0; i < border_nodes_.size(); ++i)
    border_sizes_[i] = mesh_.SCALE[border_nodes_[i]] * size_factor_;
  const double g = context_.controls.grow3;
  if (!(g > 0) || border_nodes_.empty()) {
    for (int pass = 0; pass < 3; ++pass)
      for (size_t i = 0; i < border_nodes_.size(); ++i)
        border_sizes_[i] = bspace_feature(mesh_.POS[border_nodes_[i]]);
    for (Node& node : nodes_)
      if (node.live) node.scale = bspace_feature(node.pos);
    return;
  }
  // The same least over all border nodes as the loop over them, each pass reading the sizes that
  // it has already lowered: the tree takes each new size at once.
  std::vector<DPoint3> positions(border_nodes_.size());
  for (size_t i = 0; i < border_nodes_.size(); ++i) positions[i] = mesh_.POS[border_nodes_[i]];
  GrownSizeTree sizes(positions, border_sizes_, g);
  const auto size_at = [&](const DPoint3& p) {
    const double s = sizes.least(p, shell_.max_spacing);
    return shell_.size_limit ? std::min(s, shell_.size_limit(p)) : s;
  };
  for (int pass = 0; pass < 3; ++pass)
    for (size_t i = 0; i < border_nodes_.size(); ++i) {
      border_sizes_[i] = size_at(positions[i]);
      sizes.lower(static_cast<int>(i), border_sizes_[i]);
    }
  for (Node& node : nodes_)
    if (node.live) node.scale = size_at(node.pos);
}

void NodeFront3D::build_boxes() {
  const std::uint32_t start = elapsed_ms(0);
  DPoint3 low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
  double largest = 0;
  for (size_t n = 1; n < nodes_.size(); ++n) {
    if (!nodes_[n].live) continue;
    const DPoint3& p = nodes_[n].pos;
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    largest = std::max(largest, nodes_[n].scale);
  }
  if (low.x > high.x) return;
  BoxGrid grid(low, high, largest);
  const int boxes = grid.box_count();
  const double d = grid.box_size(), g = context_.controls.grow3;
  border_lists_.assign(boxes, {});
  if (g > 0 && !border_nodes_.empty()) {
    // The node that sets the size at a point of a box is within 2 g r of the least grown size at
    // its centre, r being the box's half diagonal; any node bounds that least size from above.
    BoxGrid by_node(low, high, d);
    for (size_t i = 0; i < border_nodes_.size(); ++i)
      by_node.insert(by_node.box_of(mesh_.POS[border_nodes_[i]]), static_cast<int>(i));
    const double half_diagonal = d * std::sqrt(3.0) / 2, slack = 2 * g * half_diagonal;
    // Nor can a node matter whose grown size exceeds the largest size all over the box.
    const double cap = shell_.max_spacing + g * half_diagonal;
    std::vector<DPoint3> positions(border_nodes_.size());
    for (size_t i = 0; i < border_nodes_.size(); ++i) positions[i] = mesh_.POS[border_nodes_[i]];
    border_tree_ = GrownSizeTree(positions, border_sizes_, g);
    const std::vector<int> distances = by_node.item_distances();
    for (int b = 0; b < boxes; ++b) {
      const DPoint3 c = grid.centre(b);
      // The upper bound comes from the nodes of the boxes out to one ring beyond the nearest
      // that holds any.
      const BoxGrid::Block block = by_node.block_around(c, distances[by_node.box_of(c)] + 1);
      const double upper =
          border_tree_.least_among(c, 1e300, by_node.block_bounds(block), [&](int i) {
            return by_node.in_block(block, by_node.box_of(mesh_.POS[border_nodes_[i]]));
          });
      // Every node whose grown size at the centre is within the limit, as a search of the boxes
      // within that reach would find them.
      border_tree_.collect(c, std::min(upper + slack, cap), border_lists_[b]);
      std::sort(border_lists_[b].begin(), border_lists_[b].end());
    }
  } else if (!border_nodes_.empty()) {
    // Without growth the smallest border size holds everywhere.
    const auto smallest = std::min_element(border_sizes_.begin(), border_sizes_.end());
    for (auto& list : border_lists_)
      list.push_back(static_cast<int>(smallest - border_sizes_.begin()));
  }
  border_grid_ = std::move(grid);
  if (debug_level(DebugTopic::grid3)) {
    context_.job.debug_print(" %d BORDERNODES\n", static_cast<int>(border_nodes_.size()));
    context_.job.debug_print("BORDERBOX TIME = %d MS\n", static_cast<int>(elapsed_ms(start)));
  }
  node_grid_ = BoxGrid(low, high, d);
  // The new grid holds no node yet, whatever box an earlier grid gave it.
  for (size_t n = 1; n < nodes_.size(); ++n) {
    nodes_[n].box = -1;
    if (nodes_[n].live) place_node(static_cast<int>(n));
  }
  face_tree_ = LooseOctree({low.x, low.y, low.z, high.x, high.y, high.z});
  hit_tree_ = LooseOctree({low.x, low.y, low.z, high.x, high.y, high.z});
  face_tree_built_ = true;
  for (int f = 1; f <= face_count(); ++f)
    if (faces_[f].live) index_face(f);
}

void NodeFront3D::place_node(int n) {
  Node& node = nodes_[n];
  const int box = node_grid_.box_of(node.pos);
  if (box == node.box) return;
  if (node.box >= 0) node_grid_.remove(node.box, n);
  node_grid_.insert(box, n);
  node.box = box;
  node.box_indexes = node_grid_.indexes(box);
}

int NodeFront3D::search_radius() const {
  // Edges may be longer than a box: widen the search so that no crossing edge is missed.
  const double d = node_grid_.box_size();
  const double boxes = std::ceil(longest_edge_ / d);
  return std::clamp(boxes < 1e9 ? static_cast<int>(boxes) : 1000000000, 2,
                    std::max(2, node_grid_.longest_axis()));
}

void NodeFront3D::gather(const DPoint3& point) {
  node_grid_.gather(point, search_radius(), gathered_);
}

NodeFront3D::Neighbourhood NodeFront3D::neighbourhood(const DPoint3& point) const {
  Neighbourhood near;
  if (!node_grid_.empty())
    near.blocks[near.count++] = node_grid_.block_around(point, search_radius());
  return near;
}

NodeFront3D::Neighbourhood NodeFront3D::neighbourhood(const DPoint3& first,
                                                      const DPoint3& second) const {
  Neighbourhood near = neighbourhood(first);
  if (near.count) near.blocks[near.count++] = node_grid_.block_around(second, search_radius());
  return near;
}

double NodeFront3D::integrate_scale(DPoint3& out, const DPoint3& start, const DPoint3& dir,
                                    double h) const {
  DPoint3 q = start;
  double sum = 0;
  for (int steps = 0; sum < 1 && steps < 1000; ++steps) {
    const double step = 0.05 * h;
    q = q + step * dir;
    const double h2 = bspace_feature(q);
    sum += step * norm(dir) / ((h + h2) / 2);
    h = h2;
  }
  out = q;
  return norm(q - start);
}

// ---- Vertex data and queries --------------------------------------------------------------------

void NodeFront3D::vertex_data(int n) {
  Node& node = nodes_[n];
  if (!node.live) return;
  std::vector<int>& around = vertex_ring_;
  ring(n, around);
  if (around.size() < 3) return;
  DPoint3 E{}, N{};
  for (int r : around) {
    const DPoint3 v = P(r) - node.pos;
    E = E + (norm(v) > 0 ? v / norm(v) : v);
  }
  for (int f : node.faces) N = N + faces_[f].plane.N;
  E = E / static_cast<double>(around.size());
  N = N / static_cast<double>(node.faces.size());
  DPoint3 d = N;
  if (norm(N) <= 0.8 && norm(E) > 0.01) d = dot(E, N) < -0.01 ? -1.0 * E : E;
  if (norm(d) > 0) d = d / norm(d);
  node.vertex.dir = d;
  Node::Seen& seen = node.seen;
  seen.due = true;
  seen.start = node.pos;
  seen.h = node.scale;
  seen.sides.clear();
  for (int f : node.faces) {
    const auto& c = faces_[f].n;
    const int i = c[0] == n ? 0 : c[1] == n ? 1 : 2;
    seen.sides.push_back({P(c[(i + 1) % 3]), P(c[(i + 2) % 3])});
  }
  ++node.version;
}

namespace {

bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same_bits(const DPoint3& a, const DPoint3& b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z);
}

}  // namespace

const NodeFront3D::VertexData& NodeFront3D::vertex_of(int n) {
  Node& node = nodes_[n];
  VertexData& v = node.vertex;
  Node::Seen& seen = node.seen;
  if (!seen.due) return v;
  seen.due = false;
  // The walk is a function of its start, direction and size alone: the size function does not
  // change while the front grows.
  Node::Walk& walk = node.walk;
  if (!(walk.taken && same_bits(walk.start, seen.start) && same_bits(walk.dir, v.dir) &&
        same_bits(walk.h, seen.h))) {
    walk.length = integrate_scale(walk.end, seen.start, v.dir, seen.h);
    walk.taken = true;
    walk.start = seen.start;
    walk.dir = v.dir;
    walk.h = seen.h;
  }
  v.target = walk.end;
  v.advance = walk.length;
  double solid = 0;
  for (const auto& [a, b] : seen.sides) {
    const double part = vertex_solid_angle(seen.start, v.target, b, a);
    solid += CoreMesh3d::tet_volume(v.target, b, a, seen.start) > 0 ? part : -part;
  }
  if (solid < 0) solid += 1;
  v.solid = solid;
  return v;
}

bool NodeFront3D::searched(const Neighbourhood& near, int n, int f) const {
  const auto& c = faces_[f].n;
  if (c[0] == n || c[1] == n || c[2] == n) return false;
  return within(near, c[0]) || within(near, c[1]) || within(near, c[2]);
}

double NodeFront3D::find_hits(int n) {
  const VertexData& vertex = vertex_of(n);
  const Node& node = nodes_[n];
  const double a = vertex.advance;
  double least = 1e300;
  ++hit_searches_;
  if (node_grid_.empty()) return least;
  const Neighbourhood near = neighbourhood(vertex.target);
  // A hit lies on the ray's first 3 a, and within the grown triangle that `hit_tree_` boxes;
  // once a face is hit, only a nearer hit can lower the least, so the way ends there.
  const auto way_to = [&](double length) {
    const DPoint3 end = node.pos + length * vertex.dir;
    const DRect3 way{std::min(node.pos.x, end.x), std::min(node.pos.y, end.y),
                     std::min(node.pos.z, end.z), std::max(node.pos.x, end.x),
                     std::max(node.pos.y, end.y), std::max(node.pos.z, end.z)};
    const double size = std::max({std::fabs(way.xmin), std::fabs(way.ymin), std::fabs(way.zmin),
                                  std::fabs(way.xmax), std::fabs(way.ymax), std::fabs(way.zmax)});
    return padded(way, 1e-9 * (largest_extent(way) + size));
  };
  double reach = 3 * a;
  DRect3 way = way_to(reach);
  long long examined = 0;
  hit_tree_.for_each_nearest(
      {node.pos.x, node.pos.y, node.pos.z}, [&] { return way; },
      [&](int e) {
        ++examined;
        if (!searched(near, n, e)) return;
        ++hit_candidates_;
        const double h = faces_[e].plane.ray_hit(node.pos, vertex.dir, true, 3 * a, kRayWeights);
        if (!(h < reach)) return;
        least = std::min(least, h / a);
        reach = h;
        way = way_to(reach);
      });
  if (examined_) *examined_ += examined;
  return least;
}

bool NodeFront3D::close_face(int n, const DPoint3& x, double gap) {
  if (node_grid_.empty()) return false;
  const Neighbourhood near = neighbourhood(vertex_of(n).target);
  return hit_tree_.any_of(query_box(x, gap), [&](int f) {
    if (!searched(near, n, f) || std::fabs(plane_distance(faces_[f].plane, x)) >= gap) return false;
    const auto& c = faces_[f].n;
    return CoreMesh2d::point_in_triangle(P(c[0]), P(c[1]), P(c[2]), x, 0);
  });
}

NodeFront3D::TriangleCut NodeFront3D::triangle_cut(int a, int b, int c) const {
  TriangleCut cut;
  cut.plane = PlaneRecord(P(a), P(b), P(c));
  cut.g = (P(a) + P(b) + P(c)) / 3.0;
  const DPoint3& g = cut.g;
  cut.R2 = std::max({dot(P(a) - g, P(a) - g), dot(P(b) - g, P(b) - g), dot(P(c) - g, P(c) - g)});
  cut.a = a, cut.b = b, cut.c = c;
  cut.ta = nodes_[a].target, cut.tb = nodes_[b].target, cut.tc = nodes_[c].target;
  // An edge that reaches the triangle has an end within the longest edge of its circle.
  const double reach = std::sqrt(cut.R2) + longest_edge_;
  cut.reach2 = reach * reach;
  // A crossing point lies within R of the centroid, on a side or a tenth beyond its ends.
  cut.box = query_box(g, std::sqrt(cut.R2));
  return cut;
}

bool NodeFront3D::crosses(const TriangleCut& cut, int p, int q) const {
  const auto excluded = [&](int x) {
    const int t = nodes_[x].target;
    return t == cut.ta || t == cut.tb || t == cut.tc;
  };
  const DPoint3& g = cut.g;
  if (excluded(p) || dot(P(p) - g, P(p) - g) > cut.reach2 || excluded(q)) return false;
  const double K = plane_distance(cut.plane, P(p));
  const double A = plane_distance(cut.plane, P(q));
  DPoint3 x;
  if (K != A) {
    const double t = -A / (K - A);
    if (!(t > -0.1 && t < 1.1)) return false;
    x = t * P(p) + (1 - t) * P(q);
  } else if (K == 0) {
    x = (P(p) + P(q)) / 2.0;
  } else {
    return false;
  }
  return dot(x - g, x - g) <= cut.R2 &&
         CoreMesh2d::point_in_triangle(P(cut.a), P(cut.b), P(cut.c), x, 0.1);
}

NodeFront3D::PointCut NodeFront3D::point_cut(int a, int b, const DPoint3& X) const {
  PointCut cut;
  cut.plane = PlaneRecord(P(a), P(b), X);
  cut.g = (P(a) + P(b) + X) / 3.0;
  const DPoint3& g = cut.g;
  cut.R2 = std::max({dot(P(a) - g, P(a) - g), dot(P(b) - g, P(b) - g), dot(X - g, X - g)});
  cut.x = X;
  cut.a = a, cut.b = b;
  cut.ta = nodes_[a].target, cut.tb = nodes_[b].target;
  const double reach = std::sqrt(cut.R2) + longest_edge_;
  cut.reach2 = reach * reach;
  cut.box = query_box(g, std::sqrt(cut.R2));
  cut.near = neighbourhood(P(a), P(b));
  return cut;
}

bool NodeFront3D::crosses(const PointCut& cut, int p, int q) const {
  const auto excluded = [&](int x) {
    return nodes_[x].target == cut.ta || nodes_[x].target == cut.tb;
  };
  const DPoint3& g = cut.g;
  if (excluded(p) || dot(P(p) - g, P(p) - g) > cut.reach2 || excluded(q)) return false;
  const double K = plane_distance(cut.plane, P(p));
  const double A = plane_distance(cut.plane, P(q));
  if (!(K * A < 0)) return false;
  const double L = std::fabs(A) / (std::fabs(K) + std::fabs(A));
  const DPoint3 x = L * P(p) + (1 - L) * P(q);
  return dot(x - g, x - g) <= cut.R2 &&
         CoreMesh2d::point_in_triangle(P(cut.a), P(cut.b), cut.x, x, 0.01);
}

bool NodeFront3D::holds_front_node(const std::array<DPoint3, 4>& corners,
                                   const std::array<int, 4>& targets) const {
  if (node_grid_.empty()) return false;
  // No weight below -0.001 puts a point within three thousandths of the cell's extent of its
  // box.
  const DRect3 box = grown_box(corners, 0.003);
  bool held = false;
  node_grid_.for_block(node_grid_.block_over(box), [&](int b) {
    for (int x : node_grid_.items(b)) {
      if (held) return;
      const Node& node = nodes_[x];
      const DPoint3& p = node.pos;
      if (!node.live || p.x < box.xmin || p.x > box.xmax || p.y < box.ymin || p.y > box.ymax ||
          p.z < box.zmin || p.z > box.zmax ||
          std::ranges::find(targets, node.target) != targets.end())
        continue;
      std::array<double, 4> distances;
      held = point_in_cell(p, corners, distances);
    }
  });
  return held;
}

bool NodeFront3D::holds_front_node(const Row<4>& cell) const {
  return holds_front_node(
      {mesh_.POS[cell[1]], mesh_.POS[cell[2]], mesh_.POS[cell[3]], mesh_.POS[cell[4]]},
      {cell[1], cell[2], cell[3], cell[4]});
}

bool NodeFront3D::any_point_cut() const {
  if (point_cuts_.empty()) return false;
  DRect3 all = point_cuts_.front().box;
  for (const PointCut& cut : point_cuts_) all = merged(all, cut.box);
  // Each triangle takes the faces that meet its own box, as its own search would.
  return face_tree_.any_of(all, [&](int f) {
    for (const PointCut& cut : point_cuts_)
      if (face_tree_.meets(f, cut.box) &&
          any_side_of(f, [&](int p, int q) { return within(cut.near, p) && crosses(cut, p, q); }))
        return true;
    return false;
  });
}

}  // namespace quorvex
