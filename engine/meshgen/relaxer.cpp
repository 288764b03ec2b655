#include "engine/meshgen/relaxer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "baselib/geometry/planes.h"
#include "baselib/runtime/wide_vectors.h"

namespace quorvex {
namespace {

constexpr int kMostPasses = 20;
constexpr int kMostIterations = 50;

/// The coordinates of a point and a fourth that is not used, worked on together: each lane's
/// sums and products are those of its coordinate alone.
using Lanes = double __attribute__((vector_size(4 * sizeof(double))));

DPoint3 point_of(const Lanes& lanes) { return {lanes[0], lanes[1], lanes[2]}; }

}  // namespace

Relaxer::Relaxer(double stiffness) : c(1) {
  for (double step = 1; std::fabs(step) > 0.001; c += step) {
    const double b = std::exp(c);
    step = (b * b / stiffness - 2 * c * b + 1) / (2 * (1 - c) * b - (c + 1));
  }
  k = 0.5 * c * std::exp(-c);
}

template <int Dimension>
double Relaxer::list_facing(const CompMesh& mesh, int node) {
  if (seen_.size() <= static_cast<std::size_t>(mesh.nodes())) seen_.resize(mesh.nodes() + 1, 0);
  if (++stamp_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    stamp_ = 1;
  }
  double sum = 0;
  int count = 0;
  for (int cell : mesh.NODECELLS[node]) {
    const Row<3> side = mesh.side_nodes(cell, mesh.node_position(cell, node));
    double sizes = 0;
    for (int i = 1; i <= Dimension; ++i) {
      const int other = side[i];
      sizes += mesh.SCALE[other];
      if (seen_[other] != stamp_) seen_[other] = stamp_, ring_nodes_.push_back(other);
    }
    const double target =
        Dimension == 2 ? (mesh.SCALE[node] + sizes) / 3 : std::sqrt(sizes / 3 * mesh.SCALE[node]);
    sides_.push_back(side);
    targets_.push_back(target);
    sum += target;
    ++count;
  }
  return sum / static_cast<double>(count);
}

template <int Dimension>
void Relaxer::gather_walls(const CompMesh& mesh, const Facing& facing) {
  // The walls side by side, so that the sums over the ring advance together and the descent
  // works out what each wall gives wall beside wall; each height is the same dot product less
  // the offset.
  const std::size_t n = facing.sides.size();
  columns_.resize(6 * n);
  double *nx = columns_.data(), *ny = nx + n, *nz = ny + n, *offset = nz + n, *squares = offset + n;
  double* target = squares + n;
  std::fill(squares, squares + n, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    const Row<3>& side = facing.sides[j];
    const DPoint3 &a = mesh.POS[side[1]], &b = mesh.POS[side[2]];
    DPoint3 normal;
    if constexpr (Dimension == 2)
      normal = left_normal(b - a);
    else
      normal = triangle_normal(a, mesh.POS[side[3]], b);
    normal /= norm(normal);
    nx[j] = normal.x;
    ny[j] = normal.y;
    nz[j] = normal.z;
    offset[j] = dot(normal, a);
    target[j] = facing.targets[j];
  }
  ring_.resize(facing.ring.size());
  for (std::size_t i = 0; i < ring_.size(); ++i) ring_[i] = mesh.POS[facing.ring[i]];
  // The wall's own nodes are at no distance from it, so they need not be left out of the sum.
  const int others = static_cast<int>(ring_.size()) - Dimension;
  if (others <= 0) return;
  // Four walls at a time, one to a lane, keep their sums in a register while the ring passes;
  // each lane still takes the ring in order, with the operations of the single wall's sum.
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    Lanes x, y, z, o;
    std::memcpy(&x, nx + j, sizeof x);
    std::memcpy(&y, ny + j, sizeof y);
    std::memcpy(&z, nz + j, sizeof z);
    std::memcpy(&o, offset + j, sizeof o);
    Lanes sums{};
    for (const DPoint3& other : ring_) {
      const Lanes h = x * other.x + y * other.y + z * other.z - o;
      sums += h * h;
    }
    std::memcpy(squares + j, &sums, sizeof sums);
  }
  for (; j < n; ++j)
    for (const DPoint3& other : ring_) {
      const double h = nx[j] * other.x + ny[j] * other.y + nz[j] * other.z - offset[j];
      squares[j] += h * h;
    }
  for (std::size_t i = 0; i < n; ++i)
    target[i] = std::min(target[i], std::sqrt((Dimension == 2 ? 0.5 : 1) * squares[i] / others));
}

template <int Dimension>
void Relaxer::meshmin(CompMesh& mesh, int node) {
  sides_.clear();
  targets_.clear();
  ring_nodes_.clear();
  const double mean = list_facing<Dimension>(mesh, node);
  descend<Dimension>(mesh, node, {sides_, targets_, ring_nodes_, mean});
}

