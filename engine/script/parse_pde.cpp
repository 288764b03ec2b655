#include "engine/script/parse_pde.h"

#include <algorithm>
#include <utility>
#include <vector>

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

/// Levenshtein's distance: the letters to insert, delete or change to turn one word into the other.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0]++;
    for (std::size_t j = 1; j <= b.size(); ++j)
      diagonal = std::exchange(
          row[j], std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])}));
  }
  return row.back();
}

/// How a word was written: a name as typed, a keyword by its name.
std::string word_text(const GrammarTables& grammar, const ParseValue& word) {
  return is_name(word.token) ? word.text : grammar.symbol_names[static_cast<int>(word.token)];
}

/// The head of a section that a word is a slip for (BOUNDRIES, PLOT), or empty: one letter off a
/// short head, two off a longer one, and never a head itself.
std::string_view section_meant(const GrammarTables& grammar, const ParseValue& word) {
  const std::string text = word_text(grammar, word);
  if (text.size() < 4 || text.front() == '<') return {};
  const GrammarTables::State& start = grammar.states[GrammarTables::start_state];
  const auto heads = grammar.entry_symbols.subspan(start.first_entry, start.entries);
  const auto head_of = [&](int symbol) { return std::string_view(grammar.symbol_names[symbol]); };
  if (std::ranges::any_of(heads, [&](int symbol) { return head_of(symbol) == text; })) return {};
  for (const int symbol : heads) {
    const std::string_view head = head_of(symbol);
    if (head.front() != '<' && edit_distance(head, text) <= (head.size() < 6 ? 1u : 2u))
      return head;
  }
  return {};
}

/// Whether the word at the top of the values read so far could be a misspelt head: it starts its
/// line, and it is a keyword or a name that meant nothing when it was read. A keyword below the
/// faulty word is one that the grammar took where it stands.
bool may_be_a_slip(std::span<const ParseValue> read, bool at_fault) {
  const ParseValue& word = read.back();
  if (word.symbol || (!at_fault && !is_name(word.token))) return false;
  return read.size() == 1 || read[read.size() - 2].span.end_line < word.span.start_line;
}

/// Whether the fault is at a definition's name just after LAYER and the layer it names (which
/// the LAYER's value holds): a region's values in a layer written after its path, where LAYER
/// starts the layer's conditions.
bool layer_value_after_path(const GrammarTables& grammar, std::span<const ParseValue> read) {
  if (read.size() < 2) return false;
  const ParseValue& found = read.back();
  return found.token == Token::identifier && found.kind() == IdKind::parameter &&
         std::string_view(grammar.symbol_names[static_cast<int>(read[read.size() - 2].token)]) ==
             "LAYER";
}

/// Whether the fault is at a parenthesis after a definition's name, as if the definition took
/// arguments: exact(0.5).
bool definition_called(std::span<const ParseValue> read) {
  if (read.size() < 2 || read.back().token != Token::left_paren) return false;
  const ParseValue& name = read[read.size() - 2];
  return name.token == Token::identifier && name.kind() == IdKind::parameter;
}

