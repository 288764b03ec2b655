#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quorvex {

/// The LALR(1) tables of one grammar, as tools/make_parse_tables.py writes them. Symbol 0 is
/// "<empty>", the terminals follow from 1, then the nonterminals. States, productions, actions and
/// look-ahead sets are numbered from 1.
struct GrammarTables {
  struct Production {
    std::uint16_t action;  ///< 0 for none
    std::uint16_t length;  ///< of the right side, at least 1
    std::uint16_t left;
  };

  /// The first `reduce_entries` entries end a production, which is their target (0 accepts); the
  /// others lead to a state. The default applies where no entry does.
  struct State {
    std::uint16_t entries;
    std::uint16_t reduce_entries;
    std::uint16_t default_set;
    std::uint16_t default_production;
    std::uint16_t first_entry;
  };

  struct TerminalSet {
    std::uint32_t words[8];
    bool holds(int terminal) const { return (words[terminal / 32] >> (31 - terminal % 32)) & 1; }
  };

  static constexpr int start_state = 1;  ///< where every parse begins

  const char* name;
  int terminals;
  std::span<const char* const> symbol_names;
  std::span<const char* const> action_names;
  std::span<const Production> productions;
  std::span<const State> states;
  std::span<const std::uint16_t> entry_symbols;
  std::span<const std::uint16_t> entry_targets;
  std::span<const TerminalSet> lookahead_sets;
};

/// Interprets parse tables. A subclass reads the tokens, runs the actions and keeps the semantic
/// values, in a stack indexed by the same positions (from 1).
///
/// A production that nothing can continue is reduced without reading ahead, so its action may
/// change how the next token is read.
class Parser {
 public:
  explicit Parser(const GrammarTables& tables) : tables_(tables) {}
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  virtual ~Parser() = default;

  /// Reads one input up to acceptance (true) or to the first syntax error (false, when `rpterror`
  /// returns). Exceptions of the subclass pass through; the next call starts afresh.
  bool parse();

  const GrammarTables& tables() const { return tables_; }

 protected:
  /// Returns the next terminal and stores its value at the position.
  virtual int readsymbol(int position) = 0;
  /// Reports that `state` allows only `expected`, which includes nonterminals.
  virtual void rpterror(int state, int symbol, std::span<const std::uint16_t> expected) = 0;
  /// Runs for every reduction, also with action 0. The right side lies at `first` to `last`, and
  /// `first` becomes the left side.
  virtual void action(int number, int first, int last) = 0;

  /// The value stack must accept positions up to `capacity`.
  virtual void grow_stack(int /*capacity*/) {}
  virtual void delete_stack() {}
  /// Takes up the terminal that was read ahead: moves its value (`to` may equal `from`) and returns
  /// its symbol, which the actions run in between may have changed.
  virtual int resume_symbol(int /*to*/, int /*from*/, int symbol) { return symbol; }

 private:
  struct Slot {
    int symbol;
    int state;  ///< in which the symbol was examined
  };

  bool run();
  void next_symbol();
  /// Returns the state in which to examine the left side.
  int reduce(int production);

  const GrammarTables& tables_;
  std::vector<Slot> stack_;
  int top_ = 0;
  int pushed_back_ = 0;  ///< position of the terminal read ahead, 0 for none
};

}  // namespace quorvex
