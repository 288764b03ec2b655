// Annotates trees bottom-up. Each pass sets one field on every node it visits and returns the
// root's. An absent tree is NoRHSclass, Undefined and of order 0.
#pragma once

#include "engine/expr/expression_source.h"

namespace quorvex::Classifier {

/// Sets `RHSClass`: what the value depends on.
RhsClass classify_rhs(TreeContext& context, MutableTreeRef tree);

/// Sets `valueclass`. This is the script's type check: operands without meaning are script errors.
ValueClass classify_value(TreeContext& context, MutableTreeRef tree);

/// Sets `Torder`: the time derivatives of the variables (the eigenvalue counts as one).
int classify_torder(TreeContext& context, MutableTreeRef tree);

/// Sets `Xorder`: the space derivatives of the variables. Needs `classify_rhs` first.
int classify_xorder(TreeContext& context, MutableTreeRef tree);

/// Whether the value varies over the domain. Needs `classify_rhs` first.
bool is_field_value(TreeContext& context, TreeRef tree);

}  // namespace quorvex::Classifier
