// What is derived from the controls and the script before a problem is meshed and solved.
#pragma once

#include <functional>

#include "engine/problem/pde_data.h"

namespace quorvex::control {

/// The local time and date.
std::string time_stamp();

/// Stamps the problem with the present time.
void build_header(PDEData& problem);

/// The number of the script's global parameter of that name; 0 when there is none.
int find_magic(const PDEData& problem, const char* name);

/// The value of a definition at the present stage.
using DefinitionValue = std::function<double(const TreeNode&)>;

/// Sets the error limits, the order, the regrid switch and the cell limit in force: a definition
/// named like one of those controls overrides it.
void check_select_override(PDEData& problem, const DefinitionValue& value_of);

/// Chooses each variable's polynomial order.
void order_selection(PDEData& problem);

/// Puts the script's deferred SELECT items in force; with `initial`, those of INITIAL SELECT on
/// top.
void apply_selects(PDEData& problem, bool initial = false);

/// Replaces the controls whose default depends on the problem.
void apply_derived_defaults(PDEData& problem);

/// Applies the derived defaults and sizes the solution sets.
void sizes(PDEData& problem);

/// Names the axes that have no ALIAS.
void aliases(PDEData& problem);

/// Ties the solution vectors to the mesh, which then keeps them in step with its numbering.
void ulinks(PDEData& problem);

}  // namespace quorvex::control
