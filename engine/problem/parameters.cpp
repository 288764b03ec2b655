#include "engine/problem/parameters.h"

#include <algorithm>
#include <utility>

#include "baselib/runtime/errors.h"

namespace quorvex {
namespace {

constexpr int kNodeBytes = 80;

bool holds(const ParameterList& list, int number) {
  return std::binary_search(list.begin(), list.end(), number);
}

/// False when the number was there already.
bool insert(ParameterList& list, int number) {
  const auto place = std::lower_bound(list.begin(), list.end(), number);
  if (place != list.end() && *place == number) return false;
  list.insert(place, number);
  return true;
}

template <class Visit>
void for_each_parsed_tree(const ParameterRecord& record, Visit visit) {
  const auto each = [&](const TreeVector& list) {
    for (const Tree& tree : list)
      if (tree) visit(*tree);
  };
  if (record.definition) visit(*record.definition);
  each(record.region_definitions);
  each(record.layer_definitions);
  each(record.elements);
  for (const TreeVector& row : record.layer_region_definitions) each(row);
  for (const TreeVector& row : record.matrix_rows) each(row);
}

}  // namespace

void ParameterRecord::unlock() {
  expanded.reset();
  expanded_compartments.release();
  locked_elements.release();
  locked_rows.release();
}

const ParameterRecord& Parameter::operator[](int number) const {
  if (number < 1 || number > count()) Exec_Error("UNDEFINED PARAM");
  return *records_[number - 1];
}

ParameterRecord& Parameter::operator[](int number) {
  return const_cast<ParameterRecord&>(std::as_const(*this)[number]);
}

int Parameter::new_param(std::string_view name, IdKind kind) {
  ParameterRecord& record = *records_.emplace_back(std::make_unique<ParameterRecord>());
  record.name = name;
  record.kind = kind;
  return count();
}

bool Parameter::define_param(int number, int region, int layer, Tree tree) {
  ParameterRecord& record = (*this)[number];
  const bool general = region == 0 && layer == 0;
  Tree& slot = general       ? record.definition
               : layer == 0  ? record.region_definitions.reach(region)
               : region == 0 ? record.layer_definitions.reach(layer)
                             : record.layer_region_definitions.reach(layer).reach(region);
  const bool replaced = !general && slot;
  slot = std::move(tree);
  record.compartment_defined |= !general;
  record.layer_defined |= layer != 0;
  record.unlock();
  refuse_recursion(number);
  return replaced;
}

bool Parameter::define_string_param(int number, int region, int layer, std::string text) {
  (*this)[number].string_value = std::move(text);
  return define_param(number, region, layer, nullptr);
}

void Parameter::define_expanded_param(int number, int compartment, Tree tree) {
  ParameterRecord& record = (*this)[number];
  (compartment == 0 ? record.expanded : record.expanded_compartments.reach(compartment)) =
      std::move(tree);
}

void Parameter::refuse_recursion(int number) const {
  const ParameterRecord& record = (*this)[number];
  for_each_parsed_tree(record, [&](const TreeNode& tree) {
    ParameterList list;
    add_references(tree, list);
    if (holds(list, number)) Parse_Error_node(tree, "Recursive Definition of ", record.name);
    add_closure(list);
    if (!holds(list, number)) return;
    std::string message = "Recursive definition of " + record.name + "\n";
    for (int link : list)
      if (link <= number) message += "->" + (*this)[link].name + "\n";
    Parse_Error_node(tree, message);
  });
}

TreeNode* Parameter::get_compartment_param(int number, int region, int layer) const {
  const ParameterRecord& record = (*this)[number];
  if (const TreeVector* row = record.layer_region_definitions.find(layer))
    if (TreeNode* tree = row->find(region)) return tree;
  if (TreeNode* tree = record.layer_definitions.find(layer)) return tree;
  if (TreeNode* tree = record.region_definitions.find(region)) return tree;
  return record.definition.get();
}

TreeNode* Parameter::get_param(int number, int compartment) const {
  const ParameterRecord& record = (*this)[number];
  const TreeVector& own = record.expanded_compartments.has(compartment)
                              ? record.expanded_compartments
                              : record.region_definitions;
  if (TreeNode* tree = own.find(compartment)) return tree;
  return record.expanded ? record.expanded.get() : record.definition.get();
}

int Parameter::staged_number(int number, int stage) const {
  const ParameterRecord& first = (*this)[number];
  if (first.kind != IdKind::staged_parameter) return number;
  for (; stage > 1 && number < count() && (*this)[number + 1].name == first.name; --stage) ++number;
  return number;
}

void Parameter::add_references(TreeRef tree, ParameterList& list) const {
  if (!tree) return;
  switch (tree->op) {
    case Op::stageparam:
      for (int n = tree->index, last = staged_number(n, count()); n <= last; ++n) insert(list, n);
      break;
    case Op::param:
    case Op::function:
    case Op::arrayref:
    case Op::matrixref:
    case Op::arrayix:
    case Op::matrixix: insert(list, tree->index); break;
    case Op::tableval:
      for (int code : table(tree->index).codes)
        if (code > kTableParameterBase) insert(list, code - kTableParameterBase);
      break;
    default: break;
  }
  for (const Tree& leaf : tree->leaves()) add_references(leaf, list);
}

ParameterList Parameter::direct_dependencies(int number) const {
  ParameterList list;
  for_each_parsed_tree((*this)[number], [&](const TreeNode& tree) { add_references(tree, list); });
  return list;
}

void Parameter::add_closure(ParameterList& list) const {
  for (std::vector<int> pending = list; !pending.empty();) {
    const int number = pending.back();
    pending.pop_back();
    for (int next : direct_dependencies(number))
      if (insert(list, next)) pending.push_back(next);
  }
}

void Parameter::trace_params(TreeRef tree, ParameterList& list) const {
  ParameterList direct;
  add_references(tree, direct);
  for (int number : direct) {
    insert(list, number);
    for (int dependency : (*this)[number].dependencies) insert(list, dependency);
  }
}

void Parameter::param_dependencies() {
  enum class State { waiting, open, done };
  std::vector<State> states(count() + 1, State::waiting);
  evaluation_order.clear();
  const auto visit = [&](const auto& self, int number) -> void {
    if (states[number] == State::done) return;
    ParameterRecord& record = (*this)[number];
    if (states[number] == State::open) {
      refuse_recursion(number);
      Parse_Error_node(record.definition, "Unable to order parameters.");
    }
    states[number] = State::open;
    const ParameterList direct = direct_dependencies(number);
    record.dependencies = direct;
    for (int next : direct) {
      self(self, next);
      record.compartment_defined |= (*this)[next].compartment_defined;
      for (int indirect : (*this)[next].dependencies) insert(record.dependencies, indirect);
    }
    states[number] = State::done;
    evaluation_order.push_back(number);
  };
  for (int number = 1; number <= count(); ++number) visit(visit, number);
}

TableRecord& Parameter::new_table(std::string name) {
  TableRecord& record = *tables_.emplace_back(std::make_unique<TableRecord>());
  record.number = table_count();
  record.name = std::move(name);
  return record;
}

TableRecord& Parameter::table(int number) const {
  if (number < 1 || number > table_count()) Exec_Error("Illegal Table Reference");
  return *tables_[number - 1];
}

void Parameter::print_names(std::FILE* file, const ParameterList& list) const {
  int column = 0;
  for (int number : list) {
    std::fprintf(file, " %-14s ", (*this)[number].name.c_str());
    if (++column % 5 == 0) std::fputc('\n', file);
  }
  if (column % 5 != 0) std::fputc('\n', file);
}

void Parameter::print_param(std::FILE* file, int number) const {
  const ParameterRecord& record = (*this)[number];
  const auto caption = [&](const std::string& place) {
    return format_text("(%s) %d %s", place.c_str(), number, record.name.c_str());
  };
  const auto dump_all = [&](const TreeVector& list, const std::string& place) {
    for (int n = 1; n <= list.size(); ++n)
      if (list[n]) trees::dump_tree(list[n], file, caption(place + " " + std::to_string(n)));
  };
  if (record.is_array())
    std::fprintf(file, "%s ARRAY[%d]\n", caption("GLOBAL").c_str(), record.elements.size());
  else if (record.is_matrix())
    std::fprintf(file, "%s MATRIX[%d]\n", caption("GLOBAL").c_str(), record.matrix_rows.size());
  else
    trees::dump_tree(record.definition, file, caption("GLOBAL"));
  dump_all(record.region_definitions, "REGION");
  dump_all(record.layer_definitions, "LAYER");
  for (int layer = 1; layer <= record.layer_region_definitions.size(); ++layer)
    dump_all(record.layer_region_definitions[layer], format_text("LAYER %d REGION", layer));
  if (record.dependencies.empty()) return;
  std::fputs("DEPENDS ON:     ", file);
  print_names(file, record.dependencies);
  std::fputc('\n', file);
}

void Parameter::print_params(std::FILE* file) const {
  for (int number = 1; number <= count(); ++number) print_param(file, number);
}

void Parameter::print_expanded_params(std::FILE* file) const {
  for (int number = 1; number <= count(); ++number) {
    const ParameterRecord& record = (*this)[number];
    if (!record.compartment_defined)
      trees::dump_tree(get_param(number, 0), file, "(GLOBAL) " + record.name);
    for (int c = 1; c <= record.expanded_compartments.size(); ++c)
      if (const Tree& tree = record.expanded_compartments[c])
        trees::dump_tree(tree, file, format_text("(COMPARTMENT %d) %s", c, record.name.c_str()));
  }
}

void Parameter::summarize_expanded_params(std::FILE* file) const {
  std::fprintf(file,
               "\nSUMMARIZE %d PARAMETERS (NO COMMON SUBEXPRESSION ELIMINATION)\n"
               "   Param         Compartment       Complexity     Memory\n%s\n",
               count(), std::string(62, '-').c_str());
  for (int number = 1; number <= count(); ++number) {
    const ParameterRecord& record = (*this)[number];
    const int first = record.compartment_defined ? 1 : 0;
    for (int c = first; c <= record.expanded_compartments.size(); ++c)
      if (const int nodes = trees::count_nodes(get_param(number, c)))
        std::fprintf(file, "%15s %6d %20d %10d\n", record.name.c_str(), c, nodes,
                     nodes * kNodeBytes);
  }
}

}  // namespace quorvex
