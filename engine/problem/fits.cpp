#include "engine/problem/fits.h"

#include <algorithm>

namespace quorvex {

bool push_unique_nonzero(std::vector<int>& list, int number) {
  if (number == 0 || std::find(list.begin(), list.end(), number) != list.end()) return false;
  list.push_back(number);
  return true;
}

int FitList::find_or_add(FitRecord record) {
  for (const FitRecord& old : records_)
    if (old.op == record.op && old.integer_key == record.integer_key &&
        old.numeric_key == record.numeric_key && old.first_number == record.first_number &&
        old.second_number == record.second_number && old.selectors == record.selectors &&
        trees::equal_trees(old.expression, record.expression) &&
        trees::equal_trees(old.second_expression, record.second_expression))
      return old.number;
  record.number = count() + 1;
  if (record.expression) record.position = record.expression->location;
  return records_.emplace_back(std::move(record)).number;
}

namespace fit {
namespace {

FitRecord record_of(Tree expression, Op op) {
  FitRecord record;
  record.expression = std::move(expression);
  record.op = op;
  return record;
}

}  // namespace

int make_fit(FitList& fits, Tree expression, int integer_key, Op op, double numeric_key) {
  FitRecord record = record_of(std::move(expression), op);
  record.integer_key = integer_key;
  record.numeric_key = numeric_key;
  return fits.find_or_add(std::move(record));
}

int make_fit(FitList& fits, Tree expression, int first_number, std::string selector, Op op) {
  return make_fit(fits, std::move(expression), first_number, 0, {std::move(selector)}, op);
}

int make_fit(FitList& fits, Tree expression, int first_number, int second_number,
             std::vector<std::string> selectors, Op op) {
  FitRecord record = record_of(std::move(expression), op);
  record.first_number = first_number;
  record.second_number = second_number;
  record.selectors = std::move(selectors);
  return fits.find_or_add(std::move(record));
}

int make_fit(FitList& fits, Tree expression, Tree second_expression, Op op) {
  FitRecord record = record_of(std::move(expression), op);
  record.second_expression = std::move(second_expression);
  return fits.find_or_add(std::move(record));
}

bool is_fit_reference(Op op) {
  static constexpr Op kReferences[] = {
      Op::fitfun,   Op::SAVE,    Op::LUMP,    Op::globalmin, Op::globalmax, Op::gminspot,
      Op::gmaxspot, Op::timemin, Op::timemax, Op::tminspot,  Op::tmaxspot,  Op::volint,
      Op::surfint,  Op::bdryint, Op::timeint, Op::jelem,     Op::valop};
  return std::find(std::begin(kReferences), std::end(kReferences), op) != std::end(kReferences);
}

void fit_closure(const FitList& fits, FitNumbers& list) {
  for (std::size_t i = 0; i < list.size(); ++i)
    for (const FitNumbers next = fits[list[i]].fit_dependencies; int number : next)
      push_unique_nonzero(list, number);
}

void notints(const FitList& fits, const FitNumbers& list) {
  for (int number : list)
    if (fits[number].op == Op::timeint)
      Parse_Error_node(fits[number].expression,
                       "Implicit dependences of variables\nin TIME_INTEGRALs are illegal.\n"
                       "Use a GLOBAL VARIABLE.");
}

void invalidate_fits(FitList& fits, RhsClass level, const std::vector<int>* variables) {
  for (FitRecord& record : fits) {
    if (record.level < level && !record.always) continue;
    const std::vector<int>& used = record.variable_dependencies;
    if (!variables || std::find_first_of(used.begin(), used.end(), variables->begin(),
                                         variables->end()) != used.end())
      record.valid = false;
  }
}

}  // namespace fit
}  // namespace quorvex
