// TABLE, SPLINETABLE, TABLEDEF and TABULATE, with the modifiers SMOOTH, BLOCK and SPLINE. Each
// defines a name whose value is a `tableval` node of a table record.
#include <algorithm>
#include <array>

#include "engine/analysis/modifier.h"
#include "engine/expr/classifier.h"
#include "engine/expr/evaluator.h"
#include "engine/host/front_end.h"
#include "engine/host/launch_options.h"
#include "engine/script/arrays.h"
#include "engine/script/constants.h"
#include "engine/script/definitions.h"
#include "engine/script/table_file.h"

namespace quorvex::script {
namespace {

constexpr double kDefaultBlock = 0.1;

/// The table statement being read; the end of each statement resets it.
struct TableState {
  std::unique_ptr<ParseTable> reader;
  bool spline = false;
  bool smoothing = false;
  double sx = 0, sy = 0;
  double block = 0;
  int tabledef_names = 0;
  int tabulation = 0;  ///< the record that a TABULATE fills
};

/// -U: records and references are made, but no data file is read and nothing is tabulated.
bool without_data() { return launch_options().parse_without_data; }

Tree table_node(int number, const TextLoc& span) {
  Tree node = new_located_node(Op::tableval, span);
  node->index = number;
  return node;
}

TableRecord& new_record(ParsePde& parser, const std::string& name, bool spline) {
  TableRecord& record = parser.parameters().new_table(name);
  record.is_spline = spline;
  if (!spline) record.grid = std::make_unique<GridTable>();
  return record;
}

/// What a table coordinate stands for, as the evaluator reads it.
int dependency_code(const IDRecord* symbol, const ParseValue& name) {
  const int code = symbol ? table_dependency_code(*symbol) : 0;
  if (code == 0) name.fail("Bad dependency selector");
  return code;
}

void table1(ParsePde& parser, Rhs v) {
  TableState& state = parser.state<TableState>();
  state.reader = std::make_unique<ParseTable>(parser, v[1].span, state.spline);
  const std::string& name = v[3].text;
  TableRecord& record = new_record(parser, name, state.spline);
  v[1].tree = table_node(record.number, v[3].span);
  if (without_data()) return;
  state.reader->add_block(record.number);
  front_end().save_if_modified(name);
  if (state.reader->open(name)) return;
  record.name = parser.lexer.folder() + name;
  front_end().save_if_modified(record.name);
  if (!state.reader->open(record.name)) v[3].fail("Missing TABLE File " + record.name);
}

void splinetable1(ParsePde& parser, Rhs v) {
  parser.state<TableState>().spline = true;
  table1(parser, v);
}

void tabledef1(ParsePde& parser, Rhs v) {
  table1(parser, v);
  parser.state<TableState>().tabledef_names = 0;
}

void splinetabledef1(ParsePde& parser, Rhs v) {
  splinetable1(parser, v);
  parser.state<TableState>().tabledef_names = 0;
}

void table2(ParsePde& parser, Rhs v) {
  parser.state<TableState>().reader->preset_code(dependency_code(parser.resolve(v[3]), v[3]));
}

void needfilename(ParsePde&, Rhs v) { v[3].fail("File Name Expected"); }

/// The k-th name takes the k-th DATA block of the file.
void tabledef2(ParsePde& parser, Rhs v) {
  TableState& state = parser.state<TableState>();
  int number = v[1].tree->index;
  if (state.tabledef_names > 0 && !without_data()) {
    if (state.spline) v[3].fail("Unimplemented Spline Tabledef");
    number = new_record(parser, parser.parameters().table(number).name, false).number;
    state.reader->add_block(number);
  }
  ++state.tabledef_names;
  define(parser, v[3], table_node(number, v[3].span));
}

void reset_modifiers(TableState& state) {
  state.reader.reset();
  state.spline = state.smoothing = false;
  state.sx = state.sy = state.block = 0;
  state.tabulation = 0;
}

/// Smoothing, then blocking, then spline fitting.
void apply_modifiers(TableState& state) {
  if (state.smoothing) state.reader->smooth(state.sx, state.sy);
  if (state.block > 0) state.reader->block(state.block);
  if (state.spline) state.reader->generate();
}

void tablex(ParsePde& parser) {
  TableState& state = parser.state<TableState>();
  if (!without_data()) {
    state.reader->read();
    apply_modifiers(state);
  }
  reset_modifiers(state);
}

template <int ReferenceAt>
void tableq(ParsePde& parser, Rhs v) {
  tablex(parser);
  define(parser, v[1], v.take(ReferenceAt));
}

void tabledefx(ParsePde& parser, Rhs) { tablex(parser); }

// Modifiers.

void smoothmod(ParsePde& parser, Rhs v) {
  TableState& state = parser.state<TableState>();
  state.smoothing = true;
  state.sx = stageize(parser, v[3]);
  state.sy = v.size() > 4 ? stageize(parser, v[5]) : state.sx;
}

void blockmod(ParsePde& parser, Rhs v) {
  parser.state<TableState>().block =
      v.size() == 1 ? kDefaultBlock : std::clamp(stageize(parser, v[3]), 0.01, 0.5);
}

void splinemod(ParsePde& parser, Rhs) { parser.state<TableState>().spline = true; }

// Tabulations. The coordinate names stand for the table's arguments inside the expression.

void tabulate0(ParsePde& parser, Rhs v) {
  TableState& state = parser.state<TableState>();
  state.reader = std::make_unique<ParseTable>(parser, v[1].span, state.spline);
  TableRecord& record = new_record(parser, "Internal", false);
  state.tabulation = record.number;
  state.reader->add_block(record.number);
  v[1].tree = table_node(record.number, v[1].span);
  open_ranges(parser);
}

TableRecord& tabulation(ParsePde& parser) {
  return parser.parameters().table(parser.state<TableState>().tabulation);
}

void tabulate1(ParsePde& parser, Rhs v) {
  const ParseValue& range = v[3];
  const IDRecord* outer = parser.state<RangeState>().outer_names.back();
  if (!outer)
    range.fail(
        "Surrogate TABLE coordinates must be known names\n(In order that value may later be "
        "computed.)");
  TableRecord& record = tabulation(parser);
  record.codes[record.dimension] = dependency_code(outer, range);

  const std::vector<double>& values = range.reals;
  if (std::adjacent_find(values.begin(), values.end(), std::greater_equal<>()) != values.end())
    range.fail("Table Coordinates must be ascending");
  GridTable& grid = *record.grid;
  DVector& axis = record.dimension == 0 ? grid.X : record.dimension == 1 ? grid.Y : grid.Z;
  for (const double x : values) axis.push(x);
  grid.dimension = ++record.dimension;
}

void finish_tabulation(ParsePde& parser) {
  TableState& state = parser.state<TableState>();
  if (!without_data()) {
    if (state.smoothing) state.reader->smooth(state.sx, state.sy);
    if (state.block > 0) state.reader->block(state.block);
    if (state.spline) {
      state.reader->adopt_grid(tabulation(parser));
      state.reader->generate();
    }
  }
  reset_modifiers(state);
}

/// Replaces the table's arguments by numbers.
void fill_arguments(Tree& node, const std::array<double, 3>& values) {
  if (!node) return;
  if (node->op == Op::fargop && argument_function(node->index) == kTableFunction) {
    node = trees::new_real(values[argument_position(node->index) - 1], node->location);
    return;
  }
  for (Tree& leaf : node->leaves()) fill_arguments(leaf, values);
}

void size_grid(GridTable& grid) { grid.resize(grid.X.size(), grid.Y.size(), grid.Z.size()); }

void tabulatex(ParsePde& parser, Tree expression, const TextLoc& span) {
  ProblemContext context = parser.context();
  parser.problem.symbols.unnest();
  const Tree fill = Modifier::intercept_params(context, std::move(expression),
                                               parser.state<RangeState>().outer_names);
  if (without_data()) return;
  GridTable& grid = *tabulation(parser).grid;
  size_grid(grid);
  // Nothing but the table's own coordinates may vary. The check must not simplify first, or u*0
  // would pass.
  Tree numbers = Modifier::copy_params(context, trees::copy_tree(fill));
  fill_arguments(numbers,
                 {grid.X[1], grid.Y.size() ? grid.Y[1] : 0, grid.Z.size() ? grid.Z[1] : 0});
  if (Classifier::classify_rhs(context, numbers) != RhsClass::Constex)
    span.Parse_Error(kConstantRequired);

  const int nx = grid.X.size(), ny = std::max(grid.Y.size(), 1), nz = std::max(grid.Z.size(), 1);
  EvaluatorLease evaluator{context.source};
  for (int k = 1; k <= nz; ++k)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        const double point[] = {grid.X[i], grid.dimension > 1 ? grid.Y[j] : 0,
                                grid.dimension > 2 ? grid.Z[k] : 0};
        evaluator->push_arguments(kTableFunction, std::span(point, grid.dimension));
        grid.at(i, j, k) = evaluator->eval_scalar(fill);
        evaluator->pop_arguments();
      }
}

template <int Shift>
void tabulateq(ParsePde& parser, Rhs v) {
  tabulatex(parser, v.take(5 + Shift), v[5 + Shift].span);
  finish_tabulation(parser);
  define(parser, v[1], v.take(3 + Shift));
}

constexpr char kDimensionMismatch[] = "Data dimensionality does not match declaration.";
constexpr char kWrongCount[] = "Wrong number of entries.";

template <int Shift>
void tabulatelist(ParsePde& parser, Rhs v) {
  const ParseValue& list = v[7 + Shift];
  GridTable& grid = *tabulation(parser).grid;
  if (grid.dimension != 1) list.fail(kDimensionMismatch);
  if (list.list.size() != grid.X.size()) list.fail(kWrongCount);
  size_grid(grid);
  for (int i = 1; i <= grid.X.size(); ++i) grid.at(i) = constize(parser, list.list[i], list.span);
  parser.problem.symbols.unnest();
  finish_tabulation(parser);
  define(parser, v[1], v.take(3 + Shift));
}

template <int Shift>
void tabulategrid(ParsePde& parser, Rhs v) {
  const ParseValue& list = v[7 + Shift];
  GridTable& grid = *tabulation(parser).grid;
  if (grid.dimension != 2) list.fail(kDimensionMismatch);
  if (list.grid.size() != grid.Y.size()) list.fail(kWrongCount);
  for (const TreeVector& row : list.grid)
    if (row.size() != grid.X.size()) list.fail(kWrongCount);
  size_grid(grid);
  for (int j = 1; j <= grid.Y.size(); ++j)
    for (int i = 1; i <= grid.X.size(); ++i)
      grid.at(i, j) = constize(parser, list.grid[j][i], list.span);
  parser.problem.symbols.unnest();
  finish_tabulation(parser);
  define(parser, v[1], v.take(3 + Shift));
}

}  // namespace

Bindings table_actions() {
  return {{Action::table1, table1},
          {Action::splinetable1, splinetable1},
          {Action::table2, table2},
          {Action::needfilename, needfilename},
          {Action::tableq, tableq<3>},
          {Action::modified_table_ref, tableq<4>},
          {Action::tabledef1, tabledef1},
          {Action::splinetabledef1, splinetabledef1},
          {Action::tabledef2, tabledef2},
          {Action::tabledefx, tabledefx},
          {Action::modtabledefx, tabledefx},
          {Action::smoothmod, smoothmod},
          {Action::smoothmod2, smoothmod},
          {Action::blockmod, blockmod},
          {Action::blockmod2, blockmod},
          {Action::splinemod, splinemod},
          {Action::tabulate0, tabulate0},
          {Action::tabulate1, tabulate1},
          {Action::tabulateq, tabulateq<0>},
          {Action::modtabulateq, tabulateq<1>},
          {Action::tabulatelist, tabulatelist<0>},
          {Action::modtabulatelist, tabulatelist<1>},
          {Action::tabulategrid, tabulategrid<0>},
          {Action::modtabulategrid, tabulategrid<1>}};
}

}  // namespace quorvex::script
