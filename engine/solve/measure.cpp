#include "engine/solve/measure.h"

#include <algorithm>
#include <cmath>

#include "baselib/linalg/norm_accumulator.h"
#include "baselib/runtime/date_time.h"
#include "baselib/runtime/trace.h"
#include "engine/analysis/problem_context.h"
#include "engine/solve/fit_evaluation.h"

namespace quorvex::measure {
namespace {

// A field that starts at zero, with zero on its boundaries, is the usual case: a body heated from
// rest. The clause's form follows, by the name declared: a part of a COMPLEX, VECTOR or ARRAY
// variable takes its clause from the whole.
[[noreturn]] void unknown_range(const Variable& variable) {
  const std::string& name = variable.whole.empty() ? variable.name : variable.whole;
  Parse_Error(variable.location,
              "Variable has unknown range\nProvide a Threshold clause ()\nto quantify error "
              "estimates.\nGive " +
                  name +
                  " a THRESHOLD where it is declared, the smallest size of it that matters: " +
                  name + "(THRESHOLD = 0.01), say.");
}

void get_urange(PDEData& problem, const SolutionSet& solution) {
  const CompMesh& mesh = problem.mesh;
  // The scale that each field's own values give, before a vanished field takes its peak; -1 for a
  // field of unknown range.
  DVector own(problem.nvars);
  for (int v = 1; v <= problem.nvars; ++v) {
    double sum = 0, low = 1e300, high = -1e300;
    int count = 0;
    for (int node = 1; node <= mesh.nodes(); ++node) {
      if (!mesh.node_live(node)) continue;
      const double u = solution.values[v][mesh.NODECOF[node]];
      sum += std::abs(u);
      low = std::min(low, u);
      high = std::max(high, u);
      ++count;
    }
    Variable& variable = problem.variables[v];
    variable.mean = sum / std::max(count, 1);
    const double range =
        std::max(high - low, variable.threshold_given ? variable.threshold : 0.1 * variable.mean);
    const bool unknown = !variable.threshold_given && range < kNoRange &&
                         variable.mean < kNoRange && variable.has_time_derivative &&
                         !problem.solving_initial;
    // A field that has decayed away keeps the scale it had; only one that never had values is
    // beyond measure.
    if (unknown && variable.known_scale == 0) unknown_range(variable);
    own[v] = unknown ? -1 : std::max(variable.mean * problem.controls.xerrlim, range);
    variable.scale = unknown ? variable.known_scale : own[v];
  }
  double largest = 0;
  for (int v = 1; v <= problem.nvars; ++v) {
    Variable& variable = problem.variables[v];
    const bool time_field = variable.has_time_derivative && !problem.solving_initial;
    const bool unknown = own[v] < 0;
    if (own[v] > 0) {
      // A steady field that the solve takes to zero would otherwise be measured by its rounding.
      double others = 0;
      for (int w = 1; w <= problem.nvars; ++w)
        if (w != v) others = std::max(others, own[w]);
      // One that was always this small keeps its own size: its units alone may make it so.
      if (!variable.threshold_given && !time_field &&
          own[v] < kRoundingShare * variable.peak_scale && own[v] < kNegligibleShare * others)
        variable.scale = variable.peak_scale;
      variable.peak_scale = std::max(variable.peak_scale, variable.scale);
    }
    if (variable.scale == 0) variable.scale = 1;
    if (!unknown) variable.known_scale = std::max(variable.known_scale, variable.scale);
    largest = std::max(largest, variable.scale);
  }
  for (int v = 1; v <= problem.nvars && problem.eigen_mode(); ++v)
    problem.variables[v].scale = largest;
}

void get_grange(PDEData& problem, const SolutionSet& solution) {
  for (int g = 1; g <= problem.nglobals; ++g) {
    Variable& variable = problem.variables[problem.nvars + g];
    variable.mean = std::abs(solution.global_values[g]);
    variable.scale = std::max(variable.mean, variable.threshold);
    if (variable.scale != 0) {
      variable.known_scale = std::max(variable.known_scale, variable.scale);
      continue;
    }
    if (problem.time_dependent && !problem.solving_initial && variable.known_scale == 0)
      unknown_range(variable);
    variable.scale = variable.known_scale > 0 ? variable.known_scale : 1;
  }
}

/// One worker's estimates. It writes only the entries of its own cells.
class CellErrors {
 public:
  CellErrors(PDEData& problem, const SolutionSet& solution, double weight, DVector2& errors)
      : problem_(problem),
        mesh_(problem.mesh),
        evaluator_(source_of(problem), mesh_, &solution, problem.current_time()),
        weight_(weight),
        errors_(errors) {
    for (int v : problem.active_vars) {
      if (v > problem.nvars) continue;
      const bool by_residual = problem.controls.error_measure == ErrorMeasure::galerkin ||
                               problem.order_in_force == 1 || problem.variables[v].order == 1;
      (by_residual ? galerkin_ : curvature_).push_back(v);
    }
  }

