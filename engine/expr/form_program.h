// A weak form flattened into a list of terms, each with its coefficient as a short program; a
// finished scalar tree flattened whole, for its integral over a cell.
//
// The cell loops evaluate the same finished tree at every rule point of every cell. Walking the
// tree costs a dispatch per node and a walk over the signed sum for every point; the program does
// the same arithmetic, in the same order, as a straight run of steps on a small stack. What a step
// cannot express is a `tree` step, which hands the subtree to the tree evaluator, so every result
// and every error report is the walk's own.
#pragma once

#include <memory>
#include <vector>

#include "engine/expr/tree.h"

namespace quorvex {

struct ScalarStep {
  enum class Code : std::uint8_t {
    constant,
    x,
    y,
    z,
    time,
    field,  ///< a `varble` or `vardot`: a field, a space derivative or the rate
    negate,
    add,
    subtract,
    multiply,
    square,
    divide,     ///< with the evaluator's checks for a zero divisor
    unary,      ///< a function of one argument, with its domain checks
    binary,     ///< a function of two
    define,     ///< stores the top of the stack as a shared subexpression; it stays on the stack
    reference,  ///< the scalar value of a shared subexpression
    tree,       ///< evaluates the node by walking it
  };
  Code code = Code::constant;
  int field_slot = 0;  ///< of a `field` step: its place in the per-call cache
  const TreeNode* node = nullptr;
  double value = 0;  ///< of a `constant`
};

/// A scalar tree as steps in postfix order: leaves left to right, as the walk takes them.
struct ScalarProgram {
  int begin = 0, end = 0;  ///< the range in `FormProgram::steps`
};

/// The terms of a weak form: a signed sum of `integral` nodes and constants.
struct FormProgram {
  /// What the walk does with a term.
  enum class Use : std::uint8_t {
    test,      ///< integral: sign times coefficient times the test functions it asks for
    constant,  ///< realval: sign times the value, the same for every test function
    skip,      ///< absent in this use (a boundary term inside a volume Jacobian, say)
  };
  /// How the trial functions of a Jacobian term are formed.
  enum class Trial : std::uint8_t {
    basis,  ///< a basis-function leaf times the factors
    tree,   ///< anything else, by the tree evaluator
  };
  /// One factor of the trial functions; products are taken in list order.
  struct Factor {
    ScalarProgram value;
    bool before = false;  ///< computed before the basis functions
    bool negate = false;  ///< a sign change, with no value
  };
  struct Range {
    int begin = 0, end = 0;
  };
  struct Term {
    const TreeNode* node = nullptr;  ///< the `integral` or the constant
    double sign = 1;
    Use use = Use::test;
    ScalarProgram coefficient;        ///< residual forms: the integrand
    Trial trial = Trial::tree;        ///< Jacobians only
    const TreeNode* basis = nullptr;  ///< the basis leaf of `basis`
    Range factors;                    ///< in `FormProgram::factors`
  };

  std::vector<Term> terms;
  std::vector<ScalarStep> steps;
  std::vector<Factor> factors;
  int field_slots = 0;  ///< `field` steps, each with its own cache entry
  int depth = 0;        ///< stack entries a program needs at most
  /// No step hands a tree to the tree evaluator, so running a program places no point again and
  /// leaves the point's test functions as they were.
  bool steps_only = true;
  /// Residual forms: each term is a constant, or its coefficient is one field (or its negation),
  /// so the coefficients of all the cell's points can be found together.
  bool fields_only = false;

  static constexpr int kMaxDepth = 24;
  /// Further field leaves are walked as trees.
  static constexpr int kMaxFields = 16;
  static constexpr int kMaxFactors = 8;

  /// The form of a cell residual: what `Evaluator::eval_test_array` sums. Null when some term is
  /// not an `integral` or a constant, or a program would need too deep a stack.
  static std::unique_ptr<FormProgram> residual(const TreeNode& tree);
  /// The form of a cell Jacobian: what `Evaluator::volume_matrix` sums. Null when some term is
  /// none of `integral`, `bintegral` or a constant.
  static std::unique_ptr<FormProgram> jacobian(const TreeNode& tree);
  /// A scalar tree as one program over all of `steps`, with no terms: what `Evaluator::scalar`
  /// gives at a point. Null when the program would need too deep a stack.
  static std::unique_ptr<FormProgram> value(const TreeNode& tree);
  /// The program of `value`.
  ScalarProgram whole() const { return {0, static_cast<int>(steps.size())}; }

 private:
  bool add_terms(const TreeNode& node, double sign, bool jacobian);
  bool add_trial(const TreeNode& node, Term& term);
  bool compile(TreeRef tree, ScalarProgram& program);
  int emit(TreeRef tree);
};

/// What the cell loops may run in place of walking a root.
struct CompiledForms {
  std::unique_ptr<FormProgram> residual, jacobian;
  /// The tree's value, for integrals of it over the rule points of a cell.
  std::unique_ptr<FormProgram> value;
};

namespace trees {
/// Compiles a finished tree for the cell loops. Call it once the tree will not change again: the
/// steps point at its nodes.
void compile_forms(TreeNode& root);
}  // namespace trees

}  // namespace quorvex
