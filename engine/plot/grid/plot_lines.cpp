#include "engine/plot/grid/plot_lines.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quorvex {
namespace {

DPoint at_node(const PlotMesh& mesh, int node) { return {mesh.POS[node].x, mesh.POS[node].y}; }

DPoint between(const DPoint& a, const DPoint& b, double t) { return a * (1 - t) + b * t; }

double cross2(const DPoint& a, const DPoint& b) { return a.x * b.y - a.y * b.x; }

/// Where the ray from the origin along a direction meets the segment; s runs along the segment
/// from its first end, t along the ray. A hit needs tolerance < s < 1 - tolerance.
struct RayHit {
  bool hit = false;
  DPoint point{};
  double s = -1, t = -1;
};

RayHit seg_ray_intersect(const DPoint& from, const DPoint& to, const DPoint& origin,
                         const DPoint& direction, double tolerance) {
  RayHit result;
  const DPoint along = to - from;
  const double denominator = cross2(along, direction);
  if (std::abs(denominator) <= 1e-10 * norm(along) * norm(direction)) return result;
  const DPoint offset = origin - from;
  result.s = cross2(offset, direction) / denominator;
  result.t = cross2(offset, along) / denominator;
  result.point = from + along * result.s;
  result.hit = tolerance < result.s && result.s < 1 - tolerance;
  return result;
}

constexpr int next_side(int s) { return s % 3 + 1; }
constexpr int prior_side(int s) { return (s + 1) % 3 + 1; }

/// Where a line that leaves cell `c` through side `exit` goes on: the cell beyond and the side it
/// enters by. `image` marks a crossing onto the other material's copy of the same edge. Empty
/// where the line ends: the domain's edge, or a neighbour that is gone or does not link back.
struct Crossing {
  int cell = 0, side = 0;
  bool image = false;
};
std::optional<Crossing> cross_side(const PlotMesh& mesh, int c, int exit) {
  int d = mesh.NABOR[c][exit];
  if (d == 0) return std::nullopt;
  const bool image = d < 0;
  if (image) d = -d;
  if (d > mesh.cells() || !mesh.cell_live(d)) return std::nullopt;
  const int s = mesh.nabor_position(d, image ? -c : c);
  if (s == 0) return std::nullopt;
  return Crossing{d, s, image};
}

/// Follows one line of the level from side s of cell c, whose ends are a and b, until it leaves
/// the mesh, ends between materials, or comes back to a cell it has passed.
Polyline trace_contour(const PlotMesh& mesh, const DVector& u, BitVector& marked, int a, int b,
                       int c, double level, int s) {
  Polyline line;
  if (marked[c] || (u[a] >= level) == (u[b] >= level)) return line;
  // A and B stand for the ends of the side crossed last: a node, and the value it has here.
  DPoint pa = at_node(mesh, a), pb = at_node(mesh, b);
  double ua = u[a], ub = u[b];
  line.reserve(500);
  line.push_back(between(pa, pb, (level - ua) / (ub - ua)));
  while (!marked[c]) {
    const int k = mesh.NODIX[c][s];
    int exit;
    if ((u[k] >= level) == (ua >= level)) {
      pa = at_node(mesh, k), ua = u[k];
      exit = next_side(s);
    } else {
      pb = at_node(mesh, k), ub = u[k];
      exit = prior_side(s);
    }
    const double t = ua == ub ? 0.5 : std::clamp((level - ua) / (ub - ua), 0.0, 1.0);
    line.push_back(between(pa, pb, t));
    marked.set(c);
    const auto next = cross_side(mesh, c, exit);
    if (!next) break;
    const int d = next->cell;
    s = next->side;
    if (!next->image) {
      c = d;
      continue;
    }
    // An image across a material split: the same edge, with the other material's values.
    const double u1 = u[mesh.NODIX[d][next_side(s)]], u2 = u[mesh.NODIX[d][prior_side(s)]];
    // The line ends where the level does not cross the other material's side.
    if ((u1 >= level) == (u2 >= level)) break;
    const double t2 = u1 == u2 ? 0.5 : (level - u1) / (u2 - u1);
    if (!(t2 > 0 && t2 < 1)) break;
    line.push_back(between(pa, pb, t2));
    ua = u1, ub = u2;
    c = d;
  }
  return line;
}

}  // namespace

ContourTracer::ContourTracer(const PlotMesh& mesh, const DVector& values)
    : mesh_(mesh), values_(values), ranges_(mesh.cells()) {
  if (mesh.corners() != 3) return;
  for (int c = 1; c <= mesh.cells(); ++c) {
    if (!mesh.cell_live(c)) continue;
    const double a = values[mesh.NODIX[c][1]], b = values[mesh.NODIX[c][2]],
                 d = values[mesh.NODIX[c][3]];
    // A value that is not a number takes part in no comparison; such a cell stays a candidate.
    if (std::isnan(a) || std::isnan(b) || std::isnan(d))
      ranges_[c - 1] = {-INFINITY, INFINITY};
    else
      ranges_[c - 1] = {std::min({a, b, d}), std::max({a, b, d})};
  }
}

