#include "engine/solve/eigen.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"
#include "engine/analysis/modifier.h"
#include "engine/analysis/problem_context.h"
#include "engine/problem/status.h"
#include "engine/solve/fit_evaluation.h"
#include "engine/solve/measure.h"
#include "engine/solve/steady.h"

namespace quorvex::eigensol {
namespace {

class Subspace {
 public:
  Subspace(PDEData& problem, SolveHooks& hooks)
      : run_(problem, hooks), problem_(problem), controls_(problem.controls) {
    static_cast<AssemblySwitches&>(run_.assembly) = {.assemble_space_jacobian = true,
                                                     .assemble_udot = false,
                                                     .assemble_time_galerkin = false,
                                                     .assemble_space_galerkin = false};
    problem_.time_weight = 0;
    previous_.create(problem.subspace_size);
    vectors_ = problem.subspace_size;
  }

  void run() {
    TraceScope trace{"eigensol::do_eigen"};
    JobView& view = problem_.job.view;
    const double floor = controls_.errlim * controls_.overshoot;
    view.start_convergence(2, floor);
    view.start_errorplot(2, {{controls_.errlim, floor}});
    problem_.grid_number = 0;
    problem_.regrid_limit = controls_.gridlimit;
    for (bool again = true; again;) {
      ++problem_.grid_number;
      pdedata::eig_status(problem_);
      view.push_xy(StatusPlotKind::nodes, 0, problem_.mesh.live_nodes());
      view.push_xy(StatusPlotKind::nodes, 1, problem_.mesh.live_cells());
      view.sync_plot(StatusPlotKind::nodes);
      view.clear_plot(StatusPlotKind::convergence);
      view.rename_plot(StatusPlotKind::convergence, "log Convergence");
      view.push_xy(StatusPlotKind::convergence, 0, 1);
      view.push_xy(StatusPlotKind::convergence, 1, 1);

      map_system();
      passes();
      measure_modes();
      pdedata::eig_status(problem_);
      cgsolve::log_linstep(run_);
      view.push_xy(StatusPlotKind::error, 0, problem_.max_error);
      view.push_xy(StatusPlotKind::error, 1, problem_.rms_error);
      view.sync_plot(StatusPlotKind::error);

      bool changed = false;
      // A last sweep that the linear solver failed on ends the run on this mesh (see
      // kLinearSolverFailed).
      if (controls_.regrid_in_force && solved_ && !run_.stopped_above(stop_stages))
        changed = cgsolve::split_check(run_) > 0;
      problem_.test_interrupt();
      again = changed && problem_.grid_number < problem_.regrid_limit &&
              !run_.stopped_above(stop_grids);
    }
    pdedata::eig_status(problem_);
    problem_.current_mode = 0;
    // The passes of the last mesh are what the modes come from: ended by the pass limit with the
    // eigenvalues still moving, they are no answer, however small the measured error.
    if (!solved_ || !settled_)
      run_.report_no_convergence(failure_reason());
    else
      warn_of_both_signs();
    warn_of_complex_modes();
  }

 private:
  /// A problem that is not symmetric can have complex eigenvalues, in conjugate pairs; LAMBDA
  /// holds their real parts alone, which would pass for two equal real ones.
  void warn_of_complex_modes() const {
    std::string pairs;
    const int modes = std::min(m(), std::min(imaginary_.size(), problem_.eigenvalues.size()));
    for (int j = 1; j <= modes; ++j) {
      const double re = problem_.eigenvalues[j], im = imaginary_[j];
      // A double real eigenvalue of a problem that is similar to a symmetric one (diffusion with
      // advection, say) splits on a mesh into a pair whose imaginary parts are of the size of the
      // mesh's error. Within the relative error that was asked for (ERRLIM), or that the mesh
      // was measured to have, the real part is the answer.
      const double error = std::max(controls_.errlim, problem_.rms_error);
      if (std::abs(im) > error * std::hypot(re, im))
        pairs += format_text("mode %d: %g %c %g i\n", j, re, im < 0 ? '-' : '+', std::abs(im));
    }
    if (pairs.empty()) return;
    problem_.warn(
        "The eigenvalues of some modes are complex, and LAMBDA gives only their real part:\n" +
        pairs + "The shapes of such modes mix the real and imaginary parts of complex modes.");
  }

