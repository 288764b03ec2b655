// What the analysis writes to the debug file.
#include <algorithm>
#include <cstdarg>

#include "baselib/runtime/debug_levels.h"
#include "engine/analysis/steps.h"

namespace quorvex::analysis {
namespace {

constexpr int kNodeBytes = 80;

[[gnu::format(printf, 1, 2)]] void print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(thread_context().out, format, arguments);
  va_end(arguments);
}

void rule(int width) { print("%s\n", std::string(width, '-').c_str()); }

void banner(const char* title) {
  const std::string line(56, '=');
  print("\n%s\n     %s\n%s\n", line.c_str(), title, line.c_str());
}

const char* name_of(const PDEData& problem, int variable) {
  return problem.variables.has(variable) ? problem.variables[variable].name.c_str() : "";
}

void dump_region_tree(const PDEData& problem, int variable, int compartment, int other,
                      TreeRef tree, const char* caption) {
  if (!tree) return;
  std::string text = compartment ? format_text("REGION %d ", compartment) : "";
  text += format_text("%s [%s]", caption, name_of(problem, variable));
  if (other) text += format_text("[%s]", name_of(problem, other));
  trees::dump_tree(tree, thread_context().out, text);
}

void list_sizes(const PDEData& problem, const EquationRecord& equation) {
  const char* name = name_of(problem, equation.variable);
  const bool field = equation.kind == EquationKind::field;
  const auto line = [&](int c, const std::string& what, int base, TreeRef tree) {
    const int nodes = trees::count_nodes(tree);
    print("%6d %10.10s %10d %28s %10d %12d %12d\n", equation.number, name, c, what.c_str(), base,
          nodes, nodes * kNodeBytes);
  };
  const auto jacobians = [&](int c, const char* what, const TreeVector2& rows,
                             const std::vector<int>& base) {
    for (int u = 1; u <= problem.var_count(); ++u)
      if (const TreeNode* tree = nonzero_tree(rows, c, u))
        line(c, format_text("%10.10s %15s", name_of(problem, u), what), field ? base[u - 1] : 0,
             tree);
  };
  if (!field) {
    const int nodes = trees::count_nodes(equation.raw_equation);
    print("%6d %10.10s %10d                     Galerkin            %12d %12d\n", equation.number,
          name, 0, nodes, nodes * kNodeBytes);
  }
  for (int c : compartments(problem, true)) {
    if (!field) {
      jacobians(c, "Jacobian", equation.space_jacobian, {});
      continue;
    }
    const EquationForms::Sizes& base = equation.sizes[c];
    line(c, "Source", base.source, equation.source[c]);
    line(c, "Galerkin", base.galerkin, equation.galerkin[c]);
    jacobians(c, "Jacobian", equation.space_jacobian, base.jacobian);
    line(c, "Surf Galerkin", base.surface, equation.surface_galerkin[c]);
    jacobians(c, "Surf Jacobian", equation.surface_jacobian, base.surface_jacobian);
  }
}

void list_trees(const PDEData& problem, const EquationRecord& equation) {
  const int v = equation.variable;
  const bool field = equation.kind == EquationKind::field;
  print(
      "\n    -------------------------------\n    %s EQUATION %d defines var %d %s\n"
      "    -------------------------------\n",
      field ? "FIELD" : "GLOBAL", equation.number, v, name_of(problem, v));
  dump_region_tree(problem, v, 0, 0, equation.raw_equation, "RAW EQUATION");
  dump_region_tree(problem, v, 0, 0, equation.space_galerkin_global, "SPACE GALERKIN");
  if (equation.time_dependent)
    dump_region_tree(problem, v, 0, 0, equation.time_galerkin_global, "TIME GALERKIN");
  for (int g = 1; g <= equation.global_space_jacobian.size(); ++g) {
    const int u = problem.nvars + g;
    dump_region_tree(problem, v, 0, u, equation.global_space_jacobian[g], "SPACE JACOBIAN");
    dump_region_tree(problem, v, 0, u, equation.global_time_jacobian[g], "TIME JACOBIAN");
  }
  for (int c : field ? compartments(problem, true) : std::vector<int>{}) {
    dump_region_tree(problem, v, c, 0, equation.source[c], "SOURCE");
    dump_region_tree(problem, v, c, 0, equation.galerkin[c], "SPACE GALERKIN");
    dump_region_tree(problem, v, c, 0, equation.surface_galerkin[c], "SURFACE GALERKIN");
    if (equation.time_dependent)
      dump_region_tree(problem, v, c, 0, equation.time_galerkin[c], "TIME GALERKIN");
    for (int u = 1; u <= problem.var_count(); ++u) {
      dump_region_tree(problem, v, c, u, equation.space_jacobian[c][u], "SPACE JACOBIAN");
      dump_region_tree(problem, v, c, u, equation.time_jacobian[c][u], "TIME JACOBIAN");
    }
  }
  if (equation.param_deps.empty()) return;
  print("\nEQUATION %d PARAMETER DEPENDENCIES:\n", equation.number);
  problem.formulas.parameters.print_names(thread_context().out, equation.param_deps);
}

}  // namespace

int listing_level() { return debug_level(DebugTopic::formulas); }

void heading(const char* title) {
  if (listing_level() > 0) banner(title);
}

void print_legend() {
  print(
      "\n----------- EQUATION ANALYSIS ---------------\n"
      "Equations in the following listings are presented as computation trees turned sideways.\n"
      "Columns represent levels of the Tree, and are delimited by '|'\n"
      "In this representation, the expression a+b*c appears as:\n"
      "|   + |   * |   C\n"
      "            |   B\n"
      "      |   A\n"
      "Derivatives are represented by appending a dot and the differentiated coordinate.\n"
      "The operator <V> represents volume integration weighted by basis function.\n"
      "A dotted volume integral represents volume integration weighted by the indicated\n"
      "derivative of the basis function.\n"
      "The operator <S>.c represents surface integration weighted by the indicated\n"
      "direction cosine.\n"
      "Vector components are listed top to bottom as Z,Y,X, so that turning\n"
      "the Tree sideways produces X,Y,Z left to right.\n\n\n");
}

