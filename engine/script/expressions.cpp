// Operators, conditionals, literals and the constructors of complex, vector and tensor values.
#include "engine/script/expressions.h"

#include <numbers>

#include "engine/host/front_end.h"
#include "engine/script/constants.h"

namespace quorvex::script {
namespace {

template <Op Operator>
void binary(ParsePde&, Rhs v) {
  v[1].tree = node_at(Operator, v[2].span, v.take(1), v.take(3));
}

template <Op Operator>
void prefix(ParsePde&, Rhs v) {
  v[1].tree = node_at(Operator, v[1].span, v.take(2));
}

void relation(ParsePde&, Rhs v) {
  constexpr std::pair<ScriptToken, Op> kRelations[] = {
      {ScriptToken::less, Op::ltnop},          {ScriptToken::less_equal, Op::leqop},
      {ScriptToken::equal, Op::equop},         {ScriptToken::not_equal, Op::neqop},
      {ScriptToken::greater_equal, Op::geqop}, {ScriptToken::greater, Op::gtrop}};
  for (const auto& [token, op] : kRelations) {
    if (token != v[2].token) continue;
    v[1].tree = node_at(op, v[2].span, v.take(1), v.take(3));
    return;
  }
  v[2].fail("Illegal relational operator");
}

void ifex(ParsePde&, Rhs v) {
  v[1].tree = node_at(Op::ifthen, v[1].span, Tree{}, Tree{}, v.take(2));
}

void ifthenelse(ParsePde&, Rhs v) {
  v[1].tree->leaf(1) = v.take(3);
  v[1].tree->leaf(2) = v.take(5);
}

void stringif(ParsePde& parser, Rhs v) {
  for (const int k : {3, 5}) {
    v[k].tree = new_located_node(Op::treestring, v[k].span);
    v[k].tree->payload = v[k].text;
  }
  ifthenelse(parser, v);
}

void ifthenex(ParsePde&, Rhs v) { v[3].fail("'ELSE' Clause Required."); }

void cxprimary(ParsePde&, Rhs v) {
  v[1].tree = node_at(Op::complexval, v[1].span, v.take(3), v.take(4));
}

/// The closing parenthesis has no tree, so it stands for the first missing component.
void vector(ParsePde&, Rhs v) {
  v[1].tree =
      triple_at(Op::vector, v[1].span, v.take(3), v.take(4), v.size() > 5 ? v.take(5) : nullptr);
}

void tensor(ParsePde&, Rhs v) {
  Tree third = v.size() > 6 ? v.take(7) : trees::vector_of_reals(0, 0, 0);
  v[1].tree = node_at(Op::tensor, v[1].span, v.take(3), v.take(5), std::move(third));
  for (Tree& row : v[1].tree->leaves()) trees::set_op(row, Op::vector);
}

void unormal(ParsePde&, Rhs v) {
  const TextLoc& span = v[1].span;
  v[1].tree = node_at(Op::vector, span, node_at(Op::unormx, span), node_at(Op::unormy, span),
                      node_at(Op::unormz, span));
}

void literal(ParsePde&, Rhs v) { v[1].tree = trees::new_real(v[1].real, v[1].span); }

template <int State>
void onoff(ParsePde&, Rhs v) {
  v[1].real = v[1].integer = State;
}

void constfun(ParsePde& parser, Rhs v) {
  v[1].tree = trees::new_real(constize(parser, v[3]), v[4].span);
}

void askuser(ParsePde& parser, Rhs v) {
  double value = v.size() > 5 ? constize(parser, v[6]) : 0;
  front_end().get_double(value, "Enter a numeric value", v[4].text);
  v[1].tree = trees::new_real(value, v.last().span);
}

void scale(Rhs v, double factor) {
  v[1].tree = node_at(Op::mulop, v[2].span, v.take(1), trees::new_real(factor, v[2].span));
}

void degtorad(ParsePde&, Rhs v) { scale(v, std::numbers::pi / 180); }
void radtodeg(ParsePde&, Rhs v) { scale(v, 180 / std::numbers::pi); }

}  // namespace

Bindings expression_actions() {
  return {{Action::equalex, promote<2>},
          {Action::commex, promote<2>},
          {Action::plusterm, promote<2>},
          {Action::groupex, promote<2>},
          {Action::groupif, promote<2>},
          {Action::plus, binary<Op::addop>},
          {Action::minus, binary<Op::subop>},
          {Action::times, binary<Op::mulop>},
          {Action::divide, binary<Op::divop>},
          {Action::timesplus, binary<Op::muladdop>},
          {Action::timestimes, binary<Op::mulmulop>},
          {Action::divdiv, binary<Op::divdivop>},
          {Action::power, binary<Op::powerop>},
          {Action::reland, binary<Op::logand>},
          {Action::relor, binary<Op::logor>},
          {Action::minusterm, prefix<Op::negateop>},
          {Action::relnot, prefix<Op::lognot>},
          {Action::relation1, relation},
          {Action::ifex, ifex},
          {Action::ifthenelse, ifthenelse},
          {Action::stringif, stringif},
          {Action::ifthenex, ifthenex},
          {Action::cxprimary, cxprimary},
          {Action::vec1, vector},
          {Action::vec2, vector},
          {Action::vec3, vector},
          {Action::tensor2, tensor},
          {Action::tensor3, tensor},
          {Action::unormal, unormal},
          {Action::litint, keep},
          {Action::litflt, keep},
          {Action::literal, literal},
          {Action::onval, onoff<1>},
          {Action::offval, onoff<0>},
          {Action::onofftree, literal},
          {Action::constfun, constfun},
          {Action::askuser, askuser},
          {Action::askuser_default, askuser},
          {Action::degtorad, degtorad},
          {Action::radtodeg, radtodeg}};
}

}  // namespace quorvex::script