  /// Inverse iteration finds the modes whose eigenvalues lie nearest 0. When K is indefinite (a
  /// well that binds states, a negative shift) modes found on both sides of 0 are not the lowest
  /// ones: lower modes may lie below the negative ones found.
  void warn_of_both_signs() const {
    const DVector& found = problem_.eigenvalues;
    bool below = false, above = false;
    for (int j = 1; j <= std::min(m(), found.size()); ++j) {
      below = below || found[j] < 0;
      above = above || found[j] > 0;
    }
    if (below && above) problem_.warn(std::string{kModesOfBothSigns});
  }

  /// Whether any equation holds the eigenvalue, also through its definitions.
  bool holds_eigenvalue() {
    ProblemContext context{problem_};
    for (const EquationRecord& equation : problem_.formulas.equations)
      if (Modifier::find_op(context, equation.raw_equation, Op::lambda)) return true;
    return false;
  }

  /// Why the passes could not solve, or did not settle. Held nowhere and free of constraints, the
  /// fields may have a mode of eigenvalue 0, a constant, which makes each pass's system singular:
  /// a direct solve then goes through, and its passes wander.
  std::string failure_reason() const {
    const MasterMatrix& master = run_.assembly.master;
    std::string reason = solved_ ? "" : cgsolve::linear_failure_reason(master.label == "Direct");
    // Passes that went through are blamed on the constant only when they found a mode of 0
    // (against the largest found, or against 1 when all of them are rounding).
    const DVector& found = problem_.eigenvalues;
    const bool zero_mode =
        !found.empty() && std::abs(found[1]) <= 1e-9 * std::max(1.0, std::abs(found[found.size()]));
    if (master.nB == 0 && master.nK == 0 && (!solved_ || zero_mode))
      reason +=
          std::string(solved_ ? "" : "\n") +
          "No VALUE condition holds a variable anywhere, so a constant may be a mode with the "
          "eigenvalue 0,\nwhich leaves the system of every pass singular. Hold a value on part of "
          "the boundary, or shift\nthe equation: del2(u) + (lambda - 1)*u = 0 gives lambda = 1 + "
          "mu for each mode mu.";
    return reason;
  }

  /// The vectors of the subspace on this mesh: as many as the problem asks, or as the free
  /// unknowns can carry.
  int p() const { return vectors_; }
  int m() const { return std::min(controls_.modes, p()); }
  SolutionSet& set(int i) { return problem_.eigen_sets[i]; }

  /// The directions that the solved vectors can take: field values under no value condition and
  /// not tied to another, and the global variables, whose rows M reaches, less one for each
  /// constraint, which the vectors meet as the equations' solutions. A variable whose equation
  /// has no eigenvalue term has no row in M: y = K^-1 M x gains no direction from it.
  int free_unknowns() {
    const MasterMatrix& master = run_.assembly.master;
    std::vector<char> tied(master.nI + 1);
    for (const Tie& tie : run_.assembly.ties)
      if (tie.member >= 1 && tie.member <= master.nI) tied[tie.member] = 1;
    const DVector mass = mass_at_spread_values();
    int free = 0;
    for (int k = 1; k <= master.nI; ++k)
      if (!tied[k] && mass[k] != 0) ++free;
    for (int g = 1; g <= master.nG; ++g)
      if (mass[master.global_index(g)] != 0) ++free;
    return std::max(free - master.nK, 0);
  }

  /// M x, unreduced and unscaled, at values that are all positive and all different, so that no
  /// row that M reaches sums to zero. The first set lends its place and gets its values back.
  DVector mass_at_spread_values() {
    SolutionSet& first = set(1);
    const SolutionSet kept = first;
    double next = 0;
    const auto spread = [&next] {
      next = std::fmod(next + 0.6180339887498949, 1.0);
      return 1 + next;
    };
    for (DVector& values : first.values)
      for (double& value : values) value = spread();
    for (double& value : first.global_values) value = spread();
    problem_.current_mode = 1;
    fit::solution_changed(problem_);
    residual::build_residual(run_.assembly, first, false, false, 0);
    DVector mass = run_.assembly.master.rhs;
    first = kept;
    fit::solution_changed(problem_);
    problem_.current_mode = 0;
    return mass;
  }

