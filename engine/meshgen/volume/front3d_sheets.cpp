// Thin layers: the flat prism between a triangle of the lower sheet and the matching one of the
// upper sheet is filled with three cells, since no node fits between them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <tuple>
#include <vector>

#include "engine/meshgen/volume/node_front3d.h"

namespace quorvex {
namespace {

/// The cells of a prism with vertical pairs d-f, h-l, e-g, by the diagonals that its three side
/// quadrilaterals already have (l-e or g-h, g-d or f-e, f-h or l-d): each row closes three tacos
/// (apex, m, o, apex). A diagonal that is not there yet is chosen to suit the others.
struct PrismFill {
  int code;
  std::array<std::array<char, 4>, 3> tacos;
};
/// The codes whose three diagonals each run the same way round the prism: a cycle, which three
/// cells cannot fill.
constexpr int kRoundOneWay = 0x111;
constexpr int kRoundOtherWay = 0x222;
constexpr PrismFill kPrismFills[] = {
    {0x100, {{{'d', 'h', 'e', 'l'}, {'d', 'l', 'e', 'g'}, {'d', 'l', 'g', 'f'}}}},
    {0x110, {{{'d', 'h', 'e', 'l'}, {'d', 'l', 'e', 'g'}, {'d', 'l', 'g', 'f'}}}},
    {0x112, {{{'d', 'h', 'e', 'l'}, {'d', 'l', 'e', 'g'}, {'d', 'l', 'g', 'f'}}}},
    {0x200, {{{'d', 'h', 'e', 'g'}, {'d', 'h', 'g', 'l'}, {'d', 'l', 'g', 'f'}}}},
    {0x210, {{{'d', 'h', 'e', 'g'}, {'d', 'h', 'g', 'l'}, {'d', 'l', 'g', 'f'}}}},
    {0x212, {{{'d', 'h', 'e', 'g'}, {'d', 'h', 'g', 'l'}, {'d', 'l', 'g', 'f'}}}},
    {0x220, {{{'h', 'e', 'd', 'f'}, {'h', 'e', 'f', 'g'}, {'h', 'g', 'f', 'l'}}}},
    {0x221, {{{'h', 'e', 'd', 'f'}, {'h', 'e', 'f', 'g'}, {'h', 'g', 'f', 'l'}}}},
    {0x120, {{{'h', 'e', 'd', 'f'}, {'f', 'h', 'e', 'l'}, {'f', 'l', 'e', 'g'}}}},
    {0x121, {{{'h', 'e', 'd', 'f'}, {'f', 'h', 'e', 'l'}, {'f', 'l', 'e', 'g'}}}},
};

}  // namespace

int NodeFront3D::sheet_links() {
  for (int n = 1; n < static_cast<int>(nodes_.size()); ++n) vertex_data(n);
  // The face of the other sheet stacked on face i, found across a side of i that stands at a
  // right angle to a wall or to a prism filled already; I is 0 when there is none. The two
  // sheets' triangles stand on the same x and y, so on a tilted film the walls and the prisms'
  // sides are upright rather than square to the sheet, and the gap is measured upwards.
  struct Stack {
    int k = 0, I = 0, j = 0;
  };
  // A side within 0.1 radians of vertical counts as upright.
  const double upright = std::sin(0.1);
  // A film that pinches out all round has no wall to start from, only its rim; nor has one whose
  // walls stand where its layer is thick. Where there are walls the prisms are linked from them
  // first, and the rim starts only what they cannot reach: prisms linked from the walls and from
  // the rim at once meet with diagonals that run round the prisms between them.
  bool walled = false;
  for (int i = 1; i <= face_count(); ++i)
    walled |= faces_[i].live && faces_[i].sheet == SheetSide::none;
  bool from_rim = !walled;
  const auto stacked = [&](int i) {
    if (!faces_[i].live || faces_[i].sheet == SheetSide::none) return Stack{};
    const SheetSide other =
        faces_[i].sheet == SheetSide::lower ? SheetSide::upper : SheetSide::lower;
    const double rise = std::fabs(faces_[i].plane.N.z);
    // However steep the sheet, its prism is a triangle moved straight up, only sheared along the
    // sheet; a sheet face that stands upright itself has no gap across it.
    if (!(rise > 0)) return Stack{};
    for (int k = 1; k <= 3; ++k) {
      const int h = faces_[i].n[k - 1], f = faces_[i].n[k % 3], g = faces_[i].n[(k + 1) % 3];
      const auto [m, side] = neighbour(i, k);
      if (!m) continue;
      if (faces_[m].sheet == other) {
        if (!from_rim) continue;
        // The sheets meet at (f, g), where the film pinches out: the wedge over face i is one
        // cell, whose sides across the film are then the walls that the prisms inside link from.
        // Its height is under a tenth of its width too, so that the sheets meet as a film's do,
        // at less than about 6 degrees: where a thick layer rises steeply from nothing, a plan
        // refined about the rise has triangles as narrow as the layer is thin at their corner,
        // and wedges over them are needles that the front cannot build on.
        const int x = faces_[m].n[side - 1];
        const double u = plane_distance(faces_[i].plane, P(x)) / rise;
        const double width = norm(cross(P(h) - P(f), P(g) - P(f))) / norm(P(g) - P(f));
        if (u < 0.1 * std::min({nodes_[h].scale, nodes_[x].scale, width}) &&
            norm(P(h) - P(x)) < 1.1 * u)
          return Stack{k, m, 0};
        continue;
      }
      const double angle = faces_[i].plane.dihedral_angle(faces_[m].plane, P(f) - P(g));
      if (std::fabs(angle - std::numbers::pi / 2) > 0.1 &&
          !(std::fabs(faces_[m].plane.N.z) < upright && angle < std::numbers::pi))
        continue;
      const int x = faces_[m].n[side - 1];
      const double u = plane_distance(faces_[i].plane, P(x)) / rise;
      if (!(u < 0.1 * std::min(nodes_[h].scale, nodes_[x].scale))) continue;
      const double F = norm(P(f) - P(x)), G = norm(P(g) - P(x));
      for (int I : nodes_[x].faces) {
        if (faces_[I].sheet != other) continue;
        const auto& c = faces_[I].n;
        const int at = c[0] == x ? 0 : c[1] == x ? 1 : 2;
        const int y1 = c[(at + 1) % 3], y2 = c[(at + 2) % 3];
        const auto close = [&](int p, int q) { return norm(P(p) - P(q)) < 1.1 * u; };
        if (F < G ? close(h, y1) && close(f, x) && close(g, y2)
                  : close(h, y2) && close(f, y1) && close(g, x))
          return Stack{k, I, (F < G ? (at + 1) % 3 : (at + 2) % 3) + 1};
      }
    }
    return Stack{};
  };
  // The cell over face i and the other sheet's face across its side k, where the two meet.
  const auto wedge = [&](int i, int k) {
    const auto [m, side] = neighbour(i, k);
    make_room(1);
    return simple_taco(faces_[i].n[k - 1], faces_[i].n[k % 3], faces_[i].n[(k + 1) % 3],
                       faces_[m].n[side - 1]);
  };
  int total = 0;
  for (;;) {
    for (int built = 1; built > 0; total += built) {
      built = 0;
      for (int i = 1; i <= face_count(); ++i)
        if (const Stack s = stacked(i); s.I)
          built += s.j ? sheet_link(i, s.k, s.I, s.j) : wedge(i, s.k);
    }
    if (from_rim) return total;
    from_rim = true;
  }
}

int NodeFront3D::close_cell(int A, int m, int o, int B, double least) {
  // The even orders of (A, m, o, B) name the same cell with the same orientation; these six
  // take each of its legs once as the taco's shared edge, the order given first.
  const auto on_faces = [&](int a, int b, int c, int d) {
    const std::array<std::array<int, 4>, 6> orders{
        {{a, b, c, d}, {a, c, d, b}, {a, d, b, c}, {c, a, b, d}, {b, c, a, d}, {b, a, d, c}}};
    for (const auto& [p, q, r, s] : orders)
      if (find_face(p, q, r) && find_face(q, s, r)) return std::array{p, q, r, s};
    return std::array{0, 0, 0, 0};
  };
  if (const auto [p, q, r, s] = on_faces(A, m, o, B); p) return simple_taco(p, q, r, s, least);
  // A pinch-out made by an earlier cell of the prism parts the front along a leg and gives its
  // ends new copies: the cell's faces may then hold copies of its corners, which are found
  // beside its other corners or their copies.
  const std::array<int, 4> corners{A, m, o, B};
  std::array<std::vector<int>, 4> copies;
  for (int c = 0; c < 4; ++c) copies[c] = {corners[c]};
  for (int round = 0; round < 2; ++round)
    for (int c = 0; c < 4; ++c)
      for (int other = 0; other < 4; ++other) {
        if (other == c) continue;
        for (std::size_t i = 0; i < copies[other].size(); ++i)
          for (int f : nodes_[copies[other][i]].faces)
            for (int y : faces_[f].n)
              if (nodes_[y].target == nodes_[corners[c]].target &&
                  std::ranges::find(copies[c], y) == copies[c].end())
                copies[c].push_back(y);
      }
  for (int a : copies[0])
    for (int b : copies[1])
      for (int c : copies[2])
        for (int d : copies[3])
          if (const auto [p, q, r, s] = on_faces(a, b, c, d); p)
            return simple_taco(p, q, r, s, least);
  return 0;
}

int NodeFront3D::sheet_link(int a, int k, int b, int j) {
  int d = faces_[a].n[k - 1], h = faces_[a].n[k % 3], e = faces_[a].n[(k + 1) % 3];
  int f = faces_[b].n[j - 1], g = faces_[b].n[j % 3], l = faces_[b].n[(j + 1) % 3];
  if (!has_edge(h, l)) tell("MISSING 2-2 LINK");
  if (!has_edge(e, g)) tell("MISSING 3-3 LINK");
  int code = (has_edge(l, e)   ? 0x100
              : has_edge(g, h) ? 0x200
                               : 0) +
             (has_edge(g, d)   ? 0x10
              : has_edge(f, e) ? 0x20
                               : 0) +
             (has_edge(f, h)   ? 1
              : has_edge(l, d) ? 2
                               : 0);
  // A diagonal not there yet is the neighbouring prism's too. Where that prism has its other two
  // already, one way round would close a cycle there, which three cells cannot fill: take the
  // other, unless this prism would then be the one with the cycle. A quadrilateral joins the
  // pairs p and q, each with a node on a's sheet and one on b's.
  {
    struct Quad {
      int p_a, q_a, p_b, q_b, side_a, side_b, shift;
    };
    const Quad quads[] = {{h, e, l, g, k, j, 8},
                          {e, d, g, f, k % 3 + 1, (j + 1) % 3 + 1, 4},
                          {d, h, f, l, (k + 1) % 3 + 1, j % 3 + 1, 0}};
    const double reach = 1.1 * std::max({norm(P(d) - P(f)), norm(P(h) - P(l)), norm(P(e) - P(g))});
    for (const Quad& quad : quads) {
      if ((code >> quad.shift) & 0xf) continue;
      const auto [next_a, i] = neighbour(a, quad.side_a);
      const auto [next_b, m] = neighbour(b, quad.side_b);
      if (!next_a || !next_b || faces_[next_a].sheet != faces_[a].sheet ||
          faces_[next_b].sheet != faces_[b].sheet)
        continue;
      // The neighbour's third pair.
      const int x = faces_[next_a].n[i - 1], y = faces_[next_b].n[m - 1];
      if (!(norm(P(x) - P(y)) < reach)) continue;
      // Digit 1 runs from q on a's sheet to p on b's, digit 2 from p to q; a cycle round the
      // neighbour goes on from there to x and back.
      int digit = 0;
      if (has_edge(quad.q_a, y) && has_edge(x, quad.p_b)) digit = 1;
      if (has_edge(quad.p_a, y) && has_edge(x, quad.q_b)) digit = digit ? 0 : 2;
      const int completed = code | digit << quad.shift;
      if (digit && completed != kRoundOneWay && completed != kRoundOtherWay) code = completed;
    }
  }
  // Where a pair is one node, as where the film pinches out, the two sides through it are
  // triangles, which give the digit 1 either way: their diagonals run round no cycle, and the
  // prism's one true quadrilateral picks the fill.
  const auto same = [&](int p, int q) { return nodes_[p].target == nodes_[q].target; };
  if (code == kRoundOneWay && (same(d, f) || same(h, l) || same(e, g)))
    code = same(e, g) ? 0x121 : 0x112;
  // Each cell of the fill holds a third or a half of the prism, which on a steep film is far
  // flatter than its legs are long: a cell is flat only against that share.
  const double share = CoreMesh3d::tet_volume(P(d), P(h), P(e), (P(f) + P(g) + P(l)) / 3.0);
  const double least = share > 0 ? 1e-3 * share : std::numeric_limits<double>::infinity();
  for (int attempt = 0; attempt < 3; ++attempt) {
    for (const PrismFill& fill : kPrismFills) {
      if (fill.code != code) continue;
      const auto node = [&](char name) {
        switch (name) {
          case 'd': return d;
          case 'h': return h;
          case 'e': return e;
          case 'f': return f;
          case 'g': return g;
          default: return l;
        }
      };
      make_room(3);
      // A side of the prism that still opens onto the next prism, not yet filled, has no faces,
      // and a cell of the fill may have been meant to close on one of them. Such a cell closes on
      // another pair of its faces that the front holds, or waits until the other cells of the
      // prism have made that pair. Where the film pinches out, a pair is one node and the prism
      // one or two cells: a cell with a corner twice is not made.
      std::array<bool, 3> built{};
      int needed = 0;
      for (int t = 0; t < 3; ++t) {
        std::array<int, 4> targets;
        for (int c = 0; c < 4; ++c) targets[c] = nodes_[node(fill.tacos[t][c])].target;
        std::ranges::sort(targets);
        built[t] = std::ranges::adjacent_find(targets) != targets.end();
        needed += !built[t];
      }
      int made = 0;
      for (bool more = true; more;) {
        more = false;
        for (int t = 0; t < 3; ++t) {
          if (built[t]) continue;
          const auto& taco = fill.tacos[t];
          if (!close_cell(node(taco[0]), node(taco[1]), node(taco[2]), node(taco[3]), least))
            continue;
          built[t] = more = true;
          ++made;
        }
      }
      if (made != needed) {
        char message[40];
        std::snprintf(message, sizeof message, "SHEET_LINK %03x FAILED!", code);
        tell(message);
      }
      return made;
    }
    // Diagonals that run round the prism: a node on the edge that the link would cross makes
    // two cells of it.
    if (code == kRoundOneWay || code == kRoundOtherWay) {
      make_room(2);
      const int n = code == kRoundOneWay ? split_taco(h, e, d, g) : split_taco(e, d, h, l);
      if (n > 0) {
        const int made = code == kRoundOneWay
                             ? simple_taco(d, h, e, n, least) + simple_taco(n, e, d, g, least)
                             : simple_taco(d, h, e, n, least) + simple_taco(n, d, h, l, least);
        if (made != 2) {
          char message[40];
          std::snprintf(message, sizeof message, "SHEET_LINK %03x FAILED!", code);
          tell(message);
        }
        return made;
      }
    }
    // The same prism seen from its next corner.
    std::tie(d, h, e) = std::tuple{h, e, d};
    std::tie(f, g, l) = std::tuple{l, f, g};
    code = code >> 8 | ((code << 4) & 0xff0);
  }
  return 0;
}

}  // namespace quorvex
