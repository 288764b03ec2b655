#include "engine/solve/time_step.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/recovery.h"
#include "baselib/runtime/trace.h"
#include "engine/analysis/problem_context.h"
#include "engine/element/basis.h"
#include "engine/element/element.h"
#include "engine/host/launch_options.h"
#include "engine/problem/status.h"
#include "engine/solve/fit_evaluation.h"
#include "engine/solve/measure.h"

namespace quorvex::timsolve {

namespace {

/// The differences of the four times, divided by the power of two 2^`exponent` that brings the
/// largest near 1. The weights are ratios of their products, which for steps far from 1 would
/// overflow or underflow; scaled by a power of two, each product is the same number, exactly.
struct Spans {
  double h1, h2, h3, f, a, b;
  int exponent = 0;

  explicit Spans(const Times& t)
      : h1(t[3] - t[2]),
        h2(t[3] - t[1]),
        h3(t[3] - t[0]),
        f(t[2] - t[1]),
        a(t[2] - t[0]),
        b(t[1] - t[0]) {
    const double largest =
        std::max({std::abs(h1), std::abs(h2), std::abs(h3), std::abs(f), std::abs(a), std::abs(b)});
    if (!(largest > 0) || !std::isfinite(largest)) return;
    exponent = std::ilogb(largest);
    for (double* span : {&h1, &h2, &h3, &f, &a, &b}) *span = std::ldexp(*span, -exponent);
  }

