#include "engine/solve/initial_values.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "baselib/runtime/text_ref.h"
#include "baselib/runtime/trace.h"
#include "engine/analysis/modifier.h"
#include "engine/expr/tree_walks.h"
#include "engine/solve/fit_evaluation.h"
#include "engine/solve/integrals.h"
#include "engine/solve/nodal_fit.h"
#include "engine/solve/projection.h"
#include "engine/solve/solve_run.h"

namespace quorvex::InitialVal {
namespace {

const TreeNode* first_tree(const TreeVector& trees) {
  for (const Tree& tree : trees)
    if (tree) return tree.get();
  return nullptr;
}

Tree variable_node(int variable) { return trees::new_node(Op::varble, variable); }

/// A value condition's tree for a compartment that may only touch its boundary; null when the value
/// needs a normal, which a mere point does not have.
const TreeNode* condition_value(const BcRecord& record, int region) {
  const TreeNode* tree = record.bc_value.find(record.regions.find(region));
  if (!tree) tree = first_tree(record.bc_value);
  const auto needs_side = [](const TreeNode& node) {
    return (node.op >= Op::unormx && node.op <= Op::unormz) || node.op == Op::vncomp ||
           node.op == Op::vtcomp || node.op == Op::jump;
  };
  return record.kind == BcKind::point_velocity || trees::find_node(tree, needs_side) ? nullptr
                                                                                     : tree;
}

class Initializer {
 public:
  Initializer(PDEData& problem, SolveHooks& hooks)
      : run_(problem, hooks),
        problem_(problem),
        controls_(problem.controls),
        formulas_(problem.formulas),
        mesh_(problem.mesh),
        solution_(problem.solution()),
        evaluator_(source_of(problem), mesh_, &solution_, problem.current_time()) {}

  void init_ss() {
    TraceScope trace{"InitialVal::init_ss"};
    const int first_cells = mesh_.cells();
    const bool twice = controls_.moving || refers_to_variables();
    for (int pass = 1;; ++pass) {
      fill_values();
      const bool refined = problem_.time_dependent && controls_.regrid_in_force &&
                           problem_.nvars > 0 && pass <= controls_.initgridlimit &&
                           mesh_.cells() < std::min(controls_.cell_limit, 10 * first_cells) &&
                           problem_.job.stop_level <= 0 && measure_misfit() > controls_.xerrlim &&
                           run_.refine(false, controls_.xerrlim, controls_.xerrlim) > 0;
      problem_.test_interrupt();
      // The last refinement keeps the values that the mesh carried across its splits.
      if (!(refined && pass < controls_.initgridlimit) && !(twice && pass == 1)) break;
    }
    if (problem_.time_dependent && controls_.smoothinit) smoothinit();
  }

  void init_dt() {
    TraceScope trace{"InitialVal::init_dt"};
    fit::validate_fits(problem_, formulas_.initial_dt_fits, *evaluator_);
    for (int v = 1; v <= problem_.var_count(); ++v) {
      if (!formulas_.initial_dt.find(v)) continue;
      const TreeVector& trees = formulas_.initial_dt_trees[v];
      if (v > problem_.nvars) {
        solution_.global_dots[v - problem_.nvars] = global_value(trees);
        continue;
      }
      solution_.dots[v] = nodal_fit(mesh_, *evaluator_, cells_of(v), [&](int) {
        return evaluator_->eval_in_context(trees[evaluator_->element.region]);
      });
    }
    fit::solution_changed(problem_);
  }

 private:
  bool refers_to_variables() {
    std::vector<int> used;
    ProblemContext context{problem_};
    for (const TreeVector& trees : formulas_.initial_value_trees)
      for (const Tree& tree : trees) Modifier::find_variables(context, used, tree);
    return !used.empty();
  }

  NodalFitOptions cells_of(int v) const {
    return {problem_.variables[v].order,
            [this, v](int cell) { return exists_in(problem_, v, mesh_.CELLREG[cell]); }};
  }

  double global_value(const TreeVector& trees) {
    evaluator_->element.cell = evaluator_->element.region = 0;
    return evaluator_->eval_in_context(first_tree(trees));
  }

  void fill_values() {
    fit::solution_changed(problem_);
    fit::validate_fits(problem_, formulas_.initial_value_fits, *evaluator_);
    for (int g = 1; g <= problem_.nglobals; ++g)
      solution_.global_values[g] = global_value(formulas_.initial_value_trees[problem_.nvars + g]);
    fit::solution_changed(problem_);
    if (problem_.nvars == 0) return;
    residual::tabulate_bcs(tables_, problem_, true);
    fit::validate_fits(problem_, formulas_.initial_value_fits, *evaluator_);
    fit::validate_fits(problem_, formulas_.bc_fits, *evaluator_);
    // The coordinates first, since conditions on a moving mesh are written in them.
    for (const bool movers : {true, false})
      for (int v = 1; v <= problem_.nvars; ++v)
        if ((problem_.variables[v].mesh_coordinate != 0) == movers) solution_.values[v] = field(v);
    fit::solution_changed(problem_);
  }

