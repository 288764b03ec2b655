// The values of leaves: fields, parameters, FIT records, tables and transferred data.
#include <atomic>
#include <cmath>
#include <utility>

#include "baselib/runtime/debug_log.h"
#include "engine/expr/evaluator_scopes.h"
#include "engine/expr/fit_values.h"
#include "engine/expr/table_record.h"

namespace quorvex {

using enum Op;

namespace {

constexpr double kCellTolerance = 0.001;
/// A transfer look-up moves this far towards the centroid, to stay on the cell's own side.
constexpr double kTransferNudge = 0.001;

/// The entry of a 1-based list that a script's index selects, or 0 when there is none.
int list_index(double index, int length) {
  return index >= 1 && index < length + 1.0 ? static_cast<int>(index) : 0;
}

double entry_or_zero(const DVector& values, int n) {
  return n >= 1 && n <= values.size() ? values[n] : 0;
}

}  // namespace

Evaluator::Derivatives::Derivatives(const TreeNode& node) {
  for (int n = 1, used = 0; n <= 3; ++n) {
    const int direction = node.qualifier(n);
    if (direction == kTimeDirection) {
      ++time;
    } else if (direction != 0) {
      space[used++] = direction;
    }
  }
}

double Evaluator::eval_leaf(const TreeNode& node) {
  const ExpressionSource& run = *source_;
  const int n = node.index;
  Derivatives along(node);
  // clang-format off
  switch (node.op) {
    case vardot: ++along.time; return field_value(node, n, along);
    case varrayref: return field_value(node, integer_operand(node, 1) + n - 1, along);
    case oldvarble:
      if (node.index2 == 0) return field_value(node, n, along);
      require_cell(node);
      if (!is_active(n)) return 0;
      return interpolate(*current_point,
          field_row(node, solution_set(node, run.solution(std::min(node.index2, 3))).values, n),
          along);
    case varpower:
      require_cell(node);
      if (!is_active(n) || field_row(node, solution_set(node, solution).values, n).empty()) return 0;
      load_element_values();
      return current_point->interpolate_order(element.values[n], node.index2);
    case globalvar: return global_value(node, n, along.time);
    case globaldot: return global_value(node, n, along.time + 1);
    case garrayref: return global_value(node, integer_operand(node, 1) + n - 1, along.time);
    case jump: return jump_value(node);
    case param: case stageparam: return eval_scalar(definition_of(node));
    case stageval: return run.stage();
    case fargop: return argument(node);
    case voljac: return current_point->jacobian_value;
    case lambda: return run.eigenvalue();
    case mode: return run.mode();
    case febasis: {
      BasisArray values;
      basis_values(values, node);
      double sum = 0;
      for (double value : values) sum += value * value;
      return std::sqrt(sum);
    }
    case treestring: Exec_Error("treeSTRING?");
    case tableval: return eval_table(node, nullptr);
    case tablentry: return table_entry(node);
    case xferval: return eval_transfer(node);
    case fitfun: case SAVE: case jelem: case LUMP: return fit_field(node);
    case globalmin: case globalmax: case timemin: case timemax: case volint: case surfint:
    case bdryint: case timeint: case gminspot: case gmaxspot: case tminspot: case tmaxspot:
    case valop:
      return fit_result(node);
    case deltat: return n >= 0 && n <= 2 ? run.time_step(n) : 0;
    case dotwate: return run.time_weight();
    case sumvar:
      if (n >= std::ssize(sum_indices_))
        eval_error(node, format_text("Invalid FIT Reference(%d).", n));
      return sum_indices_[n];
    case cellsize: require_cell(node); return std::sqrt(dot(current_point->extent_sq, {1, 1, 1}));
    case celldx2: require_cell(node); return current_point->extent_sq.x;
    case celldy2: require_cell(node); return current_point->extent_sq.y;
    case celldz2: require_cell(node); return current_point->extent_sq.z;
    case spacerror: require_cell(node); return run.cell_error(std::max(n, 0), element.cell);
    case timerror: return run.time_error(std::max(n, 0));
    case unormx: require_cell(node); return unit_normal(node).x;
    case unormy: require_cell(node); return unit_normal(node).y;
    case unormz: require_cell(node); return unit_normal(node).z;
    default: illegal_operator(node);
  }
  // clang-format on
}

const TreeNode* Evaluator::definition_of(const TreeNode& parameter) const {
  const int stage = parameter.op == stageparam ? std::max(source_->stage(), 1) : 1;
  return source_->get_param(parameter.index + stage - 1, element.region);
}

void Evaluator::require_cell(const TreeNode& node) {
  // A report such as REPORT MAGNITUDE(grad(u)) ends here; the hint says what it lacks.
  if (element.cell != 0) return;
  // The example point has as many coordinates as the problem, since a point short of them is
  // refused.
  const int dims = dimension();
  if (outside_point) {
    const DPoint3& at = *outside_point;
    eval_error(node, format_text("A Scalar Evaluation has encountered\na Field value with no "
                                 "Location Specified\nThe point (%g,%g,%g) at which EVAL looks "
                                 "lies outside the domain.",
                                 at.x, at.y, at.z));
  }
  const char* point = dims == 1 ? "x" : dims == 3 ? "x, y, z" : "x, y";
  eval_error(node, format_text("A Scalar Evaluation has encountered\na Field value with no "
                               "Location Specified\nA field has a value only at a place: give the "
                               "point, as VAL(u, %s), or take an integral, as INTEGRAL(u).",
                               point));
}

const SolutionSet& Evaluator::solution_set(const TreeNode& node, const SolutionSet* set) {
  if (!set) eval_error(node, "A variable has been evaluated before it has a value.");
  return *set;
}

/// A variable's coefficients; empty while it has none, which reads as zero.
const DVector& Evaluator::field_row(const TreeNode& node, const DVector2& rows, int variable) {
  static const DVector none;
  if (variable >= 1 && variable <= rows.size()) return rows[variable];
  if (variable < 1 || variable > source_->variable_count()) eval_error(node, "Index out of range");
  return none;
}

/// Outside its regions a variable still has values on their boundary.
bool Evaluator::is_active(int variable) const {
  return current_point->side != 0 || current_point->corner != 0 ||
         source_->variable_exists(variable, element.region);
}

double Evaluator::interpolate(Locator& at, const DVector& global, const Derivatives& along) {
  if (global.empty()) return 0;
  const auto& numbers = at.element->COF;
  BasisArray local;
  local.resize_for_overwrite(numbers.size());
  for (int i = 1; i <= numbers.size(); ++i) local[i] = global[numbers[i]];
  return local_value(at, local, along.space);
}

double Evaluator::field_value(const TreeNode& node, int variable, const Derivatives& along) {
  require_cell(node);
  const SolutionSet& set = solution_set(node, solution);
  if (along.time > 1) eval_error(node, "Illegal Second Time Derivative");
  const DVector& row = field_row(node, along.time ? set.dots : set.values, variable);
  if (row.size() <= 1 || !is_active(variable)) return 0;
  if (along.time) return interpolate(*current_point, row, along);
  load_element_values();
  return local_value(*current_point, element.values[variable], along.space);
}

// Out of line, so that the per-point path of `cached_field` stays short.
[[gnu::noinline]] void Evaluator::find_field(const TreeNode& node, FieldSlot& slot) {
  require_cell(node);
  const SolutionSet& set = solution_set(node, solution);
  slot.along = Derivatives(node);
  if (node.op == vardot) ++slot.along.time;
  if (slot.along.time > 1) eval_error(node, "Illegal Second Time Derivative");
  slot.row = &field_row(node, slot.along.time ? set.dots : set.values, node.index);
  slot.exists = source_->variable_exists(node.index, element.region);
  slot.readable = slot.exists && slot.row->size() > 1;
  slot.pass = program_pass_;
  slot.node = &node;
  slot.rates_gathered = false;
}

double Evaluator::global_value(const TreeNode& node, int variable, int time_order) {
  const SolutionSet& set = solution_set(node, solution);
  if (time_order > 1) eval_error(node, "Illegal Second Time Derivative");
  const int position = variable - source_->field_variable_count();
  if (position < 1 || variable > source_->variable_count()) eval_error(node, "Index out of range");
  return entry_or_zero(time_order ? set.global_dots : set.global_values, position);
}

double Evaluator::jump_value(const TreeNode& node) {
  require_cell(node);
  const Derivatives along(node);
  const SolutionSet& set = solution_set(node, solution);
  const DVector& row = field_row(node, along.time ? set.dots : set.values, node.index);
  const double near = interpolate(*current_point, row, along);
  Locator* far = current_point->neighbour;
  if (far && far->side != 0) return near - interpolate(*far, row, along);

  std::FILE* out = thread_context().out;
  print_to(out, "Missing Neighbor Pointer In JUMPVAR.\n");
  print_to(out, "JUMPVAR(%d,%d) NEARSIDE U=%g  LOC %p NABORLOCP %p", element.cell,
           current_point->side, near, static_cast<void*>(current_point), static_cast<void*>(far));
  if (far) print_to(out, " naborloc.on_side=%d", far->side);
  print_to(out, "\n");
  // The first two lines read as a fault of the user's words when they did write a CONTACT: the
  // usual cause is a side with no cell beyond it, or a point inside a cell.
  std::string message = "Can't find JUMP Neighbor\nDid you mean to use a CONTACT boundary?";
  const int side = current_point->side;
  if (side == 0)
    message +=
        "\nJUMP is evaluated inside a cell here: it has a value only on a boundary between "
        "two regions.";
  else if (element.NAB[side] == 0)
    message +=
        "\nThis boundary has a region on one side only: JUMP, and so CONTACT, stand on a "
        "boundary between two regions.";
  eval_error(node, message);
}

const DPoint3& Evaluator::unit_normal(const TreeNode& node) {
  if (!current_point->normal_valid && !current_point->side_normal())
    eval_error(node, "NORMAL must be Evaluated on a Boundary.");
  return current_point->normal;
}

FitValues& Evaluator::fit_record(const TreeNode& node) {
  FitValues* fit = source_->fit(node.index);
  if (!fit) Exec_Error("Illegal Fit Index");
  return *fit;
}

double Evaluator::fit_field(const TreeNode& node) {
  require_cell(node);
  const FitValues& fit = fit_record(node);
  if (!fit.valid) {
    print_to(thread_context().out, "FITFUN/SAVEFUN #%d CELL %d FITVALID=%d\n", node.index,
             element.cell, fit.valid);
    eval_error(node, format_text("Invalid FIT Reference(%d).", node.index));
  }
  if (node.op == LUMP) return node.qualifier(1) != 0 ? 0 : entry_or_zero(fit.values, element.cell);
  // A record keeps no history, so it stands still in time.
  const Derivatives along(node);
  return along.time != 0 ? 0 : interpolate(*current_point, fit.values, along);
}

double Evaluator::fit_result(const TreeNode& node) {
  FitValues& fit = fit_record(node);
  // Drivers validate records before their workers start; the lock serves the ones they missed, and
  // the ones that are recomputed at every use.
  const auto is_current = [&] {
    return !fit.per_call && std::atomic_ref(fit.valid).load(std::memory_order_acquire);
  };
  std::optional<ReentrantLock> lock;
  if (!is_current()) lock.emplace(source_->fit_mutex_, "Evaluator::fit_result");
  if (!is_current()) {
    const EvaluatorLease helper(*source_, solution, time);
    helper->inherit_scope(*this);
    source_->validate_fit(node.index, *helper);
  }

  const int direction = node.qualifier(1);
  const int variable = node.qualifier(4);
  if (node.op == gminspot || node.op == gmaxspot || node.op == tminspot || node.op == tmaxspot) {
    if (direction < 1 || direction > kTimeDirection) Exec_Error("Illegal");
    return direction == kTimeDirection ? fit.extreme_time : fit.location[direction];
  }
  if (node.op == valop && !fit.valid && !fit.per_call)
    eval_error(node, "Invalid GLOBAL Reference.");
  if (variable == 0) {
    const bool derived = node.op == valop ? direction != 0 : direction == kTimeDirection;
    return derived ? entry_or_zero(fit.vector_results, direction) : fit.value;
  }
  if (variable <= fit.array_results.size()) return entry_or_zero(fit.array_results[variable], 1);
  if (node.op != valop) return 0;
  const auto [x, y, z] = current_point->point;
  eval_error(node, format_text("VAL undefined at (%g,%g,%g)", x, y, z));
}

double Evaluator::table_coordinate(const TreeNode& node, int code) {
  if (code == 0) return 0;
  if (code < kTimeDirection) return current_point->point[code];
  if (code == kTimeDirection) return time;
  if (code >= kTableParameterBase)
    return eval_scalar(source_->get_param(code - kTableParameterBase, element.region));
  const int variable = code - kTableVariableBase;
  if (variable > source_->field_variable_count()) return global_value(node, variable, 0);
  return field_value(node, variable, Derivatives());
}

double Evaluator::eval_table(const TreeNode& node, const DPoint3* arguments) {
  const TableRecord& table = source_->table(node.index);
  DPoint3 at;
  for (int axis = 1; axis <= 3; ++axis)
    at[axis] = arguments ? (*arguments)[axis] : table_coordinate(node, table.codes[axis - 1]);

  const int first = node.qualifier(1), second = node.qualifier(2);
  const auto order = [&](int axis) { return (first == axis) + (second == axis); };
  RangeExcursion outside;
  double value = 0;
  if (table.is_spline && table.dimension == 3) eval_error(node, "3D Spline not implemented");
  if (table.is_spline ? !table.curve && !table.surface : !table.grid)
    eval_error(node, "Illegal Table Reference");
  if (!table.is_spline) {
    if (first == 0) {
      value = table.grid->value(at, &outside);
    } else if (second == 0) {
      value = table.grid->derivative(at, first, &outside);
    } else if (second == first) {
      value = table.grid->curvature(at, first, &outside);
    }
  } else if (table.dimension == 1) {
    value = table.curve->interp(order(1), at.x, &outside);
  } else {
    value = table.surface->interp(at.x, at.y, order(1), order(2), first == 0 ? &outside : nullptr);
  }
  if (outside && source_->check_tables()) {
    for (int axis = 0; axis < 3; ++axis)
      if (outside.axes >> axis & 1) at[axis + 1] = outside.at[axis];
    source_->save_table_error(static_cast<int>(outside.axes), at, table,
                              context_tree ? *context_tree : node);
  }
  return value;
}

double Evaluator::table_entry(const TreeNode& node) {
  const TableRecord& table = source_->table(node.index);
  if (table.is_spline || !table.grid) eval_error(node, "Illegal Table Reference");
  const GridTable& grid = *table.grid;
  const std::array lengths = {grid.X.size(), grid.Y.size(), grid.Z.size()};
  std::array index = {1, 1, 1};
  for (int axis = 0; axis < grid.dimension; ++axis) {
    index[axis] = list_index(operand(node, axis + 1), lengths[axis]);
    if (index[axis] == 0) eval_error(node, "Illegal Index");
  }
  return grid.at(index[0], index[1], index[2]);
}

double Evaluator::eval_transfer(const TreeNode& node) {
  const TransferValues& transfer = source_->transfer(node.index);
  const Derivatives along(node);
  if (!transfer.is_field(node.index2))
    return along.space[0] != 0 ? 0 : transfer.global_value(node.index2);

  const DPoint3 position = current_point->point;
  const DPoint3 lookup =
      element.cell == 0 ? position : position + kTransferNudge * (element.centroid() - position);
  if (!transfer_element_) transfer_element_ = std::make_unique<Element>();
  Element& cell = *transfer_element_;
  // Successive points mostly lie in one cell; well inside it no search could find another.
  const bool known = loaded_transfer_ == node.index && cell.locator.inside(lookup, -1e-6);
  if (!known) {
    loaded_transfer_ = 0;
    if (!transfer.load_cell_at(cell, lookup, kCellTolerance)) {
      source_->pause_quit("No FIND_CELL");
      print_to(thread_context().out, "TRANSFER %d, ITEM %d, basis %s, tag=(%d,%d,%d,%d)",
               node.index, node.index2, cell.basis ? cell.basis->name : "", node.qualifier(1),
               node.qualifier(2), node.qualifier(3), node.qualifier(4));
      if (std::FILE* out = thread_context().out)
        cell.locator.print_coords(out, cell.NDIM, " AC=", "");
      print_to(thread_context().out, " GC=(%12.3f,%12.3f,%12.3f)\n", lookup.x, lookup.y, lookup.z);
      eval_error(node, format_text("Evaluation Point (%g, %g, %g)\n is Outside TRANSFER Mesh",
                                   position.x, position.y, position.z));
    }
    loaded_transfer_ = node.index;
  }
  cell.locator.localize(position);
  transfer.cell_values(cell, node.index2);
  return local_value(cell.locator, cell.coefs, along.space);
}

const Evaluator::LockedElements& Evaluator::locked_elements(const TreeNode& node) {
  // Without a cell the script may still be in the middle of defining the parameter.
  if (element.cell == 0) locked_.clear();
  for (const LockedElements& known : locked_)
    if (known.parameter == node.index && known.region == element.region) return known;
  const ReentrantLock lock(source_->array_mutex_, "Evaluator::locked_elements");
  LockedElements found{node.index, element.region, nullptr, nullptr};
  if (node.op == arrayix) {
    found.array = &source_->locked_array_elements(node.index, element.region);
  } else {
    found.matrix = &source_->locked_matrix_rows(node.index, element.region);
  }
  return locked_.emplace_back(found);
}

double Evaluator::array_element(const TreeNode& node, double index) {
  const TreeVector& elements = *locked_elements(node).array;
  const int n = list_index(index, elements.size());
  if (n == 0) eval_error(node, "Index out of range");
  return eval_scalar(elements[n]);
}

double Evaluator::matrix_element(const TreeNode& node, double row, double column) {
  const TreeVector2& rows = *locked_elements(node).matrix;
  const int i = list_index(row, rows.size());
  const int j = i == 0 ? 0 : list_index(column, rows[i].size());
  if (j == 0) eval_error(node, "Index out of range");
  return eval_scalar(rows[i][j]);
}

}  // namespace quorvex
