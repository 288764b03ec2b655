#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "engine/analysis/problem_context.h"
#include "engine/script/actions.h"
#include "engine/script/lexer.h"
#include "engine/script/parse_script.h"

namespace quorvex::script {

/// The last section header that matters to some action.
enum class Section {
  other,
  select,
  initial_select,
  definitions,
  variables,
  global_variables,
  equations,
  initial_equations,
  constraints,
  initial_values,
  boundaries,
};

/// The script parser, for one reading of one script, and what all its actions share.
class ParsePde : private Parser {
 public:
  ParsePde(PDEData& problem, const ScriptInput& input, const ActionTable& actions);

  /// Parses the script; false when it cannot be opened.
  bool read();

  /// A topic's own state, made on first use.
  template <class State>
  State& state() {
    std::shared_ptr<void>& slot = states_[typeid(State)];
    if (!slot) slot = std::make_shared<State>();
    return *static_cast<State*>(slot.get());
  }

  Parameter& parameters() const { return problem.formulas.parameters; }
  /// For the tree tools, with the definitions of the region being read.
  ProblemContext context() const { return ProblemContext{problem, region}; }

  /// Looks a name up again and stores the result in its `symbol`: the actions run since it was read
  /// may have defined it. Null when it is unknown.
  IDRecord* resolve(ParseValue& name) const { return name.symbol = lexer.lookup(name.text); }
  /// Enters a name that must be new, by default in the innermost scope, and sets its `symbol`.
  IDRecord& declare(ParseValue& name, IdKind kind, IDTable* scope = nullptr);
  /// During an action, the token read beyond the production's right side; null when the
  /// production was reduced without reading ahead.
  const ParseValue* read_ahead() const { return read_ahead_; }

  PDEData& problem;
  const ScriptInput& input;
  Lexer lexer;
  Section section = Section::other;
  /// Whose definitions are being read; 0 outside the regions of BOUNDARIES.
  int region = 0;
  int layer = 0;
  bool boundaries_given = false;
  bool time_range_given = false;

 private:
  int readsymbol(int position) override;
  int resume_symbol(int to, int from, int symbol) override;
  void rpterror(int state, int symbol, std::span<const std::uint16_t> expected) override;
  void action(int number, int first, int last) override;
  void grow_stack(int capacity) override { values_.resize(capacity + 1); }
  void delete_stack() override { values_.clear(); }

  const ActionTable& actions_;
  std::vector<ParseValue> values_;
  int last_token_ = 0;  ///< the position of the token delivered last
  const ParseValue* read_ahead_ = nullptr;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

inline constexpr char kAlreadyDefined[] = "Name has already been defined";
inline constexpr char kVariableRequired[] = "The name of a VARIABLE is required";
inline constexpr char kUnimplemented[] = "This Feature is currently Unimplemented";

/// Refuses a name where a variable must stand; a name not declared yet is told so.
[[noreturn]] void fail_not_a_variable(const ParseValue& name);
/// "Name has already been defined" at the name; a coordinate's name, which a radius called R
/// meets in cylindrical coordinates, or a variable's, which a scale U beside a velocity u meets,
/// is told so on a second line.
[[noreturn]] void fail_already_defined(const ParseValue& name);
/// The line that follows an error at a word meant as a function that names none.
std::string unknown_function_line(std::string_view word);

}  // namespace quorvex::script
