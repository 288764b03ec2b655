// Expands parameters, and breaks arrays and matrices into their elements.
#include "engine/analysis/algebra.h"
#include "engine/analysis/modifier.h"
#include "engine/analysis/steps.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::Modifier {
namespace {

using namespace algebra;

bool is_arithmetic(Op op) {
  return op == Op::addop || op == Op::subop || op == Op::mulop || op == Op::divop;
}

/// The node's operator over other operands.
Tree apply(const TreeNode& node, Tree first, Tree second = nullptr) {
  Tree result = trees::copy_node(node);
  result->valueclass = ValueClass::Scalar;
  result->leaf(1) = std::move(first);
  result->leaf(2) = std::move(second);
  return result;
}

/// The operator element by element; a null list stands for the node's own scalar operand.
TreeVector combine(const TreeNode& node, TreeVector* left, TreeVector* right,
                   const char* mismatch) {
  if (left && right && left->size() != right->size()) Parse_Error_node(node, mismatch);
  TreeVector result((left ? left : right)->size());
  for (int i = 1; i <= result.size(); ++i)
    result[i] = apply(node, left ? std::move((*left)[i]) : copy(node.leaf(1)),
                      right ? std::move((*right)[i]) : copy(node.leaf(2)));
  return result;
}

TreeVector matrix_times_array(ProblemContext& context, const TreeNode& node) {
  TreeVector2 rows = expand_matrix(context, node.leaf(1));
  const TreeVector array = expand_array(context, node.leaf(2));
  if (rows.empty()) Parse_Error_node(node, "MATRIX/ARRAY Length Mismatch");
  TreeVector result;
  for (TreeVector& row : rows) {
    if (row.size() != array.size()) Parse_Error_node(node, "MATRIX/ARRAY Length Mismatch");
    Tree total;
    for (int j = 1; j <= row.size(); ++j)
      accumulate(total, product(std::move(row[j]), copy(array[j])));
    result.push(or_zero(std::move(total)));
  }
  return result;
}

TreeVector2 transposed(const TreeNode& node, TreeVector2 rows) {
  TreeVector2 columns(rows.empty() ? 0 : rows[1].size());
  for (TreeVector& row : rows) {
    if (row.size() != columns.size()) Parse_Error_node(node, "MATRIX Length Mismatch");
    for (int j = 1; j <= row.size(); ++j) columns[j].push(std::move(row[j]));
  }
  return columns;
}

Tree locked_element(ProblemContext& context, const ParameterRecord& record, TreeRef element) {
  if (element->is_constant()) return copy(element);
  Tree result = value_tree(context, element);
  if (!record.constant_elements) return result;
  const std::optional<double> value = context.if_constant(result);
  if (!value) Parse_Error_node(element, "expression is not constant");
  return trees::new_real(*value, element->location);
}

/// Whether every array and matrix in the expression, and the rest of it, is constant.
bool is_constant(ProblemContext& context, Tree& expression) {
  expression = context.prepare(copy_params(context, std::move(expression)));
  const auto varies = [&](const TreeVector& elements) {
    for (const Tree& element : elements)
      if (element->RHSClass != RhsClass::Constex && !element->is_constant()) return true;
    return false;
  };
  return expression->RHSClass == RhsClass::Constex &&
         !trees::find_node(expression, [&](const TreeNode& node) {
           if (node.op == Op::arrayref)
             return varies(lock_array_param(context.problem, node.index, context.region));
           if (node.op == Op::matrixref)
             for (const TreeVector& row :
                  lock_matrix_param(context.problem, node.index, context.region))
               if (varies(row)) return true;
           return false;
         });
}

TreeVector array_elements(ProblemContext& context, const ParameterRecord& record) {
  TreeVector parts, result;
  if (!record.element_defined) {
    Tree expression = copy(record.definition);
    if (is_constant(context, expression)) {
      EvaluatorLease evaluator{context.source};
      evaluator->element.region = context.region;
      DVector values;
      evaluator->eval_array(values, expression);
      for (double value : values) result.push(trees::new_real(value, expression->location));
      return result;
    }
    parts = expand_array(context, expression);
  }
  for (const Tree& element : record.element_defined ? record.elements : parts) {
    if (!element)
      Parse_Error_node(record.definition, format_text("Array %s Element %d Has No Definition.",
                                                      record.name.c_str(), result.size() + 1));
    result.push(locked_element(context, record, element));
  }
  return result;
}

TreeVector2 matrix_rows(ProblemContext& context, const ParameterRecord& record) {
  TreeVector2 parts, result;
  if (!record.element_defined) {
    Tree expression = copy(record.definition);
    if (is_constant(context, expression)) {
      EvaluatorLease evaluator{context.source};
      evaluator->element.region = context.region;
      DMatrix values;
      evaluator->eval_matrix(values, expression);
      result.resize(values.rows);
      for (int i = 1; i <= values.rows; ++i)
        for (int j = 1; j <= values.cols; ++j)
          result[i].push(trees::new_real(values(i, j), expression->location));
      return result;
    }
    parts = expand_matrix(context, expression);
  }
  for (const TreeVector& row : record.element_defined ? record.matrix_rows : parts) {
    const int i = result.push();
    for (const Tree& element : row) {
      if (!element)
        Parse_Error_node(record.definition,
                         format_text("Matrix %s Element [%d,%d] Has No Definition.",
                                     record.name.c_str(), i, result[i].size() + 1));
      result[i].push(locked_element(context, record, element));
    }
  }
  return result;
}

template <class List>
const List& lock_once(PDEData& problem, const ParameterRecord& record, TreeList<List>& locked,
                      int compartment, List (*expand)(ProblemContext&, const ParameterRecord&)) {
  if (!record.compartment_defined) compartment = 0;
  // Room for all at once, since evaluators keep pointers to the lists.
  locked.reach(problem.domain->regions.size() + 1);
  if (locked.reach(compartment + 1).empty()) {
    ProblemContext context{problem, compartment};
    List elements = expand(context, record);
    locked[compartment + 1] = std::move(elements);
  }
  return locked[compartment + 1];
}

}  // namespace