  /// Returns the size of the cell.
  double measure(int cell) {
    Element& element = evaluator_->element;
    mesh_.load_cell(element, cell);
    for (int v : curvature_) errors_[v][cell] = curvature_error(v);
    if (galerkin_.empty()) return std::abs(element.locator.cell_area(mesh_.dimension));
    galerkin_errors(cell);
    return std::abs(element.quad_measure);
  }

 private:
  /// How much the highest-order functions contribute.
  double curvature_error(int v) const {
    const Element& element = evaluator_->element;
    const Variable& variable = problem_.variables[v];
    const DVector& values = evaluator_->solution->values[v];
    double top = 0, all = 0;
    int top_count = 0;
    for (int slot = 1; slot <= element.NCOF; ++slot) {
      const double c = values[element.COF[slot]];
      all += c * c;
      if (mesh_.basis->layout[slot].level() != variable.order) continue;
      top += c * c;
      ++top_count;
    }
    if (top == 0) return 0;
    const Controls& controls = problem_.controls;
    return std::sqrt(top / element.NCOF) * controls.error_weight /
           std::max(controls.error_threshold * variable.scale, std::sqrt(all / top_count));
  }

  /// The change of the coefficients that would take away the residual against bubble functions.
  void galerkin_errors(int cell) {
    Evaluator& evaluator = *evaluator_;
    const int region = evaluator.element.region;
    present_.clear();
    bool linear = false;
    for (int v : galerkin_) {
      if (!evaluator.source().variable_exists(v, region)) continue;
      present_.push_back(v);
      linear |= problem_.variables[v].order == 1;
    }
    const int n = static_cast<int>(present_.size());
    evaluator.cell_quadrature(&error_basis(mesh_.dimension));
    if (n == 0) return;
    residuals_.resize(n);
    for (int e = 1; e <= n; ++e) residuals_[e] = rms_residual(equation(e), region);
    // A bubble does not feel the diffusion of a linear field; the field's own functions do.
    if (linear) evaluator.cell_quadrature();
    fill_response(region);

    gram_.mult_nt(response_, response_);
    if (n > 1 && root_.inverse_root(gram_, 1, current_matrix_workspace())) {
      root_.mult_vector(changes_, residuals_);
    } else {
      changes_.resize(n);
      for (int e = 1; e <= n; ++e)
        changes_[e] = gram_(e, e) > 0 ? residuals_[e] / std::sqrt(gram_(e, e)) : 0;
    }
    for (int e = 1; e <= n; ++e) {
      const int v = present_[e - 1];
      const double bend = problem_.variables[v].order == 1 ? kink_error(v, cell) : 0;
      errors_[v][cell] = std::max(std::abs(changes_[e]), bend) / problem_.variables[v].scale;
    }
  }

