#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>

#include "baselib/runtime/errors.h"
#include "engine/element/quadrature.h"
#include "tests/support/single_cell.h"

namespace quorvex {
namespace {

TEST(Quadrature, IntegratesEveryMonomialUpToItsDegree) {
  const int rules[][3] = {{1, 2, 3}, {1, 3, 5}, {1, 4, 7}, {1, 5, 9},  {1, 7, 13}, {1, 9, 17},
                          {2, 3, 2}, {2, 4, 3}, {2, 7, 5}, {2, 13, 7}, {3, 5, 3},  {3, 15, 5}};
  const auto factorial = [](int n) { return std::tgamma(n + 1.0); };
  for (const auto& [dim, count, degree] : rules) {
    const Quadrature rule{dim, count};
    ASSERT_EQ(rule.size(), count);
    for (int a = 0; a <= degree; ++a)
      for (int b = 0; a + b <= degree; ++b)
        for (int c = 0; a + b + c <= degree && (c == 0 || dim == 3); ++c) {
          double sum = 0;
          for (int i = 1; i <= count; ++i) {
            const LocalCoord& at = rule.points[i];
            sum += rule.weights[i] * std::pow(at.P, a) * std::pow(at.Q, b) * std::pow(at.R, c);
          }
          const double exact = factorial(dim) * factorial(a) * factorial(b) * factorial(c) /
                               factorial(dim + a + b + c);
          EXPECT_NEAR(sum, exact, 1e-14) << dim << "D, " << count << " points";
        }
  }
  EXPECT_EQ(Quadrature(0, 5).size(), 1);
  EXPECT_THROW(Quadrature(1, 6), RTException);
}

TEST(Basis, KeepsTheConventionsThatStoredCoefficientsRelyOn) {
  for (int selector = 0; selector < kBasisCount; ++selector)
    EXPECT_EQ(basis_record(selector).layout.size(), basis_record(selector).Ndof);
  EXPECT_EQ(default_basis(2, 3).id(), BasisId::tri10);

  const double factors[] = {0, 2, 3, 5};
  BasisArray values;
  basis_values(values, basis_record(BasisId::tri9), {0.1, 0.2, 0.3, 0, factors});
  EXPECT_NEAR(values[7], 0.012, 1e-15);
  EXPECT_NEAR(values[8], -0.018, 1e-15);
  EXPECT_NEAR(values[9], 0.01, 1e-15);
  basis_values(values, basis_record(BasisId::line4), {0.1, 0.2});
  EXPECT_NEAR(values[4], 0.0207853, 1e-7);
  EXPECT_THROW(basis_values(values, basis_record(BasisId::line4v6), {}), RTException);

  EXPECT_EQ(basis_record(BasisId::tri9).nodal[9].R, 1.1102230246251565e-16);
  EXPECT_EQ(basis_record(BasisId::tri9).alternate[9].P, 2.0 / 3);
  EXPECT_EQ(basis_record(BasisId::tet20).nodal[14].P, 2.0 / 3);
  EXPECT_EQ(basis_record(BasisId::line4v6).nodal[3].P, 2.0 / 3);
  EXPECT_EQ(basis_record(BasisId::tri9v6).alternate[4].Q, 2.0 / 3);
  EXPECT_EQ(basis_record(BasisId::tet20v6).nodal[8].P, 1.0 / 3);
  EXPECT_EQ(basis_record(BasisId::tet20v6).alternate[8].P, 2.0 / 3);
}

TEST(Basis, GradientsAlongSeveralDirectionsHaveTheBitsOfOneAtATime) {
  using enum BasisId;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> draw(-3, 3);
  const std::array<double, 7> factors{
      0, kEdgeFactor, -kEdgeFactor, kEdgeFactor, -kEdgeFactor, kEdgeFactor, -kEdgeFactor};
  for (BasisId id : {line2, line3, line4, tri3, tri6, tri9, tri10, tet4, tet10, tet20, linerr,
                     trierr, teterr, linerr2, trierr3, teterr4}) {
    const Basis& basis = basis_record(id);
    SCOPED_TRACE(basis.name);
    const LocalCoord at{0.13, 0.29, 0.41, 0.17, factors.data()};
    std::array<LocalDirection, 3> directions;
    for (LocalDirection& direction : directions)
      for (double& rate : direction) rate = draw(random);
    for (int count = 1; count <= 3; ++count) {
      BasisArray together[3];
      BasisArray* const out[3] = {&together[0], &together[1], &together[2]};
      basis_gradients(out, basis, at, directions.data(), count);
      for (int d = 0; d < count; ++d) {
        BasisArray alone;
        basis_gradients(alone, basis, at, directions[d]);
        ASSERT_EQ(together[d].size(), basis.Ndof);
        for (int i = 1; i <= basis.Ndof; ++i)
          EXPECT_EQ(std::bit_cast<std::uint64_t>(together[d][i]),
                    std::bit_cast<std::uint64_t>(alone[i]))
              << "direction " << d << " function " << i;
      }
    }
  }
}

// A field whose coefficients belong to sets of nodes is the same however the corners are listed,
// which is what makes it continuous between cells.
TEST(Basis, CubicFieldsDoNotDependOnTheCornerOrder) {
  std::mt19937 random{1};
  std::uniform_real_distribution<double> any{-1, 1};
  for (int dim : {2, 3}) {
    const Basis& basis = default_basis(dim, 3);
    const LocalCoord by_node =
        dim == 2 ? LocalCoord{0.2, 0.3, 0.5} : LocalCoord{0.1, 0.2, 0.3, 0.4};
    std::map<std::pair<int, int>, double> coefs;
    std::array<int, 5> node{0, 1, 2, 3, 4};
    std::vector<double> results;
    do {
      double factors[7];
      for (int e = 1; e <= 6; ++e)
        factors[e] =
            node[kEdgeCorners[e].first] < node[kEdgeCorners[e].second] ? kEdgeFactor : -kEdgeFactor;
      BasisArray values;
      basis_values(
          values, basis,
          {by_node[node[1]], by_node[node[2]], by_node[node[3]], by_node[node[4]], factors});
      double sum = 0;
      for (int i = 1; i <= basis.Ndof; ++i) {
        int nodes = 0;
        for (int k = 1; k <= 4; ++k) nodes |= basis.nodal[i][k] > 0.1 ? 1 << node[k] : 0;
        sum +=
            values[i] * coefs.insert({{nodes, basis.layout[i].slot()}, any(random)}).first->second;
      }
      results.push_back(sum);
    } while (std::next_permutation(node.begin() + 1, node.begin() + dim + 2));
    EXPECT_EQ(static_cast<int>(coefs.size()), basis.Ndof);
    for (double result : results) EXPECT_NEAR(result, results[0], 1e-13);
  }
}

TEST(Element, ReproducesAPolynomialOfItsOrderWithAllDerivatives) {
  for (int dim = 1; dim <= 3; ++dim)
    for (int order = 1; order <= 3; ++order) {
      SCOPED_TRACE(default_basis(dim, order).name);
      Element element;
      load_single_cell(element, order, skew_cell(dim));
      element.edge_factors[2] = element.edge_factors[5] = -kEdgeFactor;
      const double slope[] = {0, 0.7, dim > 1 ? -1.1 : 0, dim > 2 ? 0.4 : 0};
      const auto linear = [&](DPoint3 p) {
        return 0.5 + slope[1] * p.x + slope[2] * p.y + slope[3] * p.z;
      };
      BasisArray nodal;
      for (const LocalCoord& at : element.basis->nodal)
        nodal.push(std::pow(linear(element.global_point(at)), order));
      const DVector& coefs = element.nodal_to_coefficients(nodal);

      Locator& at = element.locator;
      at.localize({0.9, dim > 1 ? 0.6 : 0, dim > 2 ? 0.3 : 0});
      const int directions = dim == 1 ? 1 : 3;
      for (int a = 0; a <= directions; ++a)
        for (int b = 0; b <= directions; ++b)
          for (int c = 0; c <= directions; ++c) {
            double factor = 1;
            int power = order;
            for (int d : {a, b, c}) factor *= d ? slope[d] * power-- : 1;
            EXPECT_NEAR(at.derivative(a, b, c, coefs), factor * std::pow(linear(at.point), power),
                        1e-11)
                << a << b << c;
          }
    }
}

TEST(Element, FitsOnlyTheListedSlots) {
  Element element;
  load_single_cell(element, 3, skew_cell(2));
  DVector2 targets;
  element.clear_values(targets, 2);
  element.clear_values(element.values, 2);
  element.values.fill(0.25);
  targets[2][4] = 3;
  targets[2][7] = -1;
  element.fit_coefficients(targets, std::array{7, 4});
  for (int slot = 1; slot <= element.NCOF; ++slot) {
    element.locator.move_to(element.basis->nodal[slot]);
    if (slot == 4 || slot == 7)
      EXPECT_NEAR(element.locator.interpolate(element.values[2]), targets[2][slot], 1e-14);
    else
      EXPECT_EQ(element.values[2][slot], 0.25);
  }
}

}  // namespace
}  // namespace quorvex