  /// A rate computed from the scaled spans, in the units of the times.
  double rate(double scaled) const { return std::ldexp(scaled, -exponent); }
};

}  // namespace

bool time_weights(const Times& t, int order, Weights& w) {
  const Spans s{t};
  const double h1 = s.h1, h2 = s.h2, h3 = s.h3, f = s.f, a = s.a, b = s.b;
  switch (order) {
    case 1:
      w[2] = w[3] = 0;
      if (h1 == 0) return false;
      w[1] = s.rate(-1 / h1);
      w[0] = s.rate(1 / h1);
      return true;
    case 2:
      if (h1 * f * h2 == 0) return false;
      w[3] = 0;
      w[2] = s.rate(h1 / (f * h2));
      w[1] = s.rate(-h2 / (h1 * f));
      w[0] = s.rate((h1 + h2) / (h1 * h2));
      return true;
    case 3:
      if (h1 * f * h2 * b * a * h3 == 0) return false;
      w[3] = s.rate(-h1 * h2 / (h3 * a * b));
      w[2] = s.rate(h1 * h3 / (h2 * f * b));
      w[1] = s.rate(-h2 * h3 / (h1 * f * a));
      w[0] = s.rate(1 / h1 + 1 / h2 + 1 / h3);
      return true;
    default: Exec_Error("Illegal Order in time_weights");
  }
}

Weights error_coefficients(const Times& t) {
  const Spans s{t};
  const double h1 = s.h1, h2 = s.h2, h3 = s.h3, f = s.f, a = s.a, b = s.b;
  return {h1 / h2, -h1 * h3 / (f * a), h1 * h1 * h3 / (b * f * h2), -h1 * h1 / (b * a)};
}

Extrapolation extrapolation(const Times& t, int order) {
  const Spans s{t};
  const double h1 = s.h1, h2 = s.h2, h3 = s.h3, f = s.f, a = s.a, b = s.b;
  if (order <= 0) return {{1, 0, 0}, {0, 0, 0}};
  if (order == 1) return {{h2 / f, -h1 / f, 0}, {s.rate(1 / f), s.rate(-1 / f), 0}};
  return {{h3 * h2 / (f * a), -h3 * h1 / (b * f), h2 * h1 / (b * a)},
          {s.rate((h3 + h2) / (f * a)), s.rate(-(h1 + h3) / (b * f)), s.rate((h2 + h1) / (b * a))}};
}

TimeRun::TimeRun(PDEData& of, SolveHooks& with)
    : SolveRun(of, with), controls(of.controls), current(of.solution()) {
  norms.assign(problem.var_count() + 1, NormAccumulator{1 << std::clamp(controls.enorm, 0, 4)});
  newton_count = std::max(controls.newton_mode, 1);
}

double TimeRun::steady_weight(int variable) const {
  const Variable& record = problem.variables[variable];
  if (record.has_time_derivative || record.mesh_coordinate > 0) return 1;
  const double changelim = controls.changelim < 0 ? 0.5 : controls.changelim;
  return controls.terrlim / (controls.check_ss ? changelim : 1000);
}

void TimeRun::compute_weights(int order) {
  if (previous_dt == 0 || problem.dt == 0)
    Fatal_Error("Timestep has fallen below computer resolution\nrelative to total time.");
  if (time_weights(problem.time_levels, order, weights)) time_order = order;
  problem.time_weight = weights[0];
}

void TimeRun::set_udot(int order) {
  if (order > 0) compute_weights(order);
  const SolutionSet* sets[4] = {&current, &level(Level::previous), &level(Level::older),
                                &level(Level::oldest)};
  const auto derivative = [&](const auto& row_of, int k) {
    double sum = 0;
    for (int i = 0; i <= order && order > 0; ++i) sum += weights[i] * row_of(*sets[i])[k];
    return sum;
  };
  for (int v = 1; v <= problem.nvars; ++v) {
    DVector& dots = current.dots[v];
    const auto row = [v](const SolutionSet& set) -> const DVector& { return set.values[v]; };
    for (int k = 1; k <= dots.size(); ++k) dots[k] = derivative(row, k);
  }
  const auto globals = [](const SolutionSet& set) -> const DVector& { return set.global_values; };
  for (int k = 1; k <= current.global_dots.size(); ++k)
    current.global_dots[k] = derivative(globals, k);
  fit::solution_changed(problem);
}

void TimeRun::guess_u(int order) {
  // Explicit steps start from the last step's values, whose rates they smooth.
  if (!controls.extrapolate || controls.explicit_steps) return;
  const Times& t = problem.time_levels;
  const double h1 = t[3] - t[2], a = t[2] - t[0];
  const auto predict = [&](DVector& u, DVector* dots, const DVector& n, const DVector& n1,
                           const DVector& n2) {
    if (!controls.stagger) {
      const Extrapolation e = extrapolation(t, order);
      for (int k = 1; k <= u.size(); ++k) {
        const double terms[3] = {n[k], order >= 1 ? n1[k] : 0, order >= 2 ? n2[k] : 0};
        u[k] = e.value[0] * terms[0] + e.value[1] * terms[1] + e.value[2] * terms[2];
        if (dots) (*dots)[k] = e.rate[0] * terms[0] + e.rate[1] * terms[1] + e.rate[2] * terms[2];
      }
    } else if (order < 2) {
      for (int k = 1; k <= u.size(); ++k) u[k] = n[k] + problem.dt * (dots ? (*dots)[k] : 0);
    } else {
      for (int k = 1; k <= u.size(); ++k) u[k] = n[k] * (t[3] - t[0]) / a - n2[k] * h1 / a;
    }
  };
  const SolutionSet &n = level(Level::previous), &n1 = level(Level::older),
                    &n2 = level(Level::oldest);
  for (int v = 1; v <= problem.nvars; ++v)
    predict(current.values[v], &current.dots[v], n.values[v], n1.values[v], n2.values[v]);
  predict(current.global_values, &current.global_dots, n.global_values, n1.global_values,
          n2.global_values);
  if (controls.stagger && order >= 2) set_udot(order);
  fit::solution_changed(problem);
}

void TimeRun::reset_dtinit() {
  SolutionSet& older = level(Level::older);
  for (int v = 1; v <= problem.var_count(); ++v) {
    if (problem.variables[v].has_initial_derivative) continue;
    if (v <= problem.nvars)
      older.dots[v] = current.dots[v];
    else
      older.global_dots[v - problem.nvars] = current.global_dots[v - problem.nvars];
  }
}

void TimeRun::timeshift(bool move) {
  auto& sets = problem.solution_sets;
  for (int v = 1; v <= problem.nvars; ++v) {
    std::swap(sets[Level::oldest].values[v], sets[Level::older].values[v]);
    std::swap(sets[Level::older].values[v], sets[Level::previous].values[v]);
    std::swap(sets[Level::previous].values[v], sets[Level::current].values[v]);
    sets[Level::current].values[v] = sets[Level::previous].values[v];
    sets[Level::previous].dots[v] = sets[Level::current].dots[v];
  }
  std::swap(sets[Level::oldest].global_values, sets[Level::older].global_values);
  std::swap(sets[Level::older].global_values, sets[Level::previous].global_values);
  std::swap(sets[Level::previous].global_values, sets[Level::current].global_values);
  sets[Level::current].global_values = sets[Level::previous].global_values;
  sets[Level::previous].global_dots = sets[Level::current].global_dots;
  if (move && controls.moving) move_nodes(current);
  auto& t = problem.time_levels;
  t[0] = t[1];
  t[1] = t[2];
  t[2] = t[3];
  previous_dt = problem.dt;
  fit::solution_changed(problem);
}

void TimeRun::size_time() {
  const int coefficients = problem.mesh.coefficients();
  for (int which = Level::current; which <= Level::oldest; ++which) {
    SolutionSet& set = level(which);
    set.create(problem.nvars, problem.nglobals, true);
    for (int v = 1; v <= problem.nvars; ++v) {
      set.values[v].resize(coefficients);
      set.dots[v].resize(coefficients);
    }
  }
  mapped_set_ = 0;
}

void TimeRun::move_nodes(const SolutionSet& set) {
  CompMesh& mesh = problem.mesh;
  const auto& movers = problem.mesh_motion_vars;
  if (movers[1] == 0 && movers[2] == 0 && movers[3] == 0) return;
  const auto mover_of = [&](int axis) {
    const int v = movers[axis];
    return v > 0 && v <= problem.nvars ? v : 0;
  };
  // The midpoint of a curved side (2D) or leg (3D) follows the same variables. It is read where
  // the cell stands now, before its corners move, and kept as the offset from the new chord.
  std::vector<std::pair<int, DPoint3>> bends;
  const bool edges_listed = mesh.dimension == 2 ? mesh.sides_valid : mesh.legs_valid;
  if (mesh.dimension >= 2 && edges_listed && mesh.basis) {
    Element element;
    BasisArray functions;
    std::vector<char> done(mesh.BULGE.size() + 1, false);
    const int edges = mesh.dimension == 2 ? 3 : 6;
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell) || !mesh.cell_curved(cell)) continue;
      bool loaded = false;
      for (int k = 1; k <= edges; ++k) {
        const int edge = mesh.dimension == 2 ? mesh.SIDIX[cell][k] : mesh.LEGIX[cell][k];
        if (edge <= 0 || edge > mesh.BULGE.size() || done[edge]) continue;
        const bool curved = mesh.dimension == 2 ? mesh.SIDEFLAGS[edge] & SideFlag::curved
                                                : mesh.LEGFLAGS[edge] & LegFlag::curved;
        if (!curved) continue;
        done[edge] = true;
        if (!std::exchange(loaded, true)) mesh.load_cell(element, cell);
        LocalCoord at = mesh.dimension == 2 ? side_midpoints[k] : leg_midpoints[k];
        at.edge_factors = element.edge_factors.data();
        basis_values(functions, *mesh.basis, at);
        const auto [a, b] = kEdgeCorners[k];
        DPoint3 point = (mesh.corner(cell, a) + mesh.corner(cell, b)) / 2 + mesh.BULGE[edge];
        for (int axis = 1; axis <= mesh.dimension; ++axis) {
          const int v = mover_of(axis);
          if (v == 0) continue;
          double value = 0;
          for (int slot = 1; slot <= mesh.basis->Ndof; ++slot)
            if (const int cof = element.COF[slot]; cof > 0)
              value += set.values[v][cof] * functions[slot];
          (axis == 1 ? point.x : axis == 2 ? point.y : point.z) = value;
        }
        bends.emplace_back(edge, point);
      }
    }
  }
  for (int node = 1; node <= mesh.nodes(); ++node) {
    if (!mesh.node_live(node)) continue;
    DPoint3& position = mesh.POS[node];
    for (int axis = 1; axis <= 3; ++axis) {
      const int v = movers[axis];
      if (v == 0 || v > problem.nvars) continue;
      const double value = set.values[v][mesh.NODECOF[node]];
      (axis == 1 ? position.x : axis == 2 ? position.y : position.z) = value;
    }
  }
  for (const auto& [edge, point] : bends) {
    const auto [a, b] = mesh.dimension == 2 ? mesh.side_end_nodes(edge) : mesh.leg_end_nodes(edge);
    mesh.BULGE[edge] = point - (mesh.POS[a] + mesh.POS[b]) / 2;
  }
  mesh.mesh_bounds();
  problem.plot_grids.invalidate_plotmeshes();
}

