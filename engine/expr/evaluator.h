// Computes trees at a point, and integrates them over the cell that its element holds.
//
//   EvaluatorLease ev(source, mesh, &solution, time);
//   load a cell into ev->element, then either
//     ev->element.locator.move_to(...);  ev->eval_in_context(tree);
//   or ev->cell_quadrature();  ev->cell_jacobian(matrix, tree);
//
// An evaluator belongs to one thread; any number of threads may evaluate the same trees. Errors are
// script errors at the offending node.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "baselib/geometry/complex.h"
#include "baselib/linalg/dense_matrix.h"
#include "baselib/vectors/bit_vector.h"
#include "engine/element/element.h"
#include "engine/element/rule_points.h"
#include "engine/expr/expression_source.h"
#include "engine/expr/form_program.h"
#include "engine/expr/solution_set.h"

namespace quorvex {

/// The optimal streamline-upwind factor coth(Pe) - 1/Pe, limited by the Courant number when the
/// time step is positive.
double upwind_factor(double diffusion, double speed, double length, double time_step);

class Evaluator {
 public:
  /// Bits of `flags`: faults that evaluation survived.
  enum Flag : unsigned { clipped_quotient = 1, negative_root = 2 };

  Evaluator() = default;
  explicit Evaluator(const ExpressionSource& source) { attach(source); }
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  // ---- State. `attach` resets all of it.

  Element element;                            ///< `cell` 0: only coordinates have values
  Locator* current_point = &element.locator;  ///< a rule point while an integration runs
  const SolutionSet* solution = nullptr;
  double time = 0;
  unsigned flags = 0;           ///< clear it before an evaluation whose faults matter
  bool clip_quotients = false;  ///< clip a division by zero even when the run traps it
  int fault_count = 0;          ///< fractional powers of negative numbers so far
  /// Set by an error: the tree that was being evaluated as a whole, and the offending node.
  const TreeNode* context_tree = nullptr;
  const TreeNode* current_node = nullptr;
  /// The regions in which an `integral` inside a basis array counts; null means all.
  const BitVector* coef_context = nullptr;
  /// The point outside the mesh at which an EVAL looks, so that a field there is told so.
  std::optional<DPoint3> outside_point;

  RulePoints cell_points;
  std::array<RulePoints, 5> side_points;  ///< [side 1 to dimension + 1]
  std::array<RulePoints, 7> leg_points;   ///< [leg 1 to 6]
  int point_basis_count = 0;              ///< test functions at the cell points

  /// Starts afresh on a problem: no cell, region 0, the problem's current solution set and time.
  void attach(const ExpressionSource& source);
  const ExpressionSource& source() const { return *source_; }
  /// Also forgets the gathered values, so call it after changing the solution set in place.
  void set_state(const SolutionSet* values, double at_time);
  /// Binds the element to the bases of anything that has `basis` and `xbasis` pointers.
  template <class Mesh>
  void set_basis(const Mesh& mesh) {
    if (mesh.basis && mesh.xbasis) element.set_basis(*mesh.basis, *mesh.xbasis);
  }
  /// Gathers the cell's coefficients of `solution` unless the element holds them already.
  void load_element_values() {
    if (solution && element.values_source != &solution->values)
      element.gather_solution(solution->values);
  }

  /// Opens the argument frame of a function (`kTableFunction` for a tabulation), and closes it.
  void push_arguments(int function, std::span<const double> arguments);
  void pop_arguments() { frames_.pop_back(); }

  // ---- Values at the current point. A null tree gives 0.

  double eval_scalar(TreeRef tree) { return tree ? scalar(*tree) : 0; }
  /// The `_in_context` and `_at` forms name the whole tree in error reports.
  double eval_in_context(TreeRef tree);
  /// These set only the position, so they suit trees without field values.
  double eval_at_xy(TreeRef tree, double x, double y) { return eval_at_point(tree, {x, y, 0}); }
  double eval_at_point(TreeRef tree, const DPoint3& position);
  /// The general definition of a parameter (of the current stage if it is staged); 0 for a number
  /// below 1.
  double eval_param(int number, const TreeNode** definition = nullptr);
  /// A table at the given arguments, or (null) at those of the current point.
  double eval_table(const TreeNode& node, const DPoint3* arguments);
  /// The text of a string, or of a choice between strings.
  std::string select_string(TreeRef tree);

