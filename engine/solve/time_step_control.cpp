// The error of a step, the next step size, and the retry of a step whose error is too large.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "baselib/runtime/trace.h"
#include "baselib/runtime/worker_pool.h"
#include "engine/analysis/problem_context.h"
#include "engine/problem/status.h"
#include "engine/solve/fit_evaluation.h"
#include "engine/solve/measure.h"
#include "engine/solve/time_step.h"

namespace quorvex::timsolve {

namespace {

/// The size that a field's time error is measured against. A field in time, without a THRESHOLD,
/// whose values have fallen to noise on average keeps the size it had, as the measure gives it once
/// its range has fallen too: the range of such a field is that of its noise, and against it the
/// noise of each step reads as a large error.
double time_error_scale(const Variable& variable) {
  if (variable.has_time_derivative && !variable.threshold_given &&
      variable.mean < measure::kNoRange && variable.known_scale > variable.scale)
    return variable.known_scale;
  return variable.scale > 0 ? variable.scale : 1;
}

}  // namespace

double step_from_error(double dt, double error, double terrlim, int tpower, bool explicit_steps) {
  if (!(error > 0)) return dt * (explicit_steps ? 1.1 : 1.3);
  const double ratio = terrlim / error;
  switch (tpower) {
    case 2: return dt * std::sqrt(ratio);
    case 3: return dt * std::cbrt(ratio);
    case 4: return dt * std::sqrt(std::sqrt(ratio));
    default: return dt * std::exp(std::log(ratio) / tpower);
  }
}

Judgement judge_step(double allowed, double dt, double proposed, bool first_try,
                     bool explicit_steps, double limit) {
  if (allowed < 0.7 * dt) return {true, std::max(allowed, 0.1 * dt)};
  double next = dt;
  if (first_try) {
    const double growth = explicit_steps ? 1.05 : 1.25;
    next = allowed < 0.95 * proposed     ? allowed
           : allowed > growth * proposed ? growth * proposed
                                         : proposed;
  }
  if (limit > 0) next = std::min(next, limit);
  return {false, next};
}

void TimeRun::estimate_field(const Weights& c, SolutionSet& out) const {
  const auto& sets = problem.solution_sets;
  const SolutionSet* levels[4] = {&sets[Level::current], &sets[Level::previous],
                                  &sets[Level::older], &sets[Level::oldest]};
  out.create(problem.nvars, problem.nglobals, false);
  // One pass over the four levels, each entry summed from zero in the order of the levels.
  const auto combine = [&c](DVector& e, const std::array<const DVector*, 4>& rows) {
    const int n = rows[0]->size();
    for (const DVector* row : rows)
      if (row->size() != n) length_error(row->size(), n, "TimeRun::estimate_field");
    e.create(n);
    const double *a = rows[0]->begin(), *b = rows[1]->begin(), *d = rows[2]->begin(),
                 *f = rows[3]->begin();
    double* to = e.begin();
    for (int k = 0; k < n; ++k) {
      double sum = 0;
      sum += a[k] * c[0];
      sum += b[k] * c[1];
      sum += d[k] * c[2];
      sum += f[k] * c[3];
      to[k] = sum;
    }
  };
  for (int v = 1; v <= problem.nvars; ++v)
    combine(out.values[v], {&levels[0]->values[v], &levels[1]->values[v], &levels[2]->values[v],
                            &levels[3]->values[v]});
  combine(out.global_values, {&levels[0]->global_values, &levels[1]->global_values,
                              &levels[2]->global_values, &levels[3]->global_values});
}

bool TimeRun::begin_estimate_points() {
  const CompMesh& mesh = problem.mesh;
  EstimatePoints& at = estimate_points_;
  at.revision = mesh.revision;
  at.usable = false;
  if (controls.moving) return false;
  // The basis values of the first live cell stand for all: a cell that differs keeps none.
  int first = 1;
  while (first <= mesh.cells() && !mesh.cell_live(first)) ++first;
  if (first > mesh.cells()) return false;
  EvaluatorLease evaluator{source_of(problem), mesh, nullptr, t(3)};
  mesh.load_cell(evaluator->element, first);
  evaluator->cell_field_quadrature();
  RulePoints& points = evaluator->cell_points;
  at.points = points.size();
  at.functions = evaluator->element.NCOF;
  if (at.functions > kMaxBasisFunctions) return false;
  at.shapes.resize(std::size_t(at.points) * at.functions);
  for (int p = 1; p <= at.points; ++p) {
    if (points[p].values.size() != at.functions) return false;
    std::copy(points[p].values.begin(), points[p].values.end(),
              at.shapes.begin() + std::size_t(p - 1) * at.functions);
  }
  at.weights.assign(std::size_t(mesh.cells()) * at.points, 0);
  at.measures.assign(mesh.cells(), 0);
  at.coefficients.assign(std::size_t(mesh.cells()) * at.functions, 0);
  at.shared.assign(mesh.cells(), true);
  return true;
}

void TimeRun::keep_estimate_points(int cell, Evaluator& evaluator) {
  EstimatePoints& at = estimate_points_;
  const Element& element = evaluator.element;
  RulePoints& points = evaluator.cell_points;
  const std::size_t from = std::size_t(cell - 1);
  if (points.size() != at.points || element.NCOF != at.functions) {
    at.shared[from] = false;
    return;
  }
  for (int p = 1; p <= at.points; ++p) {
    const double* values = points[p].values.begin();
    if (points[p].values.size() != at.functions ||
        !std::equal(values, values + at.functions,
                    at.shapes.begin() + std::size_t(p - 1) * at.functions))
      at.shared[from] = false;
    at.weights[from * at.points + p - 1] = points[p].weight;
  }
  at.measures[from] = element.quad_measure;
  for (int i = 1; i <= at.functions; ++i)
    at.coefficients[from * at.functions + i - 1] = element.COF[i];
}

double TimeRun::check_dt() {
  TraceScope trace{"timsolve::check_dt"};
  const CompMesh& mesh = problem.mesh;
  SolutionSet estimate;
  estimate_field(error_coefficients(problem.time_levels), estimate);
  max_error.reset();
  for (NormAccumulator& norm : norms) norm.reset();

  if (problem.nvars > 0) {
    TreeVector fields(problem.nvars);
    for (int v = 1; v <= problem.nvars; ++v) fields[v] = trees::new_node(Op::varble, v);
    // Each cell's errors are found on the pool and summed here in the order of the cells, so
    // that no figure depends on the number of workers.
    const int nvars = problem.nvars;
    const auto slot = [nvars](int cell, int v) {
      return static_cast<std::size_t>(cell - 1) * nvars + v - 1;
    };
    std::vector<double> errors(slot(mesh.cells() + 1, 1));
    std::vector<char> present(errors.size());  // the variable exists in the cell
    // A moving mesh changes its cells without a new revision.
    const EstimatePoints& at = estimate_points_;
    const bool kept = at.revision == mesh.revision && at.usable && !controls.moving;
    const bool taking = at.revision != mesh.revision && begin_estimate_points();
    parallel_for(
        problem.job.pool, mesh.cells(), "timsolve::check_dt", [&](int first, int last, int) {
          std::optional<EvaluatorLease> evaluator;
          if (!kept) evaluator.emplace(source_of(problem), mesh, &estimate, t(3));
          std::array<double, kMaxBasisFunctions> coefs;
          for (int cell = first; cell <= last; ++cell) {
            if (cell % 4096 == 0) problem.tick();
            if (!mesh.cell_live(cell)) continue;
            if (!kept) {
              mesh.load_cell((*evaluator)->element, cell);
              (*evaluator)->cell_field_quadrature();
              if (taking) keep_estimate_points(cell, **evaluator);
            }
            const double measure =
                kept ? at.measures[cell - 1] : (*evaluator)->element.quad_measure;
            if (!(measure > 0)) continue;
            for (int v = 1; v <= nvars; ++v) {
              if (!exists_in(problem, v, mesh.CELLREG[cell])) continue;
              const double scale = time_error_scale(problem.variables[v]);
              double square = 0;
              if (!kept) {
                square = (*evaluator)->cell_integral_and_square(fields[v]).square;
              } else if (const DVector& row = estimate.values[v]; row.size() > 1) {
                // What `cell_integral_and_square` of the bare field gives at the kept points.
                const int* numbers = &at.coefficients[std::size_t(cell - 1) * at.functions];
                for (int i = 0; i < at.functions; ++i) coefs[i] = row[numbers[i]];
                Evaluator::Moments sums;
                const double* weights = &at.weights[std::size_t(cell - 1) * at.points];
                for (int p = 0; p < at.points; ++p)
                  sums.add(weights[p], &at.shapes[std::size_t(p) * at.functions], coefs.data(),
                           at.functions);
                square = sums.square;
              }
              errors[slot(cell, v)] =
                  steady_weight(v) / scale * std::sqrt(std::abs(square) / measure);
              present[slot(cell, v)] = true;
            }
          }
        });
    if (taking)
      estimate_points_.usable =
          std::all_of(at.shared.begin(), at.shared.end(), [](char same) { return same != 0; });
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      for (int v = 1; v <= nvars; ++v) {
        if (!present[slot(cell, v)]) continue;
        const double error = errors[slot(cell, v)];
        norms[v].add(cell, error);
        max_error.keep_max('C', v, cell, error, [&] { return mesh.cell_point(cell); });
        if (!std::isfinite(error)) max_error.value = error;
      }
    }
  }
  double largest = 0;
  for (int v = 1; v <= problem.nvars; ++v) {
    problem.variables[v].time_error = norms[v].norm();
    largest = std::max(largest, problem.variables[v].time_error);
    if (!std::isfinite(problem.variables[v].time_error)) largest = problem.variables[v].time_error;
  }
  double global_squares = 0;
  for (int g = 1; g <= problem.nglobals; ++g) {
    Variable& record = problem.variables[problem.nvars + g];
    const double scale = record.scale > 0 ? record.scale : 1;
    record.time_error = std::abs(estimate.global_values[g]) / scale;
    max_error.keep_max('G', problem.nvars + g, g, record.time_error, [] { return DPoint3{}; });
    global_squares += record.time_error * record.time_error;
  }
  double combined =
      std::sqrt((problem.nvars * largest * largest + global_squares) / problem.var_count());
  if (controls.moving && nodes_before.size() == mesh.nodes()) {
    const VolumeChange change = volume_change(nodes_before, mesh.POS);
    combined = std::max(combined, change.change * controls.terrlim / controls.sizechange);
    const DPoint3 centre = change.cell > 0 ? mesh.cell_point(change.cell) : DPoint3{};
    problem.job.debug_print("Volume Change=%g (%g,%g,%g) cell %d\n", change.change, centre.x,
                            centre.y, centre.z, change.cell);
  }
  combined_error = combined;
  problem.rms_terror = controls.explicit_steps ? max_error.value : combined;
  problem.max_terror = max_error.value;
  problem.terror_is_global = max_error.kind == 'G';

