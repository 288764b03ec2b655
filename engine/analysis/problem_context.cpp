#include "engine/analysis/problem_context.h"

#include "engine/analysis/modifier.h"
#include "engine/expr/evaluator.h"

namespace quorvex {
namespace {

class ProblemSource : public ExpressionSource {
 public:
  explicit ProblemSource(PDEData& problem)
      : problem_(problem), formulas_(problem.formulas), parameters_(formulas_.parameters) {}

  int dimension() const override { return problem_.dimension; }
  int region_count() const override { return problem_.domain->regions.size(); }
  int field_variable_count() const override { return problem_.nvars; }
  int variable_count() const override { return problem_.var_count(); }
  bool variable_exists(int variable, int region) const override {
    const auto& table = problem_.domain->var_in_region;
    return variable > table.size() || region < 1 || region > table[variable].size() ||
           table[variable][region];
  }
  bool mesh_moves() const override { return problem_.controls.moving; }

  int stage() const override { return problem_.stage; }
  int mode() const override { return problem_.current_mode; }
  double eigenvalue() const override {
    return peek_real(problem_.eigenvalues, std::max(problem_.current_mode, 1));
  }
  double current_time() const override { return problem_.current_time(); }
  double time_step(int age) const override {
    if (age == 0) return problem_.dt;
    return age <= 2 ? problem_.time_levels[3 - age] - problem_.time_levels[2 - age] : 0;
  }
  double time_weight() const override { return problem_.time_weight; }
  const SolutionSet* solution(int age) const override {
    return &problem_.solution_sets[std::min<int>(age, Level::oldest)];
  }
  double cell_error(int variable, int cell) const override {
    return peek_real(variable < 1 ? problem_.cell_errors : problem_.variables[variable].cell_errors,
                     cell);
  }
  double time_error(int variable) const override {
    return variable < 1 ? problem_.rms_terror : problem_.variables[variable].time_error;
  }

  double upwind_multiplier() const override { return problem_.controls.upfactor; }
  bool check_tables() const override { return problem_.controls.check_tables; }
  bool trap_division() const override { return problem_.controls.debug.divtrap; }
  double next_random() const override { return problem_.job.random.next(); }

  const Quadrature* volume_rule() const override { return &problem_.volume_rule; }
  const Quadrature* surface_rule() const override { return &problem_.surface_rule; }
  const Quadrature* line_rule() const override { return &problem_.line_rule; }

  void bind_to_mesh(Element& element) const override {
    if (problem_.mesh.dimension > 0) element.set_basis(*problem_.mesh.basis, *problem_.mesh.xbasis);
  }
  bool load_cell_at(Element& element, const DPoint3& point, double tolerance) const override {
    return problem_.mesh.cells() > 0 &&
           problem_.mesh.finder.find_cell(element, point, false, tolerance) > 0;
  }
  int cell_side_bdid(int cell, int side) const override {
    return problem_.mesh.cell_side_bdid(cell, side);
  }
  std::optional<DPoint3> point_node_position(int parameter) const override {
    const LVector& nodes = problem_.mesh.joint_nodes;
    const int joint = parameters_[parameter].joint;
    if (joint == 0 || joint > nodes.size() || nodes[joint] == 0) return {};
    return problem_.mesh.POS[nodes[joint]];
  }
  void save_table_error(int, const DPoint3& point, const TableRecord& record,
                        const TreeNode& node) const override {
    problem_.table_error.save(record.dimension, point, record.name, node);
  }
  void pause_quit(std::string_view message) const override {
    problem_.job.pause_quit(std::string(message), true);
  }

  TreeNode* get_param(int number, int region) const override {
    return parameters_.get_param(number, region);
  }
  bool is_staged(int number) const override {
    return parameters_[number].kind == IdKind::staged_parameter;
  }
  bool is_optimisation_variable(int number) const override {
    return parameters_[number].optimisation_variable;
  }
  RhsClass declared_class(int number) const override {
    const Tree& definition = parameters_[number].definition;
    return definition ? definition->RHSClass : RhsClass::NoRHSclass;
  }
  const TreeVector& array_elements(int number) const override {
    return parameters_[number].elements;
  }
  const TreeVector2& matrix_rows(int number) const override {
    return parameters_[number].matrix_rows;
  }
  const TreeVector& locked_array_elements(int number, int region) const override {
    return Modifier::lock_array_param(problem_, number, region);
  }
  const TreeVector2& locked_matrix_rows(int number, int region) const override {
    return Modifier::lock_matrix_param(problem_, number, region);
  }

