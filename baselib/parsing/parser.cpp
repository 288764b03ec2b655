#include "baselib/parsing/parser.h"

#include <algorithm>

namespace quorvex {
namespace {

constexpr int kStackIncrement = 200;

}  // namespace

bool Parser::parse() {
  stack_.clear();
  top_ = 0;
  pushed_back_ = 0;
  delete_stack();
  const bool accepted = run();
  delete_stack();
  return accepted;
}

bool Parser::run() {
  int state = GrammarTables::start_state;
  next_symbol();
  for (;;) {
    stack_[top_].state = state;
    const int symbol = stack_[top_].symbol;
    const GrammarTables::State& row = tables_.states[state];
    const auto expected = tables_.entry_symbols.subspan(row.first_entry, row.entries);
    const auto entry = std::find(expected.begin(), expected.end(), symbol) - expected.begin();

    if (entry < row.reduce_entries) {
      const int production = tables_.entry_targets[row.first_entry + entry];
      if (production == 0) return true;
      state = reduce(production);
    } else if (entry < row.entries) {
      state = tables_.entry_targets[row.first_entry + entry];
      next_symbol();
    } else if (symbol <= tables_.terminals &&
               tables_.lookahead_sets[row.default_set].holds(symbol)) {
      pushed_back_ = top_--;
      state = reduce(row.default_production);
    } else {
      rpterror(state, symbol, expected);
      return false;
    }
  }
}

void Parser::next_symbol() {
  ++top_;
  if (pushed_back_ != 0) {
    stack_[top_].symbol = resume_symbol(top_, pushed_back_, stack_[pushed_back_].symbol);
    pushed_back_ = 0;
    return;
  }
  if (top_ >= static_cast<int>(stack_.size())) {
    const int capacity = top_ - 1 + kStackIncrement;
    stack_.resize(capacity + 1);
    grow_stack(capacity);
  }
  stack_[top_].symbol = readsymbol(top_);
}

int Parser::reduce(int production) {
  const GrammarTables::Production& rule = tables_.productions[production];
  const int last = top_;
  top_ -= rule.length - 1;
  action(rule.action, top_, last);
  stack_[top_].symbol = rule.left;
  return stack_[top_].state;
}

}  // namespace quorvex
