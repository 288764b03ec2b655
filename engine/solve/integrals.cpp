#include "engine/solve/integrals.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "baselib/runtime/trace.h"
#include "baselib/runtime/worker_pool.h"
#include "engine/analysis/problem_context.h"

namespace quorvex::fit {
namespace {

void clear_results(const PDEData& problem, FitRecord& record) {
  record.value = 0;
  record.array_results.resize_all(problem.var_count(), 1);
  record.array_results.fill(0.0);
  record.vector_results.create(kTimeDirection);
}

/// Fewer cells are not worth waking the workers for.
constexpr int kFewestCellsForThreads = 2048;

/// Calls visit(sum, tree) for the region's integrand, for its rate, and for its derivatives by the
/// global variables, with the result of the record that each adds to.
template <class Visit>
void visit_terms(const PDEData& problem, FitRecord& record, int region, Visit visit) {
  visit(record.value, *record.region_trees[region]);
  if (const TreeNode* rate = nonzero_tree(record.vector_trees, region, kTimeDirection))
    visit(record.vector_results[kTimeDirection], *rate);
  for (int g = problem.nvars + 1; g <= problem.var_count(); ++g)
    if (const TreeNode* slope = nonzero_tree(record.array_trees, region, g))
      visit(record.array_results[g][1], *slope);
}

/// Adds integrate(tree) for each term of the region.
template <class Integrate>
void add_terms(const PDEData& problem, FitRecord& record, int region, Integrate integrate) {
  visit_terms(problem, record, region,
              [&](double& sum, const TreeNode& tree) { sum += integrate(tree); });
}

template <class Visit>
void for_selected_cells(const PDEData& problem, const FitRecord& record, Visit visit) {
  const CompMesh& mesh = problem.mesh;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (cell % 256 == 0) problem.test_interrupt();
    if (mesh.cell_live(cell) && record.region_set[mesh.CELLREG[cell]]) visit(cell);
  }
}

/// Lets JUMP see the far side of a contact: each point is tied to the one at the same position.
void link_far_side(const CompMesh& mesh, Evaluator& near, Evaluator& far, int cell, int side) {
  const int far_side = mesh.facing_side(cell, side);
  mesh.load_cell(far.element, -mesh.NABOR[cell][side]);
  far.side_quadrature(far_side);
  RulePoints& candidates = far.side_points[far_side];
  for (Locator& point : near.side_points[side])
    point.neighbour = std::min_element(
        candidates.begin(), candidates.end(), [&](const Locator& a, const Locator& b) {
          return norm(a.point - point.point) < norm(b.point - point.point);
        });
}

}  // namespace

void do_volint(PDEData& problem, FitRecord& record, Evaluator& evaluator,
               ServiceThreadVector* pool) {
  TraceScope trace{"fit::do_volint"};
  clear_results(problem, record);
  const CompMesh& mesh = problem.mesh;
  if (worker_count(pool) < 2 || mesh.cells() < kFewestCellsForThreads) {
    return for_selected_cells(problem, record, [&](int cell) {
      enter_cell(mesh, evaluator, cell);
      add_terms(problem, record, evaluator.element.region,
                [&](const TreeNode& tree) { return evaluator.cell_integral(tree, true); });
    });
  }
  // The cells' integrals are found on the pool and added here in the order of the cells, so each
  // sum is the one that a single thread makes.
  const int terms = 2 + problem.var_count() - problem.nvars;
  std::vector<double> parts(static_cast<std::size_t>(mesh.cells()) * terms);
  std::vector<int> regions(mesh.cells() + 1);
  parallel_for_chunks(pool, mesh.cells(), "fit::do_volint", [&](int first, int last) {
    EvaluatorLease own{evaluator.source(), mesh, evaluator.solution, evaluator.time};
    for (int cell = first; cell <= last; ++cell) {
      if (cell % 256 == 0) problem.test_interrupt();
      if (!mesh.cell_live(cell) || !record.region_set[mesh.CELLREG[cell]]) continue;
      enter_cell(mesh, *own, cell);
      regions[cell] = own->element.region;
      double* part = &parts[static_cast<std::size_t>(cell - 1) * terms];
      visit_terms(problem, record, regions[cell],
                  [&](double&, const TreeNode& tree) { *part++ = own->cell_integral(tree, true); });
    }
  });
  for_selected_cells(problem, record, [&](int cell) {
    const double* part = &parts[static_cast<std::size_t>(cell - 1) * terms];
    add_terms(problem, record, regions[cell], [&](const TreeNode&) { return *part++; });
  });
}