void TimeRun::solver_limits() {
  MasterMatrix& master = assembly.master;
  const double unknowns = master.nT;
  const int limit = controls.iterate > 0
                        ? controls.iterate
                        : static_cast<int>(unknowns < 1 ? 0 : std::sqrt(unknowns)) + 4000;
  master.set_iteration_limit(limit, controls.overshoot * controls.xerrlim, 1e-12);
}

bool TimeRun::tsolve(int set) {
  MasterMatrix& master = assembly.master;
  if (launch_options().fault_rate != 0) platform::random_fault(launch_options().fault_rate);
  bool solved = master.solve();
  if (!std::isfinite(master.u.max_abs())) {
    solved = false;
    master.u.fill(0);
  }
  // Nothing to solve for, or the user cut the solver short: the step goes on.
  if (!solved && (master.rhs.max_abs() == 0 || stopped_above(stop_step))) solved = true;
  if (solved)
    problem.failed_sets.remove(set);
  else
    problem.failed_sets.push_unique(set);
  if (!solved) problem.log_report("***** Solver Failed to Converge!\n");
  return solved;
}

StepResult TimeRun::step(int order, double plot_floor) {
  compute_weights(order);
  // The update below changes u' by w0 times the change of u, so u' must fit u to begin with.
  set_udot(order);
  const StepResult result = gearstep(plot_floor);
  if (controls.moving) move_nodes(current);
  return result;
}

