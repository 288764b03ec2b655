#include "engine/problem/run_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "baselib/runtime/date_time.h"

namespace quorvex::control {
namespace {

const TreeNode* magic_definition(const PDEData& problem, const char* name) {
  const Parameter& parameters = problem.formulas.parameters;
  const int number = find_magic(problem, name);
  if (number == 0) return nullptr;
  const bool staged = parameters[number].kind == IdKind::staged_parameter;
  return parameters[staged ? parameters.staged_number(number, problem.stage) : number]
      .definition.get();
}

template <class T>
void default_if(bool unset, T& control, T value) {
  if (unset) control = value;
}

void link(CompMesh& mesh, DVector& values, const Variable& variable, std::string suffix) {
  mesh.linked_values.push(&values);
  mesh.linked_names.push(variable.name);
  mesh.linked_suffixes.push(std::move(suffix));
}

}  // namespace

std::string time_stamp() {
  BString text;
  DateTime().stamp_text(text);
  return text.str();
}

void build_header(PDEData& problem) {
  problem.job.log.restart_clock();
  problem.start_stamp = time_stamp();
  problem.header_line = problem.job.files.name + ".pde  " + problem.start_stamp;
}

int find_magic(const PDEData& problem, const char* name) {
  const IDRecord* record = problem.symbols.outermost().find(name);
  const bool is_value =
      record && (record->kind == IdKind::parameter || record->kind == IdKind::staged_parameter);
  return is_value ? record->index : 0;
}

void check_select_override(PDEData& problem, const DefinitionValue& value_of) {
  Controls& c = problem.controls;
  const auto defined = [&](const char* name) -> std::optional<double> {
    const TreeNode* definition = magic_definition(problem, name);
    return definition ? std::optional(value_of(*definition)) : std::nullopt;
  };
  const auto limit = [&](const char* name) {
    const double value = defined(name).value_or(0);
    return value > 0 ? value : c.errlim;
  };
  c.errlim = defined("ERRLIM").value_or(c.errlim_default);
  // No error can meet a limit of zero or less: a steady run would stop on its first mesh as if
  // it had, and a time run would shrink its steps until it halted.
  if (!(c.errlim > 0)) {
    const TreeNode* definition = magic_definition(problem, "ERRLIM");
    Parse_Error(definition ? definition->location : TextLoc(), "ERRLIM must be above zero");
  }
  c.xerrlim = limit("XERRLIM");
  c.terrlim = limit("TERRLIM");

  const double order = defined("ORDER").value_or(c.order);
  if (order != 1 && order != 2 && order != 3) {
    const TreeNode* definition = magic_definition(problem, "ORDER");
    Parse_Error(definition ? definition->location : TextLoc(), "Illegal Polynomial Order");
  }
  problem.order_in_force = static_cast<int>(order);
  c.regrid_in_force = defined("REGRID").value_or(c.regrid) > 0;
  if (const auto cells = defined("CELL_LIMIT"))
    c.cell_limit = static_cast<int>(std::fmin(std::fmax(*cells, 0), 2147483647));
}

void order_selection(PDEData& problem) {
  problem.mixed_orders = false;
  problem.job.debug_print("Uorder=%d\n", problem.order_in_force);
  for (Variable& variable : problem.variables) {
    const int own = variable.requested_order > 0 ? variable.requested_order : variable.basis_order;
    variable.order = own > 0 ? std::min(own, problem.order_in_force) : problem.order_in_force;
    // The geometry, which such a variable becomes, is at most quadratic.
    if (variable.mesh_coordinate > 0) variable.order = std::min(variable.order, 2);
    problem.mixed_orders |= variable.order < problem.order_in_force;
    problem.job.debug_print(" %s order=%d\n", variable.name.c_str(), variable.order);
  }
}

void apply_selects(PDEData& problem, bool initial) {
  Controls& c = problem.controls;
  problem.selects.apply_script();
  if (initial) problem.selects.apply_initial();
  default_if(c.changelim < 0, c.changelim, problem.time_dependent ? 0.5 : 2.0);
}

void apply_derived_defaults(PDEData& problem) {
  static constexpr int kDefaultGrid[] = {0, 100, 20, 12};
  Controls& c = problem.controls;
  default_if(c.aspect == 0, c.aspect, 2.0);
  default_if(c.grow3 == 0, c.grow3, 0.25);
  default_if(c.grow2 == 0, c.grow2, problem.dimension == 3 ? c.grow3 : 0.25);
  default_if(c.gridarc == 0, c.gridarc, 30.0);
  default_if(c.ngrid == 0, c.ngrid, kDefaultGrid[problem.dimension]);
  default_if(c.mergerr < 0, c.mergerr, 0.01);
  default_if(c.curvature < 0, c.curvature, c.gridarc);
  default_if(c.endtime == 0 && !c.endtime_given, c.endtime, problem.last_plot_time);
  default_if(c.overshoot <= 0, c.overshoot,
             problem.eigen_mode() ? kEigenOvershoot : kSteadyOvershoot);
  default_if(c.degradecg < 0, c.degradecg, c.xerrlim);
}

void sizes(PDEData& problem) {
  const Controls& c = problem.controls;
  apply_derived_defaults(problem);
  // The stepper only goes forward, and takes its first steps before it looks at the end: a range
  // that runs backwards would shrink its steps to nothing, and an empty one would run past its end.
  if (problem.time_dependent && !(c.endtime > c.starttime)) {
    const std::string message =
        c.endtime < c.starttime
            ? format_text("The TIME range ends at %g, before it starts at %g.", c.endtime,
                          c.starttime)
            : format_text("The TIME range ends at %g, where it starts.", c.endtime);
    if (problem.range_end.located()) problem.range_end.Parse_Error(message);
    Fatal_Error(message);
  }
  problem.equation_count = problem.formulas.equations.count();
  problem.regrid_limit = c.gridlimit;
  problem.constraint_values.resize(problem.nconstraints);

  const int levels = problem.time_dependent ? Level::saved : 1;
  for (int level = 0; level < levels; ++level)
    problem.solution_sets[level].create(problem.nvars, problem.nglobals, problem.time_dependent);
  if (problem.time_dependent || !problem.eigen_mode()) return;

  const std::int64_t modes = c.modes;
  const std::int64_t subspace =
      c.subspace == 0 ? std::min(2 * modes, modes + 8) : std::max<std::int64_t>(c.subspace, modes);
  // The projected pencil is a dense p x p pair: refuse a subspace it cannot hold before the
  // sets are made and any vector is solved.
  if (subspace * subspace > INT32_MAX)
    Fatal_Error(
        format_text("MODES = %d needs a subspace of %lld vectors,\nmore than the "
                    "eigenvalue solver can hold.\nAsk for fewer MODES.",
                    c.modes, static_cast<long long>(subspace)));
  problem.subspace_size = static_cast<int>(subspace);
  problem.eigenvalues.resize(problem.subspace_size);
  while (problem.eigen_sets.size() < problem.subspace_size) {
    problem.eigen_sets.push();
    problem.eigen_sets.back().create(problem.nvars, problem.nglobals, false);
  }
}

void aliases(PDEData& problem) {
  for (int axis = 1; axis <= 4; ++axis) {
    std::string& alias = problem.controls.axis_aliases[axis];
    if (alias.empty())
      alias = axis == 4 && problem.controls.stages > 0 ? "STAGE" : problem.metrics.names[axis];
  }
}

void ulinks(PDEData& problem) {
  CompMesh& mesh = problem.mesh;
  mesh.linked_values.resize(0);
  mesh.linked_names.resize(0);
  mesh.linked_suffixes.resize(0);
  auto& sets = problem.solution_sets;
  for (int mode = 1; mode <= problem.eigen_sets.size(); ++mode)
    for (int v = 1; v <= problem.nvars; ++v)
      link(mesh, problem.eigen_sets[mode].values[v], problem.variables[v],
           "#" + std::to_string(mode));
  if (!problem.eigen_sets.empty()) return;

  for (int v = 1; v <= problem.nvars; ++v) {
    const Variable& variable = problem.variables[v];
    link(mesh, sets[Level::current].values[v], variable, problem.time_dependent ? ".P" : "");
    if (!problem.time_dependent) continue;
    link(mesh, sets[Level::previous].values[v], variable, ".N");
    link(mesh, sets[Level::older].values[v], variable, ".M");
    link(mesh, sets[Level::oldest].values[v], variable, ".L");
    link(mesh, sets[Level::current].dots[v], variable, ".T");
    link(mesh, sets[Level::previous].dots[v], variable, ".TN");
  }
}

}  // namespace quorvex::control
