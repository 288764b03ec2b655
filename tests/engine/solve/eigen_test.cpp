#include "engine/solve/eigen.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine/solve/square_problem.h"
#include "tests/support/captured_log.h"

namespace quorvex {
namespace {

using std::numbers::pi;

TEST(ReducedEigen, SortsByMagnitudeWithTheVectors) {
  const DMatrix a{{3, 0, 0}, {0, -2, 0}, {0, 0, 1}};
  const DMatrix b{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  {
    DVector lambda;
    DMatrix q;
    eigensol::reduced_eigen(lambda, q, a, b, true);
    const double expected[] = {1, -2, 3};
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(lambda[i], expected[i - 1], 1e-12);
      // Column i belongs to lambda[i]: A q = lambda B q.
      for (int r = 1; r <= 3; ++r) {
        double aq = 0, bq = 0;
        for (int c = 1; c <= 3; ++c) {
          aq += a(r, c) * q(c, i);
          bq += b(r, c) * q(c, i);
        }
        EXPECT_NEAR(aq, lambda[i] * bq, 1e-10);
      }
    }
  }
  // A symmetric pair with a definite B, both ways.
  const DMatrix k{{2, -1}, {-1, 2}}, m{{2, 0.5}, {0.5, 1}};
  DVector by_qz, by_cholesky;
  DMatrix q1, q2;
  eigensol::reduced_eigen(by_qz, q1, k, m, true);
  eigensol::reduced_eigen(by_cholesky, q2, k, m, false);
  for (int i = 1; i <= 2; ++i) EXPECT_NEAR(by_qz[i], by_cholesky[i], 1e-12);
  EXPECT_LT(std::abs(by_qz[1]), std::abs(by_qz[2]));
}

// A rotation has the conjugate pair +-2i; the real parts alone would pass for a double zero.
TEST(ReducedEigen, GivesTheImaginaryPartsOfAComplexPair) {
  const DMatrix a{{0, -2, 0}, {2, 0, 0}, {0, 0, 5}};
  const DMatrix b{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  DVector lambda, imaginary;
  DMatrix q;
  eigensol::reduced_eigen(lambda, q, a, b, true, 0, &imaginary);
  ASSERT_EQ(imaginary.size(), 3);
  EXPECT_NEAR(lambda[1], 0, 1e-12);
  EXPECT_NEAR(lambda[2], 0, 1e-12);
  EXPECT_NEAR(std::abs(imaginary[1]), 2, 1e-12);
  EXPECT_NEAR(imaginary[1] + imaginary[2], 0, 1e-12);
  EXPECT_NEAR(lambda[3], 5, 1e-12);
  EXPECT_EQ(imaginary[3], 0);
}

/// Keeps the warnings that a job shows.
struct WarningsShown : JobView {
  void show_warning(Text, Text message) override { warnings.push_back(message); }
  std::vector<std::string> warnings;
};

// Two fields coupled one way with +q and the other with -p have the eigenvalues 2 pi^2 +- i for
// the lowest shape: the run says that they are complex and gives both parts. Coupled alike, they
// have the real 2 pi^2 +- 1, and no word is said.
TEST(Eigen, ComplexEigenvaluesAreToldWithTheirImaginaryParts) {
  for (const bool rotating : {true, false}) {
    SCOPED_TRACE(rotating);
    WarningsShown view;
    ParsedScript::shown_by = &view;
    SquareProblem run{std::string("variables p, q definitions zero = 0 equations ") +
                          "p: del2(p) + q + lambda*p = 0 q: del2(q) " + (rotating ? "-" : "+") +
                          " p + lambda*q = 0",
                      8, [](PDEData& problem) {
                        problem.controls.modes = 2;
                        problem.controls.regrid = false;
                      }};
    ParsedScript::shown_by = nullptr;
    run.hold(1, "ZERO", true).hold(2, "ZERO", true).start();
    eigensol::do_eigen(run.problem, run);
    ASSERT_GE(run.problem.eigenvalues.size(), 2);
    EXPECT_FALSE(run.job.failed());
    if (!rotating) {
      EXPECT_TRUE(view.warnings.empty());
      EXPECT_NEAR(run.problem.eigenvalues[2] - run.problem.eigenvalues[1], 2, 1e-3);
      continue;
    }
    EXPECT_NEAR(run.problem.eigenvalues[1] / (2 * pi * pi), 1, 2e-3);
    EXPECT_NEAR(run.problem.eigenvalues[2], run.problem.eigenvalues[1], 1e-9);
    ASSERT_EQ(view.warnings.size(), 1u);
    const std::string& said = view.warnings[0];
    EXPECT_TRUE(said.starts_with(
        "The eigenvalues of some modes are complex, and LAMBDA gives only their real part:\n"
        "mode 1: "))
        << said;
    // Each mode's line: its number, the real part, the sign and size of the imaginary part.
    char signs[2] = {};
    for (int mode = 1; mode <= 2; ++mode) {
      const std::size_t at = said.find(format_text("mode %d: ", mode));
      ASSERT_NE(at, std::string::npos) << said;
      double re = 0, im = 0;
      ASSERT_EQ(std::sscanf(said.c_str() + at + 8, "%lf %c %lf i", &re, &signs[mode - 1], &im), 3);
      EXPECT_NEAR(re, run.problem.eigenvalues[mode], 1e-4 * re);
      EXPECT_NEAR(im, 1, 1e-3);
    }
    EXPECT_NE(signs[0], signs[1]);
  }
}

// Advection makes the problem unsymmetric but leaves it similar to a symmetric one: its double
// eigenvalue 5 pi^2 + c^2/4 is real, though on a mesh it splits into a pair whose imaginary parts
// are of the size of the mesh's error. The run takes it as the real pair it is, and says nothing.
TEST(Eigen, AnAdvectedMembranesDoubleEigenvalueIsNoComplexPair) {
  WarningsShown view;
  ParsedScript::shown_by = &view;
  SquareProblem run{
      "variables u definitions zero = 0 equations u: del2(u) - 2*dx(u) + lambda*u = 0", 8,
      [](PDEData& problem) {
        problem.controls.modes = 3;
        problem.controls.regrid = false;
      }};
  ParsedScript::shown_by = nullptr;
  run.hold(1, "ZERO", true).start();
  eigensol::do_eigen(run.problem, run);
  ASSERT_GE(run.problem.eigenvalues.size(), 3);
  EXPECT_FALSE(run.job.failed());
  EXPECT_NEAR(run.problem.eigenvalues[1] / (2 * pi * pi + 1), 1, 1e-2);
  EXPECT_NEAR(run.problem.eigenvalues[2] / (5 * pi * pi + 1), 1, 2e-2);
  EXPECT_NEAR(run.problem.eigenvalues[3] / (5 * pi * pi + 1), 1, 2e-2);
  EXPECT_TRUE(view.warnings.empty()) << view.warnings[0];
}

TEST(Eigen, SquareMembraneHasItsExactModes) {
  SquareProblem run{"variables u definitions zero = 0 equations u: del2(u) + lambda*u = 0", 8,
                    [](PDEData& problem) {
                      problem.controls.modes = 4;
                      problem.controls.regrid = false;
                    }};
  run.hold(1, "ZERO", true).start();
  eigensol::do_eigen(run.problem, run);
  const double exact[] = {2, 5, 5, 8};
  ASSERT_GE(run.problem.eigenvalues.size(), 4);
  for (int mode = 1; mode <= 4; ++mode)
    EXPECT_NEAR(run.problem.eigenvalues[mode] / (exact[mode - 1] * pi * pi), 1, 2e-3) << mode;
  EXPECT_FALSE(run.job.failed());
}

// Inverse iteration finds the modes nearest 0. A membrane under a spring force of -30 has modes at
// pi^2 (m^2 + n^2) - 30: the first, -10.26, lies below 0 and the next, 19.35, above, so the modes
// found are not known to be the lowest, and the run says so; written with lambda + 30, the same
// modes lie above 0 and the run has nothing to say.
TEST(Eigen, ModesOnBothSidesOfZeroAreToldToBeTheNearestToIt) {
  for (const auto& [equation, shift, warned] :
       {std::tuple{"u: del2(u) + 30*u + lambda*u = 0", 0.0, true},
        std::tuple{"u: del2(u) + (lambda - 30)*u + 30*u = 0", 30.0, false}}) {
    SCOPED_TRACE(equation);
    WarningsShown view;
    ParsedScript::shown_by = &view;
    SquareProblem run{std::string{"variables u definitions zero = 0 equations "} + equation, 8,
                      [](PDEData& problem) {
                        problem.controls.modes = 3;
                        problem.controls.regrid = false;
                      }};
    ParsedScript::shown_by = nullptr;
    run.hold(1, "ZERO", true).start();
    eigensol::do_eigen(run.problem, run);
    ASSERT_GE(run.problem.eigenvalues.size(), 3);
    const double exact[] = {2 * pi * pi - 30, 5 * pi * pi - 30, 5 * pi * pi - 30};
    for (int mode = 1; mode <= 3; ++mode)
      EXPECT_NEAR(run.problem.eigenvalues[mode] - shift, exact[mode - 1], 0.05) << mode;
    EXPECT_FALSE(run.job.failed());
    if (warned) {
      ASSERT_EQ(view.warnings.size(), 1u);
      EXPECT_EQ(view.warnings[0], eigensol::kModesOfBothSigns);
    } else {
      EXPECT_TRUE(view.warnings.empty()) << view.warnings[0];
    }
  }
}

// Two passes cannot settle modes that start from random vectors: the run keeps what it found, but
// must not end as if the modes were converged.
TEST(Eigen, PassesEndedByTheirLimitFailTheRun) {
  SquareProblem run{"variables u definitions zero = 0 equations u: del2(u) + lambda*u = 0", 8,
                    [](PDEData& problem) {
                      problem.controls.modes = 4;
                      problem.controls.regrid = false;
                      problem.controls.eigen_pass_limit = 1;
                    }};
  run.hold(1, "ZERO", true).start();
  eigensol::do_eigen(run.problem, run);
  ASSERT_GE(run.problem.eigenvalues.size(), 4);
  EXPECT_GT(run.problem.eigenvalues[1], 0);
  EXPECT_TRUE(run.job.failed());
}

// ONEINIT starts every vector alike: the projected pair is singular, its lambdas come out 0, and
// two passes that agree on them must not pass for settled modes.
TEST(Eigen, DependentStartVectorsFailTheRun) {
  SquareProblem run{"variables u definitions zero = 0 equations u: del2(u) + lambda*u = 0", 8,
                    [](PDEData& problem) {
                      problem.controls.modes = 2;
                      problem.controls.regrid = false;
                      problem.controls.oneinit = true;
                    }};
  run.hold(1, "ZERO", true).start();
  eigensol::do_eigen(run.problem, run);
  EXPECT_TRUE(run.job.failed());

  // The same singular pair by itself: the shared null vector gives the first place.
  const DMatrix a{{0.5, 0.5}, {0.5, 0.5}}, b{{0.02, 0.02}, {0.02, 0.02}};
  DVector lambda;
  DMatrix q;
  EXPECT_EQ(eigensol::reduced_eigen(lambda, q, a, b, true, 1), 1);
  EXPECT_NEAR(lambda[2], 25, 1e-9);
}

// Two cells whose corners all lie on the held walls leave only the higher functions free. Their
// first mode, far from 2 pi^2, must not be measured as converged, or the mesh is never refined.
TEST(Eigen, ModeOfAMeshWithoutFreeNodesIsMeasured) {
  SquareProblem run{"variables u definitions zero = 0 equations u: del2(u) + lambda*u = 0", 1,
                    [](PDEData& problem) {
                      problem.controls.modes = 1;
                      problem.controls.regrid = false;
                    }};
  run.hold(1, "ZERO", true).start();
  eigensol::do_eigen(run.problem, run);
  ASSERT_GE(run.problem.eigenvalues.size(), 1);
  EXPECT_GT(std::abs(run.problem.eigenvalues[1] / (2 * pi * pi) - 1), 1e-2);
  EXPECT_GT(run.problem.max_error, 10 * run.problem.controls.errlim);
}

// Fewer free directions than the vectors asked for: the subspace is then that whole space, and
// its modes are the discrete ones whatever the start, with no extra vector turned into an
// eigenvalue of rounding below or among them. Eight cubic cells held on every wall leave 25 free
// values; on the free square of one step a constraint that the mode integrates to zero takes one
// direction from its 16 values; a variable without an eigenvalue term takes none. The seeds are
// ones that gave eigenvalues of rounding.
TEST(Eigen, ASubspaceLargerThanTheFreeDirectionsSettlesOnTheirModes) {
  struct Case {
    const char* text;
    int steps;
    bool held;
    std::vector<double> continuous;  ///< in units of pi^2
    int free;
    std::vector<int> seeds;
  };
  const Case cases[] = {
      {"variables u definitions zero = 0 equations u: del2(u) + lambda*u = 0",
       2,
       true,
       {2, 5, 5, 8},
       25,
       {1, 2, 3, 4, 5, 6}},
      {"variables u equations u: del2(u) + lambda*u = 0 constraints integral(u) = 0",
       1,
       false,
       {1, 1, 2},
       15,
       {12, 31, 32}},
      // A second variable, free on the walls, whose equation has no eigenvalue term: M has no
      // row for it, and its values add no direction to the 25 of u.
      {"variables u v definitions zero = 0 equations u: del2(u) + lambda*u = 0 "
       "v: del2(v) - v + u = 0",
       2,
       true,
       {2, 5, 5, 8},
       25,
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    const auto run_with = [&](int modes, int seed, int subspace) {
      auto run = std::make_unique<SquareProblem>(c.text, c.steps, [&](PDEData& problem) {
        problem.controls.modes = modes;
        problem.controls.subspace = subspace;
        problem.controls.regrid = false;
        problem.job.random.seed(seed);
      });
      if (c.held) run->hold(1, "ZERO", true);
      run->start();
      eigensol::do_eigen(run->problem, *run);
      return run;
    };
    const int modes = static_cast<int>(c.continuous.size());
    for (int seed : c.seeds) {
      const auto run = run_with(modes, seed, 30);
      ASSERT_GE(run->problem.eigenvalues.size(), modes) << c.text << seed;
      // Upper bounds on the membrane's, and near them; the sweep's solves stop at their tolerance.
      for (int mode = 1; mode <= modes; ++mode)
        EXPECT_NEAR(run->problem.eigenvalues[mode] / (c.continuous[mode - 1] * pi * pi), 1.05, 0.05)
            << c.text << " seed " << seed << " mode " << mode;
      EXPECT_FALSE(run->job.failed()) << c.text << " seed " << seed;
    }
    // More modes than the free directions, in a subspace that all the unknowns could hold.
    try {
      run_with(c.free + 1, 1, c.free + 1);
      FAIL() << c.text;
    } catch (const RTException& fault) {
      EXPECT_NE(
          fault.message.find(format_text("MODES = %d asks for more modes than the %d free unknowns",
                                         c.free + 1, c.free)),
          std::string::npos)
          << fault.message;
    }
  }
}

// A script whose equations are lost has no set of equations to solve: the run says so.
TEST(Eigen, AScriptWithoutEquationsFailsWithAMessage) {
  SquareProblem run{"variables u definitions zero = 0", 2, [](PDEData& problem) {
                      problem.controls.modes = 2;
                      problem.controls.regrid = false;
                    }};
  run.hold(1, "ZERO", true).start();
  const RTException fault =
      testing_support::raised_by([&] { eigensol::do_eigen(run.problem, run); });
  EXPECT_NE(fault.message.find("no EQUATIONS"), std::string::npos) << fault.message;
}

// A global variable whose equation holds the eigenvalue brings its own mode, lambda = 30/2, among
// those of the field, which are (n pi)^2 + (m pi)^2 with u held on x = 0 and x = 1 alone.
TEST(Eigen, GlobalEquationTakesItsEigenvalueTermsToTheMassSide) {
  SquareProblem run{
      "variables u global variables g definitions zero = 0 equations "
      "u: del2(u) + lambda*u = 0 g: 30*g = lambda*2*g",
      8, [](PDEData& problem) {
        problem.controls.modes = 3;
        problem.controls.regrid = false;
      }};
  run.hold(1, "ZERO", false).start();
  eigensol::do_eigen(run.problem, run);
  ASSERT_GE(run.problem.eigenvalues.size(), 3);
  EXPECT_NEAR(run.problem.eigenvalues[1] / (pi * pi), 1, 2e-3);
  // That mode is exact on any mesh. What is left is the subspace iteration's, which ends once the
  // eigenvalues change by less than a tenth of XERRLIM and starts from random vectors: some 1e-7.
  EXPECT_NEAR(run.problem.eigenvalues[2] / 15, 1, 1e-5);
  EXPECT_NEAR(run.problem.eigenvalues[3] / (2 * pi * pi), 1, 2e-3);
  EXPECT_FALSE(run.job.failed());
}

}  // namespace
}  // namespace quorvex