  const double allowed = problem.rms_terror > 0
                             ? step_from_error(problem.dt, combined, controls.terrlim,
                                               controls.tpower, controls.explicit_steps)
                             : step_from_error(problem.dt, 0, controls.terrlim, controls.tpower,
                                               controls.explicit_steps);
  const DPoint3& at = max_error.position;
  problem.job.debug_print(
      "Cycle %d Max Time Err=%g Var %s %s %d (%g,%g,%g)\n", problem.cycle, problem.max_terror,
      max_error.variable > 0 ? problem.variables[max_error.variable].name.c_str() : "",
      max_error.kind == 'N' ? "Node" : "Cell", max_error.entity, at.x, at.y, at.z);
  return allowed;
}

VolumeChange TimeRun::volume_change(const Vector<DPoint3>& before,
                                    const Vector<DPoint3>& after) const {
  const CompMesh& mesh = problem.mesh;
  VolumeChange largest;
  const auto measure = [&](const Vector<DPoint3>& pos, int cell) {
    const auto corner = [&](int k) { return pos[mesh.NODIX[cell][k]]; };
    const DPoint3 a = corner(1);
    if (mesh.dimension == 1) return corner(2).x - a.x;
    const DPoint3 b = corner(2) - a, c = corner(3) - a;
    if (mesh.dimension == 2) return (b.x * c.y - b.y * c.x) / 2;
    const DPoint3 d = corner(4) - a;
    return dot(b, cross(c, d)) / 6;
  };
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    const double old_size = measure(before, cell);
    if (old_size == 0) continue;
    double r = measure(after, cell) / old_size;
    double change = 0;
    switch (mesh.dimension) {
      case 1: change = r < 0 ? 3 : std::abs(1 - r); break;
      case 2: change = r < 0 ? 1 : std::abs(1 - std::sqrt(r)); break;
      default:
        if (r < 0) r = 4;
        change = std::abs(1 - std::cbrt(r));
    }
    if (change >= largest.change) largest = {change, cell};
  }
  return largest;
}

