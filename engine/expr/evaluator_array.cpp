// ARRAY and MATRIX values.
#include <algorithm>
#include <cmath>

#include "engine/expr/evaluator_scopes.h"
#include "engine/expr/scalar_functions.h"

namespace quorvex {

using enum Op;

namespace {

constexpr const char* kIllegalArray = "Illegal ARRAY Operator";
constexpr const char* kIllegalMatrix = "Illegal MATRIX Operator";
constexpr const char* kFractionalPower = "Fractional Power of Negative Number";

std::string domain_message(Op op, double x) {
  // clang-format off
  switch (op) {
    case sqrt: return format_text("Square Root of Negative Number (%g)", x);
    case acosop: return "ACOS Argument Out of Range";
    case asinop: return "ASIN Argument Out of Range";
    case expop: return format_text("Argument of EXP is too large (%g)\nMaximum allowed is 690", x);
    case log10op: return format_text("Log10 of Negative Number (%g)", x);
    case logop: return format_text("Log of Negative Number (%g)", x);
    case recipop: return "Reciprocal of Zero";
    case gamma: return "GAMMA Argument Out of Range";
    default: return "EXPINT Argument Out of Range";
  }
  // clang-format on
}

template <class Elements>
void apply_unary(Elements& elements, const TreeNode& node, const char* illegal) {
  const Op op = node.op;
  if (!scalar_functions::is_unary(op) || op == round || op == lognot || op == passive ||
      op == fuzzop) {
    Parse_Error_node(node, illegal);
  }
  for (double& x : elements) {
    if (op == intpower && x == 0 && node.index < 0)
      Parse_Error_node(node, "Negative Power of Zero");
    if (!scalar_functions::in_domain(op, x) || (op == sqrt && x < 0))
      Parse_Error_node(node, domain_message(op, x));
    x = scalar_functions::unary(op, node.index, x);
  }
}

double apply_binary(const TreeNode& node, double a, double b, bool trap_division) {
  if (node.op == divop && b == 0 && trap_division) Parse_Error_node(node, "Divide by zero");
  if (node.op == powerop && a < 0 && b != std::trunc(b)) Parse_Error_node(node, kFractionalPower);
  if (node.op == gammai && !(a > 0)) Parse_Error_node(node, "GAMMA Argument Out of Range");
  return scalar_functions::binary(node.op, a, b);
}

void require(const TreeNode& node, std::initializer_list<Op> others, const char* illegal) {
  const bool arithmetic = node.op >= addop && node.op <= divop;
  if (!arithmetic && std::find(others.begin(), others.end(), node.op) == others.end())
    Parse_Error_node(node, illegal);
}

ValueClass class_of(const Tree& tree) { return tree ? tree->valueclass : ValueClass::Scalar; }

/// The largest row sum of magnitudes.
double row_norm(const DMatrix& matrix) {
  double largest = 0;
  for (int i = 1; i <= matrix.rows; ++i) {
    double sum = 0;
    for (double x : matrix[i]) sum += std::abs(x);
    largest = std::max(largest, sum);
  }
  return largest;
}

/// Inverts in place; false when the matrix is singular to working precision, which the
/// elimination alone only notices for an exactly zero pivot.
bool invert_regular(DMatrix& matrix, MatrixWorkspace& workspace) {
  const double size = row_norm(matrix);
  if (!matrix.invert(workspace)) return false;
  const double condition = size * row_norm(matrix);
  return condition * matrix.rows * 0x1p-52 < 1;
}

/// Solves matrix x = b in place; false when a pivot is lost in rounding against its row.
bool solve_system(DMatrix& matrix, DVector& b) {
  const int n = matrix.rows;
  for (int i = 1; i <= n; ++i) {
    double largest = 0;
    for (double x : matrix[i]) largest = std::max(largest, std::abs(x));
    if (largest == 0) return false;
    for (double& x : matrix[i]) x /= largest;
    b[i] /= largest;
  }
  DVector column_size(n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) column_size[j] = std::max(column_size[j], std::abs(matrix(i, j)));
  DVector x(n);
  LVector pivots(n);
  if (!matrix.solve(x, b, pivots)) return false;
  for (int j = 1; j <= n; ++j) {
    const bool patched = matrix(j, j) == kTinyPivot;
    if (patched || std::abs(matrix(j, j)) <= n * 0x1p-52 * column_size[j]) return false;
  }
  b = x;
  return true;
}

}  // namespace

ValueClass Evaluator::eval_array(DVector& out, TreeRef tree) {
  if (!tree || tree->valueclass == ValueClass::Scalar) {
    const double value = eval_scalar(tree);
    out.resize(1);
    out[1] = value;
    return ValueClass::Scalar;
  }
  const TreeNode& node = *tree;
  if (node.valueclass != ValueClass::Array) trees::illegal_operator(node);
  if (node.op == arrayref) {
    const TreeVector& elements = source_->array_elements(node.index);
    if (elements.empty()) return eval_array(out, source_->get_param(node.index, element.region));
    out.resize(elements.size());
    for (int i = 1; i <= elements.size(); ++i) out[i] = eval_scalar(elements[i]);
  } else if (node.op == param || node.op == stageparam) {
    eval_array(out, definition_of(node));
  } else if (node.op == ifthen) {
    eval_array(out, chosen_branch(node));
  } else if (node.group == OpGroup::unop) {
    eval_array(out, node.leaf(1));
    apply_unary(out, node, kIllegalArray);
  } else if (node.group == OpGroup::binop) {
    array_binary(out, node);
  } else {
    trees::illegal_operator(node);
  }
  return ValueClass::Array;
}

void Evaluator::array_binary(DVector& out, const TreeNode& node) {
  const ValueClass left = class_of(node.leaf(1));
  const ValueClass right = class_of(node.leaf(2));
  const Borrowed<DVector> other(spare_vectors_);
  if (left == ValueClass::Matrix || right == ValueClass::Matrix) {
    const bool product = left == ValueClass::Matrix;
    if (product && right != ValueClass::Array) Parse_Error_node(node, "unimplemented");
    if (node.op != (product ? mulmulop : divdivop)) Parse_Error_node(node, kIllegalArray);
    const Borrowed<DMatrix> matrix(spare_matrices_);
    eval_matrix(*matrix, node.leaf(product ? 1 : 2));
    eval_array(*other, node.leaf(product ? 2 : 1));
    if (!product && matrix->rows != matrix->cols) Parse_Error_node(node, "Matrix must be square");
    if (matrix->cols != other->size()) Parse_Error_node(node, "Array Length Mismatch");
    if (product) {
      out.resize(matrix->rows);
      return matrix->mult_vector(out, *other);
    }
    if (!solve_system(*matrix, *other)) Parse_Error_node(node, "Matrix inverse failed.");
    out = *other;
    return;
  }

  require(node, {modop, powerop, atan2op, minop, maxop, urampf, gammai}, kIllegalArray);
  if (left == ValueClass::Scalar) {
    const double s = operand(node, 1);
    eval_array(out, node.leaf(2));
    if (node.op == powerop && s < 0) Parse_Error_node(node, kFractionalPower);
    for (double& x : out) x = apply_binary(node, s, x, true);
    return;
  }
  eval_array(out, node.leaf(1));
  const bool spread = eval_array(*other, node.leaf(2)) == ValueClass::Scalar;
  if (!spread && other->size() != out.size()) Parse_Error_node(node, "Array Length Mismatch");
  for (int i = 1; i <= out.size(); ++i)
    out[i] = apply_binary(node, out[i], (*other)[spread ? 1 : i], true);
}

ValueClass Evaluator::eval_matrix(DMatrix& out, TreeRef tree) {
  if (!tree || tree->valueclass == ValueClass::Scalar) {
    const double value = eval_scalar(tree);
    out.Resize(1, 1);
    out(1, 1) = value;
    return ValueClass::Scalar;
  }
  const TreeNode& node = *tree;
  if (node.valueclass != ValueClass::Matrix) trees::illegal_operator(node);
  if (node.op == matrixref) {
    const TreeVector2& rows = source_->matrix_rows(node.index);
    if (rows.empty()) return eval_matrix(out, source_->get_param(node.index, element.region));
    out.Resize(rows.size(), rows[1].size());
    for (int i = 1; i <= out.rows; ++i)
      for (int j = 1; j <= out.cols; ++j) out(i, j) = eval_scalar(rows[i].find(j));
  } else if (node.op == param || node.op == stageparam) {
    eval_matrix(out, definition_of(node));
  } else if (node.op == ifthen) {
    eval_matrix(out, chosen_branch(node));
  } else if (node.group == OpGroup::unop) {
    matrix_unary(out, node);
  } else if (node.group == OpGroup::binop) {
    matrix_binary(out, node);
  } else {
    trees::illegal_operator(node);
  }
  return ValueClass::Matrix;
}

void Evaluator::matrix_unary(DMatrix& out, const TreeNode& node) {
  eval_matrix(out, node.leaf(1));
  if (node.op == transposop) {
    const Borrowed<DMatrix> turned(spare_matrices_);
    out = turned->transpose_of(out);
  } else if (node.op == invertop) {
    if (out.rows != out.cols) Parse_Error_node(node, "Matrix must be square");
    if (!invert_regular(out, current_matrix_workspace()))
      Parse_Error_node(node, "Matrix inverse failed.");
  } else {
    apply_unary(out, node, kIllegalMatrix);
  }
}

void Evaluator::matrix_binary(DMatrix& out, const TreeNode& node) {
  const ValueClass left = class_of(node.leaf(1));
  if (left == ValueClass::Array) Parse_Error_node(node.leaf(1), "What?");
  if (left == ValueClass::Scalar) {
    require(node, {}, kIllegalMatrix);
    const double s = operand(node, 1);
    eval_matrix(out, node.leaf(2));
    for (double& x : out) x = apply_binary(node, s, x, false);
    return;
  }
  eval_matrix(out, node.leaf(1));
  if (class_of(node.leaf(2)) == ValueClass::Scalar) {
    require(node, {modop, powerop, minop, maxop}, kIllegalMatrix);
    const double s = operand(node, 2);
    for (double& x : out) x = apply_binary(node, x, s, true);
    return;
  }

  require(node, {modop, powerop, atan2op, minop, maxop, mulmulop, divdivop}, kIllegalMatrix);
  const Borrowed<DMatrix> right(spare_matrices_);
  eval_matrix(*right, node.leaf(2));
  const bool product = node.op == mulmulop || node.op == divdivop;
  const bool fits = product ? right->rows == out.cols : right->same_shape(out);
  if (!fits || (node.op == divdivop && right->rows != right->cols))
    Parse_Error_node(node, "Matrix Dimension Mismatch");
  if (!product) {
    const double* other = right->begin();
    for (double& x : out) x = apply_binary(node, x, *other++, false);
    return;
  }
  if (node.op == divdivop && !invert_regular(*right, current_matrix_workspace()))
    Parse_Error_node(node, "Matrix inverse failed");
  const Borrowed<DMatrix> result(spare_matrices_);
  out = result->mult(out, *right);
}

}  // namespace quorvex
