#include "engine/script/variables.h"

#include <limits>
#include <string>

#include "engine/expr/classifier.h"
#include "engine/script/constants.h"
#include "engine/script/coordinates.h"

namespace quorvex::script {
namespace {

/// What a derivative's qualifier can name.
constexpr int kMaxVariables = std::numeric_limits<std::int16_t>::max();

std::string element_name(const std::string& array, int element) {
  return array + "_" + std::to_string(element);
}

Variable& current_variable(ParsePde& parser) {
  return parser.problem.variables[parser.problem.var_count()];
}

void newvar(ParsePde& parser, IDRecord& name, const TextLoc& span) {
  PDEData& problem = parser.problem;
  if (problem.var_count() >= kMaxVariables) span.Parse_Error("Too many variables");
  const bool global = parser.section == Section::global_variables;
  name.kind = global ? IdKind::global : IdKind::variable;
  name.index = problem.variables.new_variable(name.name, span,
                                              global ? VariableKind::global : VariableKind::field);
  ++(global ? problem.nglobals : problem.nvars);
}

/// Makes `part` the next scalar of the composite variable just declared. The first takes over the
/// composite's own number; the others inherit its qualifiers.
void add_part(ParsePde& parser, const ParseValue& whole, IDRecord& part, bool first) {
  PDEData& problem = parser.problem;
  const int number = whole.symbol->index;
  if (first) {
    part.kind = problem.variables[number].is_global() ? IdKind::global : IdKind::variable;
    part.index = number;
    problem.variables[number].name = part.name;
    problem.variables[number].whole = whole.symbol->name;
    return;
  }
  newvar(parser, part, whole.span);
  const Variable& from = problem.variables[number];
  Variable& to = current_variable(parser);
  to.whole = from.whole;
  to.threshold_given = from.threshold_given;
  to.threshold = from.threshold;
  to.error_weight = from.error_weight;
  to.requested_order = from.requested_order;
  to.basis_order = from.basis_order;
}

IDRecord& declare_part(ParsePde& parser, const ParseValue& whole, ParseValue& name, bool first) {
  IDRecord& part = parser.declare(name, IdKind::variable, &parser.problem.symbols.outermost());
  add_part(parser, whole, part, first);
  return part;
}

void startvar(ParsePde& parser, Rhs v) {
  if (parser.problem.var_count() > 0) v[1].fail("This SECTION may not be duplicated");
  parser.section = Section::variables;
}

void startglobal(ParsePde& parser, Rhs v) {
  if (parser.section != Section::variables) v[1].fail("Section Must follow VARIABLES");
  parser.section = Section::global_variables;
}

void newvar1(ParsePde& parser, Rhs v) {
  newvar(parser, parser.declare(v[1], IdKind::variable), v[1].span);
}

void set_threshold(Variable& variable, double threshold) {
  variable.threshold = threshold;
  variable.threshold_given = true;
}

void newvarexp(ParsePde& parser, Rhs v) { set_threshold(current_variable(parser), v[2].real); }

void newvartag(ParsePde& parser, Rhs v) {
  constexpr std::pair<const char*, int> kOrders[] = {
      {"SIMPLEX", 1}, {"LINEAR", 1}, {"QUADRATIC", 2}, {"CUBIC", 3}};
  Variable& variable = current_variable(parser);
  for (const auto& [word, order] : kOrders) {
    if (v[2].text != word) continue;
    variable.basis_order = variable.requested_order = order;
    return;
  }
  v[2].fail("Illegal Qualifier");
}

void newvaridexp(ParsePde& parser, Rhs v) {
  Variable& variable = current_variable(parser);
  if (v[2].text == "THRESHOLD") {
    set_threshold(variable, constize(parser, v[3]));
  } else if (v[2].text == "ERRWEIGHT") {
    variable.error_weight = constize(parser, v[3]);
  } else if (v[2].text == "ORDER") {
    variable.requested_order = constize_int(parser, v[3]);
    if (variable.requested_order < 0 || variable.requested_order > 3)
      v[3].fail("Illegal Polynomial Order");
  } else {
    v[2].fail("Illegal Qualifier");
  }
}

void newvarry(ParsePde& parser, Rhs v) {
  IDRecord& array = *v[1].symbol;
  array.kind = array.kind == IdKind::global ? IdKind::global_array : IdKind::variable_array;
  array.size = std::max(constize_int(parser, v[5]), 0);
  ParseValue element;
  element.span = v[1].span;
  for (int i = 1; i <= array.size; ++i) {
    element.text = element_name(array.name, i);
    declare_part(parser, v[1], element, i == 1);
  }
}

void make_composite(const ParseValue& name, IdKind kind) {
  if (name.kind() != IdKind::variable) name.fail(kAlreadyDefined);
  name.symbol->kind = kind;
}

void complexvar(ParsePde& parser, Rhs v) {
  make_composite(v[1], IdKind::complex_variable);
  declare_part(parser, v[1], v[5], true);
  declare_part(parser, v[1], v[7], false);
}

void vectorvar(ParsePde& parser, Rhs v) {
  make_composite(v[1], IdKind::vector_variable);
  build_coords(parser);
  bool first = true;
  for (int k = 1; 3 + 2 * k < v.size(); ++k) {
    ParseValue& component = v[3 + 2 * k];
    if (component.token == ScriptToken::integer) continue;
    const int number = declare_part(parser, v[1], component, std::exchange(first, false)).index;
    v[1].symbol->components[k - 1] = number;
    parser.problem.variables[number].component = k;
  }
}

void movewarning(ParsePde& parser, Rhs) { build_coords(parser); }

void newmover(ParsePde& parser, Rhs v) {
  if (v[5].kind() != IdKind::coordinate || v[5].symbol->index == kTimeDirection)
    v[5].fail("Coordinate Name Required");
  PDEData& problem = parser.problem;
  current_variable(parser).mesh_coordinate = v[5].symbol->index;
  problem.mesh_motion_vars[v[5].symbol->index] = problem.var_count();
  problem.controls.moving = problem.mesh.moving = true;
}

}  // namespace

IDRecord* indexed_var(ParsePde& parser, ParseValue& name, const ParseValue& index) {
  if (name.kind() != IdKind::variable_array && name.kind() != IdKind::global_array) return nullptr;
  const int element = constize_int(parser, index);
  if (element < 1 || element > name.symbol->size) name.fail("Undefined Name");
  name.text = element_name(name.text, element);
  return name.symbol = parser.problem.symbols.outermost().find(name.text);
}

Tree VariablePart::part_of(TreeRef value) const {
  Tree copy = trees::copy_tree(value);
  if (selector == Op::undef) return copy;
  Tree part = new_located_node(selector, value->location);
  part->leaf(1) = std::move(copy);
  return part;
}

std::vector<VariablePart> variable_parts(const ParseValue& name) {
  switch (name.kind()) {
    case IdKind::variable:
    case IdKind::global: return {{name.symbol->index, Op::undef}};
    case IdKind::complex_variable:
      return {{name.symbol->index, Op::realpart}, {name.symbol->index + 1, Op::imagpart}};
    case IdKind::vector_variable: {
      constexpr Op kSelectors[] = {Op::vxcomp, Op::vycomp, Op::vzcomp};
      std::vector<VariablePart> parts;
      for (int k = 0; k < 3; ++k)
        if (const int number = name.symbol->components[k]) parts.push_back({number, kSelectors[k]});
      return parts;
    }
    default: fail_not_a_variable(name);
  }
}

void require_value_class(ParsePde& parser, const ParseValue& name, MutableTreeRef value) {
  ProblemContext context = parser.context();
  const ValueClass found = Classifier::classify_value(context, value);
  const auto require = [&](ValueClass wanted, const char* message, std::string more = {}) {
    if (found != wanted) Parse_Error_node(value, message, more);
  };
  switch (name.kind()) {
    case IdKind::variable: require(ValueClass::Scalar, "Scalar value required"); break;
    case IdKind::complex_variable:
      require(
          ValueClass::Complex, "Complex value required",
          found == ValueClass::Scalar
              ? "\n" + name.symbol->name + " is complex: a real value g is written COMPLEX(g, 0)."
              : std::string{});
      break;
    case IdKind::vector_variable: require(ValueClass::Vector, "Vector value required"); break;
    default: break;
  }
}

Bindings variable_actions() {
  return {{Action::startvar, startvar},
          {Action::startglobal, startglobal},
          {Action::endvar, keep},
          {Action::newvar1, newvar1},
          {Action::newvarexp, newvarexp},
          {Action::newvartag, newvartag},
          {Action::newvaridexp, newvaridexp},
          {Action::newvarry, newvarry},
          {Action::complexvar2, complexvar},
          {Action::vectorvar1, vectorvar},
          {Action::vectorvar2, vectorvar},
          {Action::vectorvar3, vectorvar},
          {Action::movewarning, movewarning},
          {Action::newmover, newmover}};
}

}  // namespace quorvex::script
