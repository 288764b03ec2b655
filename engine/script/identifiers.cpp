// Names in expressions: declared ones, predefined ones, and those with an index or a suffix.
#include <algorithm>
#include <string>
#include <string_view>

#include "baselib/runtime/identity.h"
#include "engine/problem/run_setup.h"
#include "engine/script/constants.h"
#include "engine/script/coordinates.h"
#include "engine/script/definitions.h"
#include "engine/script/expressions.h"
#include "engine/script/loops.h"
#include "engine/script/variables.h"

namespace quorvex::script {
namespace {

constexpr int kOldestLevel = 3;

/// A leaf that refers to what the name stands for.
Tree reference(Op op, const ParseValue& name) {
  Tree node = new_located_node(op, name.span, name.symbol->index);
  node->payload = name.symbol->name;
  return node;
}

/// Null for number 0.
Tree variable_leaf(const ParsePde& parser, int number, const TextLoc& span) {
  if (number == 0) return nullptr;
  Tree node = new_located_node(Op::varble, span, number);
  node->payload = parser.problem.variables[number].name;
  return node;
}

/// The definition of a name that a script may use without declaring it; null for any other.
Tree predefined(ParsePde& parser, const ParseValue& name) {
  PDEData& problem = parser.problem;
  const TextLoc& span = name.span;
  const auto coordinate = [&](int k) {
    return k <= problem.metrics.dimension ? coordinate_leaf(parser, k, span)
                                          : trees::new_real(0, span);
  };
  if (name.text == "R")
    return node_at(Op::vecleng, span,
                   node_at(Op::vector, span, coordinate(1), coordinate(2), coordinate(3)));
  if (name.text == "THETA") return node_at(Op::atan2op, span, coordinate(2), coordinate(1));
  if (name.text == "VERSION") return trees::new_real(version_major, span);

  const Controls& controls = problem.controls;
  if (name.text == "STARTTIME" || name.text == "ENDTIME") {
    tcheck(parser, span);
    return trees::new_real(name.text == "ENDTIME" ? controls.endtime : controls.starttime, span);
  }
  const double* limit = name.text == "ERRLIM"    ? &controls.errlim
                        : name.text == "XERRLIM" ? &controls.xerrlim
                        : name.text == "TERRLIM" ? &controls.terrlim
                                                 : nullptr;
  if (!limit) return nullptr;
  control::check_select_override(
      problem, [&](const TreeNode& definition) { return constize(parser, definition, span); });
  return trees::new_real(*limit, span);
}

/// For a name such as DX that reads as a derivative along Cartesian coordinates that the problem
/// does not have (its coordinate being r, say), a line that names its own derivatives; else empty.
std::string foreign_derivative_line(const Metrics& metrics, const std::string& name) {
  if (name.size() < 2 || name.front() != 'D') return {};
  const auto own = [&](char letter) {
    for (int k = 1; k <= metrics.dimension; ++k)
      if (metrics.names[k] == std::string(1, letter)) return true;
    return false;
  };
  const std::string_view along = std::string_view(name).substr(1);
  if (along.find_first_not_of("XYZ") != std::string_view::npos || std::ranges::all_of(along, own))
    return {};
  std::string names, first;
  for (int k = 1; k <= metrics.dimension; ++k) {
    names += (k == 1 ? "" : k == metrics.dimension ? " and " : ", ") + metrics.names[k];
    if (k == 1) first = "D" + metrics.names[k];
  }
  return name + " is no derivative in this problem, whose coordinates are " + names +
         ": their derivatives are written " + first + "(u), " + first + metrics.names[1] +
         "(u) and so on.\n";
}

/// Gives an unknown name its predefined meaning for the rest of the script.
void default_names(ParsePde& parser, ParseValue& name) {
  build_coords(parser);
  if (name.text == parser.problem.metrics.names[kTimeDirection]) set_timedep(parser, name.span);
  if (parser.resolve(name)) return;

  Tree tree = predefined(parser, name);
  if (!tree) {
    // Followed by a parenthesis, the name was meant as a function.
    const ParseValue* next = parser.read_ahead();
    const bool called = next && next->token == ScriptToken::left_paren;
    const std::string derivative = foreign_derivative_line(parser.problem.metrics, name.text);
    name.fail("Undefined Name: " + name.text + "\n" +
              (!called               ? ""
               : !derivative.empty() ? derivative
                                     : unknown_function_line(name.text)));
  }
  ProblemContext context = parser.context();
  Classifier::classify_rhs(context, tree);
  Classifier::classify_value(context, tree);
  const int number =
      declare_parameter(parser, name, IdKind::parameter, &parser.problem.symbols.outermost());
  parser.parameters().define_param(number, 0, 0, std::move(tree));
}

Tree variable_array(const ParseValue& name) {
  Tree node = reference(name.kind() == IdKind::global_array ? Op::garrayref : Op::varrayref, name);
  node->index2 = name.symbol->size;
  return node;
}

Tree tree_of(ParsePde& parser, const ParseValue& name) {
  const IDRecord& record = *name.symbol;
  const TextLoc& span = name.span;
  switch (record.kind) {
    case IdKind::literal: return trees::new_real(record.value, span);
    case IdKind::coordinate:
      if (record.index == kTimeDirection) set_timedep(parser, span);
      return coordinate_leaf(parser, record.index, span);
    case IdKind::variable: return reference(Op::varble, name);
    case IdKind::global: return reference(Op::globalvar, name);
    case IdKind::parameter: return reference(Op::param, name);
    case IdKind::staged_parameter: return reference(Op::stageparam, name);
    case IdKind::function_argument: return reference(Op::fargop, name);
    case IdKind::sum_variable: return reference(Op::sumvar, name);
    case IdKind::array_name: return reference(Op::arrayref, name);
    case IdKind::matrix_name: return reference(Op::matrixref, name);
    case IdKind::repeat_variable:
      return trees::new_real(parser.state<LoopState>().loops[record.index - 1].current, span);
    case IdKind::variable_array:
    case IdKind::global_array: return variable_array(name);
    case IdKind::complex_variable:
      return node_at(Op::complexval, span, variable_leaf(parser, record.index, span),
                     variable_leaf(parser, record.index + 1, span));
    case IdKind::vector_variable:
      return triple_at(Op::vector, span, variable_leaf(parser, record.components[0], span),
                       variable_leaf(parser, record.components[1], span),
                       variable_leaf(parser, record.components[2], span));
    default: name.fail("Bad Identifier Class");
  }
}

void identifier(ParsePde& parser, Rhs v) {
  if (!v[1].symbol) default_names(parser, v[1]);
  v[1].tree = tree_of(parser, v[1]);
}

Tree variable_reference(Op op, const ParseValue& name) {
  if (name.kind() != IdKind::variable) fail_not_a_variable(name);
  return reference(op, name);
}

int level_of(const ParseValue& literal, const char* complaint) {
  if (literal.real >= kOldestLevel + 1) literal.fail(complaint);
  return static_cast<int>(literal.real);
}

void oldvar(ParsePde& parser, Rhs v) {
  v[1].tree = variable_reference(Op::oldvarble, v[1]);
  if (!parser.problem.time_dependent)
    v[2].fail("This form is allowed only in time-dependent problems.");
  v[1].tree->index2 = level_of(v[3], "Illegal time index");
}

void vcoefficient(ParsePde&, Rhs v) {
  v[1].tree = variable_reference(Op::varpower, v[1]);
  v[1].tree->index2 = level_of(v[3], "Illegal power selector");
}

void olddtvar(ParsePde&, Rhs v) {
  v[1].tree = new_located_node(Op::deltat, v[1].span, level_of(v[3], "Illegal time index"));
}

void jumper(ParsePde&, Rhs v) {
  Tree node = variable_reference(Op::jump, v[3]);
  node->location = v[1].span;
  node->RHSClass = RhsClass::Varex;
  v[1].tree = std::move(node);
}

template <Op Leaf>
void reserved(ParsePde&, Rhs v) {
  v[1].tree = new_located_node(Leaf, v[1].span);
}

void lambdavar(ParsePde& parser, Rhs v) {
  if (!parser.problem.eigen_mode())
    v[1].span.Parse_Error("LAMBDA is reserved for eigenvalue problems",
                          "\nSELECT MODES = 4, say, before the equations makes the problem one of "
                          "eigenvalues, and LAMBDA stands for each of them.");
  reserved<Op::lambda>(parser, v);
}

/// Makes the indices between the brackets the leaves of the result.
void apply_indices(Tree node, Rhs v) {
  node->nleaf = 0;
  for (int k = 3; k < v.size(); ++k) node->leaf(++node->nleaf) = v.take(k);
  v[1].tree = std::move(node);
}

/// An indexed name that is no array must be defined by a TABLE with as many coordinates.
Tree table_entry(ParsePde& parser, Rhs v, const char* complaint) {
  if (v[1].kind() != IdKind::parameter) v[2].fail(complaint);
  const TreeNode* definition =
      parser.parameters().get_compartment_param(v[1].symbol->index, parser.region, parser.layer);
  if (!definition || definition->op != Op::tableval) v[2].fail(complaint);
  const TableRecord& table = parser.parameters().table(definition->index);
  // A table whose file was not opened has no dimension yet.
  if (table.dimension != 0 && table.dimension != v.size() - 3)
    v.last().fail("Wrong number of indices");
  if (table.is_spline) v[2].fail("Modified TABLES cannot be indexed.");
  Tree node = reference(Op::tablentry, v[1]);
  node->index = table.number;
  return node;
}

void indexed(ParsePde& parser, Rhs v) {
  const IdKind kind = v[1].kind();
  if (kind == IdKind::array_name) {
    apply_indices(reference(Op::arrayix, v[1]), v);
  } else if (kind != IdKind::variable_array && kind != IdKind::global_array) {
    apply_indices(table_entry(parser, v, "Name is not an ARRAY"), v);
  } else if (parser.state<LoopState>().open_sums > 0) {
    apply_indices(variable_array(v[1]), v);
  } else {
    indexed_var(parser, v[1], v[3]);
    v[1].tree = tree_of(parser, v[1]);
  }
}

void mindexed(ParsePde& parser, Rhs v) {
  apply_indices(v[1].kind() == IdKind::matrix_name ? reference(Op::matrixix, v[1])
                                                   : table_entry(parser, v, "Name is not a MATRIX"),
                v);
}

void matrix_slice(ParsePde&, Rhs v) { v[1].fail(kUnimplemented); }

}  // namespace

Bindings identifier_actions() {
  return {{Action::identifier, identifier},
          {Action::oldvar, oldvar},
          {Action::vcoefficient, vcoefficient},
          {Action::indexed, indexed},
          {Action::mindexed, mindexed},
          {Action::matrixcol, matrix_slice},
          {Action::matrixrow, matrix_slice},
          {Action::lambdavar, lambdavar},
          {Action::modevar, reserved<Op::mode>},
          {Action::stagevar, reserved<Op::stageval>},
          {Action::dtvar, reserved<Op::deltat>},
          {Action::olddtvar, olddtvar},
          {Action::voljvar, reserved<Op::voljac>},
          {Action::gridsizevar, reserved<Op::cellsize>},
          {Action::jumper, jumper}};
}

}  // namespace quorvex::script
