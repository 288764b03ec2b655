// Rewrites and searches that need a problem's definitions or its coordinate metric. A function that
// takes a `Tree` consumes it and returns the new root.
#pragma once

#include <span>

#include "engine/analysis/problem_context.h"

namespace quorvex::Modifier {

// Definitions.

/// Replaces parameters, array and matrix elements of constant index, and calls of user functions by
/// their definitions in the context's region. Optimisation variables stay references.
Tree copy_params(ProblemContext& context, Tree tree);

/// As `copy_params`, with the i-th symbol (a parameter, variable or coordinate; null for none)
/// turned into argument i + 1 of `kTableFunction`.
Tree intercept_params(ProblemContext& context, Tree tree, std::span<const IDRecord* const> symbols);

/// Fills the arguments of `kTableFunction` with copies of the given trees, and simplifies.
Tree arg_substitute(ProblemContext& context, Tree tree, TreeRef first, TreeRef second = nullptr);

/// A copy in which parameters are substituted, vector operators expanded and derivatives taken;
/// simplified and classified.
Tree expand_param(ProblemContext& context, TreeRef tree);

/// As `expand_param`, and with time derivatives as operands: ready for the evaluator.
Tree value_tree(ProblemContext& context, TreeRef tree);

/// The expanded elements of an array or matrix parameter in a compartment (0: the general ones).
const TreeVector& lock_array_param(PDEData& problem, int number, int compartment);
const TreeVector2& lock_matrix_param(PDEData& problem, int number, int compartment);

/// One tree per element of an expression of class Array or Matrix.
TreeVector expand_array(ProblemContext& context, TreeRef expression);
TreeVector2 expand_matrix(ProblemContext& context, TreeRef expression);

// Searches. They look through parameters, functions and arrays.

/// The first node with the op, also inside FIT records; null when there is none.
const TreeNode* find_op(ProblemContext& context, TreeRef tree, Op op);
/// The record of the first table reference; null when there is none.
const TableRecord* find_table(ProblemContext& context, TreeRef tree);
/// Appends the FIT records that the tree uses; `fit::fit_closure` adds those that they use.
void find_fits(ProblemContext& context, FitNumbers& list, TreeRef tree);
/// Whether the tree uses a FIT record whose expression holds a function's argument.
bool uses_per_call_fit(ProblemContext& context, TreeRef tree);
/// Appends the variables that the tree uses, also inside FIT records and as table arguments.
void find_variables(ProblemContext& context, std::vector<int>& list, TreeRef tree);
/// Adds the parameters that the tree reads, directly or through their definitions, to the list;
/// a staged value's parameters are not followed.
void find_parameters(ProblemContext& context, std::vector<int>& list, TreeRef tree);
bool find_regional_param(ProblemContext& context, TreeRef tree);
/// Appends the tree's quotients: divisions, reciprocals and negative powers, outside the
/// alternatives of IF, SWAGE and RAMP.
void find_quotients(ProblemContext& context, std::vector<const TreeNode*>& list, TreeRef tree);
/// The first optimisation variable that the tree uses; 0 when there is none.
int find_opix(ProblemContext& context, TreeRef tree);

// The coordinate metric.

/// Rewrites GRAD, DIV, CURL, DEL2 and the products of vectors as components, with `deriv` nodes
/// along the problem's own coordinates. Parameters must have been substituted.
Tree expand_vecops(ProblemContext& context, Tree tree);
/// The same for one differential operator whose operand is expanded already.
Tree expand_operator(ProblemContext& context, Tree node);

/// The three constant derivatives of an expression that is linear in the coordinates.
TreeVector planarize(ProblemContext& context, TreeRef surface);
/// A script error when a `vector` has a component that is not scalar. Needs the value classes.
void check_vectors(TreeRef tree);

/// In two dimensions a vector that stands where a scalar belongs becomes its third component.
Tree dimensionalize(Tree tree, int dimension);
/// Whether that would drop a first or second component that is not zero: a vector term written
/// in a scalar equation, rather than one that points out of the plane.
bool dimension_cut_loses_terms(ProblemContext& context, TreeRef tree, int dimension);
/// REAL or IMAG of an explicit complex pair at the root becomes that part.
Tree complex_branch(Tree tree);
/// Turns each coordinate that a variable moves into that variable.
void motion_convert(const PDEData& problem, MutableTreeRef tree);

}  // namespace quorvex::Modifier