TreeVector expand_array(ProblemContext& context, TreeRef expression) {
  const TreeNode& node = *expression;
  TreeVector result;
  if (node.op == Op::arrayref) {
    result.copy(lock_array_param(context.problem, node.index, context.region));
    return result;
  }
  if (node.group == OpGroup::unop) {
    result = expand_array(context, node.leaf(1));
    for (Tree& element : result) element = apply(node, std::move(element));
    return result;
  }
  if (node.group != OpGroup::binop) trees::illegal_operator(node);
  const ValueClass left = node.leaf(1)->valueclass, right = node.leaf(2)->valueclass;
  if (node.op == Op::mulmulop && left == ValueClass::Matrix && right == ValueClass::Array)
    return matrix_times_array(context, node);
  const auto fits = [](ValueClass c) { return c == ValueClass::Array || c == ValueClass::Scalar; };
  if (node.op == Op::mulmulop || node.op == Op::divdivop || !fits(left) || !fits(right))
    trees::illegal_operator(node);
  TreeVector other;
  if (left == ValueClass::Array) result = expand_array(context, node.leaf(1));
  if (right == ValueClass::Array) other = expand_array(context, node.leaf(2));
  return combine(node, left == ValueClass::Array ? &result : nullptr,
                 right == ValueClass::Array ? &other : nullptr, "ARRAY Length Mismatch");
}

TreeVector2 expand_matrix(ProblemContext& context, TreeRef expression) {
  const TreeNode& node = *expression;
  TreeVector2 result;
  if (node.op == Op::matrixref) {
    result.copy(lock_matrix_param(context.problem, node.index, context.region));
    return result;
  }
  if (node.op == Op::transposop) return transposed(node, expand_matrix(context, node.leaf(1)));
  if (node.group == OpGroup::unop && node.op != Op::invertop) {
    result = expand_matrix(context, node.leaf(1));
    for (TreeVector& row : result)
      for (Tree& element : row) element = apply(node, std::move(element));
    return result;
  }
  if (node.group != OpGroup::binop && node.op != Op::invertop) trees::illegal_operator(node);
  const auto is_matrix = [&](int n) { return node.leaf(n)->valueclass == ValueClass::Matrix; };
  if (!is_arithmetic(node.op) || (node.op == Op::divop && !is_matrix(1)))
    Parse_Error_node(node, "Operator cannot be expanded by Element");
  std::array<TreeVector2, 3> operands;
  for (int n = 1; n <= 2; ++n) {
    if (node.leaf(n)->valueclass == ValueClass::Array) trees::illegal_operator(node);
    if (is_matrix(n)) operands[n] = expand_matrix(context, node.leaf(n));
  }
  if (is_matrix(1) && is_matrix(2) && operands[1].size() != operands[2].size())
    Parse_Error_node(node, "MATRIX Length Mismatch");
  for (int i = 1; i <= operands[is_matrix(1) ? 1 : 2].size(); ++i)
    result.push(combine(node, is_matrix(1) ? &operands[1][i] : nullptr,
                        is_matrix(2) ? &operands[2][i] : nullptr, "MATRIX Length Mismatch"));
  return result;
}

const TreeVector& lock_array_param(PDEData& problem, int number, int compartment) {
  ParameterRecord& record = problem.formulas.parameters[number];
  return lock_once(problem, record, record.locked_elements, compartment, array_elements);
}

const TreeVector2& lock_matrix_param(PDEData& problem, int number, int compartment) {
  ParameterRecord& record = problem.formulas.parameters[number];
  return lock_once(problem, record, record.locked_rows, compartment, matrix_rows);
}

Tree expand_param(ProblemContext& context, TreeRef tree) {
  Tree result = analysis::take_derivatives(context, analysis::resolve(context, tree, false));
  check_vectors(result);
  return result;
}

Tree value_tree(ProblemContext& context, TreeRef tree) {
  return analysis::finish(context, analysis::resolve(context, tree, false));
}

}  // namespace quorvex::Modifier

namespace quorvex::analysis {

void lock_params(PDEData& problem) {
  TraceScope trace{"analysis::lock_params"};
  Parameter& parameters = problem.formulas.parameters;
  heading("PARAMETER DEFINITIONS");
  problem.job.view.start_progress("Analyze Parameters", parameters.count());
  std::vector<int> places = compartments(problem);
  places.insert(places.begin(), 0);
  for (int number : parameters.evaluation_order) {
    problem.job.view.increment_progress();
    ParameterRecord& record = parameters[number];
    if (!record.definition || record.kind == IdKind::string_parameter) continue;
    for (int c : places) {
      if (c > 0 && !record.compartment_defined) break;
      ProblemContext context{problem, c};
      if (record.is_array()) {
        Modifier::lock_array_param(problem, number, c);
      } else if (record.is_matrix()) {
        Modifier::lock_matrix_param(problem, number, c);
      } else if (record.kind != IdKind::function_parameter ||
                 Modifier::uses_per_call_fit(context, record.definition)) {
        // Other functions are expanded where they are called, when their arguments are known.
        const Region* region = c > 0 ? &problem.domain->regions[c] : nullptr;
        const TreeNode* definition = parameters.get_compartment_param(
            number, region ? region->base : 0, region ? region->layer : 0);
        parameters.define_expanded_param(number, c, Modifier::expand_param(context, definition));
      }
    }
  }
}

}  // namespace quorvex::analysis
