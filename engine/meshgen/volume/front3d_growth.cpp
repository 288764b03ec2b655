// Growing the three-dimensional front: tacos, node advance, repairs and the centre node.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "baselib/geometry/segments.h"
#include "baselib/runtime/date_time.h"
#include "baselib/runtime/debug_levels.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/text_ref.h"
#include "engine/meshgen/volume/node_front3d.h"

namespace quorvex {
namespace {

/// Below this angle measure a fold is closed by a link.
constexpr double kTacoLimit = 100 * std::numbers::pi / 180;
/// Folds towards the open side are candidates.
constexpr double kTacoCandidate = 2.4;
/// The volume of a regular tetrahedron of unit edge.
constexpr double kRegularVolume = 0.11785;
/// The node advances that a cell made earns back for the fronts' budget. Fronts that close try at
/// most about three nodes for each cell they make, and a large one fewer than one (0.4 in a cube
/// of 450,000 cells); one between triangles far thinner than its cells tries hundreds.
constexpr long long kCellCredit = 2;
/// The front faces that a cell made by an advance earns back for the ray searches' budget. The
/// searches of fronts that close look at fewer than 8 faces for each cell they make; over walls
/// of needle triangles, boxed along their whole length, at hundreds of thousands.
constexpr long long kFacesPerCell = 100;

}  // namespace

bool point_in_cell(const DPoint3& point, const std::array<DPoint3, 4>& c,
                   std::array<double, 4>& distances) {
  // Faces opposite each corner, turned so that the corner lies on their positive side.
  constexpr int kFaces[4][3] = {{1, 3, 2}, {2, 3, 0}, {0, 3, 1}, {0, 1, 2}};
  double least = 1e300;
  for (int k = 0; k < 4; ++k) {
    const DPoint3 &a = c[kFaces[k][0]], &b = c[kFaces[k][1]], &d = c[kFaces[k][2]];
    const DPoint3 n = cross(b - a, d - a);  // twice the area times the unit normal
    const double area2 = norm(n);
    distances[k] = area2 > 0 ? dot(point - a, n) / area2 : 0;
    // The point's barycentric weight of corner k: its distance over the corner's.
    const double height = area2 > 0 ? dot(c[k] - a, n) / area2 : 0;
    least = std::min(least, height > 0 ? distances[k] / height : -1.0);
  }
  return least > -0.001;
}

void NodeFront3D::link_check(const char* name, int node) {
  for (int cell : cells_) {
    if (!mesh_.cell_live(cell)) continue;
    const Row<4>& c = mesh_.NODIX[cell];
    const std::array<DPoint3, 4> corners{mesh_.POS[c[1]], mesh_.POS[c[2]], mesh_.POS[c[3]],
                                         mesh_.POS[c[4]]};
    // The boxes searched about a point reach past the longest front edge, and so past the cell.
    gathered_.clear();
    gather((corners[0] + corners[1] + corners[2] + corners[3]) / 4.0);
    std::vector<int> near;
    for (int box : gathered_)
      near.insert(near.end(), node_grid_.items(box).begin(), node_grid_.items(box).end());
    for (int j : near) {
      const int T = nodes_[j].target;
      std::array<double, 4> distances;
      if (!nodes_[j].live || c.find(T) || !point_in_cell(P(j), corners, distances) ||
          !reported_links_.insert({j, cell}).second)
        continue;
      const std::string message =
          format_text("%s ILLEGAL LINK!\nNODE %d(P%d) IS INSIDE CELL %d\n(%d,%d,%d,%d)", name, j, T,
                      cell, c[1], c[2], c[3], c[4]);
      context_.job.debug_print("\n%s\nPLANE DISTANCES=(%g,%g,%g,%g)\n", message.c_str(),
                               distances[0], distances[1], distances[2], distances[3]);
      for (int k = 1; k <= 4; ++k)
        context_.job.debug_print(k < 4 ? " %5d(%g,%g,%g)" : " %5d(%g,%g,%g)\n", c[k],
                                 mesh_.POS[c[k]].x, mesh_.POS[c[k]].y, mesh_.POS[c[k]].z);
      show_node(node, message, true, j);
    }
  }
}

double NodeFront3D::taco_angle(int face, int side) {
  rebuild_tacos(face);
  return faces_[face].angle[side - 1];
}

void NodeFront3D::rebuild_tacos(int f) {
  Face& face = faces_[f];
  if (!face.live) return;
  for (int k = 1; k <= 3; ++k) {
    double x = 7;
    const auto [g, j] = neighbour(f, k, &x);
    if (g) {
      // The twin is the one neighbour whose angle the search did not measure.
      if (x == 7) {
        const int u = face.n[k % 3], v = face.n[(k + 1) % 3];
        x = face.plane.dihedral_angle(faces_[g].plane, P(u) - P(v));
      }
      faces_[g].angle[j - 1] = x;
      faces_[g].flag[j - 1] = x < kTacoCandidate;
      if (faces_[g].flag[j - 1]) tacos_.push({x, g, j});
    }
    face.angle[k - 1] = x;
    face.flag[k - 1] = x < kTacoCandidate;
    if (face.flag[k - 1]) tacos_.push({x, f, k});
  }
}

void NodeFront3D::build_tacos() {
  tacos_ = {};
  for (int f = 1; f <= face_count(); ++f)
    if (faces_[f].live) rebuild_tacos(f);
}

void NodeFront3D::make_room(int cells) const {
  // A mesh control that falls to nothing would otherwise fill the memory.
  if (mesh_.live_cells() + static_cast<long long>(cells) > context_.controls.cell_limit)
    Parse_Error_unlocated("Mesh needs more than CELL_LIMIT cells");
}

int NodeFront3D::add_cell(int a, int b, int c, int d, Row<4> tags) {
  make_room(1);
  const int cell = mesh_.new_cell3(a, b, c, d, shell_.region);
  mesh_.FACETAGS[cell] = tags;
  cells_.push_back(cell);
  built_volume_ += mesh_.straight_measure(cell);
  return cell;
}

bool NodeFront3D::valid_taco(int A, int m, int o, int B) {
  const Neighbourhood near = neighbourhood(P(A), P(B));
  // The link is refused when a front edge crosses either new face or enters the ellipsoid about
  // it. The three tests read the same sides, so one walk of the face tree serves them, each
  // taking the faces that meet its own box.
  const TriangleCut first = triangle_cut(A, o, B), second = triangle_cut(A, B, m);
  const int F1 = find_face(A, m, o), F2 = find_face(m, B, o);
  const double l = norm(P(A) - P(B));
  const double h = std::min(std::fabs(plane_distance(faces_[F2].plane, P(A))),
                            std::fabs(plane_distance(faces_[F1].plane, P(B))));
  const double w = 0.5 * clearance_ * std::min(l, h) / l;
  const double c = std::sqrt(std::max(0.25001 - w * w, 0.0));
  const DPoint3 Q1 = (0.5 - c) * P(B) + (0.5 + c) * P(A), Q2 = (0.5 + c) * P(B) + (0.5 - c) * P(A);
  int t[4] = {nodes_[A].target, nodes_[m].target, nodes_[o].target, nodes_[B].target};
  const auto excluded = [&](int x) { return std::find(t, t + 4, nodes_[x].target) != t + 4; };
  // The ellipsoid lies in the sphere on the link; an edge that enters it has an end within the
  // longest edge of that sphere.
  const DPoint3 middle = (P(A) + P(B)) / 2.0;
  const double reach = l / 2 + longest_edge_, reach2 = reach * reach;
  const auto enters = [&](int p, int q) {
    if (excluded(p) || dot(P(p) - middle, P(p) - middle) > reach2 || excluded(q)) return false;
    DPoint3 x1, x2;
    const double dist = segment_segment_distance(x1, P(A), P(B), x2, P(p), P(q));
    return dist < l && norm(x2 - Q1) + norm(x2 - Q2) < 0.999 * l;
  };
  // A point in the ellipsoid lies within l/2 of its centre.
  const DRect3 around = query_box(middle, l / 2);
  return !face_tree_.any_of(merged(merged(around, first.box), second.box), [&](int f) {
    const bool in_first = face_tree_.meets(f, first.box),
               in_second = face_tree_.meets(f, second.box), in_around = face_tree_.meets(f, around);
    return any_side_of(f, [&](int p, int q) {
      return within(near, p) &&
             ((in_first && crosses(first, p, q)) || (in_second && crosses(second, p, q)) ||
              (in_around && enters(p, q)));
    });
  });
}

int NodeFront3D::link_taco(int A, int m, int o, int B, int F1, int F2) {
  const DPoint3 mid = (P(A) + P(B)) / 2.0;
  const double s = bspace_feature(mid), reach = 100 * s;
  const double link = norm(P(B) - P(A));
  // A flat or inverted cell is no closure.
  const double volume = CoreMesh3d::tet_volume(P(A), P(m), P(o), P(B));
  if (!(volume > 1e-6 * link * link * link)) return 0;
  if (context_.controls.reject_facelink && !shell_.imported && !has_edge(A, B) &&
      on_one_bounding_face(nodes_[A].target, nodes_[B].target))
    return 0;
  const auto blocked = [&](int from, int skip1, int skip2, int skip3, int a, int b, int c) {
    PlaneTriangle tri(P(a), P(b), P(c));
    std::vector<int>& around = blocking_ring_;
    ring(from, around);
    for (int w : around) {
      if (w == skip1 || w == skip2 || w == skip3) continue;
      DPoint3 d = P(w) - P(from);
      if (norm(d) == 0) continue;
      if (tri.ray_hit(P(from), d / norm(d), true, reach, 0.1) < reach) return true;
    }
    return false;
  };
  if (blocked(m, A, o, B, A, o, B) || blocked(o, A, B, m, A, B, m)) return 0;
  if (!valid_taco(A, m, o, B)) return 0;
  if (holds_front_node({P(A), P(m), P(o), P(B)},
                       {nodes_[A].target, nodes_[m].target, nodes_[o].target, nodes_[B].target}))
    return 0;
  if (has_edge(A, B) && !find_face(A, B, m) && !find_face(A, o, B)) return pinchout(o, m, B, A);

  build_on_taco(A, m, o, B, F1, F2);
  for (int f : {F1, F2}) rebuild_tacos(f);
  for (int x : {A, m, o, B}) touch(x);
  if (debug_level(DebugTopic::linkcheck)) link_check("TACO", o);
  // A link much longer than the size there is cut in two, in the front and in the cells.
  const double hmin = std::min({nodes_[A].scale, nodes_[B].scale, s});
  if (faces_[F1].live && faces_[F2].live && link > 1.8 * hmin) split_edge(A, B);
  return 1;
}

int NodeFront3D::split_edge(int A, int B) {
  // Two faces of the front hold the edge, neither of them a shell triangle, and no face of a cell
  // on it is tagged: the shell is never split.
  int F1 = 0, F2 = 0, holders = 0;
  for (int f : nodes_[A].faces)
    if (std::ranges::find(faces_[f].n, B) != faces_[f].n.end()) {
      ++holders;
      (F1 ? F2 : F1) = f;
    }
  if (holders != 2 || faces_[F1].tag || faces_[F2].tag) return 0;
  const int ta = nodes_[A].target, tb = nodes_[B].target;
  if (ta == tb) return 0;
  std::vector<int> around;
  for (int cell : mesh_.NODECELLS[ta]) {
    if (!mesh_.cell_live(cell) || !mesh_.node_position(cell, tb)) continue;
    // Only cells of this compartment may be split: a failed compartment takes back its own cells,
    // and a cell of another one cut here would point at a node that is gone.
    if (mesh_.CELLREG[cell] != shell_.region) return 0;
    for (int k = 1; k <= 4; ++k)
      if (mesh_.FACETAGS[cell][k] && mesh_.NODIX[cell][k] != ta && mesh_.NODIX[cell][k] != tb)
        return 0;
    around.push_back(cell);
  }
  // The cells on the leg must form one fan between the two faces: where the front touches itself
  // there, another copy of A or B holds a face of those cells on the leg too, which would stay
  // whole in the front over cells cut in two and later close against a cell with nothing between.
  const auto corners_of = [&](int f) {
    std::array<int, 3> c{nodes_[faces_[f].n[0]].target, nodes_[faces_[f].n[1]].target,
                         nodes_[faces_[f].n[2]].target};
    std::ranges::sort(c);
    return c;
  };
  std::vector<std::array<int, 3>> ends;
  for (int cell : around)
    for (int x : mesh_.NODIX[cell]) {
      if (x == ta || x == tb) continue;
      std::array<int, 3> c{ta, tb, x};
      std::ranges::sort(c);
      if (const auto seen = std::ranges::find(ends, c); seen != ends.end())
        ends.erase(seen);
      else
        ends.push_back(c);
    }
  std::ranges::sort(ends);
  std::array<std::array<int, 3>, 2> link{corners_of(F1), corners_of(F2)};
  std::ranges::sort(link);
  if (!std::ranges::equal(ends, link)) return 0;
  // Cutting a link is a refinement that the front can do without.
  if (mesh_.live_cells() + static_cast<long long>(around.size()) > context_.controls.cell_limit)
    return 0;
  const DPoint3 middle = (P(A) + P(B)) / 2.0;
  const double scale = bspace_feature(middle);
  const int tn = mesh_.new_node(middle, shell_.region);
  mesh_.SCALE[tn] = scale;
  // Each cell on the leg becomes the half at A, in place, and the half at B. Both keep the
  // orientation; the face between them is new and has no tag.
  for (int cell : around) {
    const Row<4> corners = mesh_.NODIX[cell], tags = mesh_.FACETAGS[cell];
    const int ka = mesh_.node_position(cell, ta), kb = mesh_.node_position(cell, tb);
    Row<4> half_b = corners, tags_b = tags;
    half_b[ka] = tn;
    tags_b[kb] = 0;
    mesh_.remove_nodecell(tb, cell);
    mesh_.NODIX[cell][kb] = tn;
    mesh_.new_nodecell(tn, cell);
    mesh_.FACETAGS[cell][ka] = 0;
    const int other = mesh_.new_cell3(half_b[1], half_b[2], half_b[3], half_b[4], shell_.region);
    mesh_.FACETAGS[other] = tags_b;
    mesh_.measure_so_far -= mesh_.straight_measure(other);
    cells_.push_back(other);
  }
  // In the front each face of the link is cut at the new node.
  const int N = new_node(middle, tn, scale);
  const auto cut = [&](int f) {
    const auto c = faces_[f].n;
    const int i = c[0] == A ? 0 : c[1] == A ? 1 : 2;
    if (c[(i + 1) % 3] == B) {  // (A, B, x)
      const int x = c[(i + 2) % 3];
      set_face_nodes(f, A, N, x);
      return new_face(N, B, x, 0);
    }
    const int x = c[(i + 1) % 3];  // (A, x, B)
    set_face_nodes(f, A, x, N);
    return new_face(N, x, B, 0);
  };
  const int G1 = cut(F1), G2 = cut(F2);
  for (int f : {F1, F2, G1, G2}) rebuild_tacos(f);
  std::vector<int> ring_nodes;
  ring(N, ring_nodes);
  touch(N);
  for (int x : ring_nodes) touch(x);
  return N;
}

void NodeFront3D::build_on_taco(int A, int m, int o, int B, int F1, int F2) {
  const int D = find_face(A, B, m), E = find_face(A, o, B);
  const auto t = [this](int x) { return nodes_[x].target; };
  Row<4> tags{};
  tags[1] = faces_[F2].tag;
  tags[4] = faces_[F1].tag;
  if (D) tags[3] = faces_[D].tag;
  if (E) tags[2] = faces_[E].tag;
  add_cell(t(A), t(m), t(o), t(B), tags);
  set_face_nodes(F1, A, m, B);
  set_face_nodes(F2, A, B, o);
  faces_[F1].tag = faces_[F2].tag = 0;
  faces_[F1].sheet = faces_[F2].sheet = SheetSide::none;
  check_facing_cells(A);
}

int NodeFront3D::simple_taco(int A, int m, int o, int B, double least) {
  const int F1 = find_face(A, m, o), F2 = find_face(m, B, o);
  if (!F1 || !F2) return 0;
  const double link = norm(P(B) - P(A));
  const double volume = CoreMesh3d::tet_volume(P(A), P(m), P(o), P(B));
  if (!(volume > std::min(1e-6 * link * link * link, least))) return 0;
  if (has_edge(A, B) && !find_face(A, B, m) && !find_face(A, o, B)) return pinchout(o, m, B, A);
  build_on_taco(A, m, o, B, F1, F2);
  return 1;
}

int NodeFront3D::split_taco(int A, int m, int o, int B) {
  const int b = find_face(A, m, o), c = find_face(m, B, o);
  const double l = norm(P(A) - P(B));
  const DPoint3 M = (P(A) + P(B)) / 2.0;
  // The front edge whose midpoint is nearest the link's; only one close to it can act.
  gathered_.clear();
  gather(M);
  int p = 0, q = 0;
  double least = 1e300;
  for (int box : gathered_)
    for (int x : node_grid_.items(box))
      for (int f : nodes_[x].faces) {
        if (f == b || f == c) continue;
        for (int y : faces_[f].n) {
          if (y <= x || x == A || x == B || y == A || y == B) continue;
          const DPoint3 d = M - (P(x) + P(y)) / 2.0;
          if (const double D = dot(d, d); D < least) least = D, p = x, q = y;
        }
      }
  if (!p) return 0;
  const double e = norm(P(p) - P(q));
  if (!(std::sqrt(least) < 0.1 * std::min(l, e))) return 0;
  return split_edge(p, q);
}

int NodeFront3D::chopup() {
  const std::uint32_t start = elapsed_ms(0);
  build_tacos();
  int split = 0;
  for (int loops = 0; !tacos_.empty(); ++loops) {
    const TacoEntry top = tacos_.top();
    tacos_.pop();
    Face& face = faces_[top.face];
    if (!face.live || !face.flag[top.side - 1] || face.angle[top.side - 1] != top.angle) continue;
    if (top.angle > kTacoLimit) break;
    face.flag[top.side - 1] = false;
    const int A = face.n[top.side - 1], m = face.n[top.side % 3], o = face.n[(top.side + 1) % 3];
    const auto [g, j] = neighbour(top.face, top.side);
    if (g && split_taco(A, m, o, faces_[g].n[j - 1]) > 0) ++split;
    if ((loops & 4095) == 4095) context_.job.tick();
  }
  timing("CHOPUP TIME = %d MS\n", start);
  return split;
}

int NodeFront3D::face_side(int f, int corner) const {
  const auto& c = faces_[f].n;
  return c[0] == corner ? 1 : c[1] == corner ? 2 : 3;
}

std::vector<int> NodeFront3D::fan_to_link(int start, int u, int from, int partner, int goal,
                                          bool* closed) const {
  std::vector<int> fan;
  const int link = nodes_[partner].target;
  const int entry = from;
  if (closed) *closed = false;
  for (int f = start, guard = 0; f && guard <= live_faces_; ++guard) {
    if (f == start && from == entry && guard > 0) {
      if (closed) *closed = true;
      return {};
    }
    fan.push_back(f);
    const auto& c = faces_[f].n;
    const int i = c[0] == u ? 0 : c[1] == u ? 1 : 2;
    const int p = c[(i + 1) % 3], q = c[(i + 2) % 3];
    const int next = p == from ? q : p;
    if (nodes_[next].target == link && (!goal || f == goal)) return fan;
    from = next;
    // The side (u, next) lies opposite the third corner.
    const int third = next == p ? (i + 2) % 3 : (i + 1) % 3;
    f = neighbour(f, third + 1).first;
  }
  return {};
}

int NodeFront3D::pinchout(int o, int m, int B, int A) {
  std::vector<int> at_link;
  for (int f : nodes_[A].faces)
    if (std::ranges::find(faces_[f].n, B) != faces_[f].n.end()) at_link.push_back(f);
  if (at_link.empty()) return 0;
  // G1 holds the side A -> B.
  const auto holds = [&](int f, int a, int b) {
    const auto& c = faces_[f].n;
    for (int k = 0; k < 3; ++k)
      if (c[k] == a && c[(k + 1) % 3] == b) return true;
    return false;
  };
  int G1 = 0, G2 = 0;
  for (size_t k = 0; k < std::min<size_t>(2, at_link.size()); ++k) {
    if (!G1 && holds(at_link[k], A, B))
      G1 = at_link[k];
    else if (!G2)
      G2 = at_link[k];
  }
  const int F1 = find_face(A, m, o), F2 = find_face(m, B, o);
  if (!F1 || !F2) Exec_Error("No Common Cell");
  // The fans at B and at A that run from the taco's far sides round to G1 move to copies of the
  // two nodes; the rest stay with A and B. Both walks must end on G1.
  const int start_b = neighbour(F2, face_side(F2, o)).first;
  const int start_a = neighbour(F1, face_side(F1, o)).first;
  bool closed_b = false, closed_a = false;
  std::vector<int> fan_b = fan_to_link(start_b, B, m, A, 0, &closed_b);
  std::vector<int> fan_a = fan_to_link(start_a, A, m, B, 0, &closed_a);
  // Where the front touches itself at a node, merged copies give it several fans. When the
  // taco's fan at one end never meets the link, the link lies in another fan there: that end
  // keeps its node, which the cell turns into one fan, and only the other end is copied.
  bool keep_a = false, keep_b = false;
  if (closed_b != closed_a) {
    const std::vector<int>& open = closed_b ? fan_a : fan_b;
    if (!open.empty() && holds(open.back(), A, B)) {
      keep_b = closed_b;
      keep_a = closed_a;
      G1 = open.back();
    }
  }
  // Round the free edge of a wall, the walk about one end may pass a pair of faces on the wall's
  // other side before it reaches the face on which the other walk ended: a pair at the link,
  // where a node of it stands for both sides, or at the other end's copy on that side. That walk
  // then goes on to that face, and the pair moves with the rest of its fan to the copy of its end.
  bool wider = false;
  if (!keep_a && !keep_b &&
      (!G1 || fan_b.empty() || fan_a.empty() || fan_b.back() != G1 || fan_a.back() != G1)) {
    if (!fan_a.empty() && !fan_b.empty()) {
      if (std::vector<int> longer = fan_to_link(start_a, A, m, B, fan_b.back()); !longer.empty())
        fan_a = std::move(longer);
      else if (longer = fan_to_link(start_b, B, m, A, fan_a.back()); !longer.empty())
        fan_b = std::move(longer);
      // Neither walk may have come round to the taco.
      const auto clear = [&](const std::vector<int>& fan) {
        return std::ranges::find(fan, F1) == fan.end() && std::ranges::find(fan, F2) == fan.end();
      };
      wider =
          fan_a.back() == fan_b.back() && holds(fan_a.back(), A, B) && clear(fan_a) && clear(fan_b);
    }
    if (!wider) {
      note("ERROR", "CAN'T MATCH PRIOR CELLS");
      return 0;
    }
    G1 = fan_a.back();
  }
  const auto t = [this](int x) { return nodes_[x].target; };
  Row<4> tags{};
  tags[4] = faces_[F1].tag;
  tags[1] = faces_[F2].tag;
  add_cell(t(A), t(m), t(o), t(B), tags);
  set_face_nodes(F1, A, B, o);
  set_face_nodes(F2, A, m, B);
  faces_[F1].tag = faces_[F2].tag = 0;
  faces_[F1].sheet = faces_[F2].sheet = SheetSide::none;
  std::vector<int> touched{o, m, A, B};
  const auto renode = [&](int u, const std::vector<int>& fan) {
    const int clone = new_node(P(u), nodes_[u].target, nodes_[u].scale);
    for (int f : fan) {
      auto& c = faces_[f].n;
      for (int& x : c)
        if (x == u) x = clone;
      touched.insert(touched.end(), c.begin(), c.end());
      std::erase(nodes_[u].faces, f);
      nodes_[clone].faces.push_back(f);
    }
    return clone;
  };
  std::vector<int> moved_b = fan_b, moved_a = fan_a;
  moved_b.push_back(F2);
  moved_a.push_back(F2);
  if (!keep_b) renode(B, moved_b);
  if (!keep_a) renode(A, moved_a);
  check_facing_cells(o);
  if (wider || keep_a || keep_b) {
    for (int f : at_link) rebuild_tacos(f);
    for (int f : {F1, F2}) face_data(f), rebuild_tacos(f);
  } else {
    for (int f : {F1, F2, G1, G2})
      if (f && faces_[f].live) {
        face_data(f);
        rebuild_tacos(f);
      }
  }
  for (int x : touched) touch(x);
  if (debug_level(DebugTopic::linkcheck)) link_check("PINCHOUT", o);
  return 1;
}

void NodeFront3D::timing(const char* format, std::uint32_t start) const {
  if (debug_level(DebugTopic::grid3))
    context_.job.debug_print(format, static_cast<int>(elapsed_ms(start)));
}

void NodeFront3D::show_growth() {
  const int grid3 = debug_level(DebugTopic::grid3);
  if (grid3 && mesh_.nodes() % 1024 == 0) show_front("", grid3 > 1);
}

void NodeFront3D::touch(int n) {
  if (!nodes_[n].live) return;
  vertex_data(n);
}

double NodeFront3D::find_hits_k(int k, const DPoint3& d, double s, int& nearest) {
  const auto& c = faces_[k].n;
  const DPoint3 from = (P(c[0]) + P(c[1]) + P(c[2])) / 3.0;
  gathered_.clear();
  gather(from + s * d);
  face_stamp_.resize(faces_.size());
  if (++stamp_ == 0) std::fill(face_stamp_.begin(), face_stamp_.end(), 0), stamp_ = 1;
  double least = 1e300;
  nearest = 0;
  for (int box : gathered_)
    for (int p : node_grid_.items(box))
      for (int e : nodes_[p].faces) {
        if (face_stamp_[e] == stamp_) continue;
        face_stamp_[e] = stamp_;
        const double h = faces_[e].plane.ray_hit(from, d, true, 3 * s, 0.5);
        if (h < 3 * s && h / s < least) least = h / s, nearest = e;
      }
  return least;
}

bool NodeFront3D::advance_tunnel(int a) {
  const DPoint3 d = vertex_of(a).dir;
  const double B = vertex_of(a).advance;
  // The face at the node and the face it looks at across a narrow gap whose corners pair best.
  int f = 0, b = 0, turn = 0;
  double best = 1.5 * B;
  for (int g : std::vector<int>(nodes_[a].faces)) {
    int h = 0;
    if (!(find_hits_k(g, d, B, h) <= 1) || !h) continue;
    const auto &gc = faces_[g].n, &hc = faces_[h].n;
    if (std::ranges::any_of(gc, [&](int x) { return std::ranges::find(hc, x) != hc.end(); }))
      continue;
    if (dot(faces_[g].plane.N, faces_[h].plane.N) > -0.7) continue;
    for (int j = 0; j < 3; ++j) {
      const int b1 = hc[j], b2 = hc[(j + 1) % 3], b3 = hc[(j + 2) % 3];
      const DPoint3 u = P(gc[0]) - P(b1), v = P(gc[1]) - P(b3), w = P(gc[2]) - P(b2);
      const double c = std::sqrt(dot(u, u) + dot(v, v) + dot(w, w));
      if (c <= best) best = c, f = g, b = h, turn = j;
    }
  }
  if (!f) return false;
  const int f1 = faces_[f].n[0], f2 = faces_[f].n[1], f3 = faces_[f].n[2];
  const int x1 = faces_[b].n[turn], x2 = faces_[b].n[(turn + 2) % 3],
            x3 = faces_[b].n[(turn + 1) % 3];
  // Nothing may join the two faces yet.
  for (int x : {x1, x2, x3})
    for (int y : {f1, f2, f3})
      if (has_edge(x, y)) return false;
  std::vector<int> around_b, around_f, list;
  for (int x : {x1, x2, x3}) {
    ring(x, list);
    around_b.insert(around_b.end(), list.begin(), list.end());
  }
  for (int y : {f1, f2, f3}) {
    ring(y, list);
    around_f.insert(around_f.end(), list.begin(), list.end());
  }
  for (int x : around_b)
    if (std::ranges::find(around_f, x) != around_f.end()) return false;
  const auto t = [this](int x) { return nodes_[x].target; };
  const auto T = [&](int x) -> const DPoint3& { return mesh_.POS[t(x)]; };
  const double least = 0.01 * kRegularVolume * B * B * B;
  if (!(CoreMesh3d::tet_volume(T(x1), T(x3), T(x2), T(f1)) >= least) ||
      !(CoreMesh3d::tet_volume(T(f2), T(x2), T(x3), T(f1)) >= least) ||
      !(CoreMesh3d::tet_volume(T(f1), T(f2), T(f3), T(x3)) >= least))
    return false;
  make_room(3);
  Row<4> first{}, last{};
  first[4] = faces_[b].tag;
  last[4] = faces_[f].tag;
  add_cell(t(x1), t(x3), t(x2), t(f1), first);
  add_cell(t(f2), t(x2), t(x3), t(f1), {});
  add_cell(t(f1), t(f2), t(f3), t(x3), last);
  kill_face(f);
  kill_face(b);
  // The prism's three side quadrilaterals, each cut by a diagonal, are the new front.
  for (const auto& [p, q, r] :
       {std::array{x3, x2, f2}, std::array{x3, f2, f3}, std::array{x3, f1, x1},
        std::array{x3, f3, f1}, std::array{x2, x1, f1}, std::array{x2, f1, f2}})
    new_face(p, q, r, 0);
  for (int x : {f1, f2, f3, x1, x2, x3}) {
    ring(x, list);
    touch(x);
    for (int r : list) {
      touch(r);
      nodes_[r].active = false;
    }
    for (int g : nodes_[x].faces) rebuild_tacos(g);
  }
  return true;
}

int NodeFront3D::advance(int e, bool tunnels) {
  vertex_of(e);
  Node& node = nodes_[e];
  VertexData& v = node.vertex;
  if (v.solid > 0.667) return 0;
  DPoint3 ideal = v.target;
  DPoint3 dir = v.dir;
  // A pending node close to the ideal place takes its place.
  int snap = 0;
  size_t snap_at = 0;
  double best = 1.4 * v.advance;
  for (size_t i = 0; i < pending_.size(); ++i) {
    const DPoint3& h = mesh_.POS[pending_[i]];
    const double s = norm(h - node.pos) + norm(h - v.target);
    if (s < best) best = s, snap = pending_[i], snap_at = i;
  }
  if (snap) {
    // The way to the node is the one that must be clear.
    ideal = mesh_.POS[snap];
    dir = norm(ideal - node.pos) > 0 ? (ideal - node.pos) / norm(ideal - node.pos) : dir;
    v.dir = dir;
  }
  const double t = find_hits(e);
  const double B = v.advance;
  if (min_hit_ratio_ > t) return 0;
  double d = B, reach = B;
  if (t <= 2) {
    if (snap) {
      if (t <= 1.75) return 0;
    } else {
      if (tunnels && t < 1.5 && advance_tunnel(e)) return -1;
      reach = t * 0.5 * B;
      ideal = node.pos + reach * dir;
      d = bspace_feature(node.pos);
    }
  }
  const double least = 0.01 * kRegularVolume * d * d * d;
  for (int f : node.faces) {
    const auto& c = faces_[f].n;
    if (!(CoreMesh3d::tet_volume(P(c[0]), P(c[1]), P(c[2]), ideal) >= least)) return 0;
  }
  if (close_face(e, ideal, reach * clearance_)) {
    ++close_rejects_;
    return 0;
  }
  // No front edge may cross a side face of the new cells.
  point_cuts_.clear();
  for (int f : node.faces) {
    const auto& c = faces_[f].n;
    const int i = c[0] == e ? 0 : c[1] == e ? 1 : 2;
    point_cuts_.push_back(point_cut(c[(i + 1) % 3], c[(i + 2) % 3], ideal));
  }
  if (any_point_cut()) return 0;
  // Nor may a cell hold a part of the front: a shell much finer than the cells can lie wholly
  // inside one, crossing none of its faces.
  for (int f : node.faces) {
    const auto& c = faces_[f].n;
    if (holds_front_node({P(c[0]), P(c[1]), P(c[2]), ideal},
                         {nodes_[c[0]].target, nodes_[c[1]].target, nodes_[c[2]].target, snap}))
      return 0;
  }
  make_room(static_cast<int>(node.faces.size()));
  int target = snap;
  if (snap) {
    pending_.erase(pending_.begin() + static_cast<long>(snap_at));
  } else {
    target = mesh_.new_node(ideal, shell_.region);
  }
  const std::vector<int> faces = node.faces;
  for (int f : faces) {
    const auto& c = faces_[f].n;
    Row<4> tags{};
    tags[4] = faces_[f].tag;
    add_cell(nodes_[c[0]].target, nodes_[c[1]].target, nodes_[c[2]].target, target, tags);
    faces_[f].tag = 0;
    faces_[f].sheet = SheetSide::none;
  }
  Node& moved = nodes_[e];
  moved.pos = ideal;
  moved.scale = bspace_feature(ideal);
  mesh_.SCALE[target] = moved.scale;
  moved.target = target;
  place_node(e);
  for (int f : faces) face_data(f);
  std::vector<int> around;
  ring(e, around);
  vertex_data(e);
  for (int r : around) vertex_data(r);
  for (int f : faces) rebuild_tacos(f);
  if (debug_level(DebugTopic::linkcheck)) link_check("ADVANCE", e);
  return 1;
}

int NodeFront3D::linkup(MeshProgress* progress) {
  int total = 0;
  show_vectors_ = true;
  std::vector<int> around;
  for (int pass = 0; pass < 1000; ++pass) {
    const std::size_t made = cells_.size();
    int successes = 0;
    // Narrow gaps of surfaces read from a file may be bridged by tunnels.
    bool tunnels = shell_.imported && context_.controls.tunnelobj;
    // The searches reach past the longest live edge; edges only lengthen until the next pass.
    longest_edge_ = 0;
    for (int f = 1; f <= face_count(); ++f)
      if (faces_[f].live)
        for (int k = 0; k < 3; ++k)
          longest_edge_ =
              std::max(longest_edge_, norm(P(faces_[f].n[k]) - P(faces_[f].n[(k + 1) % 3])));
    std::uint32_t start = elapsed_ms(0);
    build_tacos();
    timing("BUILD_TACOS TIME %d MS\n", start);
    start = elapsed_ms(0);
    int tested = 0, tried = 0, loops = 0;
    while (!tacos_.empty()) {
      ++loops;
      const TacoEntry top = tacos_.top();
      tacos_.pop();
      Face& face = faces_[top.face];
      if (!face.live || !face.flag[top.side - 1] || face.angle[top.side - 1] != top.angle) continue;
      ++tested;
      if (top.angle >= kTacoLimit) break;  // the flags are rebuilt in the next pass
      face.flag[top.side - 1] = false;
      const int A = face.n[top.side - 1], m = face.n[top.side % 3], o = face.n[(top.side + 1) % 3];
      const auto [g, j] = neighbour(top.face, top.side);
      if (!g) continue;
      const int B = faces_[g].n[j - 1];
      if (B == A) continue;
      ++tried;
      const int before = mesh_.nodes();
      if (link_taco(A, m, o, B, top.face, g) > 0) ++successes;
      if (mesh_.nodes() != before) show_growth();
      if ((loops & 255) == 0) {
        if (progress) progress->report_progress();
        context_.job.test_interrupt();
      }
    }
    if (debug_level(DebugTopic::grid3)) {
      // The last figure is the loop's count of iterations, as the progress reports go by.
      context_.job.debug_print("TESTED %d  TRIED %d LINKED %d\n", tested, tried, loops);
      timing("LINK_TACO TIME = %d MS\n", start);
    }
    start = elapsed_ms(0);
    queue_ = {};
    active_count_ = 0;
    for (size_t n = 1; n < nodes_.size(); ++n) {
      Node& node = nodes_[n];
      node.active = node.live;
      if (!node.live) continue;
      ++active_count_;
      vertex_data(static_cast<int>(n));
      queue_.push(
          {vertex_of(static_cast<int>(n)).solid * node.scale, static_cast<int>(n), node.version});
    }
    if (debug_level(DebugTopic::grid3))
      context_.job.debug_print("BUILD VERTEX DATA NACTIVE=%d OF %d  TIME = %d MS\n", active_count_,
                               static_cast<int>(nodes_.size()) - 1,
                               static_cast<int>(elapsed_ms(start)));
    start = elapsed_ms(0);
    for (int loops = 0; !queue_.empty(); ++loops) {
      const NodeEntry top = queue_.top();
      queue_.pop();
      Node& node = nodes_[top.node];
      if (!node.live || !node.active) continue;
      if (top.version != node.version) {
        queue_.push({vertex_of(top.node).solid * node.scale, top.node, node.version});
        continue;
      }
      node.active = false;
      const int before = mesh_.nodes();
      const size_t cells_before = cells_.size();
      const int advanced = advance(top.node, tunnels);
      if (examined_)
        *examined_ -= kFacesPerCell * static_cast<long long>(cells_.size() - cells_before);
      if (mesh_.nodes() != before) show_growth();
      // A tunnel reshapes the front about it: one per pass.
      if (advanced == -1) ++successes, tunnels = false;
      if (advanced == 1) {
        ++successes;
        ring(top.node, around);
        for (int r : around) nodes_[r].active = false;
      }
      if ((loops & 255) == 255) {
        if (progress) progress->report_progress();
        context_.job.test_interrupt();
        if (searches_spent()) break;
      }
      if (built_volume_ > 2 * shell_volume_) return total + successes;
    }
    timing("ADVANCE TIME = %d MS\n", start);
    total += successes;
    if (spent_)
      *spent_ += active_count_ - kCellCredit * static_cast<long long>(cells_.size() - made);
    if (!successes || live_faces_ == 0 || out_of_budget()) break;
  }
  active_count_ = 0;
  for (size_t n = 1; n < nodes_.size(); ++n) active_count_ += nodes_[n].live;
  return total;
}

void NodeFront3D::merge() {
  std::unordered_map<int, int> first;
  for (int a = 1; a < static_cast<int>(nodes_.size()); ++a) {
    if (!nodes_[a].live) continue;
    auto [it, added] = first.try_emplace(nodes_[a].target, a);
    if (added || !nodes_[it->second].live) {
      it->second = a;
      continue;
    }
    const int keep = it->second;
    // A face that holds both would lose a corner.
    bool shared = false;
    for (int f : nodes_[a].faces)
      for (int x : faces_[f].n) shared = shared || x == keep;
    if (shared) continue;
    for (int f : std::vector<int>(nodes_[a].faces)) {
      for (int& x : faces_[f].n)
        if (x == a) x = keep;
      nodes_[keep].faces.push_back(f);
      index_face(f);
    }
    nodes_[a].faces.clear();
    kill_node(a);
    check_facing_cells(keep);
  }
}

bool NodeFront3D::node_moves_ok(int target) const {
  for (int cell : mesh_.NODECELLS[target])
    if (mesh_.cell_live(cell) && (!(mesh_.straight_measure(cell) > 0) ||
                                  (guard_moves_ && holds_front_node(mesh_.NODIX[cell]))))
      return false;
  return true;
}

void NodeFront3D::pull_apart() {
  for (size_t i = 1; i < nodes_.size(); ++i) {
    Node& node = nodes_[i];
    const int T = node.target;
    if (!node.live || T < first_target_) continue;
    DPoint3 sum{};
    int count = 0;
    for (int cell : mesh_.NODECELLS[T])
      for (int x : mesh_.NODIX[cell])
        if (x != T) sum = sum + mesh_.POS[x], ++count;
    if (!count) continue;
    const DPoint3 old = mesh_.POS[T];
    const DPoint3 moved = 0.5 * old + 0.5 * (sum / static_cast<double>(count));
    mesh_.POS[T] = moved;
    bool ok = node_moves_ok(T);
    // The front's faces at the node must keep their orientation too.
    for (int f : node.faces) {
      const auto& c = faces_[f].n;
      const DPoint3 a = c[0] == static_cast<int>(i) ? moved : P(c[0]);
      const DPoint3 b = c[1] == static_cast<int>(i) ? moved : P(c[1]);
      const DPoint3 d = c[2] == static_cast<int>(i) ? moved : P(c[2]);
      if (dot(triangle_normal(a, b, d), faces_[f].plane.N) <= 0) ok = false;
    }
    if (!ok) {
      mesh_.POS[T] = old;
      continue;
    }
    node.pos = moved;
    place_node(static_cast<int>(i));
    for (int f : node.faces) face_data(f);
  }
}

void NodeFront3D::stretch() {
  // Guarded smoothing of the nodes made here that are no longer on the front.
  std::vector<char> on_front(mesh_.nodes() + 1, 0);
  for (const Node& node : nodes_)
    if (node.live) on_front[node.target] = 1;
  for (int sweep = 0; sweep < 3; ++sweep)
    for (int T = first_target_; T <= mesh_.nodes(); ++T) {
      if (on_front[T] || !mesh_.node_live(T) || mesh_.NODECELLS[T].empty()) continue;
      double before = 1e300;
      DPoint3 sum{};
      int count = 0;
      for (int cell : mesh_.NODECELLS[T]) {
        const auto& c = mesh_.NODIX[cell];
        before = std::min(before, tet_quality(mesh_.POS[c[1]], mesh_.POS[c[2]], mesh_.POS[c[3]],
                                              mesh_.POS[c[4]]));
        for (int x : c)
          if (x != T) sum = sum + mesh_.POS[x], ++count;
      }
      const DPoint3 old = mesh_.POS[T];
      mesh_.POS[T] = sum / static_cast<double>(count);
      double after = 1e300;
      for (int cell : mesh_.NODECELLS[T]) {
        const auto& c = mesh_.NODIX[cell];
        after = std::min(
            after, tet_quality(mesh_.POS[c[1]], mesh_.POS[c[2]], mesh_.POS[c[3]], mesh_.POS[c[4]]));
      }
      const auto holds = [&](int cell) {
        return mesh_.cell_live(cell) && holds_front_node(mesh_.NODIX[cell]);
      };
      if (!(after > before) || std::ranges::any_of(mesh_.NODECELLS[T], holds)) mesh_.POS[T] = old;
    }
}

void NodeFront3D::prepare() {
  build_scales();
  build_boxes();
}

bool NodeFront3D::growfront3(MeshProgress* progress) {
  view_ = Viewpoint{};
  prepare();
  if (live_faces_ == 0) return true;
  clearance_ = 0.7;
  min_hit_ratio_ = 1;
  if (sheet_links_) sheet_links();
  for (;;) {
    linkup(progress);
    if (!out_of_budget() && chopup() > 0) linkup(progress);
    if (out_of_budget() || built_volume_ > 2 * shell_volume_) return false;
    if (live_faces_ == 0) return true;
    merge();
    const std::uint32_t start = elapsed_ms(0);
    pull_apart();
    stretch();
    for (Node& node : nodes_)
      if (node.live) node.pos = mesh_.POS[node.target];
    for (int f = 1; f <= face_count(); ++f)
      if (faces_[f].live) face_data(f);
    for (size_t n = 1; n < nodes_.size(); ++n)
      if (nodes_[n].live) place_node(static_cast<int>(n));
    pull_apart();
    timing("PULL_APART/STRETCH TIME = %d MS\n", start);
    linkup(progress);
    if (out_of_budget() || built_volume_ > 2 * shell_volume_) return false;
    clearance_ -= 0.1;
    min_hit_ratio_ /= 2;
    if (live_faces_ == 0) return true;
    if (!(clearance_ > 0.11)) return false;
  }
}

void NodeFront3D::check_chains(const std::vector<std::vector<int>>& chains,
                               const std::vector<int>& chain_of) {
  std::vector<int> node_chain(nodes_.size(), 0);
  bool nodes_overlap = false, faces_overlap = false;
  for (size_t k = 0; k < chains.size(); ++k) {
    const int chain = static_cast<int>(k) + 1;
    for (int f : chains[k])
      for (int x : faces_[f].n) {
        if (node_chain[x] && node_chain[x] != chain) {
          context_.job.debug_print("NODE %d IS IN CHAINS %d AND %d\n", x, node_chain[x], chain);
          nodes_overlap = true;
        }
        node_chain[x] = chain;
      }
  }
  for (size_t x = 1; x < nodes_.size(); ++x)
    for (int f : nodes_[x].faces)
      if (node_chain[x] && faces_[f].live && chain_of[f] != node_chain[x]) {
        context_.job.debug_print("CELL %d IS IN CHAINS %d AND %d\n", f, chain_of[f], node_chain[x]);
        faces_overlap = true;
      }
  if (nodes_overlap) tell("NODESET OVERLAP!");
  if (faces_overlap) tell("CELLSET OVERLAP!");
}

std::vector<int> NodeFront3D::open_targets() const {
  std::vector<int> list;
  for (const Face& face : faces_)
    if (face.live)
      for (int x : face.n) list.push_back(nodes_[x].target);
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

bool NodeFront3D::fill_centres() {
  merge();
  // The remaining faces fall into cavities connected through their nodes.
  std::vector<int> chain_of(faces_.size(), 0);
  std::vector<std::vector<int>> chains;
  for (int f = 1; f <= face_count(); ++f) {
    if (!faces_[f].live || chain_of[f]) continue;
    chains.emplace_back();
    std::vector<int> stack{f};
    chain_of[f] = static_cast<int>(chains.size());
    while (!stack.empty()) {
      const int g = stack.back();
      stack.pop_back();
      chains.back().push_back(g);
      for (int x : faces_[g].n)
        for (int h : nodes_[x].faces)
          if (!chain_of[h]) chain_of[h] = chain_of[f], stack.push_back(h);
    }
  }
  check_chains(chains, chain_of);
  bool all = true;
  for (const auto& chain : chains) {
    // The point that maximises the least distance to the faces' planes, by ascent on the nearest
    // plane with a shrinking step; the faces' normals point into the cavity.
    DPoint3 x{};
    double size = 0;
    for (int f : chain) {
      x = x + (P(faces_[f].n[0]) + P(faces_[f].n[1]) + P(faces_[f].n[2])) / 3.0;
      size = std::max(size, norm(P(faces_[f].n[0]) - P(faces_[f].n[1])));
    }
    x = x / static_cast<double>(chain.size());
    const auto least = [&](const DPoint3& p, int* which) {
      double m = 1e300;
      for (int f : chain) {
        const double d = plane_distance(faces_[f].plane, p);
        if (d < m) m = d, *which = f;
      }
      return m;
    };
    int worst = 0;
    double depth = least(x, &worst);
    for (double step = 0.25 * size; step > 1e-9 * size; step *= 0.85)
      for (int tries = 0; tries < 4; ++tries) {
        const DPoint3 y = x + step * faces_[worst].plane.N;
        int w = 0;
        const double dy = least(y, &w);
        if (dy > depth) {
          x = y, depth = dy, worst = w;
        } else {
          break;
        }
      }
    const auto holds = [&](int f) {
      const auto& c = faces_[f].n;
      return holds_front_node({P(c[0]), P(c[1]), P(c[2]), x},
                              {nodes_[c[0]].target, nodes_[c[1]].target, nodes_[c[2]].target, 0});
    };
    if (!(depth > 1e-6 * size) || std::ranges::any_of(chain, holds)) {
      all = false;
      continue;
    }
    make_room(static_cast<int>(chain.size()));
    const int centre = mesh_.new_node(x, shell_.region);
    double scales = 0;
    int count = 0;
    for (int f : chain) {
      const auto& c = faces_[f].n;
      Row<4> tags{};
      tags[4] = faces_[f].tag;
      add_cell(nodes_[c[0]].target, nodes_[c[1]].target, nodes_[c[2]].target, centre, tags);
      for (int y : c) scales += nodes_[y].scale, ++count;
    }
    mesh_.SCALE[centre] = scales / count;
    for (int f : chain) kill_face(f);
  }
  return all;
}

}  // namespace quorvex