template <int Dimension>
void Relaxer::descend(CompMesh& mesh, int node, const Facing& facing) {
  gather_walls<Dimension>(mesh, facing);
  const double tolerance = 0.001 * facing.mean_target;
  DPoint3 point = mesh.POS[node];
  // What each wall gives is worked out wall beside wall; only the sums over the walls run one
  // wall after another, in the order of the walls.
  const std::size_t n = facing.sides.size();
  const double *nx = columns_.data(), *ny = nx + n, *nz = ny + n, *offset = nz + n;
  const double* target = offset + 2 * n;
  barriers_.resize(5 * n);
  double *square = barriers_.data(), *heights = square + n;
  double *barriers = heights + n, *slope = barriers + n, *curvature = slope + n;
  for (std::size_t j = 0; j < n; ++j) square[j] = target[j] * target[j];
  const double c = this->c, minus_c = -c, c2 = c * c, k2 = 2 * k;
  for (int iteration = 0; iteration < kMostIterations; ++iteration) {
    // The exponentials apart, so that the loops about them run without a call.
    for (std::size_t j = 0; j < n; ++j)
      heights[j] = (nx[j] * point.x + ny[j] * point.y + nz[j] * point.z - offset[j]) / target[j];
    for (std::size_t j = 0; j < n; ++j) barriers[j] = std::exp(minus_c * heights[j]);
    for (std::size_t j = 0; j < n; ++j) {
      slope[j] = (k2 * heights[j] - c * barriers[j]) / target[j];
      curvature[j] = (c2 * barriers[j] + k2) / square[j];
    }
    // The three coordinates of each sum advance side by side, each as its own sum would.
    Lanes gradient_lanes{}, hx_lanes{}, hy_lanes{}, hz_lanes{0, 0, Dimension == 2 ? 1.0 : 0.0, 0};
    for (std::size_t j = 0; j < n; ++j) {
      const Lanes normal{nx[j], ny[j], nz[j], 0};
      gradient_lanes += normal * slope[j];
      const Lanes weighted = normal * curvature[j];
      hx_lanes += weighted * nx[j];
      hy_lanes += weighted * ny[j];
      hz_lanes += weighted * nz[j];
    }
    const DPoint3 gradient = point_of(gradient_lanes), hx = point_of(hx_lanes),
                  hy = point_of(hy_lanes), hz = point_of(hz_lanes);
    const DPoint3 step = DPoint3{dot(gradient, cross(hy, hz)), dot(gradient, cross(hz, hx)),
                                 dot(gradient, cross(hx, hy))} /
                         -dot(hx, cross(hy, hz));
    // A singular system or an overflowing barrier leaves the node where it was.
    if (!std::isfinite(norm(step))) return;
    point += step;
    if (norm(step) <= tolerance) {
      mesh.POS[node] = point;
      return;
    }
  }
}

template <int Dimension>
void Relaxer::relax(CompMesh& mesh, int region, double tolerance) {
  // Only positions change while the nodes move, so what faces each node is listed once, in the
  // order of the sweeps, and read from a few arrays.
  std::vector<int> moving;
  std::size_t wall_count = 0;
  for (int node = 1; node <= mesh.nodes(); ++node) {
    if (!mesh.node_live(node) || mesh.NODEKIND[node] != NodeKind::interior) continue;
    if (region != 0 && mesh.NBDID[node] != region) continue;
    moving.push_back(node);
    wall_count += mesh.NODECELLS[node].size();
  }
  // The lists are made at their full length at once. The ring of an inner node has no more nodes
  // than it has walls.
  std::vector<std::size_t> first_side{0}, first_ring{0};
  std::vector<double> means;
  first_side.reserve(moving.size() + 1);
  first_ring.reserve(moving.size() + 1);
  means.reserve(moving.size());
  sides_.clear();
  targets_.clear();
  ring_nodes_.clear();
  sides_.reserve(wall_count);
  targets_.reserve(wall_count);
  ring_nodes_.reserve(wall_count);
  for (int node : moving) {
    means.push_back(list_facing<Dimension>(mesh, node));
    first_side.push_back(sides_.size());
    first_ring.push_back(ring_nodes_.size());
  }
  const std::span<const Row<3>> sides{sides_};
  const std::span<const double> targets{targets_};
  const std::span<const int> rings{ring_nodes_};
  for (int pass = 0; pass < kMostPasses; ++pass) {
    double sum = 0;
    int count = 0;
    const auto sweep = [&] {
      for (std::size_t i = 0; i < moving.size(); ++i) {
        const int node = moving[i];
        const DPoint3 before = mesh.POS[node];
        const std::size_t walls = first_side[i + 1] - first_side[i];
        descend<Dimension>(
            mesh, node,
            {sides.subspan(first_side[i], walls), targets.subspan(first_side[i], walls),
             rings.subspan(first_ring[i], first_ring[i + 1] - first_ring[i]), means[i]});
        const DPoint3 move = (mesh.POS[node] - before) / mesh.SCALE[node];
        sum += dot(move, move);
        ++count;
      }
    };
    // In space a node has some twenty walls, whose heights are worked out wall beside wall.
    if constexpr (Dimension == 3)
      on_wide_vectors(sweep);
    else
      sweep();
    mesh.test_interrupt();
    if (sum <= count * tolerance * tolerance) return;
  }
}

template void Relaxer::relax<2>(CompMesh&, int, double);
template void Relaxer::relax<3>(CompMesh&, int, double);
template void Relaxer::meshmin<2>(CompMesh&, int);
template void Relaxer::meshmin<3>(CompMesh&, int);

}  // namespace quorvex
