#include "engine/script/strings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/script/constants.h"

namespace quorvex::script {
namespace {

constexpr int kDefaultDigits = 6;

void sumstring(ParsePde&, Rhs v) { v[1].text += v[3].text; }

void usestring(ParsePde& parser, Rhs v) {
  v[1].text = parser.parameters()[v[1].symbol->index].string_value;
}

void dollar1(ParsePde& parser, Rhs v) { v[1].integer = constize_int(parser, v[3]); }

void intstring(ParsePde& parser, Rhs v) {
  const double x = constize(parser, v[2]);
  const bool whole = x == std::trunc(x) && std::abs(x) <= std::numeric_limits<int>::max();
  BString text = whole ? std::to_string(static_cast<int>(x))
                       : real_text(v[1].integer ? v[1].integer : kDefaultDigits, true, false, x);
  text.trim();
  v[1].text = text.str();
  v[1].token = ScriptToken::string;
}

}  // namespace

std::string include_name_text(ParsePde& parser, const ParseValue& name) {
  Tree value;
  if (name.text == "STAGE")
    value = new_located_node(Op::stageval, name.span);
  else if (name.kind() == IdKind::parameter)
    value = new_located_node(Op::param, name.span, name.symbol->index);
  else if (name.kind() == IdKind::staged_parameter)
    value = new_located_node(Op::stageparam, name.span, name.symbol->index);
  else if (name.kind() == IdKind::string_parameter)
    return parser.parameters()[name.symbol->index].string_value;
  return value ? std::to_string(to_int(stageize(parser, value, name.span), name.span)) : "";
}

Bindings string_actions() {
  return {{Action::copystring, promote<2>}, {Action::sumstring, sumstring},
          {Action::usestring, usestring},   {Action::dollar0, keep},
          {Action::dollar1, dollar1},       {Action::intstring, intstring}};
}

}  // namespace quorvex::script
