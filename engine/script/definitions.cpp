#include "engine/script/definitions.h"

#include <cmath>

#include "engine/script/constants.h"
#include "engine/script/coordinates.h"

namespace quorvex::script {
namespace {

constexpr int kMaxArguments = 8;
constexpr int kMaxStages = 65535;

/// The `code` of a definition's value.
enum Cascade : int { kRefused, kPlain, kString };

void declare_placeholder(ParsePde& parser, ParseValue& name) {
  const int number = declare_parameter(parser, name, IdKind::parameter);
  Tree placeholder = new_located_node(Op::undef, name.span);
  placeholder->payload = name.text;  // named in the message when a region gives no value
  parser.parameters().define_param(number, 0, 0, std::move(placeholder));
  parser.state<DefinitionState>().placeholders.insert(number);
}

void define_in_material(ParsePde& parser, Material& material, ParseValue& name, Tree tree) {
  if (!name.symbol) {
    declare_placeholder(parser, name);
    parser.state<DefinitionState>().material_parameters.push_back(name.symbol->index);
  }
  if (name.kind() != IdKind::parameter) name.fail(kAlreadyDefined);
  for (const auto& definition : material.definitions)
    if (definition.first == name.symbol->index) name.fail(kAlreadyDefined);
  material.definitions.emplace_back(name.symbol->index, std::move(tree));
}

void define_in_region(ParsePde& parser, const ParseValue& name, Tree tree) {
  if (!name.symbol) name.fail("Undefined Name: " + name.text + "\n");
  if (name.kind() != IdKind::parameter) name.fail("This name cannot be redefined");
  if (parser.parameters().define_param(name.symbol->index, parser.region, parser.layer,
                                       std::move(tree)))
    name.fail(kAlreadyDefined);
}

void define_globally(ParsePde& parser, ParseValue& name, Tree tree) {
  DefinitionState& state = parser.state<DefinitionState>();
  if (!name.symbol) declare_parameter(parser, name, IdKind::parameter);
  if (name.kind() != IdKind::parameter) fail_already_defined(name);
  const int number = name.symbol->index;
  ParameterRecord& record = parser.parameters()[number];
  const bool has_value =
      record.compartment_defined || (record.definition && record.definition->op != Op::undef);
  const bool awaited = state.placeholders.erase(number) > 0;
  if (has_value && !(state.in_default_material && awaited)) name.fail(kAlreadyDefined);

  if (tree->valueclass == ValueClass::Array) record.kind = IdKind::array_name;
  if (tree->valueclass == ValueClass::Matrix) record.kind = IdKind::matrix_name;
  name.symbol->kind = record.kind;
  // In a later pass of an optimisation the value under trial stands for the script's from here
  // on, so that what is built from it before the MINIMIZE section (a domain) follows the search.
  const OptimizerSetup& optimizer = parser.problem.optimization;
  for (int i = 1; optimizer.set_up && i <= optimizer.parameter_ids.size(); ++i)
    if (optimizer.parameter_ids[i] == number)
      tree = trees::new_real(optimizer.current_set[i], name.span);
  parser.parameters().define_param(number, 0, 0, std::move(tree));
}

void define_string(ParsePde& parser, ParseValue& name, Tree text) {
  if (parser.region != 0) name.fail("This definition must appear in the DEFINITIONS section");
  const int number = declare_parameter(parser, name, IdKind::string_parameter);
  name.tree = trees::copy_tree(text);
  name.code = kString;
  parser.parameters()[number].string_value = text->payload;
  parser.parameters().define_param(number, 0, 0, std::move(text));
}

void startdef(ParsePde& parser, Rhs) {
  build_coords(parser);
  parser.region = parser.layer = 0;
  parser.section = Section::definitions;
}

void declare(ParsePde& parser, Rhs v) { declare_placeholder(parser, v[1]); }

void define_value(ParsePde& parser, Rhs v) { define(parser, v[1], v.take(3)); }

void namestring(ParsePde& parser, Rhs v) {
  Tree text = new_located_node(Op::treestring, v[3].span);
  text->payload = v[3].text;
  define_string(parser, v[1], std::move(text));
}

void cascade(ParsePde& parser, Rhs v) {
  if (v[3].code == kRefused) v[3].fail("This definition cannot be cascaded.");
  (v[3].code == kString ? define_string : define)(parser, v[1], v.take(3));
}

template <bool Movable>
void namepoint(ParsePde& parser, Rhs v) {
  const int number = declare_parameter(parser, v[1], IdKind::point_parameter);
  v[1].symbol->size = v.last().coordinates;
  parser.parameters()[number].movable_point = Movable;
  parser.parameters().define_param(number, 0, 0, v.take(v.size()));
}

void builtin_redefine(ParsePde&, Rhs v) {
  v[1].fail("Attempting to redefine a built-in function name.");
}

// Functions. Value 1 is the function's name throughout.

void deffunc(ParsePde& parser, Rhs v) {
  // One function number is reserved for the arguments of tables and fills.
  if (parser.parameters().count() + 1 == kTableFunction) {
    const int filler = parser.parameters().new_param("", IdKind::parameter);
    parser.parameters().define_param(filler, 0, 0, trees::new_real(0));
  }
  declare_parameter(parser, v[1], IdKind::function_parameter);
  symtab& symbols = parser.problem.symbols;
  symbols.nest();
  symbols.set_floor(symbols.depth());  // so that an argument may take any name of the script
}

void defarg(ParsePde& parser, Rhs v) {
  IDRecord& function = *v[1].symbol;
  if (function.qualifier1 == kMaxArguments)
    v.last().fail(format_text("A function may have at most %d arguments", kMaxArguments));
  parser.declare(v.last(), IdKind::function_argument).index =
      pack_argument(function.index, ++function.qualifier1);
}

void lastarg(ParsePde& parser, Rhs v) {
  v[1].symbol->argument_mask = 1u << (v[1].symbol->qualifier1 - 1);
  parser.problem.symbols.set_floor(1);
}

void fdefine(ParsePde& parser, Rhs v) {
  parser.parameters().define_param(v[1].symbol->index, 0, 0, prepare(parser, v.take(3)));
  parser.problem.symbols.unnest();
}

void sdefine(ParsePde& parser, Rhs v) {
  const int number = v[1].symbol->index;
  parser.parameters()[number].kind = v[1].symbol->kind = IdKind::string;
  parser.parameters().define_string_param(number, 0, 0, v[3].text);
  parser.problem.symbols.unnest();
}

// Staged values. They wait in the list of value 1 until the closing parenthesis, since their
// records must be consecutive and a value may bring a predefined name into being.

void stage1(ParsePde& parser, Rhs v) {
  constexpr std::string_view kSelectors[] = {"ERRLIM", "XERRLIM",    "TERRLIM",
                                             "REGRID", "CELL_LIMIT", "ORDER"};
  if (parser.problem.time_dependent) v[3].fail("Time Dependent Problems Cannot Be Staged.");
  if (parser.section != Section::select && parser.section != Section::definitions)
    v[3].fail("This Construct is not allowed here.");
  if (parser.resolve(v[1])) v[1].fail(kAlreadyDefined);
  if (parser.section == Section::select && std::ranges::count(kSelectors, v[1].text) == 0)
    v[1].fail("This Selector cannot be staged");
  v[1].list.push(v.take(5));
}

void stage2(ParsePde&, Rhs v) { v[1].list.push(v.take(3)); }

void stage3(ParsePde& parser, Rhs v) {
  TreeVector& values = v[1].list;
  const double start = if_constant(parser, values.back()).value_or(0);
  const double step = constize(parser, v[3]);
  const double end = constize(parser, v[5]);
  check_step(start, step, end, v[3].span);
  const double count = step == 0 ? 0 : std::floor((end - start) / step + 0.1);
  if (values.size() + count > kMaxStages) v[5].fail("Too Many STAGE Values.");
  for (int i = 1; i <= count; ++i) values.push(trees::new_real(start + i * step, v[3].span));
}

void end_staged(ParsePde& parser, ParseValue& name, const ParseValue& parenthesis) {
  PDEData& problem = parser.problem;
  const int count = name.list.size();
  if (count < problem.controls.stages)
    parenthesis.fail(
        format_text("Not Enough STAGE Values.\nSTAGED gives %d, and SELECT STAGES asks for %d.",
                    count, problem.controls.stages));
  for (int stage = 1; stage <= count; ++stage) {
    Tree value = prepare(parser, std::move(name.list[stage]));
    const int number = stage == 1
                           ? declare_parameter(parser, name, IdKind::staged_parameter)
                           : parser.parameters().new_param(name.text, IdKind::staged_parameter);
    parser.parameters().define_param(number, 0, 0, std::move(value));
  }
  if (problem.stage_count_seen == 0 || problem.stage_count_seen > count)
    problem.stage_count_seen = count;
}

void stagex(ParsePde& parser, Rhs v) { end_staged(parser, v[v.size() - 1], v.last()); }

}  // namespace

int declare_parameter(ParsePde& parser, ParseValue& name, IdKind kind, IDTable* scope) {
  IDRecord& record = parser.declare(name, kind, scope);
  return record.index = parser.parameters().new_param(name.text, kind);
}

void define(ParsePde& parser, ParseValue& name, Tree tree) {
  // The type check comes first, since simplifying could hide a fault from it.
  ProblemContext context = parser.context();
  Classifier::classify_value(context, tree);
  tree = context.prepare(std::move(tree));
  name.tree = trees::copy_tree(tree);
  name.code = kPlain;

  parser.resolve(name);
  if (Material* material = parser.state<DefinitionState>().open_material)
    define_in_material(parser, *material, name, std::move(tree));
  else if (parser.region != 0 || parser.layer != 0)
    define_in_region(parser, name, std::move(tree));
  else
    define_globally(parser, name, std::move(tree));
}

Bindings definition_actions() {
  return {{Action::startdef, startdef},
          {Action::declare, declare},
          {Action::define, define_value},
          {Action::namestring, namestring},
          {Action::cascade, cascade},
          {Action::namepoint, namepoint<false>},
          {Action::namempoint, namepoint<true>},
          {Action::builtin_redefine, builtin_redefine},
          {Action::deffunc, deffunc},
          {Action::defarg1, defarg},
          {Action::defarg2, defarg},
          {Action::lastarg, lastarg},
          {Action::fdefine, fdefine},
          {Action::sdefine, sdefine},
          {Action::stage1, stage1},
          {Action::stage2, stage2},
          {Action::stage3, stage3},
          {Action::stagex, stagex},
          {Action::stagex1, stagex}};
}

}  // namespace quorvex::script