  const EquationRecord& equation(int e) const {
    return problem_.formulas.equations[problem_.equation_of(present_[e - 1])];
  }

  /// Row e: how strongly equation e answers to each coefficient, as the RMS over its test
  /// functions.
  void fill_response(int region) {
    const int n = static_cast<int>(present_.size()), functions = evaluator_->element.NCOF;
    response_.resize(n, n * functions);
    for (int e = 1; e <= n; ++e)
      for (int u = 1; u <= n; ++u) {
        const TreeNode* space = nonzero_tree(equation(e).space_jacobian, region, present_[u - 1]);
        const TreeNode* time = nonzero_tree(equation(e).time_jacobian, region, present_[u - 1]);
        evaluator_->cell_jacobian(block_, space ? space : time);
        if (space && time) {
          evaluator_->cell_jacobian(time_block_, time);
          block_.add(time_block_);
        }
        for (int j = 1; j <= functions; ++j) {
          double squares = 0;
          for (int i = 1; i <= block_.rows; ++i) squares += block_(i, j) * block_(i, j);
          response_(e, (u - 1) * functions + j) = std::sqrt(squares / block_.rows);
        }
      }
  }

  double rms_residual(const EquationRecord& equation, int region) {
    BasisArray total(evaluator_->point_basis_count), part;
    const auto add = [&](const TreeVector& trees, double factor) {
      const TreeNode* tree = trees.find(region);
      if (!tree || tree->op == Op::realzero) return;
      evaluator_->integrate_basis_array(part, tree);
      for (int i = 1; i <= total.size(); ++i) total[i] += factor * part[i];
    };
    add(equation.galerkin, 1);
    add(equation.source, -weight_);
    if (!problem_.solving_initial) add(equation.time_galerkin, 1);
    double squares = 0;
    for (double r : total) squares += r * r;
    return std::sqrt(squares / total.size());
  }

  /// Inside a cell a linear field satisfies Laplace's equation however wrong it is; its error shows
  /// in the kinks between cells. Carried on to a neighbour's far corner it misses by about h^2 u'',
  /// which is eight times the error of interpolation.
  double kink_error(int v, int cell) const {
    const DVector& values = evaluator_->solution->values[v];
    const auto corner = [&](int k) { return mesh_.corner(cell, k); };
    double largest = 0;
    for (int side = 1; side <= mesh_.corners(); ++side) {
      const int nabor = mesh_.NABOR[cell][side];
      if (nabor <= 0 || mesh_.cell_side_bdid(cell, side) > 0) continue;
      const int far = mesh_.NODIX[nabor][mesh_.facing_side(cell, side)];
      LocalCoord at;
      if (mesh_.dimension == 1)
        at = LocalCoord::on_line((corner(2).x - mesh_.POS[far].x) / (corner(2).x - corner(1).x));
      else if (mesh_.dimension == 2)
        at.triangle_coords(corner(1), corner(2), corner(3), mesh_.POS[far]);
      else
        at.tetra_coords(corner(1), corner(2), corner(3), corner(4), mesh_.POS[far]);
      double miss = values[mesh_.NODECOF[far]];
      for (int k = 1; k <= mesh_.corners(); ++k)
        miss -= at[k] * values[mesh_.NODECOF[mesh_.NODIX[cell][k]]];
      // A larger neighbour answers for its own length.
      largest = std::max(largest, std::abs(miss) / std::max(at[side] * at[side], 1.0));
    }
    return largest / 8;
  }

