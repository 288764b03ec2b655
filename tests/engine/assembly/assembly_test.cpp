#include <gtest/gtest.h>

#include <mutex>
#include <numbers>
#include <random>
#include <set>
#include <thread>

#include "tests/engine/assembly/box_problem.h"
#include "tests/support/captured_log.h"

namespace quorvex::box {
namespace {

using std::numbers::pi;

class Assembling : public testing::Test {
 protected:
  testing_support::CapturedLog log;
  const Term u = leaf(Op::varble, 1), v = leaf(Op::varble, 2);
  const Term x = coordinate(1), y = coordinate(2), z = coordinate(3);
};

Term power(Term base, int n) { return n <= 0 ? Term{1} : base * power(base, n - 1); }

TEST_F(Assembling, ReproducesAPolynomialOfTheBasisOrder) {
  for (int dim = 1; dim <= 3; ++dim)
    for (int order = 1; order <= 3; ++order)
      for (bool direct : {true, false}) {
        SCOPED_TRACE(format_text("%dD, order %d, direct %d", dim, order, direct));
        Problem p{dim, order, dim == 3 ? 2 : 4};
        const DPoint3 slope{0.7, dim > 1 ? -0.4 : 0, dim > 2 ? 0.5 : 0};
        Term s = 0.3;
        for (int axis = 1; axis <= dim; ++axis) s = s + slope[axis] * coordinate(axis);
        p.equation(1,
                   p.laplacian(u) - order * (order - 1) * dot(slope, slope) * power(s, order - 2));
        for (int axis = 1; axis <= dim; ++axis) {
          p.condition(wall(axis, 0), BcKind::value, 1, power(s, order));
          p.condition(wall(axis, 1), BcKind::natural, 1, order * slope[axis] * power(s, order - 1));
        }
        p.data.controls.direct = p.data.controls.fullbmatrix = direct;
        p.prepare();
        ASSERT_TRUE(p.step());
        EXPECT_EQ(p.master.reduced, !direct);
        EXPECT_EQ(p.master.symmetric, !direct);
        EXPECT_LT(p.l2_error(1, [&](DPoint3 at) { return std::pow(0.3 + dot(slope, at), order); }),
                  1e-9);
      }
}

TEST_F(Assembling, ConvergesWithTheOrderOfTheBasis) {
  for (int dim = 1; dim <= 2; ++dim)
    for (int order = 1; order <= 3; ++order) {
      const auto error = [&](int steps) {
        Problem p{dim, order, steps};
        const Term wave = call(Op::sinop, pi * x) * (dim == 2 ? call(Op::sinop, pi * y) : 1);
        p.equation(1, p.laplacian(u) + dim * pi * pi * wave);
        for (int id = 1; id <= 2 * dim; ++id) p.condition(id, BcKind::value, 1, 0);
        p.data.controls.direct = false;
        p.prepare();
        EXPECT_TRUE(p.step());
        return p.l2_error(1, [&](DPoint3 at) {
          return std::sin(pi * at.x) * (dim == 2 ? std::sin(pi * at.y) : 1);
        });
      };
      EXPECT_NEAR(std::log2(error(8) / error(16)), order + 1, 0.15) << dim << "D, order " << order;
    }
}

/// Two coupled nonlinear fields and a global variable, with every kind of condition.
void pose_everything(Problem& p) {
  const Term u = leaf(Op::varble, 1), v = leaf(Op::varble, 2), g = leaf(Op::globalvar, 3);
  const Term x = coordinate(1);
  p.equation(1, p.laplacian(u) + d(1, u * u * d(1, u)) - g * call(Op::expop, v));
  p.equation(2, u * v - p.laplacian(v) - x);
  p.equation(3, g * g * g + g - p.integral(u * u * v));
  p.equation(0, p.integral(v * x) + g - 1);
  p.condition(wall(1, 0), BcKind::value, 1, v * v + g);
  p.condition(wall(1, 1), BcKind::natural, 1, g * u * u + v);
  p.condition(kInterface, BcKind::jump, 1, 3 * leaf(Op::jump, 1) * leaf(Op::jump, 1) + g);
  p.condition(kInterface, BcKind::natural, 2, g * v);
  if (p.dimension > 1) {
    p.condition(wall(2, 1), BcKind::natural, 1, g * u);
    p.corner_condition(BcKind::point_load, 1, u * g);
    p.corner_condition(BcKind::point_load, 2, v * v * g);
  }
  if (p.dimension > 2) p.edge_condition(BcKind::natural, 2, g * u * v);
  p.data.controls.upwind = false;
  p.prepare();
}

DVector random_vector(int length, unsigned seed) {
  std::mt19937 random{seed};
  DVector values(length);
  for (double& value : values) value = std::uniform_real_distribution<double>{-0.5, 0.5}(random);
  return values;
}

TEST_F(Assembling, TheMatrixIsTheDerivativeOfTheResidual) {
  for (int dim = 1; dim <= 3; ++dim) {
    Problem p{dim, dim == 3 ? 2 : 3, 2, 2, 1};
    pose_everything(p);
    p.add(random_vector(p.master.nT, 1));
    p.assemble();
    DVector direction = random_vector(p.master.nT, 2), predicted;
    p.master.unscale_matrix();
    p.master.system.mv(predicted, direction);

    constexpr double h = 1e-5;
    const auto residual_after = [&](double move) {
      p.add(DVector{}.assign_scaled(direction, move));
      residual::build_residual(p.assembly, p.data.solution(), false, false, 0);
      return p.master.rhs;
    };
    const DVector ahead = residual_after(h), behind = residual_after(-2 * h);
    for (int i = 1; i <= p.master.nT; ++i)
      ASSERT_NEAR((behind[i] - ahead[i]) / (2 * h), predicted[i], 1e-7) << dim << "D, row " << i;
  }
}

TEST_F(Assembling, TheSystemDoesNotDependOnTheWorkers) {
  Problem p{2, 2, 24, 2, 1};
  pose_everything(p);
  p.add(random_vector(p.master.nT, 1));
  p.assemble();
  const SparseMatrix alone = p.master.system;
  const DVector rhs = p.master.rhs;

  ASSERT_FALSE(p.data.formulas.draws_random);  // so the pool is used
  ServiceThreadVector pool{4};
  p.job.pool = &pool;
  p.master.system.clear();
  p.assemble();
  EXPECT_TRUE(p.master.rhs == rhs);
  for (int i = 1; i <= alone.rows; ++i) {
    const LDVector &expected = alone.row(i), &actual = p.master.system.row(i);
    ASSERT_EQ(actual.len, expected.len);
    for (int k = 1; k <= actual.len; ++k) {
      ASSERT_EQ(actual.keys[k], expected.keys[k]);
      ASSERT_EQ(actual.values[k], expected.values[k]);
    }
  }
}

TEST_F(Assembling, RandomNumbersInTheEquationsFollowTheSeedOnAPool) {
  // Threads taking the job's draws in the order that they happen to run would scatter them.
  Problem p{2, 1, 48};
  p.equation(1, p.laplacian(u) + call(Op::randomf, 1));
  for (int id = 1; id <= 4; ++id) p.condition(id, BcKind::value, 1, 0);
  p.prepare();
  // The rows of value conditions take the equation scales that the matrix sets.
  coupling::build_matrix(p.assembly, p.data.solution(), 0);
  const auto residual_seeded = [&](ServiceThreadVector* pool) {
    p.job.pool = pool;
    p.job.random.seed(7);
    residual::build_residual(p.assembly, p.data.solution(), false, false, 0);
    p.job.pool = nullptr;
    return p.master.rhs;
  };
  const DVector alone = residual_seeded(nullptr);
  EXPECT_GT(alone.selfdot(), 0);
  ServiceThreadVector pool{4};
  for (int run = 1; run <= 3; ++run) EXPECT_TRUE(residual_seeded(&pool) == alone) << "run " << run;
}

TEST_F(Assembling, CellsGoToThePoolUnlessTheEquationsDrawRandomNumbers) {
  // Rounds as big as the workers: each commit then gets one batch per worker that took part.
  const CellLoop loop{"Test", "test", "test", 1 << 20};
  struct Batch {
    void clear() {}
  };
  for (const bool draws : {false, true}) {
    SCOPED_TRACE(draws ? "random" : "plain");
    Problem p{2, 1, 24};
    p.equation(1, p.laplacian(u) + (draws ? call(Op::randomf, 1) : Term{1}));
    for (int id = 1; id <= 4; ++id) p.condition(id, BcKind::value, 1, 0);
    p.prepare();
    EXPECT_EQ(p.data.formulas.draws_random, draws);
    ServiceThreadVector pool{4};
    p.job.pool = &pool;
    std::mutex guard;
    std::set<std::thread::id> threads;
    std::set<std::size_t> round_sizes;
    for_each_cell<Batch>(
        p.data, p.data.solution(), 0, loop,
        [&](Evaluator&, Batch&) {
          const std::lock_guard lock{guard};
          threads.insert(std::this_thread::get_id());
        },
        [&](std::span<const Batch> round) { round_sizes.insert(round.size()); });
    p.job.pool = nullptr;
    ASSERT_FALSE(round_sizes.empty());
    EXPECT_EQ(*round_sizes.rbegin(), draws ? 1u : 4u);
    if (draws) {
      EXPECT_EQ(threads, std::set{std::this_thread::get_id()});
    }
  }
}

TEST_F(Assembling, AContactResistanceGivesItsJumpAndLeavesOtherVariablesContinuous) {
  for (int dim = 1; dim <= 3; ++dim) {
    Problem p{dim, 3, 2, 2};
    // The profile along the interface shows whether its points are paired rightly.
    const Term across = dim == 1 ? Term{1} : dim == 2 ? 1 + y : 1 + y + 2 * z;
    const auto profile = [](DPoint3 at) { return 1 + at.y + 2 * at.z; };
    for (int variable : {1, 2}) {
      p.equation(variable, p.laplacian(leaf(Op::varble, variable)));
      p.condition(wall(1, 0), BcKind::value, variable, 0);
      p.condition(wall(1, 1), BcKind::natural, variable, across);
    }
    for (int axis = 2; axis <= dim; ++axis)
      for (int end : {0, 1}) {
        const double slope = (2 * end - 1) * (axis - 1);
        const Term step = call(Op::ustepf, x - 0.5);
        p.condition(wall(axis, end), BcKind::natural, 1, slope * (x + 0.25 * step));
        p.condition(wall(axis, end), BcKind::natural, 2, slope * x);
      }
    p.condition(kInterface, BcKind::jump, 1, 4 * leaf(Op::jump, 1));
    p.prepare();
    ASSERT_TRUE(p.step());
    EXPECT_LT(p.l2_error(1, [&](DPoint3 at) { return profile(at) * (at.x + 0.25 * (at.x > 0.5)); }),
              1e-10)
        << dim << "D";
    EXPECT_LT(p.l2_error(2, [&](DPoint3 at) { return profile(at) * at.x; }), 1e-10) << dim << "D";
  }
}

TEST_F(Assembling, PeriodicAndAntiperiodicWallsCarryAWave) {
  for (int dim = 1; dim <= 3; ++dim)
    for (int sign : {1, -1}) {
      Problem p{dim, 3, dim == 3 ? 4 : 8};
      const double k = sign > 0 ? 2 * pi : pi;
      Term wave = 1;
      for (int axis = 1; axis <= dim; ++axis) {
        wave = wave * call(Op::sinop, k * coordinate(axis) + 1);
        p.make_periodic(axis, sign);
      }
      p.equation(1, u - p.laplacian(u) - (1 + dim * k * k) * wave);
      p.data.controls.direct = dim < 3;
      p.prepare();
      ASSERT_TRUE(p.step());
      const auto exact = [&](DPoint3 at) {
        double product = 1;
        for (int axis = 1; axis <= dim; ++axis) product *= std::sin(k * at[axis] + 1);
        return product;
      };
      EXPECT_LT(p.l2_error(1, exact), dim == 3 ? 2e-2 : 1e-3) << dim << "D, sign " << sign;
      const DVector& values = p.data.solution().values[1];
      for (const auto& [root, member, factor] : p.assembly.tables.periodic_pairs)
        ASSERT_NEAR(values[member], factor * values[root], 1e-8);
    }
}

// A class whose signs contradict (the centre of an antiperiodic turn) has only zeros. The numbering
// lists the zero tie of its root after the ties of its members.
TEST_F(Assembling, ClosingTheTiesLeavesEveryClassExact) {
  Problem p{1, 1, 8};
  p.equation(1, p.laplacian(u));
  p.prepare();
  ASSERT_GE(p.master.nI, 6);
  p.assembly.ties = {{.root = 6, .member = 1, .sign = -1},
                     {.root = 6, .member = 2},
                     {.root = 5, .member = 3, .sign = -1},
                     {.root = 5, .member = 4},
                     {.member = 6}};
  DVector2& values = p.data.solution().values;
  const auto value = [&](int k) {
    return values[p.master.variable_list[k]][p.master.coefficient_list[k]];
  };
  for (int k = 1; k <= p.master.nI; ++k)
    values[p.master.variable_list[k]][p.master.coefficient_list[k]] = 10 + k;
  loading::close_ties(p.assembly, values);
  const double expected[] = {0, 0, -15, 15, 15, 0};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(value(k), expected[k - 1]) << "unknown " << k;
}

TEST_F(Assembling, APointValuePinsAllImagesOfItsCorner) {
  Problem p{2, 3, 8};
  for (int axis : {1, 2}) p.make_periodic(axis, 1);
  p.equation(1, p.laplacian(u) + 4 * pi * pi * call(Op::sinop, 2 * pi * x));
  p.corner_condition(BcKind::point_value, 1, 2);
  p.prepare();
  ASSERT_TRUE(p.step());
  EXPECT_LT(p.l2_error(1, [](DPoint3 at) { return 2 + std::sin(2 * pi * at.x); }), 1e-3);
}

// Every boundary side through a node writes its value's row there, and a point value one more: a
// node where values meet takes the mean of those rows, whatever the scale of the equation.
TEST_F(Assembling, ValuesThatMeetAtANodeGiveItTheMeanOfTheirRows) {
  for (int dimension : {2, 3})
    for (double scale : {1.0, 1e6})
      for (bool point : {false, true}) {
        Problem p{dimension, 1, 4};
        p.equation(1, scale * p.laplacian(u));
        const double given[] = {1, 2};
        for (int axis : {1, 2}) p.condition(wall(axis, 0), BcKind::value, 1, given[axis - 1]);
        if (point) p.corner_condition(BcKind::point_value, 1, 6);
        p.prepare();
        ASSERT_TRUE(p.step());

        const CompMesh& mesh = p.data.mesh;
        double sum = point ? 6 : 0;
        int rows = point;
        for (int side = 1; side <= mesh.sides(); ++side) {
          if (!mesh.side_node_list(side).find(1)) continue;
          for (int axis : {1, 2})
            if (mesh.SBDID[side] == wall(axis, 0)) sum += given[axis - 1], ++rows;
        }
        const double corner = p.data.solution().values[1][mesh.NODECOF[1]];
        EXPECT_NEAR(corner, sum / rows, 1e-9)
            << dimension << "D, scale " << scale << (point ? ", point value" : "");
      }
}

TEST_F(Assembling, AConstraintFixesTheFreeConstantAndItsForceBalancesTheResidual) {
  Problem p{2, 2, 4};
  // The source has no balancing flux, so the multiplier must supply one.
  p.equation(1, p.laplacian(u) + 3);
  p.equation(0, p.integral(u) - 5);
  p.prepare();
  ASSERT_TRUE(p.step());
  EXPECT_LT(p.l2_error(1, [](DPoint3) { return 5.0; }), 1e-10);
  p.assemble();
  EXPECT_LT(p.master.rhs.max_abs(), 1e-10);
}

TEST_F(Assembling, ATimeStepIsExactForASolutionLinearInTime) {
  // u = t x^2 from t = 0, by one backward difference.
  constexpr double dt = 0.25;
  const Term t = coordinate(4);
  Problem p{2, 2, 2};
  p.data.time_dependent = true;
  p.data.controls.endtime = 1;
  p.data.time_weight = 1 / dt;
  p.equation(1, d(4, u) - p.laplacian(u) - x * x + 2 * t);
  p.condition(wall(1, 0), BcKind::value, 1, 0);
  p.condition(wall(1, 1), BcKind::natural, 1, -2 * t);
  p.prepare();
  p.assembly.assemble_time_galerkin = true;
  p.data.solution().values[1].fill(0.5);
  p.data.solution().dots[1].fill(0.5 / dt);
  p.time = dt;
  ASSERT_TRUE(p.step());
  EXPECT_LT(p.l2_error(1, [](DPoint3 at) { return dt * at.x * at.x; }), 1e-12);
}

TEST_F(Assembling, AMatrixIsKeptOnlyWhileNothingItDependsOnCanChange) {
  const Term t = coordinate(4);
  struct Case {
    const char* name;
    Term coefficient;
    bool fixed;
  };
  const Case cases[] = {
      {"constant coefficients", 1 + x * y, true},
      {"a coefficient in time", 1 + t, false},
      {"a coefficient in the solution", 1 + u * u, false},
  };
  const auto same = [](const SparseMatrix& a, const SparseMatrix& b) {
    if (a.rows != b.rows) return false;
    for (int i = 1; i <= a.rows; ++i) {
      const LDVector &left = a.row(i), &right = b.row(i);
      if (left.len != right.len) return false;
      for (int k = 1; k <= left.len; ++k)
        if (left.keys[k] != right.keys[k] || left.values[k] != right.values[k]) return false;
    }
    return true;
  };
  for (const Case& c : cases) {
    Problem p{2, 2, 4};
    p.data.time_dependent = true;
    p.data.controls.endtime = 1;
    p.data.time_weight = 4;
    p.equation(1, d(4, u) - c.coefficient * p.laplacian(u) + u);
    p.condition(wall(1, 0), BcKind::value, 1, t);
    p.condition(wall(1, 1), BcKind::natural, 1, 1 + t);
    p.prepare();
    p.assembly.assemble_time_galerkin = true;
    EXPECT_EQ(coupling::matrix_is_fixed(p.data), c.fixed) << c.name;
    p.data.solution().values[1].fill(0.5);
    coupling::update_matrix(p.assembly, p.data.solution(), 0);
    // The state moves on, then the time weight changes too.
    for (double weight : {4.0, 2.0}) {
      p.data.time_weight = weight;
      p.data.solution().values[1].fill(2 * weight);
      coupling::update_matrix(p.assembly, p.data.solution(), weight);
      const SparseMatrix updated = p.master.system;
      coupling::build_matrix(p.assembly, p.data.solution(), weight);
      EXPECT_TRUE(same(updated, p.master.system)) << c.name << ", weight " << weight;
    }
  }
}

TEST_F(Assembling, InverseIterationFindsAnAntiperiodicMode) {
  Problem p{1, 3, 8};
  p.data.controls.modes = 1;
  p.make_periodic(1, -1);
  p.equation(1, p.laplacian(u) + leaf(Op::lambda, 0) * u);
  p.prepare();
  p.assembly.assemble_space_galerkin = false;
  SolutionSet& mode = p.data.eigen_sets[1];
  mode.values[1] = random_vector(p.master.nT, 3);
  coupling::build_matrix(p.assembly, mode, 0);
  double growth = 0;
  for (int pass = 0; pass < 20; ++pass) {
    residual::build_residual(p.assembly, mode, true, true, 0);
    ASSERT_TRUE(p.master.solve());
    p.master.unscale_solution();
    growth = p.master.u.rms() / mode.values[1].rms();
    p.master.scatter_unknowns(mode.values, mode.global_values, p.data.constraint_values,
                              p.master.u);
  }
  EXPECT_NEAR(1 / growth, pi * pi, 1e-5);
  EXPECT_NEAR(mode.values[1][9] / mode.values[1][1], -1, 1e-12);
}

TEST_F(Assembling, UpwindingFollowsTheFlowWhateverTheSignOfTheEquation) {
  for (double flow : {1, -1})
    for (double sign : {1, -1}) {
      Problem p{1, 1, 20};
      p.equation(1, sign * 0.005 * p.laplacian(u) - sign * flow * d(1, u));
      p.condition(wall(1, 0), BcKind::value, 1, 0);
      p.condition(wall(1, 1), BcKind::value, 1, 1);
      p.prepare();
      ASSERT_TRUE(p.step());
      for (double value : p.data.solution().values[1]) EXPECT_LE(std::abs(value - 0.5), 0.5 + 1e-9);
    }
}

TEST_F(Assembling, PureAdvectionTakesItsSignFromTheInflow) {
  for (int dim = 1; dim <= 3; ++dim)
    for (double sign : {1, -1}) {
      Problem p{dim, 1, 4};
      p.equation(1, sign * d(1, u) - sign * 2);
      p.condition(wall(1, 0), BcKind::value, 1, 1);
      p.prepare();
      ASSERT_TRUE(p.step());
      EXPECT_EQ(p.data.formulas.equations[1].sign, sign) << dim << "D";
      EXPECT_LT(p.l2_error(1, [](DPoint3 at) { return 1 + 2 * at.x; }), 1e-10) << dim << "D";
    }
}

TEST_F(Assembling, UnknownsFollowRegionsOrdersAndTheActiveSet) {
  Problem p{2, 2, 4, 2, 1};
  p.equation(1, p.laplacian(u));
  p.equation(2, p.laplacian(v));
  p.data.variables[2].requested_order = 1;
  p.data.domain->var_in_region[2][2] = 0;
  p.condition(wall(1, 0), BcKind::value, 1, 1);
  p.condition(wall(1, 0), BcKind::value, 2, 1);
  p.condition(kInterface, BcKind::natural, 2, 4);
  p.prepare();
  EXPECT_EQ(p.master.nM, 81 + 15);
  EXPECT_EQ(p.master.nB, 9 + 5);
  // No equation of this set is for the global variable, which must not make the system singular.
  ASSERT_TRUE(p.step());
  EXPECT_NEAR(p.data.solution().values[2][p.data.mesh.NODECOF[3]], 3, 1e-12);
}

TEST_F(Assembling, AnEliminatedSystemSurvivesRescalingAndRenumbering) {
  Problem p{2, 2, 4};
  p.equation(1, p.laplacian(u));
  for (int id = 1; id <= 4; ++id) p.condition(id, BcKind::value, 1, x * y);
  p.data.controls.direct = false;
  p.prepare();
  p.assemble();
  loading::map_master(p.assembly);
  p.master.settings.tolerance = 1e-12;
  p.assemble();
  p.master.unscale_matrix();
  p.master.unscale_rhs();
  p.master.scale_factors({1e4}, p.assembly.eq_scale, 33);
  p.master.scale_matrix();
  p.master.scale_rhs();
  ASSERT_TRUE(p.master.solve());
  p.master.unscale_solution();
  p.add(p.master.u);
  EXPECT_LT(p.l2_error(1, [](DPoint3 at) { return at.x * at.y; }), 1e-10);
  for (int selector : {5, 50})
    EXPECT_THROW(p.master.scale_factors({1}, p.assembly.eq_scale, selector), RTException);
}

TEST_F(Assembling, ValueConditionsThatCannotBeMetFailTheSolve) {
  for (bool direct : {true, false}) {
    Problem p{2, 1, 4, 2};
    p.equation(1, p.laplacian(u));
    p.equation(2, p.laplacian(v));
    p.condition(wall(1, 0), BcKind::value, 1, v + 1);
    p.condition(wall(1, 0), BcKind::value, 2, u + 1);
    p.data.controls.direct = direct;
    p.prepare();
    EXPECT_FALSE(p.step());
    EXPECT_TRUE(p.master.reduced);
    EXPECT_EQ(p.master.u.max_abs(), 0);
  }
}

TEST_F(Assembling, ListsTheSystemAndItsCondition) {
  Problem p{1, 1, 2};
  p.equation(1, p.laplacian(u));
  for (int id : {1, 2}) p.condition(id, BcKind::value, 1, x);
  p.data.controls.debug.mxcond = p.data.controls.debug.mxmodes = 1;
  p.prepare();
  p.assemble();
  ASSERT_TRUE(p.master.solve(true));
  const std::string text = log.out.text();
  for (const char* line : {"I=1 B=2 M=3 G=0 K=0 T=3", "== KK matrix ==", "ROW v1.2",
                           "== B rhs ==", "LambdaR", "Condition number = 4\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(Assembling, LinksTheCoefficientsOfOneCompartment) {
  Problem p{2, 1, 2};
  p.equation(1, p.laplacian(u));
  p.prepare();
  SparseMatrix pattern;
  LVector list, index;
  loading::link_matrix(p.data, pattern, list, index, 2);
  EXPECT_EQ(list.size(), 6);
  EXPECT_EQ(pattern.entry_count(), 6 + 2 * 9);
  EXPECT_EQ(index[p.data.mesh.NODECOF[1]], 0);
}

}  // namespace
}  // namespace quorvex::box

namespace quorvex::box {
namespace {

TEST_F(Assembling, SolvesSideBySideToTheBitsOfTheirGroups) {
  Problem p{2, 2, 8};
  p.equation(1, p.laplacian(u) + 1);
  for (int id = 1; id <= 4; ++id) p.condition(id, BcKind::value, 1, 0);
  p.data.controls.direct = false;
  p.prepare();
  p.assemble();
  std::vector<DVector> rhs_list;
  for (unsigned seed = 1; seed <= 5; ++seed) rhs_list.push_back(random_vector(p.master.nT, seed));

  ServiceThreadVector one(1), two(2), four(4);
  p.job.pool = &one;
  std::vector<DVector> alone;
  for (const DVector& rhs : rhs_list) {
    p.master.rhs = rhs;
    ASSERT_TRUE(p.master.solve());
    alone.push_back(p.master.u);
  }
  // All five in lockstep on the one worker, in groups of three and two on two workers, and of
  // two, two and one on four.
  std::vector<std::vector<DVector>> runs;
  for (ServiceThreadVector* pool : {&one, &two, &four}) {
    p.job.pool = pool;
    const std::vector<MasterMatrix::SideSolve> together = p.master.solve_each(rhs_list);
    ASSERT_EQ(together.size(), rhs_list.size());
    std::vector<DVector>& solutions = runs.emplace_back();
    for (const MasterMatrix::SideSolve& solved : together) {
      EXPECT_TRUE(solved.converged);
      solutions.push_back(solved.u);
    }
  }
  for (std::size_t i = 0; i < rhs_list.size(); ++i) {
    SCOPED_TRACE("right-hand side " + std::to_string(i + 1));
    // A lane's bits do not depend on the lanes beside it, and a group of one is a lone solve.
    EXPECT_TRUE(runs[1][i] == runs[0][i]);
    EXPECT_TRUE(runs[2][i] == (i < 4 ? runs[0][i] : alone[i]));
    // Lanes sum their products otherwise than a lone solve, to the same system.
    DVector gap = alone[i];
    gap.sub(runs[0][i]);
    EXPECT_LE(gap.max_abs(), 1e-6 * alone[i].max_abs());
  }
  EXPECT_TRUE(p.master.solve_each({rhs_list.data(), 1}).empty());
  // Solves in lockstep hold eleven vectors each; so many that they would take more than a
  // gigabyte go one at a time.
  p.job.pool = &one;
  EXPECT_FALSE(p.master.can_solve_each((1 << 30) / (64 * p.master.nT)));
  p.job.pool = &four;
  // A matrix assembled afresh is solved with solvers made afresh.
  p.assemble();
  EXPECT_EQ(p.master.solve_each(rhs_list).size(), rhs_list.size());
  p.job.pool = nullptr;
}

TEST_F(Assembling, SetsSharingTheirCellsGetTheRightHandSidesOfEachAlone) {
  const Term lambda = leaf(Op::lambda, 0);
  struct Case {
    const char* name;
    std::function<Term(Problem&)> source;  ///< of the first field, times the eigenvalue
    bool shared;
  };
  const Case cases[] = {
      {"fields and coordinates", [&](Problem&) { return (1 + x * y) * u + 2 * v; }, true},
      {"a product of fields", [&](Problem&) { return u * u + v; }, true},
      {"the mode number", [&](Problem&) { return leaf(Op::mode, 0) * u; }, false},
      {"an integral", [&](Problem& p) { return p.integral(u) * u; }, false},
      {"a whole power", [&](Problem&) { return binary(Op::powerop, x - 0.5, 3) * u; }, true},
      // Its faults at points are tolerated a few times per evaluator lease, which sets must not
      // share.
      {"a fractional power", [&](Problem&) { return binary(Op::powerop, x - 0.05, 0.3) * u; },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Problem p{2, 2, 6, 2};
    p.data.controls.modes = 3;
    p.equation(1, p.laplacian(u) + lambda * c.source(p));
    p.equation(2, p.laplacian(v) + lambda * v);
    for (int id = 1; id <= 4; ++id) p.condition(id, BcKind::value, 1, 0);
    p.prepare();
    p.assembly.assemble_space_galerkin = false;
    coupling::build_matrix(p.assembly, p.data.eigen_sets[1], 0);
    EXPECT_EQ(residual::sets_share_cells(p.assembly), c.shared);
    if (!c.shared) continue;

    std::vector<const SolutionSet*> sets;
    std::vector<DVector> alone;
    for (int s = 1; s <= 3; ++s) {
      SolutionSet& set = p.data.eigen_sets[s];
      for (int field = 1; field <= 2; ++field)
        set.values[field] = random_vector(p.data.mesh.coefficients(), 10 * s + field);
      residual::build_residual(p.assembly, set, true, true, 0);
      alone.push_back(p.master.rhs);
      sets.push_back(&set);
    }
    ServiceThreadVector pool{4};
    for (ServiceThreadVector* workers : {static_cast<ServiceThreadVector*>(nullptr), &pool}) {
      p.job.pool = workers;
      const std::vector<DVector> cells = residual::cell_residuals(p.assembly, sets, 0);
      ASSERT_EQ(cells.size(), sets.size());
      for (std::size_t s = 0; s < sets.size(); ++s) {
        residual::finish_residual(p.assembly, *sets[s], cells[s], true, true);
        EXPECT_TRUE(p.master.rhs == alone[s])
            << "set " << s + 1 << ", pool " << (workers != nullptr);
      }
    }
    p.job.pool = nullptr;
    EXPECT_FALSE(alone[0] == alone[1]);
  }
}

/// An eigenvalue problem with `sources` times the eigenvalue in the equations of the fields in
/// turn, the first held on the walls, set up as an eigenvalue run assembles it.
void pose_eigen_sources(Problem& p, int modes, std::initializer_list<Term> sources) {
  const Term lambda = leaf(Op::lambda, 0);
  p.data.controls.modes = modes;
  int field = 0;
  for (const Term& source : sources) {
    ++field;
    p.equation(field, p.laplacian(leaf(Op::varble, field)) + lambda * source);
  }
  for (int id = 1; id <= 4; ++id) p.condition(id, BcKind::value, 1, 0);
  p.prepare();
  p.assembly.assemble_space_galerkin = false;
  coupling::build_matrix(p.assembly, p.data.eigen_sets[1], 0);
}

// Each column is the cells' answer to one coefficient, so the matrix gives the cells' right-hand
// side of any set to rounding while the source is linear in the fields, and fails to beyond it.
TEST_F(Assembling, CellSourceMatrixGivesTheCellsRightHandSidesOfLinearSources) {
  struct Case {
    const char* name;
    Term source;  ///< of the first field, times the eigenvalue
    bool linear;
  };
  const Case cases[] = {
      {"fields and coordinates", (1 + x * y) * u + 2 * v, true},
      {"a field's derivative", d(1, v) + binary(Op::powerop, x - 0.5, 3) * u, true},
      {"a product of fields", u * u + v, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Problem p{2, 2, 6, 2};
    pose_eigen_sources(p, 3, {c.source, v});
    ASSERT_TRUE(residual::sets_share_cells(p.assembly));

    std::vector<const SolutionSet*> sets;
    for (int s = 1; s <= 3; ++s) {
      SolutionSet& set = p.data.eigen_sets[s];
      for (int field = 1; field <= 2; ++field)
        set.values[field] = random_vector(p.data.mesh.coefficients(), 20 * s + field);
      sets.push_back(&set);
    }
    const std::vector<DVector> cells = residual::cell_residuals(p.assembly, sets, 0);
    const SparseMatrix alone = residual::cell_source_matrix(p.assembly, *sets[0], 0);
    ServiceThreadVector pool{4};
    p.job.pool = &pool;
    const SparseMatrix shared = residual::cell_source_matrix(p.assembly, *sets[0], 0);
    p.job.pool = nullptr;
    for (std::size_t s = 0; s < sets.size(); ++s) {
      DVector product, on_pool;
      alone.mv(product, residual::flat_values(*sets[s]));
      shared.mv(on_pool, residual::flat_values(*sets[s]));
      EXPECT_TRUE(product == on_pool) << "set " << s + 1;
      ASSERT_EQ(product.size(), cells[s].size());
      double largest = 0, difference = 0;
      for (int k = 1; k <= product.size(); ++k) {
        largest = std::max(largest, std::abs(cells[s][k]));
        difference = std::max(difference, std::abs(product[k] - cells[s][k]));
      }
      ASSERT_GT(largest, 0);
      if (c.linear)
        EXPECT_LT(difference, 1e-13 * largest) << "set " << s + 1;
      else
        EXPECT_GT(difference, 1e-3 * largest) << "set " << s + 1;
    }
  }
}

// Sets of one sign, as the random starts of an eigenvalue run are, give a source such as abs(u)
// the values of a linear one on linear cells: the check must not take its matrix for the cells'.
TEST_F(Assembling, CellSourceMatrixIsCheckedBeyondSetsOfOneSign) {
  struct Case {
    const char* name;
    Term source;  ///< times the eigenvalue
    bool linear;
  };
  const Case cases[] = {
      {"linear", (1 + x * y) * u, true},
      {"abs", call(Op::abs, u), false},
      {"cut off at zero", binary(Op::maxop, u, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Problem p{2, 1, 6};
    pose_eigen_sources(p, 2, {c.source});
    ASSERT_TRUE(residual::sets_share_cells(p.assembly));

    std::vector<const SolutionSet*> sets;
    for (int s = 1; s <= 2; ++s) {
      SolutionSet& set = p.data.eigen_sets[s];
      set.values[1] = random_vector(p.data.mesh.coefficients(), 5 * s);
      for (double& value : set.values[1]) value += 0.5;
      sets.push_back(&set);
    }
    const std::vector<DVector> cells = residual::cell_residuals(p.assembly, sets, 0);
    const SparseMatrix matrix = residual::cell_source_matrix(p.assembly, *sets[0], 0);
    EXPECT_EQ(residual::source_matrix_agrees(p.assembly, matrix, sets, cells, 0), c.linear);
  }
}

}  // namespace
}  // namespace quorvex::box
