// The functions of plots and reports, and the points that follow a moving mesh.
#include "engine/analysis/algebra.h"
#include "engine/analysis/steps.h"
#include "engine/expr/evaluator.h"

namespace quorvex::analysis {
namespace {

/// The joint at a point; 0 when there is none.
int joint_at(PDEData& problem, TreeRef point_tree) {
  if (!point_tree || (point_tree->op != Op::pointval && point_tree->op != Op::movepoint)) return 0;
  EvaluatorLease evaluator{source_of(problem)};
  DPoint3 point{};
  const Tree fixed = algebra::copy(point_tree);
  trees::set_op(fixed, Op::pointval);
  evaluator->eval_point(point, fixed, problem.dimension);
  const domain& shape = *problem.domain;
  for (int j = shape.joints.size(); j >= 1; --j)
    if (shape.joints[j].live() && shape.joints[j].near_point(point, shape.merge_box)) return j;
  return 0;
}

/// Returns whether a function reads the cells' errors.
bool build_plot(PDEData& problem, Plot& plot) {
  FitNumbers fits;
  bool reads_errors = false;
  int size = 0;
  // A plot draws a complex value as its two parts; a report, one number, keeps it complex, so
  // that its refusal says to take a part.
  const auto analyse = [&](TreeRef parsed, int c, bool as_parts = true) {
    ProblemContext context{problem, c};
    Tree tree = finish(context, resolve(context, parsed, c > 0));
    if (as_parts && tree->op == Op::complexval) {
      tree = trees::vector_of_trees(std::move(tree->leaf(1)), std::move(tree->leaf(2)));
      tree->location = parsed->location;
      Classifier::classify_rhs(context, tree);
    }
    if (listing_level() > 0) trees::dump_tree(tree, thread_context().out, "PLOT");
    problem.formulas.parameters.mark_used(parsed);
    Modifier::find_fits(context, fits, tree);
    reads_errors |= Modifier::find_op(context, tree, Op::spacerror) != nullptr;
    size = trees::count_nodes(tree);
    // A vector's components are also evaluated one by one.
    if (tree->op == Op::vector)
      for (const Tree& part : tree->leaves()) share(problem, part);
    else
      share(problem, tree);
    return tree;
  };
  const auto everywhere = [&](TreeRef parsed) {
    TreeVector row(problem.domain->regions.size());
    for (Tree& tree : row) tree = algebra::copy(parsed);
    if (parsed)
      for (int c : compartments(problem)) row[c] = analyse(parsed, c);
    return row;
  };

  plot.plottrees.release();
  plot.base_complexities.clear();
  for (const Tree& function : plot.functions) {
    plot.plottrees.push(everywhere(function));
    plot.base_complexities.push(size);
  }
  plot.analysed_vs = everywhere(plot.vstree.get());
  plot.analysed_reports.release();
  for (const TreeVector& values : plot.reporttrees) {
    plot.analysed_reports.push();
    for (const Tree& value : values) plot.analysed_reports.back().push(analyse(value, 0, false));
  }

  ProblemContext general{problem};
  plot.atjoints.create(plot.attrees.size());
  for (int k = 1; k <= plot.attrees.size(); ++k) {
    Modifier::find_fits(general, fits, plot.attrees[k]);
    if (k <= plot.atkinds.size() && plot.atkinds[k] > 0)
      plot.atjoints[k] = joint_at(problem, plot.attrees[k]);
  }
  fit::fit_closure(problem.formulas.fits, fits);
  plot.fitlist.clear();
  for (int number : fits) plot.fitlist.push(number);
  return reads_errors;
}

}  // namespace

void tag_movable_points(PDEData& problem) {
  Parameter& parameters = problem.formulas.parameters;
  for (int number = 1; number <= parameters.count(); ++number)
    if (ParameterRecord& record = parameters[number]; record.movable_point)
      record.joint = joint_at(problem, record.definition);
}

void build_plots(PDEData& problem) {
  TraceScope trace{"analysis::build_plots"};
  heading("PLOTS");
  problem.job.view.start_progress("Analyze Plots", problem.plots.size());
  problem.cell_error_plots.clear();
  for (int number = 1; number <= problem.plots.size(); ++number) {
    problem.job.view.update_progress(number);
    if (build_plot(problem, problem.plots[number])) problem.cell_error_plots.push(number);
  }
  if (problem.eigen_summary) build_plot(problem, *problem.eigen_summary);
  problem.job.view.idle_progress();
}

}  // namespace quorvex::analysis
