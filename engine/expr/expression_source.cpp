#include "engine/expr/expression_source.h"

#include "baselib/runtime/errors.h"

namespace quorvex {

TreeNode* ExpressionSource::get_param(int, int) const { Exec_Error("UNDEFINED PARAM"); }
RhsClass ExpressionSource::declared_class(int) const { Exec_Error("UNDEFINED PARAM"); }
const TreeVector& ExpressionSource::array_elements(int) const { Exec_Error("UNDEFINED PARAM"); }
const TreeVector2& ExpressionSource::matrix_rows(int) const { Exec_Error("UNDEFINED PARAM"); }
const TableRecord& ExpressionSource::table(int) const { Exec_Error("Illegal Table Reference"); }
const TransferValues& ExpressionSource::transfer(int) const {
  Exec_Error("Illegal Transfer Reference");
}

std::string ExpressionSource::coordinate_name(int direction) const {
  return std::string(1, "?XYZT"[direction >= 1 && direction <= kTimeDirection ? direction : 0]);
}

std::string ExpressionSource::variable_name(int variable) const {
  return format_text("Var%d", variable);
}

Tree ExpressionSource::expand_vector_operator(TreeContext&, Tree node) const {
  if (node->op != Op::deriv) return node;
  Tree vector = std::move(node->leaf(1));
  for (Tree& component : vector->leaves()) {
    component = trees::new_unary(std::move(component), Op::deriv);
    component->qualifiers = node->qualifiers;
  }
  return vector;
}

}  // namespace quorvex
