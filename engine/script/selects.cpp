// SELECT and INITIAL SELECT, with their DEBUG and PRINT lists.
#include "baselib/runtime/errors.h"
#include "engine/problem/select.h"
#include "engine/script/constants.h"
#include "engine/script/definitions.h"

namespace quorvex::script {
namespace {

/// The item of DEBUG(...) or PRINT(...) being read.
struct DebugItemState {
  std::string name;
};

SelectMode mode(const ParsePde& parser) {
  return parser.section == Section::initial_select ? SelectMode::initial : SelectMode::script;
}

void start(ParsePde& parser, Section section) {
  parser.section = section;
  parser.region = parser.layer = 0;
}

void startselect(ParsePde& parser, Rhs) { start(parser, Section::select); }
void startinitselect(ParsePde& parser, Rhs) { start(parser, Section::initial_select); }

/// USEVOLJ makes VOLJ, until then an ordinary name, the volume Jacobian from the next word on.
void enable_words(ParsePde& parser, const std::string& name) {
  if (name == "USEVOLJ") parser.lexer.enable_name("VOLJ");
}

void select_flag_item(ParsePde& parser, const ParseValue& name, bool on) {
  select_flag(parser.problem, mode(parser), name.text, on, name.span);
  enable_words(parser, name.text);
}

void select_number_item(ParsePde& parser, const ParseValue& name, double value) {
  select_number(parser.problem, mode(parser), name.text, value, name.span);
  enable_words(parser, name.text);
}

void selector(ParsePde& parser, Rhs v) { select_flag_item(parser, v[2], true); }
void selector_onoff(ParsePde& parser, Rhs v) { select_flag_item(parser, v[2], v[3].integer != 0); }

/// The error limits are definitions, so that they may vary with the stage and be expressions.
bool is_error_limit(const std::string& name) {
  return name == "ERRLIM" || name == "XERRLIM" || name == "TERRLIM";
}

void selectval(ParsePde& parser, Rhs v) {
  if (is_error_limit(v[2].text)) {
    define(parser, v[2], v.take(4));
    return;
  }
  select_number_item(parser, v[2], constize(parser, v[4]));
}

/// Without "=" only ERRLIM is a definition; the other two are then unknown numeric selectors.
void selectlit(ParsePde& parser, Rhs v) {
  if (v[2].text == "ERRLIM") {
    define(parser, v[2], trees::new_real(v[3].real, v[3].span));
    return;
  }
  select_number_item(parser, v[2], v[3].real);
}

void selectdt(ParsePde& parser, Rhs v) { parser.problem.controls.deltat = constize(parser, v[4]); }

void selectstring(ParsePde& parser, Rhs v) {
  if (v[2].text != "FONT") Exec_Error("BAD SELECT ITEM");
  namedfont(parser.problem.controls, v[3].text);
}

void selectalias(ParsePde& parser, Rhs v) {
  select_alias(parser.problem.controls, v[4].text, v[6].text);
}

void alignswitch(ParsePde& parser, Rhs) { parser.problem.domain_spec.ALIGN_MESH = true; }

void setdbident(ParsePde& parser, Rhs v) { parser.state<DebugItemState>().name = v[1].text; }

void setdebug(ParsePde& parser, Rhs v) {
  select_debug(parser.problem, parser.state<DebugItemState>().name, 1, v[2].span);
}

void setdebugint(ParsePde& parser, Rhs v) {
  select_debug(parser.problem, parser.state<DebugItemState>().name, v[4].integer, v[2].span);
}

void setprint(ParsePde& parser, Rhs) {
  select_print(parser.problem, parser.state<DebugItemState>().name);
}

}  // namespace

Bindings select_actions() {
  return {{Action::startselect, startselect}, {Action::startinitselect, startinitselect},
          {Action::selector, selector},       {Action::selector_onoff, selector_onoff},
          {Action::selectval, selectval},     {Action::selectlit, selectlit},
          {Action::selectdt, selectdt},       {Action::selectstring, selectstring},
          {Action::selectalias, selectalias}, {Action::alignswitch, alignswitch},
          {Action::setdbident, setdbident},   {Action::setdebug, setdebug},
          {Action::setdebugint, setdebugint}, {Action::setprint, setprint}};
}

}  // namespace quorvex::script