void summarize_equations(const PDEData& problem) {
  print(
      "\n==========================\nSUMMARIZE EQUATIONS\n==========================\n"
      "           DEFINES               DEPENDS                    BASE         CSE\n"
      " EQUATION    VAR    COMPARTMENT    VAR       FUNCTION     COMPLEXITY  COMPLEXITY    "
      "MEMORY\n");
  rule(90);
  for (const EquationRecord& equation : problem.formulas.equations)
    if (equation.kind != EquationKind::constraint) list_sizes(problem, equation);
  for (const EquationRecord& equation : problem.formulas.equations)
    if (equation.kind != EquationKind::constraint && listing_level() > 0)
      list_trees(problem, equation);
}

void summarize_bcs(const PDEData& problem) {
  const bcs& conditions = *problem.domain->conditions;
  banner("BOUNDARY CONDITIONS");
  Vector<std::string> names;
  for (const Variable& variable : problem.variables) names.push(variable.name);
  conditions.print_tags(thread_context().out, names);
  print(
      "\n    BC  KIND     DEFINES   COMPARTMENT     DEPENDS     FUNCTION     COMPLEXITY    "
      "MEMORY\n");
  rule(70);
  for (const bool with_trees : {false, true})
    for (int i = 1; i <= conditions.size() && (!with_trees || listing_level() > 0); ++i) {
      const BcRecord& record = conditions[i];
      const auto list = [&](int k, int u, TreeRef tree) {
        if (with_trees) {
          print("\nBC %d  REGION %d ", i, record.regions[k]);
          if (u) print(" [%s] ", name_of(problem, u));
          trees::dump_tree(tree, thread_context().out, u ? "SURFACE JACOBIAN" : "SURFACE GALERKIN");
          return;
        }
        const int nodes = trees::count_nodes(tree);
        print("%6d %5s %10.10s   %10d     %10.10s   Surf %s %10d %10d\n", i,
              bc_kind_name(record.kind), name_of(problem, record.variable), k, name_of(problem, u),
              u ? "Jacobian" : "Galerkin", nodes, nodes * kNodeBytes);
      };
      for (int k = 1; k <= record.regions.size(); ++k) {
        if (record.bc_residual[k]) list(k, 0, record.bc_residual[k]);
        for (int u = 1; u <= record.bc_jacobian[k].size(); ++u)
          list(k, u, record.bc_jacobian[k][u]);
      }
    }
}

void summarize_fits(const PDEData& problem) {
  const FitList& fits = problem.formulas.fits;
  if (fits.count() == 0) return;
  print(
      "\n--------------------------------\nSUMMARIZE FITS AND INTEGRALS\n"
      "---------------------------------\n"
      "                             REGION/       BASE        CSE\n"
      "    FIT         KIND       COMPARTMENT  COMPLEXITY  COMPLEXITY  MEMORY  DEPENDENCY\n");
  rule(89);
  for (const FitRecord& record : fits)
    for (int c = 1; c <= record.region_trees.size(); ++c) {
      if (!record.region_trees[c]) continue;
      print("%6d %20s %7d %11d %10d %10d   ", record.number, op_info(record.op).TrapName, c,
            record.tree_size, record.shared_tree_size, record.shared_tree_size * kNodeBytes);
      for (int u : record.variable_dependencies) print(" %s", name_of(problem, u));
      print("\n");
    }
  for (const FitRecord& record : fits) {
    print("----------------------\n  Fit %d  %s\n----------------------\n", record.number,
          trees::op_name(record.op));
    for (int c = 1; c <= record.region_trees.size(); ++c) {
      if (!record.region_trees[c]) continue;
      trees::dump_tree(record.region_trees[c], thread_context().out, format_text("Region %d", c));
      for (int u = 1; u <= problem.var_count(); ++u)
        if (const TreeNode* tree = nonzero_tree(record.array_trees, c, u))
          trees::dump_tree(tree, thread_context().out,
                           format_text("Jacobian[%s]", name_of(problem, u)));
    }
  }
}

void summarize_plots(const PDEData& problem) {
  print(
      "\n-------------------------------\nSUMMARIZE PLOT EQUATIONS\n"
      "-------------------------------\n"
      "                                     BASE        CSE\n"
      "   PLOT    ARGUMENT COMPARTMENT  COMPLEXITY  COMPLEXITY    MEMORY\n");
  rule(66);
  for (int i = 1; i <= problem.plots.size(); ++i) {
    const Plot& plot = problem.plots[i];
    for (int k = 1; k <= plot.plottrees.size(); ++k)
      for (int c : compartments(problem)) {
        const int nodes = trees::count_nodes(plot.plottrees[k][c]);
        print("%6d %10d %10d %10d %10d %12d\n", i, k, c, plot.base_complexities[k], nodes,
              nodes * kNodeBytes);
      }
  }
}

void print_unused_parameters(const PDEData& problem) {
  const Parameter& parameters = problem.formulas.parameters;
  ParameterList unused;
  for (int number = 1; number <= parameters.count(); ++number)
    if (!std::binary_search(parameters.used.begin(), parameters.used.end(), number))
      unused.push_back(number);
  print("\n==UNUSED== PARAMETER DEFINITIONS:\n");
  parameters.print_names(thread_context().out, unused);
  print("\n");
}

}  // namespace quorvex::analysis