  void map_system() {
    // A script without equations has no system, and no set to select.
    if (problem_.solve_sets.empty())
      Fatal_Error(
          format_text("MODES = %d asks for the modes of equations, but the script has "
                      "no EQUATIONS.",
                      controls_.modes));
    bool nonlinear = false;
    problem_.select_solve_set(nonlinear, 1);
    loading::map_master(run_.assembly);
    MasterMatrix& master = run_.assembly.master;
    const int unknowns = master.nT;
    // The vectors K^-1 M x have no share in a held value, a tied image or a constraint's
    // multiplier that the free values do not decide, and they meet the constraints: more of them
    // than there are free directions are dependent, and the reduced pencil then singular, with
    // eigenvalues that are rounding.
    const int free = free_unknowns();
    if (controls_.modes > free) {
      if (problem_.subspace_size > unknowns)
        Fatal_Error(
            format_text("MODES = %d needs a subspace of %d vectors,\nbut the system has "
                        "only %d unknowns.\nAsk for fewer MODES.",
                        controls_.modes, problem_.subspace_size, unknowns));
      Fatal_Error(
          format_text("MODES = %d asks for more modes than the %d free unknowns can carry\n"
                      "(held by no value condition, tied to no other, in an equation with an\n"
                      "eigenvalue term, less one for each constraint).\nAsk for fewer MODES.",
                      controls_.modes, free) +
          std::string(holds_eigenvalue() ? ""
                                         : "\nNone of the equations holds LAMBDA, which stands "
                                           "for the eigenvalue: del2(u) + lambda*u = 0."));
    }
    vectors_ = std::min(problem_.subspace_size, free);
    limit_ =
        controls_.iterate >= 1 ? controls_.iterate : static_cast<int>(std::sqrt(unknowns)) + 2000;
    master.set_iteration_limit(static_cast<int>(std::sqrt(unknowns)) + 1000,
                               controls_.overshoot * controls_.xerrlim);
    problem_.current_mode = 0;
    mass_ = MassMatrix::untried;
    cell_mass_ = SparseMatrix{};
    if (!controls_.nonlinear) build_matrix(1);
    y_.assign(p() + 1, DVector{});
    constraints_.create(problem_.nconstraints);
  }

  void build_matrix(int mode) {
    problem_.current_mode = mode;
    fit::solution_changed(problem_);
    coupling::build_matrix(run_.assembly, set(mode), 0);
  }

  /// M x of the mode's set, as the system is scaled.
  const DVector& mass_times(int mode) {
    problem_.current_mode = mode;
    fit::solution_changed(problem_);
    if (mass_ == MassMatrix::usable) {
      DVector cells;
      cell_mass_.mv(cells, residual::flat_values(set(mode)), problem_.job.pool);
      residual::finish_residual(run_.assembly, set(mode), cells, true, true);
    } else {
      residual::build_residual(run_.assembly, set(mode), true, true, 0);
    }
    return run_.assembly.master.rhs;
  }

  /// The cells' part of M x of every set at once, by the matrix of the cells' sources.
  std::vector<DVector> cell_mass_products() {
    std::vector<DVector> flat(p()), cells(p());
    std::vector<DVector*> images;
    std::vector<const DVector*> operands;
    for (int i = 1; i <= p(); ++i) {
      flat[i - 1] = residual::flat_values(set(i));
      images.push_back(&cells[i - 1]);
      operands.push_back(&flat[i - 1]);
    }
    cell_mass_.mv_each(images, operands, problem_.job.pool);
    return cells;
  }

  /// Whether the analysis has proven the eigenvalue terms of every active equation linear in the
  /// variables, and no global equation or constraint has any. A numeric check alone cannot tell
  /// a source such as min(u, 2) from u while the vectors stay below the bend.
  bool sources_linear() const {
    for (int number : problem_.active_eqs)
      if (!problem_.formulas.equations[number].linear_eigen_terms) return false;
    for (const EquationRecord& equation : problem_.formulas.equations)
      if (equation.kind != EquationKind::field && equation.eigen_galerkin_global) return false;
    return true;
  }

  /// Builds the matrix of the cells' sources and keeps it where it gives the cells' part of M x
  /// of the sets, `cells`, to rounding; a source that is not linear in the fields does not.
  void try_mass_matrix(std::span<const SolutionSet* const> sets, std::span<const DVector> cells) {
    cell_mass_ = residual::cell_source_matrix(run_.assembly, set(1), 0);
    mass_ = residual::source_matrix_agrees(run_.assembly, cell_mass_, sets, cells, 0)
                ? MassMatrix::usable
                : MassMatrix::unusable;
    if (mass_ == MassMatrix::unusable) cell_mass_ = SparseMatrix{};
  }

