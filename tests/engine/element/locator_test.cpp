#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/element/rule_points.h"
#include "tests/support/single_cell.h"

namespace quorvex {
namespace {

std::vector<DPoint3> some_bulges(int dim) {
  if (dim == 1) return {{}};
  if (dim == 2) return {{0.15, 0.1, 0}, {0.04, -0.03, 0}, {0, -0.12, 0}};
  return {{0.1, 0.1, 0}, {-0.05, 0, 0.02}, {0, -0.1, 0}, {-0.08, 0, 0}, {0, 0, 0.1}, {0, 0.07, 0}};
}

TEST(Locator, TwelveCurvedCellsGiveTheAreaOfADisc) {
  const auto rim = [](double step) {
    return DPoint3{std::cos(step * std::numbers::pi / 6), std::sin(step * std::numbers::pi / 6), 0};
  };
  Element element;
  load_single_cell(element, 2, {{}, rim(0), rim(1)}, {rim(0.5) - (rim(0) + rim(1)) * 0.5, {}, {}});
  EXPECT_NEAR(12 * element.locator.cell_area(2), 3.141105, 1e-6);
  EXPECT_NEAR(12 * element.straight_measure(), 3, 1e-14);
}

TEST(Locator, LocalizeInvertsTheMap) {
  for (int dim = 1; dim <= 3; ++dim)
    for (bool curved : {false, true}) {
      Element original;
      load_single_cell(original, 2, skew_cell(dim),
                       curved ? some_bulges(dim) : std::vector<DPoint3>{});
      Element element = original;
      ASSERT_EQ(element.locator.element, &element);
      for (const LocalCoord& at : default_basis(dim, 3).nodal) {
        EXPECT_TRUE(element.locator.inside(element.global_point(at), 1e-9));
        for (int k = 1; k <= 4; ++k) EXPECT_NEAR(element.locator[k], at[k], 1e-10);
      }
      for (double x : {-0.5, 2.2, 50.0}) EXPECT_FALSE(element.locator.inside({x, 0.5, 0.2}, 0.001));
    }
}

TEST(Locator, HigherDerivativesOfACurvedCellAreThoseOfTheFieldInSpace) {
  // Differences of the first derivatives, which the coordinate gradients give exactly, are the
  // independent truth: the field is the interpolant seen through the curved map.
  for (int dim = 2; dim <= 3; ++dim)
    for (int order = 2; order <= 3; ++order) {
      SCOPED_TRACE(testing::Message() << dim << "D, order " << order);
      Element element;
      load_single_cell(element, order, skew_cell(dim), some_bulges(dim));
      Element probe = element;
      DVector coefs;
      for (int i = 1; i <= element.NCOF; ++i) coefs.push(std::sin(1.7 * i) + 0.3 * i);
      const auto slope = [&](const DPoint3& p, int direction) {
        probe.locator.localize(p);
        return probe.locator.first_derivative(coefs, direction);
      };
      const auto along = [](int direction, double h) {
        return DPoint3{direction == 1 ? h : 0, direction == 2 ? h : 0, direction == 3 ? h : 0};
      };
      Locator& at = element.locator;
      at.move_to(centroid_points[dim]);
      const DPoint3 p = at.point;
      for (int a = 1; a <= dim; ++a)
        for (int b = a; b <= dim; ++b) {
          constexpr double h2 = 1e-5;
          const double second =
              (slope(p + along(a, h2), b) - slope(p - along(a, h2), b)) / (2 * h2);
          EXPECT_NEAR(at.derivative(a, b, 0, coefs), second, 1e-5 * (1 + std::abs(second)))
              << a << b;
          for (int c = b; c <= dim; ++c) {
            constexpr double h3 = 1e-3;
            const DPoint3 da = along(a, h3), db = along(b, h3);
            const double third = (slope(p + da + db, c) - slope(p + da - db, c) -
                                  slope(p - da + db, c) + slope(p - da - db, c)) /
                                 (4 * h3 * h3);
            EXPECT_NEAR(at.derivative(a, b, c, coefs), third, 1e-4 * (1 + std::abs(third)))
                << a << b << c;
          }
        }
    }
}

TEST(Locator, CollapsedCellsContainNothing) {
  Element element;
  load_single_cell(element, 1, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}});
  EXPECT_FALSE(element.locator.inside({1, 1, 0}, 0.001));
  EXPECT_EQ(element.locator.measure, 0);
  load_single_cell(element, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  EXPECT_FALSE(element.locator.inside({0.2, 0.2, 0}, 0.001));
}

TEST(RulePoints, SatisfyTheDivergenceTheoremForEveryBasisFunction) {
  const Quadrature rules[] = {{0, 1}, {1, 5}, {2, 13}, {3, 15}};
  for (int dim = 1; dim <= 3; ++dim)
    for (bool curved : {false, true}) {
      Element element;
      load_single_cell(element, 3, skew_cell(dim),
                       curved ? some_bulges(dim) : std::vector<DPoint3>{});
      RulePoints points;
      std::vector<DPoint3> balance(element.NCOF + 1);
      points.place_cell(element, rules[dim]);
      EXPECT_NEAR(element.quad_measure, element.locator.cell_area(dim), 1e-13);
      for (Locator& at : points) {
        at.global_gradients();
        for (int i = 1; i <= element.NCOF; ++i)
          balance[i] += DPoint3{at.grad_x[i], at.grad_y[i], at.grad_z[i]} * at.weight;
      }
      for (int side = 1; side <= dim + 1; ++side) {
        points.place_side(element, rules[dim - 1], side);
        for (Locator& at : points) {
          ASSERT_TRUE(at.side_normal());
          EXPECT_NEAR(dot(at.normal, at.surface_vector), at.weight, 1e-14);
          for (int i = 1; i <= element.NCOF; ++i) balance[i] -= at.surface_vector * at.values[i];
          if (dim != 2) continue;
          ASSERT_TRUE(at.compute_tangent());
          EXPECT_NEAR(cross(at.normal, at.tangent).z, 1, 1e-14);
        }
      }
      for (const DPoint3& rest : balance) EXPECT_LT(dot(rest, rest), 1e-26) << dim << "D";
    }
}

TEST(RulePoints, WeightsAloneAreThoseOfTheWholePlacement) {
  const Quadrature rules[] = {{0, 1}, {1, 5}, {2, 7}, {3, 15}};
  for (int dim = 1; dim <= 3; ++dim)
    for (bool curved : {false, true}) {
      SCOPED_TRACE(testing::Message() << dim << "D, curved " << curved);
      Element element;
      load_single_cell(element, 2, skew_cell(dim),
                       curved ? some_bulges(dim) : std::vector<DPoint3>{});
      RulePoints whole, light;
      // Points that held another cell first, as they do in a pass over a mesh.
      light.place_cell(element, rules[dim]);
      load_single_cell(element, 2, skew_cell(dim),
                       curved ? std::vector<DPoint3>{} : some_bulges(dim));
      light.place_cell(element, rules[dim]);
      load_single_cell(element, 2, skew_cell(dim),
                       curved ? some_bulges(dim) : std::vector<DPoint3>{});
      whole.place_cell(element, rules[dim]);
      const double measure = element.quad_measure;
      element.quad_measure = 0;
      light.place_cell_weights(element, rules[dim]);
      EXPECT_EQ(element.quad_measure, measure);
      ASSERT_EQ(light.size(), whole.size());
      for (int i = 1; i <= whole.size(); ++i) {
        EXPECT_EQ(light[i].weight, whole[i].weight) << i;
        EXPECT_EQ(light[i].measure, whole[i].measure) << i;
        ASSERT_TRUE(light[i].basis_valid);
        EXPECT_TRUE(std::ranges::equal(light[i].values, whole[i].values)) << i;
      }
    }
}

TEST(RulePoints, GiveTheBasisOfEachCellWhenOneSetServesCellAfterCell) {
  // From one cell to the next the rule, the order, the map or an edge direction changes alone;
  // cubic edge functions read the cell's edge directions, so that flipping one changes the values
  // at the same points.
  struct Cell {
    int order;
    bool curved;
    bool flipped;
    bool fine_rule;
  };
  const Cell cells[] = {{2, false, false, true}, {2, false, false, true}, {2, false, false, false},
                        {2, false, false, true}, {1, false, false, true}, {1, true, false, true},
                        {2, true, false, true},  {2, false, false, true}, {3, false, false, true},
                        {3, false, true, true},  {3, true, true, true},   {2, false, false, true}};
  for (int dim = 2; dim <= 3; ++dim) {
    const Quadrature coarse{dim, dim == 2 ? 7 : 5}, fine{dim, dim == 2 ? 13 : 15};
    RulePoints points;
    for (const Cell& cell : cells) {
      Element element;
      load_single_cell(element, cell.order, skew_cell(dim),
                       cell.curved ? some_bulges(dim) : std::vector<DPoint3>{});
      if (cell.flipped) element.edge_factors[2] = -element.edge_factors[2];
      const Quadrature& rule = cell.fine_rule ? fine : coarse;
      points.place_cell(element, rule);
      for (int i = 1; i <= points.size(); ++i) {
        Locator& at = points[i];
        BasisArray expected;
        basis_values(expected, *element.basis, at);
        ASSERT_EQ(at.values.size(), expected.size());
        for (int k = 1; k <= expected.size(); ++k)
          EXPECT_EQ(at.values[k], expected[k]) << dim << "D order " << cell.order << " point " << i;
        const DPoint3 where = element.global_point(rule.points[i]);
        EXPECT_EQ(at.point.x, where.x);
        EXPECT_EQ(at.point.y, where.y);
        EXPECT_EQ(at.point.z, where.z);
      }
    }
  }
}

TEST(RulePoints, GradientsAlongAMissingDirectionAreZeroWhenOneSetServesCellsOfEveryDimension) {
  // A direction that one cell has and the next lacks must not keep the first cell's slopes; the
  // order changes too, so that the length of the zeros has to follow the basis.
  struct Cell {
    int dim, order;
  };
  const Cell cells[] = {{2, 2}, {3, 2}, {2, 2}, {1, 2}, {2, 2}, {1, 3},
                        {3, 1}, {1, 3}, {2, 3}, {2, 3}, {3, 3}, {1, 1}};
  const Quadrature rules[] = {{0, 1}, {1, 5}, {2, 7}, {3, 5}};
  RulePoints points;
  for (const Cell& cell : cells) {
    SCOPED_TRACE(testing::Message() << cell.dim << "D, order " << cell.order);
    Element element;
    load_single_cell(element, cell.order, skew_cell(cell.dim));
    points.place_cell(element, rules[cell.dim]);
    for (Locator& at : points)
      for (int direction = 1; direction <= 3; ++direction) {
        BasisArray expected;
        at.first_derivatives(expected, *element.basis, direction);
        const BasisArray& slopes = at.gradient(direction);
        ASSERT_EQ(slopes.size(), element.basis->Ndof) << direction;
        // Along a direction the cell lacks, `first_derivatives` gives zeros.
        EXPECT_TRUE(std::ranges::equal(slopes, expected)) << direction;
      }
  }
}

TEST(RulePoints, LegWeightsAndTangentsAddUpToTheLeg) {
  Element element;
  load_single_cell(element, 2, skew_cell(3), some_bulges(3));
  RulePoints points;
  for (int leg = 1; leg <= 6; ++leg) {
    points.place_leg(element, {1, 3}, leg);
    DPoint3 rest =
        element.vertices[kEdgeCorners[leg].second] - element.vertices[kEdgeCorners[leg].first];
    for (Locator& at : points) {
      ASSERT_TRUE(at.compute_tangent());
      rest -= at.tangent * at.weight;
    }
    EXPECT_LT(dot(rest, rest), 1e-28) << leg;
  }
}

}  // namespace
}  // namespace quorvex
