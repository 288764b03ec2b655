// Problems for the tests of plot grids: a script meshed and solved as a job would, or the unit
// square with a regular mesh, and plot grid records made by hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/analysis/analyze.h"
#include "engine/meshgen/step/mesh_step.h"
#include "engine/plot/grid/plot_data.h"
#include "engine/plot/grid/plot_grid.h"
#include "engine/problem/run_setup.h"
#include "engine/solve/initial_values.h"
#include "engine/solve/steady.h"
#include "tests/engine/script/parsed_script.h"
#include "tests/engine/solve/square_problem.h"

namespace quorvex {

/// A whole script, BOUNDARIES included, meshed by the mesh generator and solved.
class MeshedScript : public ParsedScript, public SolveHooks {
 public:
  explicit MeshedScript(const std::string& text) : ParsedScript(text) {
    EXPECT_TRUE(error.empty()) << error << text;
    problem.controls.regrid_in_force = false;
    control::apply_selects(problem);
    control::order_selection(problem);
    control::sizes(problem);
    problem.geometry_order = problem.domain_spec.curved && problem.order_in_force > 1 ? 2 : 1;
    problem.mesh.set_basis(problem.dimension, problem.order_in_force, problem.geometry_order);
    build_mesh(problem, TransferredMeshes{}, MeshPictures::none());
    problem.region_count = problem.domain->regions.size();
    problem.mesh.set_basis(problem.dimension, problem.order_in_force, problem.geometry_order);
    problem.mesh.mesh_bounds();
    control::ulinks(problem);
    problem.mesh.build_coefficients();
    analyze_eq(problem);
    problem.mesh.set_materials();
    problem.select_quadrature();
    if (problem.unknown_count() > 0) {
      InitialVal::initial_val(problem, *this, 0);
      cgsolve::ss_shell(problem, *this, problem.solve_list);
    }
  }
};

/// A tree that stands for a definition of the script, in every compartment.
inline TreeVector definition(const ParsedScript& script, const std::string& name, int regions) {
  TreeVector trees;
  for (int r = 1; r <= std::max(regions, 1); ++r)
    trees.push(trees::new_node(Op::param, script.symbol(name).index));
  return trees;
}

/// A plot grid record of the problem, as the parser leaves it.
inline PlotGrid& new_grid(PDEData& problem, std::deque<PlotGrid>& grids, int points) {
  const int number = problem.plot_grids.push();
  problem.plot_grids[number].init(number, points, true, {});
  return grids.emplace_back(problem, problem.plot_grids[number]);
}

/// The grid's values of a definition.
inline DVector values_of(ParsedScript& script, PlotGrid& grid, const std::string& name) {
  EvaluatorLease evaluator{source_of(script.problem), script.problem.mesh,
                           &script.problem.solution(), 0};
  DVector values;
  ValueRange range;
  EXPECT_TRUE(build_contour_data(
      grid, values, range, definition(script, name, script.problem.mesh.domain->regions.size()),
      *evaluator));
  return values;
}

}  // namespace quorvex
