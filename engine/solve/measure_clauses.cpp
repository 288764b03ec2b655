// The measures that a script asks for with RESOLVE and FRONT.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/trace.h"
#include "engine/solve/fit_evaluation.h"
#include "engine/solve/integrals.h"
#include "engine/solve/measure.h"
#include "engine/solve/projection.h"

namespace quorvex::measure {
namespace {

enum ResolveType { signed_mean, absolute_mean, root_mean_square };

struct Misfit {
  double mean = 0;  ///< of the expression
  double error = 0;
};

/// Compares the record's projection with its expression in the evaluator's cell.
Misfit cell_misfit(const FitRecord& record, Evaluator& evaluator, int type, DVector& local) {
  Element& element = evaluator.element;
  element.gather_into(local, record.values);
  const TreeNode* weight = record.second_trees.find(element.region);
  Misfit sums;
  for (Locator& point : evaluator.cell_points) {
    evaluator.current_point = &point;
    const double exact = evaluator.eval_in_context(record.region_trees[element.region]);
    const double w = weight ? evaluator.eval_in_context(weight) : 1;
    const double gap = point.interpolate(local) - exact;
    sums.mean += point.weight * exact;
    sums.error += point.weight * (type == root_mean_square ? gap * gap * w * w
                                  : type == absolute_mean  ? std::abs(gap) * w
                                                           : gap * w);
  }
  evaluator.current_point = &element.locator;
  const double error = std::abs(sums.error / element.quad_measure);
  return {sums.mean / element.quad_measure, type == root_mean_square ? std::sqrt(error) : error};
}

double resolve_clause(PDEData& problem, FitRecord& record, Evaluator& evaluator) {
  CompMesh& mesh = problem.mesh;
  fit::validate_fits(problem, record.fit_dependencies, evaluator);
  DVector errors(mesh.cells()), local(mesh.basis->Ndof);
  double low = large_value, high = -large_value;
  // The expression may jump from one material to the next, which is no error.
  for (int material = 1; material <= problem.domain->materials; ++material) {
    const fit::Projection projection{problem, evaluator, {.selector = -material}};
    projection.fit(record.values, evaluator, record.region_trees, problem.job.pool);
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell) || mesh.CELLMAT[cell] != material) continue;
      fit::enter_cell(mesh, evaluator, cell);
      const Misfit misfit = cell_misfit(record, evaluator, problem.controls.resolvetype, local);
      errors[cell] = misfit.error;
      low = std::min(low, misfit.mean);
      high = std::max(high, misfit.mean);
      if (cell % 4096 == 0) problem.tick();
    }
  }
  // The means of a constant differ by rounding only, which is no range.
  const double level = std::max(std::abs(low), std::abs(high));
  const double range = high - low > 1e-10 * level ? high - low : std::max(level, 1.0);
  double largest = 0;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    mesh.MEASURE[cell] = std::max(mesh.MEASURE[cell], errors[cell] / range);
    largest = std::max(largest, errors[cell] / range);
  }
  return largest;
}

}  // namespace

double resolve(PDEData& problem, Evaluator& evaluator) {
  TraceScope trace{"measure::resolve"};
  const FitNumbers& clauses = problem.formulas.resolve_list;
  problem.job.view.start_progress("Test Resolve", static_cast<int>(clauses.size()));
  double largest = 0;
  for (int number : clauses) {
    largest = std::max(largest, resolve_clause(problem, problem.formulas.fits[number], evaluator));
    problem.job.view.increment_progress();
  }
  problem.job.view.idle_progress();
  return largest;
}

double map_fronts(PDEData& problem, Evaluator& evaluator) {
  TraceScope trace{"measure::map_fronts"};
  CompMesh& mesh = problem.mesh;
  Element& element = evaluator.element;
  double squares = 0;
  int crossed = 0;
  for (int number : problem.formulas.front_list) {
    const FitRecord& record = problem.formulas.fits[number];
    fit::validate_fits(problem, record.fit_dependencies, evaluator);
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell)) continue;
      mesh.load_cell(element, cell);
      double low = large_value, high = -large_value;
      for (const LocalCoord& at : mesh.basis->nodal) {
        element.locator.move_to(at);
        const double value = evaluator.eval_in_context(record.region_trees[element.region]);
        low = std::min(low, value);
        high = std::max(high, value);
      }
      if (high <= 0 || low >= 0) continue;
      element.locator.move_to_centroid();
      const Tree& width = record.second_trees[element.region];
      const double delta = evaluator.eval_in_context(width);
      if (delta == 0) Parse_Error_node(width, "Divide by Zero");
      const double excess = (high - low) * problem.controls.xerrlim / delta;
      mesh.MEASURE[cell] = std::hypot(mesh.MEASURE[cell], excess);
      squares += excess * excess;
      ++crossed;
    }
  }
  return crossed > 0 ? std::sqrt(squares / crossed) : 0;
}

}  // namespace quorvex::measure