  PDEData& problem_;
  const CompMesh& mesh_;
  EvaluatorLease evaluator_;
  double weight_;
  DVector2& errors_;
  std::vector<int> galerkin_, curvature_, present_;
  DMatrix block_, time_block_, response_, gram_, root_;
  DVector residuals_, changes_;
};

void build_measure(PDEData& problem, const SolutionSet& solution, DVector& sizes, DVector2& errors,
                   double weight) {
  const CompMesh& mesh = problem.mesh;
  JobView& view = problem.job.view;
  view.start_progress("Measure Error", mesh.cells());
  // The estimates evaluate the equations; those that draw random numbers go in the cells' order.
  parallel_for(
      problem.job.pool, mesh.cells(), "build_measure",
      [&](int first, int last, int) {
        CellErrors estimates{problem, solution, weight, errors};
        for (int cell = first; cell <= last; ++cell) {
          if (mesh.cell_live(cell)) sizes[cell] = estimates.measure(cell);
          if (cell % 4096 != 0) continue;
          view.increment_progress(4096);
          problem.tick();
        }
      },
      !problem.formulas.draws_random);
  view.idle_progress();
}

/// Cells below this size count for less.
double reference_size(PDEData& problem, const DVector& sizes) {
  CompMesh& mesh = problem.mesh;
  mesh.rms_cell_size = std::sqrt(sizes.selfdot() / std::max(mesh.live_cells(), 1));
  constexpr double kSimplexShare[] = {0, 1, 1.0 / 2, 1.0 / 6};
  const double whole =
      std::pow(problem.domain->size(), mesh.dimension) * kSimplexShare[mesh.dimension];
  if (mesh.rms_cell_size <= 0) return whole;
  return std::min(whole, mesh.rms_cell_size / 2) * problem.controls.areaweight;
}

}  // namespace

void get_range(PDEData& problem, const SolutionSet& solution) {
  get_urange(problem, solution);
  get_grange(problem, solution);
}

double measure_ss(PDEData& problem, const SolutionSet& solution, bool accumulate,
                  const NVector& sets, double weight) {
  TraceScope trace{"measure::measure_ss"};
  const auto start = elapsed_ms(0);
  CompMesh& mesh = problem.mesh;
  const int enorm = problem.controls.enorm;
  NormAccumulator norm{enorm >= 0 && enorm <= 4 ? 1 << enorm : 0};
  get_range(problem, solution);
  {
    const EvaluatorLease state{source_of(problem), mesh, &solution, problem.current_time()};
    fit::validate_fits(problem, problem.formulas.main_fits, *state);
  }
  bool nonlinear = false;
  problem.select_solve_sets(nonlinear, sets);
  DVector sizes(mesh.cells()), totals(problem.nvars);
  DVector2 errors;
  errors.resize_all(problem.nvars, mesh.cells());
  build_measure(problem, solution, sizes, errors, weight);

  const double reference = reference_size(problem, sizes);
  mesh.MEASURE.resize(mesh.cells());
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    double squares = accumulate ? mesh.MEASURE[cell] * mesh.MEASURE[cell] : 0;
    const double share = sizes[cell] < reference ? sizes[cell] / reference : 1;
    for (int v = 1; v <= problem.nvars; ++v) {
      const double error = problem.variables[v].error_weight * errors[v][cell];
      totals[v] += share * error * error;
      squares += share * error * error / problem.nvars;
    }
    mesh.MEASURE[cell] = std::sqrt(squares);
    if (mesh.cell_live(cell)) norm.add(cell, mesh.MEASURE[cell]);
  }

  std::string line = "RMS Spatial Errors ";
  for (int v = 1; v <= problem.nvars; ++v) {
    line += format_text(" %g", std::sqrt(totals[v]));
    Variable& variable = problem.variables[v];
    if (variable.wants_space_error) variable.cell_errors = errors[v];
  }
  problem.job.debug_print("%s\n", line.c_str());
  if (problem.wants_space_errors) problem.cell_errors = mesh.MEASURE;
  if (timing_flag) problem.job.debug_print("Timing: Measure ms=%u\n", elapsed_ms(start));
  return norm.norm();
}

double max_measure(const CompMesh& mesh) {
  double largest = 0;
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    if (mesh.cell_live(cell)) largest = std::max(largest, mesh.MEASURE[cell]);
  return largest;
}

}  // namespace quorvex::measure