ContourLines ContourTracer::trace(double level) const {
  ContourLines lines;
  // Some side of a cell is crossed exactly when its corners are not all on one side of the level.
  std::vector<int> crossed;
  for (int c = 1; c <= mesh_.cells(); ++c) {
    if (c % 4096 == 0) mesh_.test_interrupt();
    const Range& range = ranges_[c - 1];
    if (range.least < level && level <= range.greatest) crossed.push_back(c);
  }
  BitVector marked(mesh_.cells());
  const auto sweep = [&](auto qualifies, std::vector<Polyline>& into) {
    for (int c : crossed) {
      for (int k = 1; k <= 3 && !marked[c]; ++k) {
        if (!qualifies(mesh_.NABOR[c][k])) continue;
        const int a = mesh_.NODIX[c][next_side(k)], b = mesh_.NODIX[c][prior_side(k)];
        Polyline line = trace_contour(mesh_, values_, marked, a, b, c, level, k);
        if (!line.empty()) into.push_back(std::move(line));
      }
    }
  };
  sweep([](int nabor) { return nabor == 0; }, lines.open);
  sweep([](int nabor) { return nabor < 0; }, lines.open);
  sweep([](int) { return true; }, lines.closed);
  return lines;
}

ContourLines trace_contours(const PlotMesh& mesh, const DVector& values, double level) {
  return ContourTracer{mesh, values}.trace(level);
}

Polyline trace_field(const PlotMesh& mesh, const DVector& u, const DPoint& start, int c) {
  Polyline line;
  if (c < 1 || c > mesh.cells() || mesh.corners() != 3) return line;
  constexpr double tau = 1e-4;
  LocalCoord local;
  mesh.triangle_inside(c, {start.x, start.y, 0}, local);
  int h = 1;
  for (int k = 2; k <= 3; ++k)
    if (local[k] < local[h]) h = k;
  // The walk leaves through one of the other two sides, so it must enter through the side that
  // lies behind the start, which need not be the nearest.
  {
    const int n1 = mesh.NODIX[c][1], n2 = mesh.NODIX[c][2], n3 = mesh.NODIX[c][3];
    const DPoint p1 = at_node(mesh, n1), p2 = at_node(mesh, n2), p3 = at_node(mesh, n3);
    const double d2 = u[n2] - u[n1], d3 = u[n3] - u[n1];
    const DPoint back{-((p2.y - p1.y) * d3 - (p3.y - p1.y) * d2),
                      -((p3.x - p1.x) * d2 - (p2.x - p1.x) * d3)};
    for (int k = 1; k <= 3; ++k) {
      const RayHit behind =
          seg_ray_intersect(at_node(mesh, mesh.NODIX[c][next_side(k)]),
                            at_node(mesh, mesh.NODIX[c][prior_side(k)]), start, back, 0);
      if (behind.hit && behind.t > 0) {
        h = k;
        break;
      }
    }
  }
  int s = h, a = mesh.NODIX[c][next_side(h)], b = mesh.NODIX[c][prior_side(h)];
  BitVector marked(mesh.cells());
  line.reserve(500);
  line.push_back(start);
  DPoint p = start;
  while (!marked[c]) {
    const int k = mesh.NODIX[c][s];
    const DPoint pa = at_node(mesh, a), pb = at_node(mesh, b), pk = at_node(mesh, k);
    const double da = u[a] - u[k], db = u[b] - u[k];
    // Minus the gradient of the linear interpolant, times twice the signed area.
    const DPoint direction{(pa.y - pk.y) * db - (pb.y - pk.y) * da,
                           (pb.x - pk.x) * da - (pa.x - pk.x) * db};
    const RayHit bk = seg_ray_intersect(pb, pk, p, direction, tau);
    const RayHit ak = seg_ray_intersect(pa, pk, p, direction, tau);
    int exit = 0;
    if (bk.hit && !ak.hit && bk.t > 0) {
      exit = next_side(s), a = k, p = bk.point;
    } else if (ak.hit && !bk.hit && ak.t > 0) {
      exit = prior_side(s), b = k, p = ak.point;
    } else if (ak.s > 0 && ak.s < tau && ak.t > 0) {
      exit = prior_side(s), b = k, p = ak.point;
    } else if (bk.s > 0 && bk.s < tau && bk.t > 0) {
      exit = next_side(s), a = k, p = bk.point;
    } else {
      // The ray runs through a corner: go on in the first cell beyond it that the ray enters.
      int corner = 0;
      if (ak.s > 0.9999 || bk.s > 0.9999)
        corner = k;
      else if (ak.s < 0 && ak.t > 0)
        corner = a;
      else if (bk.s < 0 && bk.t > 0)
        corner = b;
      if (corner == 0 || !(norm(direction) > 0)) break;
      const DPoint pn = at_node(mesh, corner);
      int beyond = 0, entry = 0;
      for (int x : mesh.NODECELLS[corner]) {
        if (x == c || marked[x] || !mesh.cell_live(x)) continue;
        const int j = mesh.node_position(x, corner);
        const int first = mesh.NODIX[x][next_side(j)], second = mesh.NODIX[x][prior_side(j)];
        const RayHit enter =
            seg_ray_intersect(at_node(mesh, first), at_node(mesh, second), pn, direction, tau);
        if (enter.hit && enter.t > 0) {
          beyond = x, entry = j;
          break;
        }
      }
      if (beyond == 0) break;
      marked.set(c);
      p = pn;
      line.push_back(p);
      c = beyond;
      a = corner;
      b = mesh.NODIX[c][next_side(entry)];
      s = prior_side(entry);
      continue;
    }
    line.push_back(p);
    marked.set(c);
    const auto next = cross_side(mesh, c, exit);
    if (!next) break;
    const int d = next->cell;
    s = next->side;
    if (!next->image) {
      c = d;
      continue;
    }
    a = mesh.NODIX[d][next_side(s)];
    b = mesh.NODIX[d][prior_side(s)];
    c = d;
  }
  return line;
}

}  // namespace quorvex