std::string TimeRun::largest_value_text() const {
  const CompMesh& mesh = problem.mesh;
  const SolutionSet& last = problem.solution_sets[Level::previous];
  int variable = 0, at = 0;
  double value = 0, relative = -1;
  for (int v = 1; v <= problem.nvars; ++v) {
    if (problem.variables[v].mesh_coordinate != 0 || last.values[v].size() == 0) continue;
    const double scale = time_error_scale(problem.variables[v]);
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell) || !exists_in(problem, v, mesh.CELLREG[cell])) continue;
      for (int slot = 1; slot <= mesh.basis->Ndof; ++slot) {
        const double here = last.values[v][mesh.cell_coefficient(cell, slot)];
        if (std::abs(here) / scale > relative) {
          relative = std::abs(here) / scale;
          variable = v, at = cell, value = here;
        }
      }
    }
  }
  if (!variable) return "";
  const DPoint3 p = mesh.cell_point(at);
  const std::string where = mesh.dimension == 3   ? format_text("(%g,%g,%g)", p.x, p.y, p.z)
                            : mesh.dimension == 2 ? format_text("(%g,%g)", p.x, p.y)
                                                  : format_text("(%g)", p.x);
  return format_text("\nAt t = %.8g %s is largest near %s, at %g.", t(2),
                     problem.variables[variable].name.c_str(), where.c_str(), value);
}