  /// False when the tree is a scalar, which gives (value, 0, 0), or null, which leaves `out`.
  bool eval_vector(DPoint3& out, TreeRef tree);
  bool eval_vector_in_context(DPoint3& out, TreeRef tree);
  /// Localizes the position in the loaded cell; without a cell it only sets the position.
  bool eval_vector_at(DPoint3& out, TreeRef tree, const DPoint3& position);
  /// A point tree; coordinates beyond `dimension` are 0.
  void eval_point(DPoint3& out, TreeRef tree, int dimension);
  /// A null tree leaves `out` and gives Scalar.
  ValueClass eval_complex(Complex& out, TreeRef tree);
  ValueClass eval_complex_in_context(Complex& out, TreeRef tree);
  /// A scalar gives one element. Both return the tree's value class.
  ValueClass eval_array(DVector& out, TreeRef tree);
  ValueClass eval_matrix(DMatrix& out, TreeRef tree);

  // ---- Rule points of the loaded cell. Set them up once per cell, before the integrals below.

  /// With `alternative`, the test functions are those of that basis.
  void cell_quadrature(const Basis* alternative = nullptr);
  /// Rule points for `cell_integral_and_square` of bare fields alone: their weights and basis
  /// values, without their positions and maps.
  void cell_field_quadrature();
  void side_quadrature();
  void side_quadrature(int side);  ///< one side alone
  void leg_quadrature(int leg);
  /// Adds the streamline-upwind correction to the test functions of the cell points. `scale` is
  /// the equation's sign. A null velocity does nothing.
  void upwind_weights(TreeRef diffusion, TreeRef velocity, bool use_time_step, double scale);
  /// The length of the loaded cell along a unit direction.
  double cell_extent(const DPoint3& direction) const;

  // ---- Basis arrays: one value per basis function, or a single one that holds for all.
  // Each operation that fills a BasisArray has a twin that fills a DVector.

  void eval_basis_array(BasisArray& out, TreeRef tree);
  /// With `regions` as `coef_context`, and the tree named in error reports.
  void basis_array_in_context(BasisArray& out, TreeRef tree, const BitVector* regions);
  /// The residual integrand at the current point: a signed sum of `integral` nodes.
  void eval_test_array(BasisArray& out, TreeRef tree);

  // ---- Integrals. Entry (i, j) of a matrix is test function i against basis function j.

  /// Unweighted, these sum the values: for trees whose integral nodes bring the weights.
  double cell_integral(TreeRef tree, bool weighted);
  double side_integral(TreeRef tree, int side, bool weighted);
  struct Moments {
    double integral = 0, square = 0;
    /// Adds a rule point of weight `weight` where the field is the sum, from 0 in order, of the
    /// `count` basis values times the coefficients.
    void add(double weight, const double* shapes, const double* coefs, int count) {
      double value = 0;
      for (int i = 0; i < count; ++i) value += shapes[i] * coefs[i];
      integral += weight * value;
      square += weight * value * value;
    }
  };
  /// The integrals of the value and of its square. A bare field takes a direct path with the
  /// same values in the same order.
  Moments cell_integral_and_square(TreeRef tree);

  /// The cell's residual vector from a sum of `integral` nodes.
  void integrate_basis_array(BasisArray& out, TreeRef tree);
  /// A side's or leg's residual vector from a sum of `bintegral` nodes.
  void side_basis_integral(BasisArray& out, TreeRef tree, int side);
  void leg_basis_integral(BasisArray& out, TreeRef tree, int leg);

  /// The cell's Jacobian by a field variable. Terms that hold no basis function are skipped.
  void cell_jacobian(DMatrix& out, TreeRef tree);
  /// The one column of the cell's Jacobian by a global variable.
  void cell_jacobian_column(DMatrix& out, TreeRef tree);
  /// The residual integrand against the x, y and z gradients of the basis: how the residual
  /// changes as the mesh moves. Null matrices are not wanted.
  void gradient_matrices(DMatrix* x, DMatrix* y, DMatrix* z, TreeRef tree);
  /// Boundary Jacobians. Terms that hold no basis function feed column 1.
  void side_matrix(DMatrix& out, TreeRef tree, int side);
  void leg_matrix(DMatrix& out, TreeRef tree, int leg);

  void eval_basis_array(DVector& out, TreeRef tree);
  void basis_array_in_context(DVector& out, TreeRef tree, const BitVector* regions);
  void integrate_basis_array(DVector& out, TreeRef tree);
  void side_basis_integral(DVector& out, TreeRef tree, int side);
  void leg_basis_integral(DVector& out, TreeRef tree, int leg);

  /// Lists the node, and the context tree if there is one, and raises a script error.
  [[noreturn]] void eval_error(const TreeNode& node, std::string_view message);
  [[noreturn]] void illegal_operator(const TreeNode& node);

 private:
  class Context;
  template <class T>
  class Borrowed;

