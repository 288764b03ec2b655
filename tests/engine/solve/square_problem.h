// A script without BOUNDARIES, solved on the unit square with a regular mesh.
#pragma once

#include "engine/analysis/analyze.h"
#include "engine/problem/run_setup.h"
#include "engine/solve/fit_evaluation.h"
#include "engine/solve/initial_values.h"
#include "engine/solve/steady.h"
#include "tests/engine/script/parsed_script.h"

namespace quorvex {

/// Region 1 is the square and region 2 its right half, "east"; path 3, "wall", lies between them.
/// Refining doubles the cells along each axis.
class SquareProblem : public ParsedScript, public SolveHooks {
 public:
  /// `preset` sets what the script would SELECT.
  explicit SquareProblem(const std::string& text, int steps = 4,
                         const std::function<void(PDEData&)>& preset = {})
      : ParsedScript(text, "test.pde", preset), steps_(steps) {
    EXPECT_TRUE(error.empty() || error == "No Time Range Has been Specified") << error << text;
    problem.controls.regrid_in_force = false;
    draw_region("", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    draw_region("east", {{0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0.5, 0}});
    draw_region("wall", {{0.5, 0}, {0.5, 1}}, RegionKind::featurereg);
    shape_.phoney_sheets();
    shape_.build_2d_domain({.variables = problem.nvars, .map_point = {}, .same_parameters = {}});
  }

  /// Holds a variable at a definition's value on the walls x = 0 and x = 1, or on all four.
  SquareProblem& hold(int variable, const std::string& definition, bool all_walls) {
    bcs& table = *shape_.conditions;
    LVector list(problem.nvars);
    list[variable] = table.find_or_add_bc(trees::new_node(Op::param, symbol(definition).index),
                                          BcKind::value, variable, 0);
    for (edge& line : shape_.edges) {
      const bool upright =
          shape_.joints[line.joint1].position.x == shape_.joints[line.joint2].position.x;
      if (line.live() && !(line.left && line.right) && (all_walls || upright))
        line.tag = table.merge_tags(line.tag, table.find_or_add_tag(list), {});
    }
    return *this;
  }

  /// Meshes, analyses and sets the initial values.
  SquareProblem& start() {
    const bool regrid = problem.controls.regrid_in_force;
    control::order_selection(problem);
    control::sizes(problem);
    problem.controls.regrid_in_force = regrid;
    problem.select_quadrature();
    control::ulinks(problem);
    build_mesh();
    analyze_eq(problem);
    InitialVal::initial_val(problem, *this, 0);
    return *this;
  }

  SquareProblem& solve() {
    start();
    cgsolve::ss_shell(problem, *this, problem.solve_list);
    return *this;
  }

  /// A definition that needs no location.
  double report(const std::string& name) {
    return ProblemContext{problem}.evaluate(trees::new_node(Op::param, symbol(name).index));
  }

  int refine(int, bool, double, double) override {
    steps_ *= 2;
    build_mesh();
    return ++refinements;
  }

  int refinements = 0;

 private:
  void draw_region(const char* name, const std::vector<DPoint>& path,
                   RegionKind kind = RegionKind::includereg) {
    Region& region = shape_.regions[shape_.new_region(kind)];
    region.name = name;
    region.loops.push(shape_.new_loop());
    for (std::size_t i = 1; i < path.size(); ++i)
      shape_.add_edge(shape_.loops.size(),
                      shape_.make_line_edge(shape_.add_joint(path[i - 1].x, path[i - 1].y),
                                            shape_.add_joint(path[i].x, path[i].y)));
  }

  void build_mesh() {
    CompMesh& mesh = problem.mesh;
    mesh.clear_mesh();
    mesh.set_basis(2, problem.order_in_force, 1);
    for (int j = 0; j <= steps_; ++j)
      for (int i = 0; i <= steps_; ++i) mesh.new_node({1.0 * i / steps_, 1.0 * j / steps_, 0});
    for (int j = 0; j < steps_; ++j)
      for (int i = 0; i < steps_; ++i) {
        const int a = j * (steps_ + 1) + i + 1, b = a + steps_ + 1, region = 2 * i < steps_ ? 1 : 2;
        mesh.new_cell2(a, a + 1, b + 1, region);
        mesh.new_cell2(b + 1, b, a, region);
      }
    mesh.resolve_nabors();
    mesh.build_side_lists(true);
    for (int side = 1; side <= mesh.sides(); ++side) {
      const auto [a, b] = mesh.side_end_nodes(side);
      for (int e = 1; e <= shape_.edges.size(); ++e) {
        const edge& line = shape_.edges[e];
        if (!line.live() || line.edge_distance((mesh.POS[a] + mesh.POS[b]) / 2) > 1e-9) continue;
        mesh.SBDID[side] = e;
        mesh.SIDEKIND[side] = 2;
      }
    }
    mesh.set_materials();
    mesh.mesh_bounds();
    mesh.build_coefficients();
  }

  DomainSpec& shape_ = problem.domain_spec;
  int steps_;
};

}  // namespace quorvex
