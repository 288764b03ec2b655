// The steps of `analyze_eq`, and what they share.
#pragma once

#include <cstdint>
#include <vector>

#include "baselib/runtime/trace.h"
#include "engine/analysis/modifier.h"

namespace quorvex::analysis {

// The stages that a parsed tree goes through.

/// A simplified copy with parameters substituted and vector operators expanded. Derivatives are
/// still `deriv` nodes. With `follow_mesh`, moving coordinates become their variables.
Tree resolve(ProblemContext& context, TreeRef parsed, bool follow_mesh);
/// Carries out the `deriv` nodes; simplifies and classifies. Null gives zero.
Tree take_derivatives(ProblemContext& context, Tree tree);
/// The same, with the time derivatives of variables as operands of their own.
Tree finish(ProblemContext& context, Tree tree);
/// Shares common subexpressions if CSE is on, after which the tree may only be evaluated.
void share(PDEData& problem, MutableTreeRef tree);
void share(PDEData& problem, TreeVector& list);
void share(PDEData& problem, TreeVector2& list);

/// The classified derivative of a finished tree by a variable.
Tree jacobian(ProblemContext& context, TreeRef tree, int variable);
inline bool depends_on_variables(TreeRef tree) { return tree && tree->RHSClass == RhsClass::Varex; }
/// Whether the tree depends on one of the variables in a way that its Jacobian does not show:
/// through a switch, an extreme or, if `integrals_too`, an integral or a point value.
bool has_hidden_dependence(ProblemContext& context, TreeRef tree, const NVector& variables,
                           bool integrals_too);

/// The compartments of the ordinary kind; with `with_cells`, only those that are meshed.
std::vector<int> compartments(const PDEData& problem, bool with_cells = false);
/// The variables that are solved together with the equation's own.
const NVector& solved_with(const PDEData& problem, const EquationRecord& equation);

// The steps, in their order.

void select_fit_ranges(PDEData& problem);
void lock_params(PDEData& problem);
void build_fits(PDEData& problem);
void build_equations(PDEData& problem);
void build_globals(PDEData& problem);
void build_bcs(PDEData& problem);
void build_constraints(PDEData& problem);
void build_init(PDEData& problem, const TreeVector& parsed, TreeVector2& analysed,
                FitNumbers& fits);
void tag_movable_points(PDEData& problem);
void build_plots(PDEData& problem);
/// Last, since the other steps read the records' trees.
void cse_fits(PDEData& problem);

/// Unites what the integrals of a constraint or a global equation range over.
void map_global_fits(PDEData& problem, EquationRecord& equation);

// Listings, in the thread's output file.

/// The level of DEBUG(FORMULAS).
int listing_level();
/// A title between rules, if the level is positive.
void heading(const char* title);
void print_legend();
void summarize_equations(const PDEData& problem);
void summarize_bcs(const PDEData& problem);
void summarize_fits(const PDEData& problem);
void summarize_plots(const PDEData& problem);
void print_unused_parameters(const PDEData& problem);

}  // namespace quorvex::analysis