void TimeRun::check_halt_dt() const {
  if (problem.halt_dt > 0 && problem.halt_dt > problem.dt)
    Fatal_Error("Timestep has fallen below halt threshhold!");
  if (1e-9 * first_dt > problem.dt)
    Fatal_Error(
        "Timestep has fallen below halt threshhold!You may have a temporal discontinuity in "
        "parameters\n(see Help|TechNotes|Avoid Discontinuities)\nor you may simply need a "
        "smaller BY clause\nin the TIME section.\nSo do a NATURAL or CONTACT condition of the "
        "wrong sign\n(Help|Boundary conditions|The sign of NATURAL)\nand a solution that grows "
        "without bound in a finite time." +
        // Last, and short enough for the whole to fit the length at which a message is cut.
        largest_value_text());
}

double TimeRun::largest_step_change() const {
  const SolutionSet& now = problem.solution_sets[Level::current];
  const SolutionSet& before = problem.solution_sets[Level::previous];
  // Against the largest size the variable has had: the scale of the error control follows a field
  // that has all but vanished down to its rounding, and every step's chatter looks large to it.
  const auto largest_size = [this](int v) {
    const Variable& variable = problem.variables[v];
    const double size = std::max(variable.known_scale, variable.scale);
    return size > 0 ? size : 1;
  };
  double largest = 0;
  const auto compare = [&largest](const DVector& a, const DVector& b, double size) {
    // A set remapped onto a new mesh cannot be compared; it counts as a change.
    if (a.size() != b.size()) largest = INFINITY;
    for (int k = 1; k <= std::min(a.size(), b.size()); ++k)
      largest = std::max(largest, std::abs(a[k] - b[k]) / size);
  };
  for (int v = 1; v <= problem.nvars; ++v)
    compare(now.values[v], before.values[v], largest_size(v));
  if (now.global_values.size() != before.global_values.size()) return INFINITY;
  for (int g = 1; g <= now.global_values.size(); ++g)
    largest = std::max(largest, std::abs(now.global_values[g] - before.global_values[g]) /
                                    largest_size(problem.nvars + g));
  return largest;
}