  DVector field(int v) {
    const Element& element = evaluator_->element;
    NodalFitOptions options = cells_of(v);
    if (const int axis = problem_.variables[v].mesh_coordinate)
      return nodal_fit(mesh_, *evaluator_, options,
                       [&](int) { return element.locator.point[axis]; });

    const LVector& condition_at = tables_.vbc_of_dof[v];
    if (!formulas_.initial_values.find(v))
      // Only the cells at a value condition can differ from zero.
      options.takes_cell = [&, exists = options.takes_cell](int cell) {
        for (int slot = 1; slot <= mesh_.basis->Ndof; ++slot)
          if (condition_at[mesh_.cell_coefficient(cell, slot)]) return exists(cell);
        return false;
      };
    return nodal_fit(mesh_, *evaluator_, options, [&](int slot) {
      const int number = condition_at[element.COF[slot]];
      const TreeNode* tree =
          number ? condition_value((*problem_.domain->conditions)[number], element.region)
                 : nullptr;
      if (!tree) tree = formulas_.initial_value_trees[v].find(element.region);
      const double value = evaluator_->eval_in_context(tree);
      if (!std::isfinite(value)) refuse_start(v, *tree, value);
      return value;
    });
  }

  /// An infinite or undefined start would only show later, as a time step that falls without
  /// end or a solver that cannot converge, far from the formula that caused it.
  [[noreturn]] void refuse_start(int v, const TreeNode& tree, double value) {
    const DPoint3& at = evaluator_->element.locator.point;
    const std::string where = mesh_.dimension == 3   ? format_text("(%g,%g,%g)", at.x, at.y, at.z)
                              : mesh_.dimension == 2 ? format_text("(%g,%g)", at.x, at.y)
                                                     : format_text("(%g)", at.x);
    Parse_Error_node(&tree, "The starting value of " + problem_.variables[v].name + " is " +
                                (std::isnan(value) ? "undefined" : "infinite") + " at " + where +
                                ".");
  }

  /// Compares the integrals of the squares of each initial value and its interpolant, cell by cell
  /// into `MEASURE`; returns the overall relative difference.
  double measure_misfit() {
    mesh_.MEASURE.create(mesh_.cells());
    DVector gaps(mesh_.cells());
    double total = 0;
    for (int v = 1; v <= problem_.nvars; ++v) {
      if (problem_.variables[v].mesh_coordinate != 0) continue;
      const Tree own = variable_node(v);
      double wanted_squares = 0;
      gaps.fill(0);
      for (int cell = 1; cell <= mesh_.cells(); ++cell) {
        if (cell % 100 == 0) problem_.test_interrupt();
        if (!mesh_.cell_live(cell) || !exists_in(problem_, v, mesh_.CELLREG[cell])) continue;
        fit::enter_cell(mesh_, *evaluator_, cell);
        const Tree& tree = formulas_.initial_value_trees[v][mesh_.CELLREG[cell]];
        const double wanted = evaluator_->cell_integral_and_square(tree).square;
        gaps[cell] = wanted - evaluator_->cell_integral_and_square(own).square;
        wanted_squares += wanted * wanted;
      }
      const double gap_squares = gaps.selfdot(), reference = std::max(gap_squares, wanted_squares);
      if (reference == 0) continue;
      total += gap_squares / reference;
      const double scale = std::sqrt(reference / mesh_.cells());
      for (int cell = 1; cell <= mesh_.cells(); ++cell)
        mesh_.MEASURE[cell] = std::hypot(mesh_.MEASURE[cell], gaps[cell] / scale);
    }
    return std::sqrt(total / problem_.nvars);
  }

  /// A tenth of the typical side, with the short ones counting most.
  double default_smoothing() const {
    double sum = 0;
    for (int cell = 1; cell <= mesh_.cells(); ++cell)
      for (int k = 1; k <= mesh_.dimension && mesh_.cell_live(cell); ++k) {
        const DPoint3 side = mesh_.corner(cell, k + 1) - mesh_.corner(cell, k);
        if (dot(side, side) > 0) sum += 1 / dot(side, side);
      }
    return sum > 0 ? 0.1 * std::sqrt(mesh_.live_cells() / sum) : 0;
  }

  void smoothinit() {
    const double length =
        controls_.smoothinit_value < 0 ? default_smoothing() : controls_.smoothinit_value;
    TreeVector weights(problem_.domain->regions.size());
    for (Tree& weight : weights) weight = trees::new_real(length);
    for (int v = 1; v <= problem_.nvars; ++v) {
      if (problem_.variables[v].mesh_coordinate != 0) continue;
      LVector fixed;
      for (int k = 1; k <= mesh_.coefficients(); ++k)
        if (tables_.valued[v][k] || mesh_.COFKIND[k].level() > problem_.variables[v].order)
          fixed.push(k);
      const fit::Projection smoothing{
          problem_,
          *evaluator_,
          {.weights = &weights, .boundary_term = true, .variable = v, .fixed = &fixed}};
      TreeVector own;
      own.push(variable_node(v));
      smoothing.fit(solution_.values[v], *evaluator_, own, problem_.job.pool);
    }
    fit::solution_changed(problem_);
  }

