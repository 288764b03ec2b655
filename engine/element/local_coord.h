#pragma once

#include <array>
#include <cstdio>

#include "baselib/vectors/points.h"

namespace quorvex {

/// A point of a reference cell in barycentric coordinates. Coordinate k belongs to vertex k and
/// vanishes on side k; those beyond the dimension are 0. The last one in use is the dependent one.
struct LocalCoord {
  double P = 0, Q = 0, R = 0, S = 0;
  /// The owning cell's orientation factors, read at 1..6 by the cubic edge functions. Null means
  /// that every edge runs in the cell's own direction.
  const double* edge_factors = nullptr;

  /// Coordinate k = 1..4.
  constexpr double& operator[](int k) { return k == 1 ? P : k == 2 ? Q : k == 3 ? R : S; }
  constexpr double operator[](int k) const { return k == 1 ? P : k == 2 ? Q : k == 3 ? R : S; }

  /// Points given by their independent coordinates.
  static constexpr LocalCoord on_line(double p) { return {p, 1 - p}; }
  static constexpr LocalCoord in_triangle(double p, double q) { return {p, q, 1 - p - q}; }
  static constexpr LocalCoord in_tetra(double p, double q, double r) {
    return {p, q, r, 1 - p - q - r};
  }

  /// Becomes a·(1 − t) + b·t; `edge_factors` stays.
  void blend(const LocalCoord& a, const LocalCoord& b, double t);

  /// Area coordinates of `point` in the x-y plane; `kNoCoordinate` for a degenerate triangle.
  void triangle_coords(const DPoint3& v1, const DPoint3& v2, const DPoint3& v3,
                       const DPoint3& point);
  /// Volume coordinates of `point`; `kNoCoordinate` for a degenerate tetrahedron.
  void tetra_coords(const DPoint3& v1, const DPoint3& v2, const DPoint3& v3, const DPoint3& v4,
                    const DPoint3& point);

  /// The inside tests set the coordinates and return the smallest: not negative means inside.
  /// On a line P grows towards `second`, against the usual order; only x and y count.
  double line_inside(const DPoint3& first, const DPoint3& second, const DPoint3& point);
  double triangle_inside(const DPoint3& v1, const DPoint3& v2, const DPoint3& v3,
                         const DPoint3& point);
  double tetra_inside(const DPoint3& v1, const DPoint3& v2, const DPoint3& v3, const DPoint3& v4,
                      const DPoint3& point);

  /// The smallest of the first dimension + 1 coordinates; 0 for a dimension outside 1..3.
  double min_coord(int dimension) const;
  double weighted_sum3(double a, double b, double c) const { return a * P + b * Q + c * R; }
  /// Writes prefix, "(P,Q,...)" and suffix; either text may be null.
  void print_coords(std::FILE* file, int dimension, const char* prefix, const char* suffix) const;
};

/// Marks coordinates that could not be computed; it fails every inside test.
inline constexpr double kNoCoordinate = -1e37F;

/// The two corners of an edge of a cell, in the direction for which its edge factor is positive.
struct EdgeCorners {
  int first, second;
};
/// Legs 1..6 of a tetrahedron; 1..3 are also the sides of a triangle.
inline constexpr std::array<EdgeCorners, 7> kEdgeCorners{
    {{0, 0}, {2, 3}, {3, 1}, {1, 2}, {4, 1}, {4, 2}, {4, 3}}};

// Standard points. The tables are 1-based, except `centroid_points`, which goes by dimension.
inline constexpr LocalCoord line_centroid = LocalCoord::on_line(0.5);
inline constexpr LocalCoord triangle_centroid = LocalCoord::in_triangle(1.0 / 3, 1.0 / 3);
inline constexpr LocalCoord tetra_centroid = LocalCoord::in_tetra(0.25, 0.25, 0.25);
inline constexpr std::array<LocalCoord, 4> centroid_points{
    {{}, line_centroid, triangle_centroid, tetra_centroid}};
inline constexpr std::array<LocalCoord, 5> vertex_points{
    {{}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
inline constexpr std::array<LocalCoord, 4> side_midpoints{
    {{}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}}};
inline constexpr std::array<LocalCoord, 7> leg_midpoints{{{},
                                                          {0, 0.5, 0.5, 0},
                                                          {0.5, 0, 0.5, 0},
                                                          {0.5, 0.5, 0, 0},
                                                          {0.5, 0, 0, 0.5},
                                                          {0, 0.5, 0, 0.5},
                                                          {0, 0, 0.5, 0.5}}};
inline constexpr std::array<LocalCoord, 5> face_centroids{
    {{},
     LocalCoord::in_tetra(0, 1.0 / 3, 1.0 / 3),
     LocalCoord::in_tetra(1.0 / 3, 0, 1.0 / 3),
     LocalCoord::in_tetra(1.0 / 3, 1.0 / 3, 0),
     LocalCoord::in_tetra(1.0 / 3, 1.0 / 3, 1.0 / 3)}};

}  // namespace quorvex