void TimeRun::check_progress() {
  // The step of a solution that chatters about a point where its rate is not smooth (sqrt(u) as
  // u reaches 0) can settle far above the halt threshold, each step accepted and none of use.
  // A window of steps that crawls is followed by one more, whose steps must also leave every
  // value as it was, against the largest size its variable has had: a solution that rings for
  // thousands of its periods late in a long run crawls as much, and each of its steps matters.
  constexpr int kCrawlSteps = 10000;
  constexpr double kCrawlShare = 1e-3;
  constexpr double kIdleChange = 1e-6;
  if (controls.fixdt) return;
  if (crawl_watched) crawl_change = std::max(crawl_change, largest_step_change());
  if (crawl_steps == 0) crawl_start = t(2);
  if (++crawl_steps < kCrawlSteps) return;
  crawl_steps = 0;
  const double advanced = std::abs(t(3) - crawl_start);
  const double elapsed = std::abs(t(3) - controls.starttime);
  const bool crawled = advanced < kCrawlShare * elapsed;
  const bool idle = crawl_watched && crawl_change < kIdleChange;
  crawl_watched = crawled;
  crawl_change = 0;
  if (!crawled || !idle) return;
  Fatal_Error(
      format_text(
          "The time steps have stalled: the last %d steps took the run\nfrom t "
          "= %.10g only to t = %.10g.\nA rate that is not smooth, such as sqrt(u) as u reaches "
          "0 or a switch between two\nvalues, makes the solution chatter: sqrt(max(u, 0)) stops "
          "such a rate at u = 0.\nSteps this small that are truly needed are taken with SELECT "
          "FIXDT = d.",
          kCrawlSteps, crawl_start, t(3)) +
      // Last, and short enough for the whole to fit the length at which a message is cut.
      largest_value_text());
}

void TimeRun::restore_step() {
  const SolutionSet& start = level(Level::previous);
  current.values = start.values;
  current.dots = start.dots;
  current.global_values = start.global_values;
  current.global_dots = start.global_dots;
  if (controls.moving && nodes_before.size() == problem.mesh.nodes()) {
    problem.mesh.POS = nodes_before;
    if (bulges_before.size() == problem.mesh.BULGE.size()) problem.mesh.BULGE = bulges_before;
    problem.mesh.mesh_bounds();
  }
  fit::solution_changed(problem);
}

double TimeRun::controlstep(double proposed) {
  TraceScope trace{"timsolve::controlstep"};
  JobView& view = problem.job.view;
  const double floor = controls.terrlim * controls.overshoot;
  double dt = proposed;
  std::optional<ScopedStatusLine> retry_line;
  for (int retries = 0;; ++retries) {
    problem.dt = dt;
    t(3) = t(2) + dt;
    pdedata::tr_status(problem);
    if (retries > 0) {
      if (!retry_line) retry_line.emplace(view, "STEP FAILED. RETRY");
      problem.job.debug_print("Step Failed - Retry at DT=%g\n", dt);
      log_retry();
      restore_step();
    }
    if (controls.moving) {
      nodes_before = problem.mesh.POS;
      bulges_before = problem.mesh.BULGE;
    }
    problem.job.show_elapsed();
    check_halt_dt();
    guess_u(std::min(controls.torder, steps_taken - 1));
    const StepResult result = step(std::min(steps_taken, controls.torder), floor);
    if (stopped_above(stop_stages)) return proposed;

    const double allowed = result == StepResult::solve_failed ? NAN : check_dt();
    if (!std::isfinite(allowed) || !std::isfinite(combined_error)) {
      if (controls.fixdt) Fatal_Error("Solver Failed to Converge!");
      dt *= 0.1;
      continue;
    }
    if (proposals.size() >= 5) proposals.remove_at(1);
    proposals.push(allowed);

    double next = dt;
    if (!controls.fixdt) {
      const Judgement judgement = judge_step(allowed, dt, proposed, retries == 0,
                                             controls.explicit_steps, problem.dt_limit);
      if (judgement.retry) {
        dt = judgement.dt;
        continue;
      }
      next = judgement.dt;
    } else if (combined_error > 1) {
      problem.job.pause_quit(
          "Step error is very large.\nContinuing may produce\nInaccurate results.", true);
    }
    check_progress();
    ++steps_taken;
    return next;
  }
}

void TimeRun::log_retry() const {
  problem.log_elapsed_time("STEP FAILED. RETRY at Dt=" + log_text(problem.dt) + "\n");
  problem.job.log.flush();
}

}  // namespace quorvex::timsolve
