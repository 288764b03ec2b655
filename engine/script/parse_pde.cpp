#include "engine/script/parse_pde.h"

#include <algorithm>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/thread_context.h"
#include "engine/script/strings.h"

namespace quorvex::script {
namespace {

using Token = ScriptToken;

bool is_name(Token token) {
  return token == Token::identifier || token == Token::function_name ||
         token == Token::user_function_name || token == Token::point_name ||
         token == Token::string_name;
}

/// A word that opens a section, or END, where a name may stand mostly ends a line left unfinished
/// (`a =` before EQUATIONS) rather than naming something.
bool opens_a_section(const GrammarTables& grammar, int symbol) {
  const GrammarTables::State& start = grammar.states[GrammarTables::start_state];
  const auto openers = grammar.entry_symbols.subspan(start.first_entry, start.entries);
  return std::string_view(grammar.symbol_names[symbol]) == "END" ||
         std::ranges::find(openers, symbol) != openers.end();
}

std::string syntax_message(const ParseValue& found, std::span<const std::uint16_t> expected) {
  constexpr std::size_t kListed = 5;
  const GrammarTables& grammar = script_grammar();
  const std::string name = grammar.symbol_names[static_cast<int>(found.token)];
  if (found.token == Token::left_bracket || found.token == Token::right_bracket)
    return "Illegal symbol encountered in input:  " + name +
           "\nVersion 6 and later do not allow brackets in place of parens.";
  if (found.token == Token::function_name)
    return "The built-in function " + found.text + " cannot be used here.";
  if (found.token == Token::user_function_name)
    return "The user-defined function " + found.text + " cannot be used here.";

  std::string message = "Quorvex grammar does not allow '" + name + "' in this location.\n";
  message += expected.size() > kListed
                 ? format_text("Some of the %zu allowable symbols are:\n", expected.size())
                 : "Allowable symbols are:\n";
  for (const int symbol : expected.first(std::min(expected.size(), kListed)))
    if (symbol <= grammar.terminals) message.append(grammar.symbol_names[symbol]).push_back('\n');
  // A reserved word where a name may stand was almost surely meant as one. The line follows the
  // grammar's own message, which stays whole.
  const bool keyword =
      name.front() != '<' && !opens_a_section(grammar, static_cast<int>(found.token));
  if (keyword && std::ranges::find(expected, static_cast<int>(Token::identifier)) != expected.end())
    message += name + " is a keyword of the script language and cannot be used as a name.\n";
  return message;
}

}  // namespace

ParsePde::ParsePde(PDEData& problem, const ScriptInput& input, const ActionTable& actions)
    : Parser(script_grammar()),
      problem(problem),
      input(input),
      lexer(problem.script_files, problem.symbols,
            [this](const ParseValue& name) { return include_name_text(*this, name); }),
      actions_(actions) {}

bool ParsePde::read() {
  problem.script_files.set_echo(input.listing);
  return lexer.open(input.path, input.text ? &*input.text : nullptr) && parse();
}

IDRecord& ParsePde::declare(ParseValue& name, IdKind kind, IDTable* scope) {
  if (resolve(name)) name.fail(kAlreadyDefined);
  name.symbol = &(scope ? *scope : problem.symbols.innermost()).insert(name.text);
  name.symbol->kind = kind;
  return *name.symbol;
}

int ParsePde::readsymbol(int position) {
  lexer.read(values_[position]);
  last_token_ = position;
  return static_cast<int>(values_[position].token);
}

int ParsePde::resume_symbol(int to, int from, int) {
  ParseValue& value = values_[to];
  if (to != from) value = std::move(values_[from]);
  last_token_ = to;
  // The statement that this name ended may have defined it, or closed the scope it was found in.
  if (is_name(value.token)) lexer.classify_word(value);
  return static_cast<int>(value.token);
}

void ParsePde::rpterror(int state, int symbol, std::span<const std::uint16_t> expected) {
  const auto names = tables().symbol_names;
  print_to(thread_context().out, "ERROR in state %d: GOT: %d(%s) WANTED: %d(%s)\n", state, symbol,
           names[symbol], expected.front(), names[expected.front()]);
  values_[last_token_].fail(syntax_message(values_[last_token_], expected));
}

void ParsePde::action(int number, int first, int last) {
  if (number != 0) {
    if (!actions_[number])
      values_[first].fail(format_text("%s (%s)", kUnimplemented, tables().action_names[number]));
    const TextLoc end = values_[last].span;
    actions_[number](*this, Rhs{std::span{values_}.subspan(first, last - first + 1)});
    if (last > first) values_[first].span.set_end(end);
  }
  for (int position = first + 1; position <= last; ++position) values_[position] = {};
}

}  // namespace quorvex::script