void do_surfint(PDEData& problem, FitRecord& record, Evaluator& evaluator) {
  TraceScope trace{"fit::do_surfint"};
  const CompMesh& mesh = problem.mesh;
  const BitVector& selected = mesh.dimension == 3 ? record.face_set : record.side_set;
  EvaluatorLease far{source_of(problem), mesh, evaluator.solution, evaluator.time};
  clear_results(problem, record);
  for_selected_cells(problem, record, [&](int cell) {
    for (int side = 1; side <= mesh.corners(); ++side) {
      const int id = mesh.cell_side_bdid(cell, side), nabor = mesh.NABOR[cell][side];
      if (id <= 0 || !selected[id]) continue;
      mesh.load_cell(evaluator.element, cell);
      evaluator.side_quadrature(side);
      const bool contact = nabor < 0 && (mesh.SIDEFLAGS[mesh.SIDIX[cell][side]] & SideFlag::jump);
      if (contact) link_far_side(mesh, evaluator, *far, cell, side);
      // A side between two selected regions is met once from each of them; across a contact the
      // far cell is the one the jump links to.
      const int far_cell = nabor > 0 ? nabor : contact ? -nabor : 0;
      const bool met_twice = far_cell > 0 && record.region_set[mesh.CELLREG[far_cell]];
      add_terms(problem, record, evaluator.element.region, [&](const TreeNode& tree) {
        return (met_twice ? 0.5 : 1) * evaluator.side_integral(tree, side, true);
      });
      for (Locator& point : evaluator.side_points[side]) point.neighbour = nullptr;
    }
  });
}

void do_lump(PDEData& problem, FitRecord& record, Evaluator& evaluator, ServiceThreadVector* pool) {
  TraceScope trace{"fit::do_lump"};
  const CompMesh& mesh = problem.mesh;
  record.values.resize(mesh.cells());
  const auto partial_lump = [&](Evaluator& own, int first, int last) {
    for (int cell = first; cell <= last; ++cell) {
      if (!mesh.cell_live(cell)) continue;
      enter_cell(mesh, own, cell);
      record.values[cell] = own.cell_integral(record.region_trees[own.element.region], true) /
                            own.element.quad_measure;
    }
  };
  if (!pool) return partial_lump(evaluator, 1, mesh.cells());
  parallel_for(pool, mesh.cells(), "dolumpthread", [&](int first, int last, int) {
    EvaluatorLease own{evaluator.source(), mesh, evaluator.solution, evaluator.time};
    partial_lump(*own, first, last);
  });
}

void find_minmax(PDEData& problem, FitRecord& record, Evaluator& evaluator) {
  TraceScope trace{"fit::find_minmax"};
  const double sign = record.op == Op::globalmax ? 1 : -1;
  Element& element = evaluator.element;
  record.value = -sign * 1e300;
  for_selected_cells(problem, record, [&](int cell) {
    problem.mesh.load_cell(element, cell);
    const TreeNode* mask = record.second_trees.find(element.region);
    for (int slot = 1; slot <= element.NCOF; ++slot) {
      element.locator.move_to(problem.mesh.dof_coords(slot, cell));
      if (mask && evaluator.eval_in_context(mask) == 0) continue;
      const double value = evaluator.eval_in_context(record.region_trees[element.region]);
      if (sign * value <= sign * record.value || std::isnan(record.value)) continue;
      record.value = value;
      record.location = element.locator.point;
    }
  });
}

void track_extreme(FitRecord& record, Evaluator& evaluator) {
  evaluator.element.cell = evaluator.element.region = 0;
  const double value = evaluator.eval_in_context(record.general_tree);
  if (record.op == Op::timemax ? value <= record.value : value >= record.value) return;
  record.value = value;
  record.extreme_time = evaluator.time;
}

void evalat(PDEData& problem, FitRecord& record, Evaluator& evaluator) {
  TraceScope trace{"fit::evalat"};
  const Tree& where = record.second_expression;
  if (!where || where->op != Op::pointval) Parse_Error_node(where, "Coordinate Point Expected");
  DPoint3 point{};
  evaluator.eval_point(point, where, problem.dimension);
  Element& element = evaluator.element;
  const int found = problem.mesh.finder.find_cell(element, point, true, 0.01);
  if (found < 0 && element.locator.min_coord(problem.dimension) < -0.1) {
    std::fprintf(thread_context().out, "FIND_CELL(%g,%g,%g) = %d ", point.x, point.y, point.z,
                 found);
    element.locator.print_coords(thread_context().out, problem.dimension, "AC", "\n");
    Parse_Error(record.position, format_text("Evaluation point(%g,%g,%g) is outside domain",
                                             point.x, point.y, point.z));
  }
  clear_results(problem, record);
  record.found_cell = std::abs(found);
  if (found == 0) return;
  const int region = element.region;
  record.value = evaluator.eval_in_context(record.region_trees[region]);
  for (int u = 1; u <= problem.var_count(); ++u) {
    const TreeNode* slope = nonzero_tree(record.array_trees, region, u);
    if (slope && u <= problem.nvars) evaluator.eval_basis_array(record.array_results[u], slope);
    if (slope && u > problem.nvars) record.array_results[u][1] = evaluator.eval_in_context(slope);
  }
  for (int d = 1; d <= kTimeDirection; ++d)
    record.vector_results[d] =
        evaluator.eval_in_context(nonzero_tree(record.vector_trees, region, d));
}

}  // namespace quorvex::fit
