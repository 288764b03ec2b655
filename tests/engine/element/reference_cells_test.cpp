// The map, the coordinates and the derivatives on cells whose answers are known by hand.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "tests/support/single_cell.h"

namespace quorvex {
namespace {

void expect_point(const DPoint3& actual, const DPoint3& expected, double tolerance = 1e-14) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Locator, MapOfStraightCellsInEitherOrientation) {
  struct Case {
    const char* name;
    std::vector<DPoint3> corners;
    double jacobian, measure;
    std::vector<DPoint3> gradients;  // of P, Q, R, S as stored
  };
  const Case cases[] = {
      {"segment", {{0, 0, 0}, {2, 0, 0}}, 2, 2, {{-0.5, 0, 0}, {0.5, 0, 0}}},
      {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1, 0.5, {{-1, -1, 0}, {1, 0, 0}, {0, 1, 0}}},
      // Listed clockwise the 2D inverse keeps its sign, so the gradients stay exact.
      {"clockwise triangle",
       {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}},
       -1,
       -0.5,
       {{1, 0, 0}, {-1, -1, 0}, {0, 1, 0}}},
      {"tetrahedron",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       1,
       1.0 / 6,
       {{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      // An inverted tetrahedron stores the gradients negated.
      {"inverted tetrahedron",
       {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       -1,
       -1.0 / 6,
       {{-1, 0, 0}, {1, 1, 1}, {0, -1, 0}, {0, 0, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element element;
    load_single_cell(element, 1, c.corners);
    Locator& at = element.locator;
    at.move_to_centroid();
    EXPECT_NEAR(at.jacobian_value, c.jacobian, 1e-14);
    EXPECT_NEAR(at.measure, c.measure, 1e-14);
    for (int k = 1; k <= static_cast<int>(c.gradients.size()); ++k)
      expect_point(at.coord_grads[k], c.gradients[k - 1]);
    EXPECT_NEAR(at.cell_area(element.NDIM), c.measure, 1e-14);
  }
}

TEST(Locator, ExtentsNormalsAndTangentsOfATriangle) {
  Element element;
  load_single_cell(element, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  Locator& at = element.locator;
  at.move_to_centroid();
  expect_point(at.extent_sq, {1, 2, 0});
  expect_point(at.map_derivs[1], {0, -1, 0});
  expect_point(at.map_derivs[2], {1, -1, 0});

  at.side = 1;
  ASSERT_TRUE(at.side_normal());
  expect_point(at.normal, {std::sqrt(0.5), std::sqrt(0.5), 0});
  ASSERT_TRUE(at.compute_tangent());
  expect_point(at.tangent, {-std::sqrt(0.5), std::sqrt(0.5), 0});

  at.side = 0;
  EXPECT_FALSE(at.side_normal());
  EXPECT_FALSE(at.normal_valid);
  expect_point(at.normal, {});
  EXPECT_FALSE(at.compute_tangent());
  at.set_normal(0, 0, 0);
  EXPECT_TRUE(at.normal_valid);
  expect_point(at.normal, {});

  at.global_gradients();
  ASSERT_TRUE(at.gradients_valid);
  at.move_to_centroid();
  EXPECT_TRUE(at.basis_valid);
  EXPECT_FALSE(at.gradients_valid);
  EXPECT_EQ(at.side, 0);
}

TEST(Locator, AreaOfATriangleInSpaceIsUnsigned) {
  Element element;
  load_single_cell(element, 1, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}});
  EXPECT_NEAR(element.locator.cell_area(2), -0.5, 1e-15);
  EXPECT_NEAR(element.locator.cell_area(3), 0.5, 1e-15);
  EXPECT_NEAR(element.straight_measure(), 0.5, 1e-15);
}

TEST(Locator, LocalizesOnSidesAndBulgedEdges) {
  Element segment;
  load_single_cell(segment, 1, {{0, 0, 0}, {2, 0, 0}});
  segment.locator.localize({0.5, 0, 0});
  EXPECT_NEAR(segment.locator.P, 0.75, 1e-15);
  EXPECT_NEAR(segment.locator.Q, 0.25, 1e-15);

  Element triangle;
  load_single_cell(triangle, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  EXPECT_TRUE(triangle.locator.inside({0.5, 0.5, 0}, 0.001));
  EXPECT_NEAR(triangle.locator.P, 0, 1e-15);
  EXPECT_FALSE(triangle.locator.inside({0.5, 0.5, 0}, -0.001));

  const DPoint3 bulge{0.2, 0.3, 0};
  Element curved;
  load_single_cell(curved, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {bulge, {}, {}});
  Locator& at = curved.locator;
  at.localize(DPoint3{0.5, 0.5, 0} + bulge);
  EXPECT_NEAR(at.P, 0, 1e-6);
  EXPECT_NEAR(at.Q, 0.5, 1e-6);
  EXPECT_NEAR(at.R, 0.5, 1e-6);

  // The fold of this map never reaches the point: the last iterate stays, finite.
  Element folded;
  load_single_cell(folded, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 1, 0}, {}, {}});
  const DPoint3 unreachable{-1, -1, 0};
  EXPECT_FALSE(folded.locator.inside(unreachable, 0.001));
  expect_point(folded.locator.point, unreachable, 0);
  EXPECT_TRUE(std::isfinite(folded.locator.P) && std::isfinite(folded.locator.Q));
  EXPECT_GT(std::abs(folded.locator.P - 3), 0.01);
  EXPECT_NEAR(folded.locator.P + folded.locator.Q + folded.locator.R, 1, 1e-12);

  // Far outside, the straight coordinates stand and the map is the straight one.
  at.localize({9, 0, 0});
  EXPECT_NEAR(at.P, -8, 1e-14);
  EXPECT_NEAR(at.Q, 9, 1e-14);
  EXPECT_NEAR(at.jacobian_value, 1, 1e-14);
}

TEST(LocalCoord, BarycentricCoordinatesAndInsideTests) {
  LocalCoord at;
  const DPoint3 v1{0, 0, 0}, v2{2, 0, 0}, v3{0, 1, 0};
  at.triangle_coords(v1, v2, v3, v2);
  expect_point({at.P, at.Q, at.R}, {0, 1, 0});
  EXPECT_GT(at.triangle_inside(v1, v3, v2, {0.5, 0.25, 0}), 0);

  at.S = 0.5;
  EXPECT_EQ(at.triangle_inside(v1, v2, {4, 0, 0}, {1, 0, 0}), -9.999999933815813e36);
  EXPECT_EQ(at.Q, -9.999999933815813e36);
  EXPECT_EQ(at.S, 0.5);

  EXPECT_EQ(at.line_inside(v1, v2, v1), 0);
  EXPECT_EQ(at.P, 0);
  EXPECT_EQ(at.Q, 1);
  EXPECT_LT(at.line_inside(v1, v2, {3, 0, 0}), 0);
  EXPECT_GT(at.P, 1);

  const double h = std::sqrt(2.0 / 3);
  const DPoint3 regular[] = {
      {0, 0, 0}, {1, 0, 0}, {0.5, std::sqrt(0.75), 0}, {0.5, std::sqrt(0.75) / 3, h}};
  const DPoint3 middle = (regular[0] + regular[1] + regular[2] + regular[3]) * 0.25;
  EXPECT_NEAR(at.tetra_inside(regular[0], regular[1], regular[2], regular[3], middle), 0.25, 1e-15);
  EXPECT_EQ(at.min_coord(4), 0);

  at = {0.5, 0.25, 0.25, 0.125};
  char text[64] = {};
  std::FILE* file = fmemopen(text, sizeof text, "w");
  at.print_coords(file, 2, "at ", "!");
  std::fclose(file);
  EXPECT_EQ(std::string(text), "at ( 0.500000, 0.250000, 0.250000)!");
}

TEST(Locator, SecondAndThirdDerivativesByCode) {
  Element element;
  load_single_cell(element, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  BasisArray nodal;
  for (const LocalCoord& at : element.basis->nodal) {
    const DPoint3 p = element.global_point(at);
    nodal.push(p.x * p.y);
  }
  const DVector coefs = element.nodal_to_coefficients(nodal);
  Locator& at = element.locator;
  at.localize({0.2, 0.3, 0});
  EXPECT_NEAR(at.derivative(1, 2, 0, coefs), 1, 1e-13);
  EXPECT_NEAR(at.derivative(2, 1, 0, coefs), 1, 1e-13);
  EXPECT_NEAR(at.derivative(0, 1, 1, coefs), 0, 1e-13);
  EXPECT_NEAR(at.derivative(1, 2, 3, coefs), 0, 1e-13);
  EXPECT_NEAR(at.third_derivative_value(coefs, 23), 0, 1e-13);

  Element segment;
  load_single_cell(segment, 3, {{0, 0, 0}, {2, 0, 0}});
  nodal.clear();
  for (const LocalCoord& point : segment.basis->nodal)
    nodal.push(std::pow(segment.global_point(point).x, 3));
  const DVector cubic = segment.nodal_to_coefficients(nodal);
  segment.locator.localize({0.7, 0, 0});
  EXPECT_NEAR(segment.locator.third_derivative_value(cubic, 42), 6, 1e-12);
  EXPECT_NEAR(segment.locator.second_derivative_value(cubic, 5), 6 * 0.7, 1e-12);
  EXPECT_NEAR(segment.locator.second_derivative_value(cubic, 10), 0, 1e-12);
}

TEST(Locator, InterpolatesOneLevelOfTheHierarchy) {
  Element element;
  load_single_cell(element, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const std::array<double, 6> coefs{1, 1, 1, 1, 1, 1};
  Locator& at = element.locator;
  at.move_to(side_midpoints[3]);
  EXPECT_NEAR(at.interpolate_order(coefs, 1), 1, 1e-15);
  EXPECT_NEAR(at.interpolate_order(coefs, 2), at.values[6], 1e-15);
  EXPECT_GT(at.values[6], 0);
  EXPECT_EQ(at.interpolate_order(coefs, 3), 0);
}

TEST(Element, BindingLoadingAndGathering) {
  Element element;
  load_single_cell(element, 2, skew_cell(2), {{0.1, 0, 0}, {0, 0.2, 0}, {0.3, 0.3, 0}});
  EXPECT_EQ(element.NCOF, 6);
  EXPECT_EQ(element.XDOF, 6);
  EXPECT_EQ(element.ncurved, 3);
  EXPECT_TRUE(element.CURVED);

  const std::vector<DPoint3> other{{0.5, 0.5, 0}, {0.6, 0.6, 0}, {0.7, 0.7, 0}};
  element.SID[2] = 0;
  element.load_positions(skew_cell(2), other);
  EXPECT_EQ(element.Y[5], 0.2);
  expect_point(element.bulges[3], other[2]);

  element.CURVED = false;
  element.load_positions(skew_cell(2), other);
  EXPECT_EQ(element.XDOF, 3);

  DVector2 set;
  set.resize_all(2, 6);
  set[1].resize(1);
  set[1][1] = 7;
  for (int i = 1; i <= 6; ++i) set[2][i] = i;
  element.values.resize_all(2, 6);
  element.values[1].fill(-1);
  element.gather_solution(set);
  EXPECT_EQ(element.values[1][3], -1);
  EXPECT_EQ(element.values[2][3], 3);
}

TEST(Element, DumpOfAStraightTriangle) {
  Element element;
  load_single_cell(element, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  char text[512] = {};
  std::FILE* file = fmemopen(text, sizeof text, "w");
  element.dump(file, "T");
  std::fclose(file);
  EXPECT_EQ(std::string(text),
            "T ELEMENT tri3 NCOF=3 XDOF=3 NDIM=2 CURVED=0 SAREA=0.5\n"
            "[1] Node 1 (0,0,0)\n[2] Node 2 (1,0,0)\n[3] Node 3 (0,1,0)\n"
            "NAB      0      0      0\nNOD      1      2      3\nSID      1      2      3\n"
            "LEG\nCOF      1      2      3\n");
}

TEST(Element, EachBasisFunctionVanishesAtTheNodalPointsBeforeIt) {
  // The fits solve by forward substitution, which holds only for this ordering.
  for (int selector = 1; selector <= static_cast<int>(BasisId::tet20); ++selector) {
    const Basis& basis = basis_record(selector);
    ASSERT_EQ(basis.nodal.size(), basis.Ndof);
    SCOPED_TRACE(basis.name);
    const std::array<double, 7> factors{0, 1, -1, 1, -1, 1, -1};
    for (int j = 1; j <= basis.Ndof; ++j) {
      LocalCoord at = basis.nodal[j];
      at.edge_factors = factors.data();
      BasisArray values;
      basis_values(values, basis, at);
      EXPECT_NE(values[j], 0) << j;
      for (int i = j + 1; i <= basis.Ndof; ++i)
        EXPECT_NEAR(values[i], 0, 1e-15) << i << " at " << j;
    }
  }
}

}  // namespace
}  // namespace quorvex