StepResult TimeRun::gearstep(double plot_floor) {
  TraceScope trace{"timsolve::gearstep"};
  MasterMatrix& master = assembly.master;
  JobView& view = problem.job.view;
  static_cast<AssemblySwitches&>(assembly) = {.assemble_space_jacobian = true,
                                              .assemble_udot = false,
                                              .assemble_time_galerkin = true,
                                              .assemble_space_galerkin = true};
  int flagged = 0;
  for (int v = 1; v <= problem.var_count(); ++v)
    flagged += problem.variables[v].has_time_derivative;
  {
    EvaluatorLease state{source_of(problem), problem.mesh, &current, t(3)};
    validate_fits(*state, false);
  }

  const NVector& sets = problem.solve_list;
  double flagged_total = 0;
  problem.active_set = 0;
  for (int i = 1; i <= sets.size(); ++i) {
    bool nonlinear = controls.nonlinear;
    if (!problem.select_solve_set(nonlinear, sets[i])) continue;
    nonlinear |= controls.nonlinear;
    const char* label = nonlinear ? "Newton Step" : "Linear Step";
    if (sets.size() > 1) problem.active_set = i;
    pdedata::tr_status(problem);
    ScopedStatusLine line{view, label, 1};
    int iterations = nonlinear ? std::max(newton_count, 1) : 1;
    for (int v : problem.active_vars)
      if (v <= problem.nvars && problem.variables[v].mesh_coordinate > 0 && nonlinear)
        iterations = std::max(iterations, 2);
    measure::get_range(problem, level(Level::previous));
    if (mapped_set_ != sets[i] || assembly.mapped_revision != problem.mesh.revision) {
      loading::map_master(assembly);
      mapped_set_ = sets.size() == 1 ? sets[i] : 0;
    }
    solver_limits();
    if (i == 1) view.start_convergence(1, plot_floor);

    DVector rates, constraint_rates(problem.nconstraints);
    for (int j = 1; j <= iterations; ++j) {
      if (controls.moving) move_nodes(current);
      if (controls.nrupfit) fit::solution_changed(problem);
      if (j > 1) line.set(j);
      if (iterations > 1)
        view.rename_plot(StatusPlotKind::convergence, format_text("log Convergence(%d)", j));
      const auto start = elapsed_ms(0);
      if (nonlinear)
        coupling::build_matrix(assembly, current, t(3));
      else
        coupling::update_matrix(assembly, current, t(3));
      if (timing_flag) problem.job.debug_print("Timing: Build Matrix %d ms\n", elapsed_ms(start));
      residual::build_residual(assembly, current, true, true, t(3));
      if (!tsolve(sets[i])) return StepResult::solve_failed;
      master.unscale_solution();
      master.add_unknowns(current.values, current.global_values, problem.constraint_values,
                          master.u);
      rates = master.u;
      rates.mulc(weights[0]);
      master.add_unknowns(current.dots, current.global_dots, constraint_rates, rates);
      loading::close_ties(assembly, current.values);
      loading::close_ties(assembly, current.dots);
      fit::solution_changed(problem);

      // The change of each variable relative to its scale.
      std::vector<NormAccumulator> changes(problem.var_count() + 1,
                                           NormAccumulator{norms[0].exponent()});
      for (int k = 1; k <= master.k_start(); ++k) {
        const int v = master.variable_list[k];
        const double scale = problem.variables[v].scale;
        changes[v].add(k, std::abs(master.u[k]) / (scale > 0 ? scale : 1) * steady_weight(v));
      }
      double sum = 0, flagged_sum = 0;
      DVector change_list;
      int largest_at = 0;
      for (int v : problem.active_vars) {
        if (v > problem.var_count()) continue;
        if (largest_at == 0) largest_at = changes[v].index;
        change_list.push(changes[v].norm());
        sum += changes[v].mean();
        if (problem.variables[v].has_time_derivative) flagged_sum += changes[v].mean();
      }
      flagged_total += flagged_sum;
      const double dnorm = changes[0].root(sum / std::max(1, problem.active_vars.size()));
      std::string line_text = format_text("EQset %d %s %d of %d DNORM=%g  Cof=%d VAR Change: ", i,
                                          label, j, iterations, dnorm, largest_at);
      for (double c : change_list) line_text += format_text(" %g", c);
      problem.job.debug_print("%s\n", line_text.c_str());
      view.push_xy(StatusPlotKind::convergence, 0, dnorm);
      view.sync_plot(StatusPlotKind::convergence);
      if (dnorm < controls.overshoot * controls.terrlim) break;
      if (stopped_above(stop_stages)) return StepResult::solved;
    }
  }
  problem.active_set = 0;
  if (sets.size() > 1) pdedata::tr_status(problem);
  if (flagged > 0) {
    const double size = norms[0].root(flagged_total / flagged);
    if (size > 100) {
      problem.job.debug_print("Large-Error Escape (%g)\n", size);
      return StepResult::large_error;
    }
  }
  return StepResult::solved;
}

}  // namespace quorvex::timsolve
