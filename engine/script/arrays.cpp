#include "engine/script/arrays.h"

#include <algorithm>
#include <cmath>

#include "engine/analysis/modifier.h"
#include "engine/script/constants.h"
#include "engine/script/definitions.h"

namespace quorvex::script {
namespace {

constexpr double kMaxElements = 1e7;
constexpr std::size_t kMaxRanges = 3;

void check_element_count(double count, const ParseValue& where) {
  if (count > kMaxElements) where.fail("Too Many Elements");
}

int read_size(ParsePde& parser, const ParseValue& value) {
  const int size = constize_int(parser, value);
  if (size < 0) value.fail("A Size cannot be negative");
  check_element_count(size, value);
  return size;
}

/// In the actions of a definition, value 1 is the name; its integers are the declared sizes.
ParameterRecord& record_of(ParsePde& parser, const ParseValue& name) {
  return parser.parameters()[name.symbol->index];
}

/// The declaration is classed by its least constant element.
void admit_element(ParsePde& parser, ParameterRecord& record, Tree& element, const TextLoc& span) {
  if (record.constant_elements) {
    const TextLoc where = element->location.located() ? element->location : span;
    element = trees::new_real(constize(parser, element, where), where);
  }
  ProblemContext context = parser.context();
  record.definition->RHSClass =
      std::max(record.definition->RHSClass, Classifier::classify_rhs(context, element));
}

void store_elements(ParsePde& parser, const ParseValue& name, TreeVector elements,
                    TreeVector2 rows) {
  ParameterRecord& record = record_of(parser, name);
  for (Tree& element : elements) admit_element(parser, record, element, name.span);
  for (TreeVector& row : rows)
    for (Tree& element : row) admit_element(parser, record, element, name.span);
  record.elements = std::move(elements);
  record.matrix_rows = std::move(rows);
  record.unlock();
  parser.parameters().refuse_recursion(name.symbol->index);
}

template <IdKind Kind, bool Constant>
void declaration(ParsePde& parser, Rhs v) {
  const int number = declare_parameter(parser, v[1], Kind);
  parser.parameters().define_param(number, 0, 0, new_located_node(Op::undef, v[1].span));
  parser.parameters()[number].element_defined = true;
  parser.parameters()[number].constant_elements = Constant;
}

void arraysize(ParsePde& parser, Rhs v) {
  v[1].integer = read_size(parser, v[3]);
  record_of(parser, v[1]).elements.resize(v[1].integer);
}

void matrixsize(ParsePde& parser, Rhs v) {
  const int rows = v[1].integer = read_size(parser, v[3]);
  const int columns = v[1].integer2 = read_size(parser, v[4]);
  check_element_count(static_cast<double>(rows) * columns, v[4]);
  for (int i = 0; i < rows; ++i) record_of(parser, v[1]).matrix_rows.push(TreeVector(columns));
}

void check_length(const char* what, int declared, int given, const ParseValue& where) {
  if (declared != 0 && declared != given)
    where.fail(format_text("Incompatible %s Length (%d : %d)", what, declared, given));
}

void array1(ParsePde& parser, Rhs v) {
  check_length("ARRAY", v[1].integer, v[3].list.size(), v[3]);
  store_elements(parser, v[1], std::move(v[3].list), {});
}

void matrix1(ParsePde& parser, Rhs v) {
  check_length("Row", v[1].integer2, v[3].grid[1].size(), v[3]);
  check_length("Column", v[1].integer, v[3].grid.size(), v[3]);
  store_elements(parser, v[1], {}, std::move(v[3].grid));
}

void replace_element(ParsePde& parser, const ParseValue& name, Tree& slot, ParseValue& value) {
  ParameterRecord& record = record_of(parser, name);
  admit_element(parser, record, value.tree, value.span);
  slot = std::move(value.tree);
  record.unlock();
  // The search covers all elements, so it is spared where this one cannot close a cycle.
  ParameterList references;
  parser.parameters().trace_params(slot, references);
  if (!references.empty()) parser.parameters().refuse_recursion(name.symbol->index);
}

void arrayelement(ParsePde& parser, Rhs v) {
  if (v[1].kind() != IdKind::array_name) v[1].fail("Invalid ARRAY Identifier");
  TreeVector& elements = record_of(parser, v[1]).elements;
  const int k = constize_int(parser, v[3]);
  if (!elements.has(k)) v[3].fail("Invalid ARRAY Index");
  replace_element(parser, v[1], elements[k], v[6]);
}

void matrixelement(ParsePde& parser, Rhs v) {
  if (v[1].kind() != IdKind::matrix_name) v[1].fail("Invalid MATRIX Identifier");
  TreeVector2& rows = record_of(parser, v[1]).matrix_rows;
  const int i = constize_int(parser, v[3]);
  const int j = constize_int(parser, v[4]);
  if (!rows.has(i) || !rows[i].has(j)) v[1].fail("Invalid MATRIX Index");
  replace_element(parser, v[1], rows[i][j], v[7]);
}

// Lists.

void simplexlist(ParsePde&, Rhs v) { v[1].list.push(v.take(v.size())); }

/// The run always ends on its end value, whether or not the step divides the interval.
void simplexlist3(ParsePde& parser, Rhs v) {
  TreeVector& list = v[1].list;
  const double start = constize(parser, list.back(), v[1].span);
  const double step = constize(parser, v[3]);
  const double end = constize(parser, v[5]);
  check_step(start, step, end, v[3].span);
  const double count = step == 0 ? 0 : std::trunc((end - start) / step + 0.99999);
  if (count <= 0) v[5].fail("Empty List");
  check_element_count(list.size() + count, v[5]);
  for (int i = 1; i < count; ++i) list.push(trees::new_real(start + i * step, v[3].span));
  list.push(trees::new_real(end, v[5].span));
}

void simplexgrid1(ParsePde&, Rhs v) { v[1].grid.push(std::move(v[2].list)); }

void simplexgrid2(ParsePde&, Rhs v) {
  check_length("Row", v[1].grid.back().size(), v[4].list.size(), v[4]);
  v[1].grid.push(std::move(v[4].list));
}

// Ranges and fills.

void enter_range_name(ParsePde& parser, ParseValue& name) {
  std::vector<const IDRecord*>& outer_names = parser.state<RangeState>().outer_names;
  IDTable& scope = parser.problem.symbols.innermost();
  if (scope.find(name.text)) name.fail("Duplicate Table Coordinate Name");
  if (outer_names.size() == kMaxRanges) name.fail("Too Many Table Coordinates");
  if (name.kind() == IdKind::literal) name.fail(kAlreadyDefined);
  outer_names.push_back(name.symbol);
  IDRecord& argument = scope.insert(name.text);
  argument.kind = IdKind::function_argument;
  argument.index = pack_argument(kTableFunction, static_cast<int>(outer_names.size()));
}

void range_of_list(ParsePde& parser, Rhs v) {
  for (const Tree& element : v[3].list) v[1].reals.push_back(constize(parser, element, v[3].span));
  enter_range_name(parser, v[1]);
}

template <int ArrayAt>
void range_of_array(ParsePde& parser, Rhs v) {
  v[1].reals = constant_elements(parser, v[ArrayAt]);
  enter_range_name(parser, v[1]);
}

void versus(ParsePde& parser, Rhs) { open_ranges(parser); }

void arrayrange(ParsePde&, Rhs v) { v[1].reals = std::move(v[2].reals); }

/// Both ranges share one list; `integer` is the length of the first.
void matrixrange(ParsePde&, Rhs v) {
  check_element_count(static_cast<double>(v[2].reals.size()) * v[4].reals.size(), v[4]);
  v[1].integer = static_cast<int>(v[2].reals.size());
  v[1].reals = std::move(v[2].reals);
  v[1].reals.insert(v[1].reals.end(), v[4].reals.begin(), v[4].reals.end());
}

Tree close_ranges(ParsePde& parser, ProblemContext& context, Tree expression) {
  parser.problem.symbols.unnest();
  return Modifier::intercept_params(context, std::move(expression),
                                    parser.state<RangeState>().outer_names);
}

void arrayfill(ParsePde& parser, Rhs v) {
  ProblemContext context = parser.context();
  const Tree fill = close_ranges(parser, context, v.take(3));
  TreeVector elements;
  for (const double x : v[1].reals)
    elements.push(Modifier::arg_substitute(context, trees::copy_tree(fill), trees::new_real(x)));
  store_elements(parser, v[1], std::move(elements), {});
}

void matrixfill(ParsePde& parser, Rhs v) {
  ProblemContext context = parser.context();
  const Tree fill = close_ranges(parser, context, v.take(3));
  const std::span<const double> ranges = v[1].reals;
  TreeVector2 rows;
  for (const double x : ranges.first(v[1].integer)) {
    rows.push();
    for (const double y : ranges.subspan(v[1].integer))
      rows.back().push(Modifier::arg_substitute(context, trees::copy_tree(fill), trees::new_real(x),
                                                trees::new_real(y)));
  }
  store_elements(parser, v[1], {}, std::move(rows));
}

void arraylength(ParsePde& parser, Rhs v) {
  const bool array = v[3].kind() == IdKind::array_name;
  if (!array && v[3].kind() != IdKind::matrix_name) v[3].fail("Illegal Argument");
  const int number = v[3].symbol->index;
  const ParameterRecord& record = parser.parameters()[number];
  int length = array ? record.elements.size() : record.matrix_rows.size();
  if (!record.element_defined)
    length = array ? array_elements(parser, number).size() : matrix_rows(parser, number).size();
  v[1].tree = trees::new_real(length, v[4].span);
}

}  // namespace

void open_ranges(ParsePde& parser) {
  parser.problem.symbols.nest();
  parser.state<RangeState>() = {};
}

// An expression's elements are not left locked: the arrays in it may still be given new ones.

TreeVector array_elements(ParsePde& parser, int parameter) {
  ParameterRecord& record = parser.parameters()[parameter];
  TreeVector elements;
  elements.copy(record.element_defined ? record.elements
                                       : Modifier::lock_array_param(parser.problem, parameter, 0));
  record.unlock();
  return elements;
}

TreeVector2 matrix_rows(ParsePde& parser, int parameter) {
  ParameterRecord& record = parser.parameters()[parameter];
  TreeVector2 rows;
  rows.copy(record.element_defined ? record.matrix_rows
                                   : Modifier::lock_matrix_param(parser.problem, parameter, 0));
  record.unlock();
  return rows;
}

std::vector<double> constant_elements(ParsePde& parser, const ParseValue& name) {
  if (name.kind() != IdKind::array_name) name.fail("Name is not an ARRAY");
  std::vector<double> values;
  for (const Tree& element : array_elements(parser, name.symbol->index))
    values.push_back(constize(parser, element, name.span));
  return values;
}

Bindings array_actions() {
  return {{Action::arraydecl, declaration<IdKind::array_name, false>},
          {Action::constarraydecl, declaration<IdKind::array_name, true>},
          {Action::matrixdecl, declaration<IdKind::matrix_name, false>},
          {Action::constmatrixdecl, declaration<IdKind::matrix_name, true>},
          {Action::arraysize, arraysize},
          {Action::matrixsize, matrixsize},
          {Action::array1, array1},
          {Action::matrix1, matrix1},
          {Action::arrayelement, arrayelement},
          {Action::matrixelement, matrixelement},
          {Action::simplexlist1, simplexlist},
          {Action::simplexlist2, simplexlist},
          {Action::simplexlist3, simplexlist3},
          {Action::simplexgrid1, simplexgrid1},
          {Action::simplexgrid2, simplexgrid2},
          {Action::coordrange1, range_of_list},
          {Action::coordrange2, range_of_array<3>},
          {Action::coordrange3, range_of_array<1>},
          {Action::arrayversus, versus},
          {Action::matrixversus, versus},
          {Action::arrayrange, arrayrange},
          {Action::matrixrange, matrixrange},
          {Action::arrayfill, arrayfill},
          {Action::matrixfill, matrixfill},
          {Action::arraylength, arraylength}};
}

}  // namespace quorvex::script