  SolveRun run_;
  PDEData& problem_;
  const Controls& controls_;
  Formulas& formulas_;
  CompMesh& mesh_;
  SolutionSet& solution_;
  EvaluatorLease evaluator_;
  BcTables tables_;
};

double start_value(PDEData& problem, int mode, const DPoint3& position) {
  if (problem.controls.triginit) {
    const Bounds& box = problem.domain->bounds;
    double value = 1;
    for (int axis = 1; axis <= problem.dimension; ++axis)
      value *= std::sin(mode * std::numbers::pi / 2 * (position[axis] - box.min[axis]) /
                        box.extent[axis]);
    return value;
  }
  return problem.controls.oneinit ? problem.eigen_sets.size() : problem.job.random.next();
}

}  // namespace

void init_eigen(PDEData& problem) {
  TraceScope trace{"InitialVal::init_eigen"};
  const CompMesh& mesh = problem.mesh;
  const Tree& guess = problem.formulas.initial_lambda;
  problem.eigenvalues.resize(problem.eigen_sets.size());
  for (int mode = 1; mode <= problem.eigen_sets.size(); ++mode) {
    problem.current_mode = mode;
    problem.eigenvalues[mode] = guess ? ProblemContext{problem}.evaluate(guess) : 1;
    for (DVector& values : problem.eigen_sets[mode].values) {
      values.create(mesh.coefficients());
      for (int node = 1; node <= mesh.nodes(); ++node)
        if (mesh.node_live(node))
          values[mesh.NODECOF[node]] = start_value(problem, mode, mesh.POS[node]);
    }
    // A mode may lie in the global variables alone: they start from values of their own too.
    DVector& globals = problem.eigen_sets[mode].global_values;
    for (int g = 1; g <= globals.size(); ++g)
      globals[g] = problem.controls.triginit ? 1 : start_value(problem, mode, {});
  }
  problem.current_mode = 0;
}

void importvars(PDEData& problem, const ImportedSolution& imported) {
  bool match = static_cast<int>(imported.items.size()) == problem.var_count();
  for (int v = 1; match && v <= problem.var_count(); ++v) {
    const ImportedSolution::Item& item = imported.items[v - 1];
    match = strcasecmp(item.name.c_str(), problem.variables[v].name.c_str()) == 0 &&
            (item.field != nullptr) == (v <= problem.nvars);
  }
  CompMesh& mesh = problem.mesh;
  if (match && imported.numbering) {
    mesh.NODECOF = imported.numbering->NODECOF;
    mesh.SIDECOF = imported.numbering->SIDECOF;
    mesh.LEGCOF = imported.numbering->LEGCOF;
    mesh.CELLCOF = imported.numbering->CELLCOF;
    mesh.adopt_numbering();
  }
  if (!match) Parse_Error(imported.statement, "Variable lists don't match.");
  // The same names on the same mesh: only the element order can have changed the count.
  for (int v = 1; v <= problem.nvars; ++v)
    if (const int held = imported.items[v - 1].field->size(); held != mesh.coefficients())
      Parse_Error(imported.statement,
                  format_text("Variable lists don't match.\nThe file holds %d values of %s where "
                              "this mesh carries %d: it was written with another SELECT ORDER, "
                              "which a restart must keep.",
                              held, problem.variables[v].name.c_str(), mesh.coefficients()));
  for (int v = 1; v <= problem.var_count(); ++v) {
    if (v <= problem.nvars)
      problem.solution().values[v] = *imported.items[v - 1].field;
    else
      problem.solution().global_values[v - problem.nvars] = imported.items[v - 1].value;
  }
  fit::solution_changed(problem);
}

void initial_val(PDEData& problem, SolveHooks& hooks, double t0) {
  TraceScope trace{"InitialVal::initial_val"};
  fit::attach(problem);
  const bool imported = hooks.import_solution();
  const Controls& controls = problem.controls;
  // A later stage goes on from the last one's solution; but each pass of a search through time
  // is a run of its own, which starts again from the initial values.
  const bool search_in_time = problem.time_dependent && problem.optimization.requested;
  if (!imported && problem.stage > 1 && !controls.stagegrid && !controls.reinitialize &&
      !problem.staged_time && !search_in_time)
    return;
  problem.set_current_time(t0);
  if (imported) return;
  if (problem.eigen_mode()) return init_eigen(problem);
  Initializer initializer{problem, hooks};
  initializer.init_ss();
  if (problem.time_dependent) initializer.init_dt();
}

}  // namespace quorvex::InitialVal