  /// `mass_times` of every set in turn, with `before(i)` ahead of it and `after(i)` once the
  /// system's right-hand side holds it. Where the sources read nothing that one set's turn
  /// changes for the next, the cells of all the sets are visited in one pass, which places each
  /// cell's rule points once in place of p times.
  template <class Before, class After>
  std::vector<DVector> all_mass_times(const Before& before, const After& after) {
    MasterMatrix& master = run_.assembly.master;
    std::vector<DVector> results(p());
    if (controls_.nonlinear || p() < 2 || !residual::sets_share_cells(run_.assembly)) {
      for (int i = 1; i <= p(); ++i) {
        before(i);
        results[i - 1] = mass_times(i);
        after(i);
      }
      return results;
    }
    std::vector<const SolutionSet*> sets(p());
    for (int i = 1; i <= p(); ++i) {
      before(i);
      problem_.current_mode = i;
      fit::solution_changed(problem_);
      sets[i - 1] = &set(i);
    }
    const bool by_matrix = mass_ == MassMatrix::usable;
    std::vector<DVector> cells =
        by_matrix ? cell_mass_products() : residual::cell_residuals(run_.assembly, sets, 0);
    for (int i = 1; i <= p(); ++i) {
      problem_.current_mode = i;
      residual::finish_residual(run_.assembly, set(i), cells[i - 1], true, true);
      results[i - 1] = master.rhs;
      after(i);
    }
    if (mass_ == MassMatrix::untried) {
      // The matrix costs a cell evaluation per coefficient of the cell and variable, and saves
      // p of them twice a pass: it is built only where it costs at most one pass.
      if (sources_linear() && problem_.mesh.basis->Ndof * problem_.nvars <= 2 * p())
        try_mass_matrix(sets, cells);
      else
        mass_ = MassMatrix::unusable;
    }
    return results;
  }

  void passes() {
    const double threshold = 0.1 * controls_.xerrlim;
    JobView& view = problem_.job.view;
    settled_ = false;
    for (int pass = 1;; ++pass) {
      pdedata::eig_status(problem_);
      if (pass > 1)
        view.rename_plot(StatusPlotKind::convergence, format_text("log Convergence(%d)", pass));
      e_solve();
      if (run_.stopped_above(stop_grids)) break;
      DMatrix a, b, q;
      subspace(a, b);
      DVector lambda;
      const int undefined = reduced_eigen(lambda, q, a, b, controls_.eispack, m(), &imaginary_);
      eig_expand(q);

      double sum = 0;
      for (int j = 1; j <= m(); ++j) {
        const double change = lambda[j] - previous_[j];
        sum += lambda[j] != 0 ? change * change / (lambda[j] * lambda[j]) : change * change;
      }
      const double error = std::sqrt(sum / m());
      view.push_xy(StatusPlotKind::convergence, 0, error);
      view.sync_plot(StatusPlotKind::convergence);
      problem_.job.show_elapsed();
      problem_.log_elapsed_time(format_text(" Pass %d Lambda Err=%g ", pass, error));
      problem_.log_failed_sets(run_.assembly.master.label);
      problem_.job.log.write("\n");
      problem_.job.log.flush();
      print_to(thread_context().out, " Pass %d Lambda Err=%g \n", pass, error);
      previous_ = lambda;
      problem_.eigenvalues = lambda;
      run_.show_monitors(controls_.busymon);
      // Eigenvalues that are not numbers end the passes but are no answer either; nor is a mode
      // whose projected pair defines no eigenvalue, however little it changes between passes.
      settled_ = error < threshold && undefined == 0;
      if (!(error >= threshold) || pass > controls_.eigen_pass_limit ||
          run_.stopped_above(stop_grids))
        break;
    }
    run_.show_monitors(true);
  }

  /// One sweep of inverse iteration: y_i = K^-1 M x_i.
  void e_solve() {
    MasterMatrix& master = run_.assembly.master;
    solved_ = true;
    master.set_iteration_limit(limit_, controls_.overshoot * controls_.xerrlim);
    ScopedStatusLine line{problem_.job.view, "Mode"};
    if (!controls_.nonlinear && e_solve_side_by_side(line)) return;
    for (int i = 1; i <= p(); ++i) {
      line.set(i);
      measure::get_range(problem_, set(i));
      if (controls_.nonlinear) build_matrix(i);
      mass_times(i);
      keep_solution(i, run_.solve(1));
      if (run_.stopped_above(stop_resits)) break;
    }
  }