  struct Frame {
    int function = 0, count = 0;
    std::array<double, 15> arguments{};
  };
  /// The last value of one common subexpression, in whichever form it was computed.
  struct Shared {
    DPoint3 value{};   ///< a scalar in x; a complex value in x and y
    BasisArray array;  ///< empty when the value is a plain scalar
  };
  /// The derivatives that a leaf's qualifiers ask for.
  struct Derivatives {
    Derivatives() = default;
    explicit Derivatives(const TreeNode& node);
    std::array<int, 3> space{};  ///< directions, packed to the front
    int time = 0;                ///< order
  };
  using VectorArrays = std::array<BasisArray, 3>;
  /// What a `field` step found at its first run in a cell: it holds for the cell's other points.
  struct FieldSlot {
    std::uint64_t pass = 0;  ///< of `program_pass_` when it was found
    const TreeNode* node = nullptr;
    bool exists = false;
    const DVector* row = nullptr;
    /// The field exists in the cell and has coefficients, so no point needs the tests of either.
    bool readable = false;
    Derivatives along;
    /// A time derivative's coefficients in the element's order, gathered at the first point.
    BasisArray rates;
    bool rates_gathered = false;
  };

  int dimension() const { return element.cell != 0 ? element.NDIM : source_->dimension(); }
  Shared& shared(int number) {
    if (number >= std::ssize(shared_)) shared_.resize(number + 16);
    return shared_[number];
  }
  double& sum_index(int number);
  void inherit_scope(const Evaluator& outer);
  const TreeNode* definition_of(const TreeNode& parameter) const;

  double scalar(const TreeNode& node);
  double operand(const TreeNode& node, int n) { return eval_scalar(node.leaf(n)); }
  int integer_operand(const TreeNode& node, int n);
  const Tree& chosen_branch(const TreeNode& choice);
  double not_scalar(const TreeNode& node);
  double eval_unary(const TreeNode& node, double x);
  double eval_binary(const TreeNode& node, double a, double b);
  double quotient(const TreeNode& node, double a, double b);
  double power(const TreeNode& node, double base, double exponent);
  double eval_special(const TreeNode& node);
  double call_function(const TreeNode& node);
  double argument(const TreeNode& node);
  double evalat(const TreeNode& node);
  double cylinder_value(const TreeNode& node);
  double boundary_weight(const TreeNode& node) const;

  double eval_leaf(const TreeNode& node);
  void require_cell(const TreeNode& node);
  const SolutionSet& solution_set(const TreeNode& node, const SolutionSet* set);
  const DVector& field_row(const TreeNode& node, const DVector2& rows, int variable);
  bool is_active(int variable) const;
  double interpolate(Locator& at, const DVector& global, const Derivatives& along);
  double field_value(const TreeNode& node, int variable, const Derivatives& along);
  double global_value(const TreeNode& node, int variable, int time_order);
  double jump_value(const TreeNode& node);
  const DPoint3& unit_normal(const TreeNode& node);
  FitValues& fit_record(const TreeNode& node);
  double fit_field(const TreeNode& node);
  double fit_result(const TreeNode& node);
  double table_coordinate(const TreeNode& node, int code);
  double table_entry(const TreeNode& node);
  double eval_transfer(const TreeNode& node);
  double array_element(const TreeNode& node, double index);
  double matrix_element(const TreeNode& node, double row, double column);

  DPoint3 vector_operand(const TreeNode& node, int n);
  double vector_scalar(const TreeNode& node);
  double tensor_component(const TreeNode& node);
  double complex_scalar(const TreeNode& node);
  Complex complex_value(const TreeNode& node);
  Complex complex_operand(const TreeNode& node, int n);

  void array_binary(DVector& out, const TreeNode& node);
  void matrix_unary(DMatrix& out, const TreeNode& node);
  void matrix_binary(DMatrix& out, const TreeNode& node);

  void basis_values(BasisArray& out, const TreeNode& node);
  const BasisArray& test_values(const TreeNode& node);
  void basis_array(BasisArray& out, const TreeNode& node);
  void plain_array(BasisArray& out, const TreeNode& node);
  void combine(BasisArray& left, const BasisArray& right, Op op, const TreeNode& node);
  void basis_array_special(BasisArray& out, const TreeNode& node);
  void basis_array_vector(BasisArray& out, const TreeNode& node);
  void vector_arrays(VectorArrays& out, TreeRef tree);
  void basis_array_integral(BasisArray& out, const TreeNode& node);
  template <class Term>
  void for_each_term(const TreeNode& node, double sign, const Term& term);
  template <class Visit>
  void for_each_point(RulePoints& points, TreeRef tree, const Visit& visit);
  Moments field_moments(const TreeNode& node);
  void boundary_vector(BasisArray& out, TreeRef tree, RulePoints& points);
  void boundary_matrix(DMatrix& out, TreeRef tree, RulePoints& points);
  void volume_matrix(DMatrix& out, TreeRef tree, int columns);

