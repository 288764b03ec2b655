#include "engine/solve/fit_evaluation.h"

#include <atomic>
#include <optional>

#include "baselib/runtime/trace.h"
#include "engine/analysis/modifier.h"
#include "engine/analysis/problem_context.h"
#include "engine/solve/boundary_position.h"
#include "engine/solve/integrals.h"
#include "engine/solve/nodal_fit.h"
#include "engine/solve/projection.h"

namespace quorvex::fit {
namespace {

/// Whether evaluating the record draws from the job's random numbers, which threads would take in
/// the order that they happen to run.
bool draws_random(PDEData& problem, const FitRecord& record) {
  for (int region = 1; region <= record.region_trees.size(); ++region) {
    ProblemContext context{problem, region};
    const auto draws = [&](TreeRef tree) {
      return Modifier::find_op(context, tree, Op::randomf) != nullptr;
    };
    if (draws(record.region_trees[region]) || draws(record.second_trees.find(region))) return true;
    for (const TreeVector2* derivatives : {&record.array_trees, &record.vector_trees})
      if (const TreeVector* row = derivatives->find(region))
        for (const Tree& tree : *row)
          if (draws(tree)) return true;
  }
  return false;
}

class Records : public FitServices {
 public:
  explicit Records(PDEData& problem) : problem_(problem), positions_(problem) {}

  /// This may be a worker, which must not use the pool.
  void validate_fit(int number, Evaluator& evaluator) override {
    compute(problem_.formulas.fits[number], evaluator, nullptr);
  }
  double find_bpos(int number, const DPoint3& point) override {
    return positions_.find_bpos(problem_.formulas.fits[number], point);
  }

  void validate(int number, Evaluator& evaluator, ServiceThreadVector* pool) {
    FitRecord& record = problem_.formulas.fits[number];
    if (!record.valid && !record.per_call) compute(record, evaluator, pool);
  }

 private:
  void compute(FitRecord& record, Evaluator& evaluator, ServiceThreadVector* pool) {
    TraceScope trace{"fit::validate_fit"};
    for (int number : record.fit_dependencies) validate(number, evaluator, pool);
    // On one thread a seed fixes what such a record draws.
    if (pool && draws_random(problem_, record)) pool = nullptr;
    const int coefficients = problem_.mesh.coefficients();
    switch (record.op) {
      case Op::fitfun: project(record, evaluator, pool); break;
      case Op::SAVE:
        record.values = nodal_fit(problem_.mesh, evaluator, {}, [&](int) {
          return evaluator.eval_in_context(record.region_trees[evaluator.element.region]);
        });
        break;
      case Op::LUMP: do_lump(problem_, record, evaluator, pool); break;
      case Op::globalmin:
      case Op::globalmax: find_minmax(problem_, record, evaluator); break;
      case Op::timemin:
      case Op::timemax: track_extreme(record, evaluator); break;
      case Op::volint: do_volint(problem_, record, evaluator, pool); break;
      case Op::surfint:
      case Op::bdryint:
        if (problem_.dimension == 1)
          do_volint(problem_, record, evaluator, pool);
        else
          do_surfint(problem_, record, evaluator);
        break;
      case Op::valop: evalat(problem_, record, evaluator); break;
      case Op::jelem: record.valid = record.values.size() == coefficients; return;
      case Op::undef:
      case Op::resolfun: return;
      case Op::timeint:
      case Op::spacerror: break;
      default: Exec_Error("Illegal FIT operator");
    }
    // Other workers read the flag without the lock.
    std::atomic_ref(record.valid).store(true, std::memory_order_release);
  }

  void project(FitRecord& record, Evaluator& evaluator, ServiceThreadVector* pool) {
    if (record.second_expression) {
      const Projection smoothing{problem_, evaluator, {.weights = &record.second_trees}};
      return smoothing.fit(record.values, evaluator, record.region_trees, pool);
    }
    const CompMesh& mesh = problem_.mesh;
    if (!plain_ || revision_ != mesh.revision || basis_ != mesh.basis || problem_.controls.moving) {
      plain_.emplace(problem_, evaluator, Projection::Options{});
      revision_ = mesh.revision;
      basis_ = mesh.basis;
    }
    plain_->fit(record.values, evaluator, record.region_trees, pool);
  }

  PDEData& problem_;
  BoundaryPositions positions_;
  /// The matrix of all unweighted FITs, and the mesh that it is for.
  std::optional<Projection> plain_;
  long revision_ = 0;
  const Basis* basis_ = nullptr;
};

Records& records_of(PDEData& problem) {
  attach(problem);
  return static_cast<Records&>(*problem.formulas.fit_services);
}

}  // namespace

void attach(PDEData& problem) {
  auto& services = problem.formulas.fit_services;
  if (!services) services = std::make_unique<Records>(problem);
}

void validate_fits(PDEData& problem, std::span<const int> list, const Evaluator& state,
                   bool show_progress) {
  Records& records = records_of(problem);
  if (list.empty()) return;
  JobView& view = problem.job.view;
  if (show_progress) view.start_progress("Fitting", static_cast<int>(list.size()));
  EvaluatorLease evaluator{source_of(problem), problem.mesh, state.solution, state.time};
  for (int number : list) {
    records.validate(number, *evaluator, problem.job.pool);
    if (show_progress) view.increment_progress();
  }
  if (show_progress) view.idle_progress();
}

void validate_fits(PDEData& problem, const NVector& list, const Evaluator& state,
                   bool show_progress) {
  validate_fits(problem, FitNumbers(list.begin(), list.end()), state, show_progress);
}

void time_integrals(PDEData& problem, const Evaluator& state, double previous_time) {
  for (int number : problem.formulas.time_integrals) {
    FitRecord& record = problem.formulas.fits[number];
    validate_fits(problem, record.fit_dependencies, state);
    EvaluatorLease evaluator{source_of(problem), problem.mesh, state.solution, state.time};
    const double integrand = evaluator->eval_in_context(record.general_tree);
    record.value += (record.previous_integrand + integrand) / 2 * (state.time - previous_time);
    record.previous_integrand = integrand;
    record.valid = true;
  }
}

void sample_time_extremes(PDEData& problem, const Evaluator& state) {
  for (FitRecord& record : problem.formulas.fits) {
    if (record.op != Op::timemin && record.op != Op::timemax) continue;
    record.valid = false;
    validate_fits(problem, FitNumbers{record.number}, state);
  }
}

}  // namespace quorvex::fit