  /// The sweep with the solves side by side, which one matrix for all the vectors allows. False,
  /// with nothing done, when the system cannot solve that way.
  bool e_solve_side_by_side(ScopedStatusLine& line) {
    MasterMatrix& master = run_.assembly.master;
    if (!master.can_solve_each(p())) return false;
    std::vector<char> boundary_failed(p());
    std::vector<DVector> rhs = all_mass_times(
        [&](int i) {
          line.set(i);
          measure::get_range(problem_, set(i));
        },
        [&](int i) { boundary_failed[i - 1] = master.boundary_failed(); });
    std::vector<MasterMatrix::SideSolve> solutions = master.solve_each(rhs);
    for (int i = 1; i <= p(); ++i) {
      line.set(i);
      bool solved;
      if (boundary_failed[i - 1] || !solutions[i - 1].converged) {
        // Again on its own, which gives the solver its fallbacks and reports as a sweep would.
        mass_times(i);
        solved = run_.solve(1);
      } else {
        master.u = std::move(solutions[i - 1].u);
        solved = run_.judge_solution(1, true, rhs[i - 1]);
      }
      keep_solution(i, solved);
      if (run_.stopped_above(stop_resits)) break;
    }
    return true;
  }

  /// Y_i and the set of mode i from the solution of its system.
  void keep_solution(int i, bool solved) {
    MasterMatrix& master = run_.assembly.master;
    if (solved) {
      y_[i] = master.u;
      master.unscale_solution();
      master.scatter_unknowns(set(i).values, set(i).global_values, constraints_, master.u);
      loading::close_ties(run_.assembly, set(i).values);
    } else {
      // What a singular solve leaves is no vector of the subspace; the old one stays.
      solved_ = false;
      master.gather_unknowns(y_[i], set(i).values, set(i).global_values, constraints_);
      y_[i].div(master.column_factors);
    }
    fit::solution_changed(problem_);
    problem_.job.show_elapsed();
    if (controls_.debug.solve > 1) print_to(thread_context().out, "SOLVED EIGU[%d]\n", i);
  }

  /// The projections A = Y' K Y and B = Y' M Y on the solved vectors.
  void subspace(DMatrix& a, DMatrix& b) {
    a = DMatrix(p(), p());
    b = DMatrix(p(), p());
    if (controls_.nonlinear) {
      DVector ky;
      for (int i = 1; i <= p(); ++i) {
        build_matrix(i);
        project(a, b, i, mass_times(i), ky);
      }
      return;
    }
    const std::vector<DVector> my = all_mass_times([](int) {}, [](int) {});
    std::vector<DVector> kys(p());
    std::vector<DVector*> images;
    std::vector<const DVector*> operands;
    for (int i = 1; i <= p(); ++i) {
      images.push_back(&kys[i - 1]);
      operands.push_back(&y_[i]);
    }
    // The products of all the vectors in one pass over K; each row is summed by one thread.
    run_.assembly.master.system.mv_each(images, operands, problem_.job.pool);
    for (int i = 1; i <= p(); ++i) project_column(a, b, i, my[i - 1], kys[i - 1]);
  }

  /// Column i of A and B, from M y_i and with `ky` as scratch.
  void project(DMatrix& a, DMatrix& b, int i, const DVector& my, DVector& ky) {
    run_.assembly.master.system.mv(ky, y_[i]);
    project_column(a, b, i, my, ky);
  }

  /// Column i of A and B, from M y_i and K y_i.
  void project_column(DMatrix& a, DMatrix& b, int i, const DVector& my, const DVector& ky) {
    for (int j = 1; j <= p(); ++j) {
      a(j, i) = y_[j].dot_serial(ky);
      b(j, i) = y_[j].dot_serial(my);
    }
  }

  /// X = Y Q, back to the variables' units, and into the sets.
  void eig_expand(const DMatrix& q) {
    MasterMatrix& master = run_.assembly.master;
    const int n = master.nT;
    for (int j = 1; j <= p(); ++j) {
      DVector x(n);
      for (int l = 1; l <= p(); ++l) x.addw(q(l, j), y_[l]);
      x.mul(master.column_factors);
      if (controls_.renormalize) {
        // Scaled by its nodal values; a mesh whose nodes are all held has none free, and a mode
        // left at the iteration's size would look converged to the error estimate.
        double largest = 0, any = 0;
        for (int k = 1; k <= master.nM; ++k) {
          any = std::max(any, std::abs(x[k]));
          if (problem_.mesh.COFKIND[master.coefficient_list[k]].level() <= 1)
            largest = std::max(largest, std::abs(x[k]));
        }
        if (largest == 0) largest = any;
        if (largest > 0) x.mulc(problem_.nvars / largest);
      }
      master.scatter_unknowns(set(j).values, set(j).global_values, constraints_, x);
      loading::close_ties(run_.assembly, set(j).values);
    }
    fit::solution_changed(problem_);
  }