  /// Starts a pass over the rule points of one cell: field steps look up their rows afresh.
  void begin_program_pass(const FormProgram& form);
  double run(const FormProgram& form, const ScalarProgram& program);
  /// `run`, with a program of one field step taken directly.
  double program_value(const FormProgram& form, const ScalarProgram& program);
  double cached_field(const TreeNode& node, FieldSlot& slot);
  /// What a `field` step looks up at its first run in a cell.
  void find_field(const TreeNode& node, FieldSlot& slot);
  void program_test_array(BasisArray& out, const FormProgram& form);
  /// out += weight * the integrand of `program_test_array`, for a form that is `steps_only`: each
  /// entry's terms are summed in the same order, without a pass over an integrand array.
  void add_program_tests(BasisArray& out, double weight, const FormProgram& form);
  /// The same; when `Given`, term k's factor is factors[k][index] (of `field_factors`) and no
  /// program runs.
  template <bool Given>
  void add_point_tests(BasisArray& out, double weight, const FormProgram& form,
                       std::span<double* const> factors, int index);
  /// The most rule points in a cell, and terms in a form, that `integrate_field_form` takes.
  static constexpr int kMostFieldPoints = 64;
  static constexpr int kMostFieldTerms = 8;
  /// `integrate_basis_array` of a form that is `steps_only` and `fields_only`. The first point
  /// runs as usual; the fields' values at the other points are then summed side by side, each in
  /// its own order, so the bits are those of running point by point.
  void integrate_field_form(BasisArray& out, TreeRef tree, const FormProgram& form);
  /// factors[k][p - 1]: term k's factor at point p, for points 2 on, after the first point's run.
  /// False, with nothing done, where a field cannot be read so.
  bool field_factors(const FormProgram& form, std::span<double* const> factors);
  void program_trial(BasisArray& out, const FormProgram& form, const FormProgram::Term& term);

  const ExpressionSource* source_ = nullptr;
  bool alternative_tests_ = false;  ///< the cell points' test functions are another basis
  std::vector<Frame> frames_;
  std::vector<Shared> shared_;
  std::vector<double> sum_indices_;
  std::vector<std::unique_ptr<DVector>> spare_vectors_;
  std::vector<std::unique_ptr<DMatrix>> spare_matrices_;

  /// The elements of the ARRAY and MATRIX parameters met so far, which spares taking the lock.
  struct LockedElements {
    int parameter, region;
    const TreeVector* array;
    const TreeVector2* matrix;
  };
  const LockedElements& locked_elements(const TreeNode& node);
  std::vector<LockedElements> locked_;

  std::vector<FieldSlot> field_slots_;
  std::uint64_t program_pass_ = 0;
  /// The factor and test functions of each term at the current point, for `add_program_tests`.
  struct TestPart {
    double factor;
    const double* tests;
    int count;
  };
  std::vector<TestPart> test_parts_;

  std::unique_ptr<Element> transfer_element_;
  int loaded_transfer_ = 0;  ///< whose cell `transfer_element_` holds
};

/// Borrows the next of the calling thread's ten evaluators for a scope, freshly attached. Leases
/// end in the reverse of their order; the eleventh raises "Too many Evaluators".
class EvaluatorLease {
 public:
  static constexpr int kLimit = 10;

  /// For trees without field values, or for a caller that binds the element itself.
  explicit EvaluatorLease(const ExpressionSource& source);
  /// Bound to the bases of the problem's current mesh.
  EvaluatorLease(const ExpressionSource& source, const SolutionSet* solution, double time);
  /// Bound to the bases of the given mesh.
  template <class Mesh>
  EvaluatorLease(const ExpressionSource& source, const Mesh& mesh, const SolutionSet* solution,
                 double time)
      : EvaluatorLease(source) {
    evaluator_->set_basis(mesh);
    evaluator_->set_state(solution, time);
  }
  ~EvaluatorLease();
  EvaluatorLease(const EvaluatorLease&) = delete;
  EvaluatorLease& operator=(const EvaluatorLease&) = delete;

  Evaluator& operator*() const { return *evaluator_; }
  Evaluator* operator->() const { return evaluator_; }

  /// Frees the calling thread's evaluators after a long jump has skipped their leases' ends.
  static void reset_thread();

 private:
  Evaluator* evaluator_;
  int slot_;
};

}  // namespace quorvex