/// The message for a syntax error at the last of the values read so far, in a problem of
/// `dimension` coordinates.
std::string syntax_message(std::span<const ParseValue> read,
                           std::span<const std::uint16_t> expected, int dimension) {
  const bool plane = dimension == 2;
  constexpr std::size_t kListed = 5;
  const GrammarTables& grammar = script_grammar();
  const ParseValue& found = read.back();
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
  // TRANSFER reads like a function, as TABLE does, but is a statement that defines the names it
  // lists.
  const bool transfer_as_value = name.starts_with("TRANSFER") && read.size() >= 2 &&
                                 read[read.size() - 2].token == Token::equal;
  // COMPLEX, VECTOR and TENSOR make values that only a whole expression may hold; where a number
  // is wanted (the parts of COMPLEX and VECTOR, sizes, ranges, comparisons) they are out of place,
  // not names.
  const std::string_view made = name == "COMPLEX"                       ? "a complex value"
                                : name == "TENSOR"                      ? "a tensor"
                                : name == "VECTOR" || name == "UNORMAL" ? "a vector"
                                                                        : "";
  const bool scalar_wanted =
      std::ranges::find(expected, static_cast<int>(Token::integer)) != expected.end();
  // An angle's unit after a value where the grammar takes none: the value was meant as an angle.
  if (name == "DEGREES" || name == "RADIANS")
    message += name + " may follow the argument of a function, as in sin(30 " +
               (name == "DEGREES" ? "degrees" : "radians") +
               "), and the ANGLE of an arc;\nanywhere else an angle is a number of radians: "
               "write 30 degrees as 30*pi/180.\n";
  else if (!made.empty() && scalar_wanted)
    message += name + " makes " + std::string(made) +
               ", and only a scalar may stand here: the parts of COMPLEX and VECTOR, sizes, "
               "ranges and comparisons are scalars.\n";
  else if (name == "IF" && scalar_wanted)
    message +=
        "A choice IF ... THEN ... ELSE is a value of its own: inside a larger value, or "
        "where a plain value is read (a REPORT, the point of VAL), put it in parentheses: "
        "1 + (IF x > 0 THEN 1 ELSE 2).\n";
  else if (transfer_as_value)
    message += name +
               " is a statement of its own in DEFINITIONS, which defines the names it lists: "
               "write " +
               name + "('file', temp), not temp = " + name + "('file', temp).\n";
  else if (keyword &&
           std::ranges::find(expected, static_cast<int>(Token::identifier)) != expected.end())
    message += name + " is a keyword of the script language and cannot be used as a name.\n";
  else if (name == "NEUMANN")
    message += "A flux condition is written NATURAL(u) = value, not NEUMANN.\n";
  if (definition_called(read)) {
    // As many coordinates as the problem has, since a point short of them is refused.
    const char* point = dimension == 1 ? "x" : dimension == 3 ? "x, y, z" : "x, y";
    const std::string& called = read[read.size() - 2].text;
    message += format_text(
        "%s is a definition, not a function: its value at a point is EVAL(%s, %s), a product "
        "with it is written %s*(...), and a definition with arguments is written f(a, b) = a*b.\n",
        called.c_str(), called.c_str(), point, called.c_str());
  }
  // An unknown word before a parenthesis was meant as a function (asinh(x), say); the grammar
  // reads the word as the name of a new definition and faults at the parenthesis.
  if (found.token == Token::left_paren && read.size() >= 2) {
    const ParseValue& word = read[read.size() - 2];
    if (word.token == Token::identifier && !word.symbol)
      message += unknown_function_line(word_text(grammar, word));
  }
  if (layer_value_after_path(grammar, read))
    message += "A region gives " + found.text +
               " its value in a layer after the REGION's name and before its first START: REGION "
               "1 LAYER 'upper' " +
               found.text + " = 2 START (0, 0) ...\n";
  // VOID is a region's state in one layer, and is met out of place where a plane domain wants a
  // hole.
  if (name == "VOID" && plane)
    message +=
        "VOID empties a region in one layer of an extrusion: REGION 2 LAYER 'upper' VOID "
        "START (0, 0) ... A hole in a plane domain is an EXCLUDE path.\n";
  // A misspelt head is read as a name, so the fault shows at it or at the word after it.
  for (const bool at_fault : {true, false}) {
    const auto upto = read.first(read.size() - (at_fault ? 0 : 1));
    if (upto.empty() || !may_be_a_slip(upto, at_fault)) continue;
    const std::string_view meant = section_meant(grammar, upto.back());
    if (meant.empty()) continue;
    message += format_text("%s on line %d is no section name: did you mean %.*s?\n",
                           word_text(grammar, upto.back()).c_str(), upto.back().span.start_line,
                           static_cast<int>(meant.size()), meant.data());
    break;
  }
  return message;
}

}  // namespace

void fail_not_a_variable(const ParseValue& name) {
  if (name.symbol) name.fail(kVariableRequired);
  name.fail(std::string(kVariableRequired) + "\n" + name.text +
            " is not declared above: the VARIABLES section names the variables before they are "
            "used.");
}

std::string unknown_function_line(std::string_view word) {
  return std::string(word) +
         " is neither a built-in function nor one defined above; the functions are listed in the "
         "help on operators and functions.\n";
}

void fail_already_defined(const ParseValue& name) {
  // A scale U beside a velocity u is the commonest clash: names ignore case.
  const IdKind kind = name.kind();
  if (kind != IdKind::coordinate && kind != IdKind::variable) name.fail(kAlreadyDefined);
  // The time of a problem in time is entered among the coordinates.
  const char* what = kind == IdKind::variable               ? "a variable"
                     : name.symbol->index == kTimeDirection ? "the time"
                                                            : "a coordinate";
  name.fail(std::string(kAlreadyDefined) + "\n" + name.text + " is " + what +
            " of this problem, and names ignore case: give it another name, such as " + name.text +
            "0.");
}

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
  if (resolve(name)) fail_already_defined(name);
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
  // Position 0 holds no token.
  const auto read = std::span<const ParseValue>(values_).subspan(1, last_token_);
  values_[last_token_].fail(syntax_message(read, expected, problem.dimension));
}

void ParsePde::action(int number, int first, int last) {
  if (number != 0) {
    if (!actions_[number])
      values_[first].fail(format_text("%s (%s)", kUnimplemented, tables().action_names[number]));
    const TextLoc end = values_[last].span;
    // A token read ahead lies just beyond the right side.
    read_ahead_ = last_token_ > last ? &values_[last_token_] : nullptr;
    actions_[number](*this, Rhs{std::span{values_}.subspan(first, last - first + 1)});
    read_ahead_ = nullptr;
    if (last > first) values_[first].span.set_end(end);
  }
  for (int position = first + 1; position <= last; ++position) values_[position] = {};
}

}  // namespace quorvex::script