  const TableRecord& table(int number) const override { return parameters_.table(number); }
  const TransferValues& transfer(int number) const override {
    if (number < 1 || number > static_cast<int>(formulas_.transfers.size()))
      return ExpressionSource::transfer(number);
    return *formulas_.transfers[number - 1];
  }
  FitValues* fit(int number) const override {
    return number >= 1 && number <= formulas_.fits.count() ? &formulas_.fits[number] : nullptr;
  }
  void validate_fit(int number, Evaluator& evaluator) const override {
    fit_services(number).validate_fit(number, evaluator);
  }
  double find_bpos(int number, const DPoint3& point) const override {
    return fit_services(number).find_bpos(number, point);
  }

  int basis_number() const override { return problem_.mesh.basis->selector; }
  bool differentiates_integrals() const override { return formulas_.differentiates_integrals; }
  std::string coordinate_name(int direction) const override {
    return problem_.metrics.built && direction >= 1 && direction <= kTimeDirection
               ? problem_.metrics.names[direction]
               : ExpressionSource::coordinate_name(direction);
  }
  std::string variable_name(int variable) const override {
    return problem_.variables.has(variable) ? problem_.variables[variable].name
                                            : ExpressionSource::variable_name(variable);
  }

  Tree expand_vector_operator(TreeContext& outer, Tree node) const override {
    ProblemContext context{problem_, outer.region};
    return Modifier::expand_operator(context, std::move(node));
  }
  Tree expand_vecops(TreeContext& outer, Tree tree) const override {
    ProblemContext context{problem_, outer.region};
    return Modifier::expand_vecops(context, std::move(tree));
  }
  Tree copy_params(TreeContext& outer, Tree tree) const override {
    ProblemContext context{problem_, outer.region};
    return Modifier::copy_params(context, std::move(tree));
  }
  bool find_regional_param(TreeContext& outer, const TreeNode& tree) const override {
    ProblemContext context{problem_, outer.region};
    return Modifier::find_regional_param(context, tree);
  }

 private:
  static double peek_real(const DVector& list, int n) {
    return n >= 1 && n <= list.size() ? list[n] : 0;
  }

  FitServices& fit_services(int number) const {
    if (!formulas_.fit_services)
      Parse_Error(formulas_.fits[number].position,
                  format_text("Invalid FIT Reference(%d).", number));
    return *formulas_.fit_services;
  }

  PDEData& problem_;
  Formulas& formulas_;
  Parameter& parameters_;
};

}  // namespace

const ExpressionSource& source_of(PDEData& problem) {
  auto& source = problem.formulas.source;
  if (!source) source = std::make_unique<ProblemSource>(problem);
  return *source;
}

Tree ProblemContext::prepare(Tree tree) {
  tree = treesimp::simplify(*this, std::move(tree));
  Classifier::classify_rhs(*this, tree);
  Classifier::classify_value(*this, tree);
  return tree;
}

double ProblemContext::evaluate(TreeRef tree) {
  const Tree ready = Modifier::value_tree(*this, tree);
  if (ready->is_constant()) return ready->value;
  EvaluatorLease evaluator{source};
  evaluator->element.region = region;
  return evaluator->eval_in_context(ready);
}

std::optional<double> ProblemContext::if_constant(TreeRef tree) {
  if (!tree) return {};
  if (tree->is_constant()) return tree->value;
  const Tree ready = prepare(Modifier::copy_params(*this, trees::copy_tree(tree)));
  if (ready->RHSClass != RhsClass::Constex) return {};
  problem.formulas.parameters.mark_used(tree);
  return evaluate(ready);
}

}  // namespace quorvex
