#include "engine/script/calls.h"

#include "engine/host/launch_options.h"
#include "engine/host/settings.h"
#include "engine/script/constants.h"
#include "engine/script/coordinates.h"
#include "engine/script/equations.h"
#include "engine/script/expressions.h"
#include "engine/script/points.h"

namespace quorvex::script {
namespace {

template <class... Leaves>
Tree function_node(const Call& call, Op op, Leaves... leaves) {
  Tree node = node_at(op, call.name().span, std::move(leaves)...);
  node->index = call.function().index;
  node->payload = call.function().name;
  return node;
}

ValueClass class_of(ParsePde& parser, const ParseValue& argument) {
  ProblemContext context = parser.context();
  return Classifier::classify_value(context, argument.tree);
}

Tree derivative(ParsePde& parser, const Call& call) {
  Tree node = function_node(call, Op::deriv, call.take(1));
  node->qualifier(1) = call.function().qualifier1;
  node->qualifier(2) = call.function().qualifier2;
  if (call.function().qualifier1 == kTimeDirection) {
    set_timedep(parser, call.name().span);
    parser.state<EquationState>().has_time_derivative = true;
  }
  return node;
}

Tree error_estimate(ParsePde& parser, const Call& call) {
  const bool space = call.op() == Op::spacerror;
  if (call.count() == 0) {
    parser.problem.wants_space_errors |= space;
    return new_located_node(call.op(), call.name().span);
  }
  Tree node = call.take(1);
  if (node->op != Op::varble) call.name().fail("Variable Name required");
  parser.problem.variables[node->index].wants_space_error |= space;
  trees::set_op(node, call.op());
  return node;
}

Tree one_argument(ParsePde& parser, const Call& call) {
  Op op = call.op();
  switch (op) {
    case Op::deriv: return derivative(parser, call);
    case Op::expint: op = Op::eifun; break;
    case Op::vecleng:
      if (const ValueClass value = class_of(parser, call[1]); value == ValueClass::Complex)
        op = Op::cabsop;
      else if (value != ValueClass::Vector)
        call.name().fail("Illegal argument type");
      break;
    case Op::cexpop:
    case Op::cargop:
    case Op::conjg:
    case Op::clogop:
      if (class_of(parser, call[1]) != ValueClass::Complex)
        call.name().fail("Complex argument required");
      break;
    default: break;
  }
  return function_node(call, op, call.take(1));
}

/// Given once per user, and only where somebody is there to read it.
void atan2_notice(const Call& call) {
  const LaunchOptions& options = launch_options();
  if (options.no_dialogs || options.no_settings_file) return;
  if (config::first_notice(&Settings::atan2_notice_shown))
    call.name().fail(
        "In Version 7, the result range for the \"ATAN2\" function \n"
        "has been changed to (-pi,pi) instead of (0,2*pi) as in version 6\n"
        "to conform to customary usage.\n(this warning will not be repeated)");
}

Tree two_arguments(ParsePde& parser, const Call& call) {
  constexpr std::pair<Op, Op> kBinaryForms[] = {
      {Op::gamma, Op::gammai}, {Op::cexpop, Op::cexpop2}, {Op::cargop, Op::cargop2},
      {Op::clogop, Op::clog2}, {Op::cabsop, Op::cabs2},   {Op::csqrtop, Op::csqrtop2}};
  Op op = call.op();
  switch (op) {
    case Op::besjop:
    case Op::besyop:
    case Op::besiop:
    case Op::beskop:
    case Op::expint: {
      // The order is fixed when the script is read: a SUM's index or a function's argument is not
      // known then, which the bare message would leave a user to guess.
      if (has_free_name(parser, call[1].tree))
        call[1].fail(std::string(kConstantRequired) + "\nThe order of " + call.name().text +
                     " is a whole number fixed when the script is read, and the index of a SUM "
                     "or the argument of a function defined in DEFINITIONS is not: write the "
                     "terms out, " +
                     call.name().text + "(0, x) + " + call.name().text + "(1, x)...");
      Tree node = function_node(call, op, call.take(2));
      node->index = constize_int(parser, call[1]);
      return node;
    }
    case Op::deriv: {
      if (call[2].tree->op != Op::varble) call[2].fail(kVariableRequired);
      Tree node = function_node(call, op, call.take(1));
      node->add_qualifier(-call[2].tree->index);
      return node;
    }
    case Op::atan2op: atan2_notice(call); break;
    default:
      for (const auto& [unary, binary] : kBinaryForms)
        if (op == unary) op = binary;
  }
  return function_node(call, op, call.take(1), call.take(2));
}

Tree more_arguments(const Call& call) {
  const Op op = call.op();
  if (op == Op::minop || op == Op::maxop) {
    const auto pair = [&](int k) {
      return function_node(call, op, call.take(k), call.take(k + 1));
    };
    return function_node(call, op, call.count() == 3 ? call.take(1) : pair(1),
                         pair(call.count() - 1));
  }
  if (op != Op::swageif && op != Op::rampif) call.refuse();
  const TextLoc& span = call.name().span;
  Tree blend = node_at(Op::fuzzop, span, node_at(Op::divop, span, call.take(1), call.take(4)));
  blend->index = op == Op::swageif;
  return node_at(op, span, call.take(2), call.take(3), std::move(blend));
}

Tree builtin_call(ParsePde& parser, const Call& call) {
  const unsigned bit = call.count() == 0 ? arity::none : 1u << (call.count() - 1);
  if (call.shape != "s" && !(call.function().argument_mask & bit)) {
    const bool at_name = call.shape == "es" || std::string_view{"eee"}.starts_with(call.shape);
    (at_name ? call.name() : call.parenthesis()).fail(kWrongArgumentCount);
  }
  if (Tree reference = nonlocal_call(parser, call)) return reference;
  if (call.shape.find('s') != call.shape.npos) call.refuse();

  if (call.op() == Op::spacerror || call.op() == Op::timerror) return error_estimate(parser, call);
  if (call.count() == 1) return one_argument(parser, call);
  if (call.function().vector_argument)
    return function_node(call, call.op(),
                         triple_at(Op::vector, call.name().span, call.take(1), call.take(2),
                                   call.count() == 3 ? call.take(3) : nullptr));
  return call.count() == 2 ? two_arguments(parser, call) : more_arguments(call);
}

template <char... Shape>
void fcall(ParsePde& parser, Rhs v) {
  static constexpr char kShape[] = {Shape..., '\0'};
  v[1].tree = builtin_call(parser, {v, kShape});
}

/// A coordinate of a named point.
void fcall1p(ParsePde& parser, Rhs v) {
  const int component = v[1].symbol->index - static_cast<int>(Op::vxcomp) + 1;
  if (component < 1 || component > 3) v[3].fail("Illegal Argument");
  use_point(parser, v[3]);
  v[1].tree = node_at(Op::nodexyz, v[1].span, v.take(3));
  v[1].tree->index = component;
  v[1].tree->index2 = v[3].integer;
}

// A call of a user function collects its arguments in the list of value 1.

void ucall_argument(ParsePde&, Rhs v) { v[1].list.push(v.take(3)); }

void ucall(ParsePde& parser, Rhs v) {
  const IDRecord& function = *v[1].symbol;
  TreeVector arguments = std::move(v[1].list);
  if (arguments.size() != function.qualifier1) v[2].fail("Wrong number of arguments");
  // Only the function whose body is being read has no definition yet.
  if (!parser.parameters()[function.index].definition)
    v[1].fail("Recursive Definition of " + function.name);
  Tree chain;
  for (int k = arguments.size(); k >= 1; --k) {
    const TextLoc span = arguments[k]->location;
    chain = node_at(Op::argchain, span, std::move(arguments[k]), std::move(chain));
  }
  v[1].tree = node_at(Op::function, v[1].span, std::move(chain));
  v[1].tree->index = function.index;
  v[1].tree->payload = function.name;
}

}  // namespace

void Call::refuse() const {
  constexpr std::pair<std::string_view, const char*> kMessages[] = {
      {"es", "ILLEGAL FUNCTION IN FCALL2s !"},
      {"eee", "ILLEGAL FUNCTION IN FCALL3 !"},
      {"ess", "ILLEGAL FUNCTION IN FCALL3s !"},
      {"ese", "ILLEGAL FUNCTION IN FCALL3si !"},
      {"ees", "ILLEGAL FUNCTION IN FCALL3is !"}};
  if (shape == "es" && (op() == Op::vncomp || op() == Op::vtcomp))
    (*this)[2].fail("String Parameter is Illegal");
  for (const auto& [form, message] : kMessages)
    if (shape == form) parenthesis().fail(message);
  name().fail(shape == "eeee" ? "Undecipherable Input" : "Illegal Function Call");
}

Bindings call_actions() {
  return {{Action::fcall0, fcall<>},
          {Action::fcall1, fcall<'e'>},
          {Action::fcall1s, fcall<'s'>},
          {Action::fcall2, fcall<'e', 'e'>},
          {Action::fcall2s, fcall<'e', 's'>},
          {Action::fcall2si, fcall<'s', 'e'>},
          {Action::fcall3, fcall<'e', 'e', 'e'>},
          {Action::fcall3ss, fcall<'e', 's', 's'>},
          {Action::fcall3si, fcall<'e', 's', 'e'>},
          {Action::fcall3is, fcall<'e', 'e', 's'>},
          {Action::fcall3sii, fcall<'s', 'e', 'e'>},
          {Action::fcall4, fcall<'e', 'e', 'e', 'e'>},
          {Action::fcall4sss, fcall<'e', 's', 's', 's'>},
          {Action::fcall4iss, fcall<'e', 'e', 's', 's'>},
          {Action::fcall1p, fcall1p},
          {Action::ucall1, ucall_argument},
          {Action::ucall2, ucall_argument},
          {Action::ucall, ucall}};
}

}  // namespace quorvex::script