  void measure_modes() {
    CompMesh& mesh = problem_.mesh;
    double norm = 0;
    for (int j = 1; j <= m(); ++j) {
      problem_.current_mode = j;
      fit::solution_changed(problem_);
      problem_.plot_grids.invalidate_ongrids();
      norm = measure::measure_ss(problem_, set(j), j > 1, problem_.solve_list,
                                 problem_.eigenvalues[j]);
    }
    const double root = std::sqrt(m());
    problem_.rms_error = norm / root;
    for (int cell = 1; cell <= mesh.cells() && cell <= mesh.MEASURE.size(); ++cell)
      if (mesh.cell_live(cell)) mesh.MEASURE[cell] /= root;
    problem_.max_error = measure::max_measure(mesh);
    if (!problem_.formulas.resolve_list.empty()) {
      EvaluatorLease evaluator{source_of(problem_), mesh, &set(1), 0};
      problem_.resolve_error = measure::resolve(problem_, *evaluator);
      problem_.max_error = measure::max_measure(mesh);
    }
    problem_.current_mode = 0;
  }

  /// Whether M x comes from `cell_mass_`: untried on a new mesh until the first sweep over all
  /// the sets compares it with the residual.
  enum class MassMatrix { untried, usable, unusable };

  SolveRun run_;
  PDEData& problem_;
  const Controls& controls_;
  int limit_ = 0;
  int vectors_ = 0;
  bool solved_ = true;      ///< every solve of the last sweep succeeded
  bool settled_ = true;     ///< the last pass changed the eigenvalues by less than the threshold
  std::vector<DVector> y_;  ///< the solved vectors, as the system is scaled
  DVector previous_;        ///< the eigenvalues of the last pass; 0 before the first
  DVector imaginary_;       ///< their imaginary parts, in the same order
  DVector constraints_;
  MassMatrix mass_ = MassMatrix::untried;
  SparseMatrix cell_mass_;  ///< the cells' part of M, of the sets' values; of this mesh
};

}  // namespace

int reduced_eigen(DVector& lambda, DMatrix& q, const DMatrix& a, const DMatrix& b, bool qz,
                  int leading, DVector* imaginary) {
  const int p = a.rows;
  lambda.create(p);
  DVector imag(p);
  // Pairs whose alpha and beta are both zero: A and B share a null vector there, as where the
  // vectors of the subspace are dependent, and the pair gives no eigenvalue at all.
  std::vector<char> undefined(p + 1);
  if (qz) {
    DMatrix aa = a, bb = b;
    DVector alfr(p), alfi(p), beta(p);
    int ierr = 0;
    aa.qz(bb, alfr, alfi, beta, true, q, ierr);
    if (ierr > 0) Exec_Error("RGG failure");
    for (int i = 1; i <= p; ++i) {
      lambda[i] = beta[i] != 0 ? alfr[i] / beta[i] : alfr[i];
      imag[i] = beta[i] != 0 ? alfi[i] / beta[i] : alfi[i];
      undefined[i] = alfr[i] == 0 && alfi[i] == 0 && beta[i] == 0;
    }
  } else {
    DMatrix symmetric = b;
    for (int i = 1; i <= p; ++i)
      for (int j = 1; j < i; ++j)
        symmetric(i, j) = symmetric(j, i) = (symmetric(i, j) + symmetric(j, i)) / 2;
    if (!q.sym_gen_eigen(lambda, a, symmetric)) Exec_Error("Choleski Factorization Failed");
  }
  // By rising magnitude, exchanging as it goes.
  for (int i = 2; i <= p; ++i)
    for (int j = i; j <= p; ++j)
      if (std::abs(lambda[j]) < std::abs(lambda[i - 1])) {
        std::swap(lambda[i - 1], lambda[j]);
        std::swap(imag[i - 1], imag[j]);
        std::swap(undefined[i - 1], undefined[j]);
        for (int r = 1; r <= q.rows; ++r) std::swap(q(r, i - 1), q(r, j));
      }
  if (imaginary) *imaginary = std::move(imag);
  return static_cast<int>(
      std::count(undefined.begin() + 1, undefined.begin() + 1 + std::min(leading, p), char{1}));
}

void do_eigen(PDEData& problem, SolveHooks& hooks) { Subspace{problem, hooks}.run(); }

}  // namespace quorvex::eigensol
