// Functions whose value is not local to a point. Equal calls share one FIT record, and the tree
// refers to it by number.
#include "engine/analysis/modifier.h"
#include "engine/expr/evaluator.h"
#include "engine/script/calls.h"
#include "engine/script/constants.h"
#include "engine/script/coordinates.h"
#include "engine/script/expressions.h"
#include "engine/script/points.h"

namespace quorvex::script {
namespace {

/// Regions, layers, surfaces or boundaries, each given by number or by name.
struct Selectors {
  std::array<int, 2> numbers{};
  std::vector<std::string> names;  ///< one for each selector, empty where it is a number
};

FitList& fits_of(ParsePde& parser) { return parser.problem.formulas.fits; }

Tree refer_to(ParsePde& parser, int number, Op op, const TextLoc& span) {
  FitRecord& record = fits_of(parser)[number];
  record.position = span;
  record.per_call |=
      has_free_name(parser, record.expression) || has_free_name(parser, record.second_expression);
  return new_located_node(op, span, number);
}

/// The arguments after the first.
Selectors selectors_of(ParsePde& parser, const Call& call) {
  Selectors selectors;
  for (int k = 2; k <= call.count(); ++k) {
    selectors.names.push_back(call.is_string(k) ? call[k].text : "");
    if (!call.is_string(k))
      selectors.numbers[k - 2] = to_int(stageize(parser, call[k]), call[k].span);
  }
  if (selectors.names.empty()) selectors.names.emplace_back();
  return selectors;
}

Tree make_fitint(ParsePde& parser, const Call& call, Tree integrand, Selectors selectors, Op op) {
  const int number =
      fit::make_fit(fits_of(parser), prepare(parser, std::move(integrand)), selectors.numbers[0],
                    selectors.numbers[1], std::move(selectors.names), op);
  return refer_to(parser, number, op, call.name().span);
}

Tree integral(ParsePde& parser, const Call& call) {
  const bool solid = space_dimension(parser) == 3;
  if (call.shape == "eeee") call.refuse();
  Op op = call.op();
  const TreeNode* weight = nullptr;
  if (op == Op::volint) {
    weight = parser.problem.metrics.volume_weight.get();
  } else if (op == Op::surfint) {
    if (call.count() == 4 && !solid) call[1].fail("Allowed in 3D Only");
    weight = parser.problem.metrics.area_weight.get();
    if (!solid) op = Op::bdryint;
  } else if (op == Op::areaint) {
    if (call.count() == 3) call.parenthesis().fail(kWrongArgumentCount);
    op = Op::volint;
  } else {
    if (solid && call.shape == "es") call[1].fail("A Surface Specification is Required");
    if (solid && call.count() < 3) call[1].fail("Allowed in 2D Only");
    if (call.shape == "ees") call[3].fail("Illegal argument");
  }
  Tree integrand = call.take(1);
  if (weight)
    integrand = node_at(Op::mulop, call[1].span, std::move(integrand), trees::copy_tree(weight));
  return make_fitint(parser, call, std::move(integrand), selectors_of(parser, call), op);
}

Tree time_integral(ParsePde& parser, const Call& call) {
  Tree node = make_fitint(parser, call, call.take(1), selectors_of(parser, call), Op::timeint);
  push_unique_nonzero(parser.problem.formulas.time_integrals, node->index);
  return node;
}

/// Serves an extremum and its position or time alike; `record_op` is that of the extremum.
Tree extremum(ParsePde& parser, const Call& call, Op record_op) {
  if (call.shape == "ese" || call.shape == "ees") call.refuse();
  Tree node =
      call.count() == 1
          ? refer_to(parser, fit::make_fit(fits_of(parser), call.take(1), Tree{}, record_op),
                     record_op, call.name().span)
          : make_fitint(parser, call, call.take(1), selectors_of(parser, call), record_op);
  trees::set_op(node, call.op());
  node->qualifier(1) = call.function().qualifier1;
  return node;
}

Tree projection(ParsePde& parser, const Call& call) {
  if (call.shape == "es") call.refuse();
  Tree weight = call.count() == 2 ? call.take(2) : nullptr;
  const int number = fit::make_fit(fits_of(parser), call.take(1), std::move(weight), call.op());
  return refer_to(parser, number, call.op(), call.name().span);
}

Tree jacobian(ParsePde& parser, const Call& call) {
  if (call.shape != "ee") call.refuse();
  for (const int k : {1, 2})
    if (call[k].tree->op != Op::varble) call[k].fail(kVariableRequired);
  const int number =
      fit::make_fit(fits_of(parser), call.take(1), call[2].tree->index, Op::jelem, 0);
  push_unique_nonzero(parser.problem.formulas.jacobian_fits, number);
  return refer_to(parser, number, Op::jelem, call.name().span);
}

/// The record's expression is the point from which the boundary is sought along `axis`, or zero for
/// the point of evaluation.
Tree boundary_position(ParsePde& parser, const Call& call, int axis) {
  Selectors selectors{{}, {call.is_string(1) ? call[1].text : ""}};
  if (call.shape == "e" && axis == 3) {
    if (space_dimension(parser) != 3) call.name().fail("Allowed in 3D only");
    selectors.numbers[0] = constize_int(parser, call[1]);
  } else if (!call.is_string(1)) {
    call.refuse();
  }
  Tree from = trees::new_real(0, call[1].span);
  if (call.count() > 1) {
    from = triple_at(Op::pointval, call[2].span, nullptr);
    for (int k = 2; k <= call.count(); ++k) from->leaf(k <= axis ? k - 1 : k) = call.take(k);
  }
  return make_fitint(parser, call, std::move(from), std::move(selectors), call.op());
}

// VAL, EVAL and LOOKUP ( expression , point )

Tree value_at_point(ParsePde& parser, Rhs v) {
  if (uses_argument(parser, v[3].tree)) v[3].fail("Use EVAL here");
  // A point that moves, with the time or the solution, is what EVAL is for.
  for (int k = 1; k <= 3; ++k) {
    const Tree& leaf = v[5].tree->leaf(k);
    if (!leaf->is_constant() && !if_constant(parser, leaf))
      (leaf->location.located() ? leaf->location : v[5].span)
          .Parse_Error(kConstantRequired,
                       "\nVAL takes its point once, as the script is read: a point that moves "
                       "with the time or\nthe solution is taken by EVAL, as in EVAL(u, 0.5*t, 0).");
  }
  const_point(parser, v[5]);
  const auto [x, y, z] = v[5].point;
  const int number = fit::make_fit(fits_of(parser), prepare(parser, v.take(3)),
                                   trees::point_node_at(x, y, z, v[5].span), Op::valop);
  Tree node = refer_to(parser, number, Op::valop, v[3].span);
  node->location = v[1].span;
  node->RHSClass = fits_of(parser)[number].expression->RHSClass;
  node->valueclass = fits_of(parser)[number].expression->valueclass;
  return node;
}

Tree table_lookup(ParsePde& parser, Rhs v) {
  if (uses_argument(parser, v[3].tree)) v[3].fail("Use EVAL here");
  ProblemContext context = parser.context();
  const Tree table = Modifier::copy_params(context, treesimp::simplify(context, v.take(3)));
  if (table->op != Op::tableval) v[3].fail("LOOKUP must reference a TABLE");
  const_point(parser, v[5]);
  if (parser.parameters().table(table->index).dimension == 0)  // its file was not opened
    return trees::new_real(0, v[1].span);
  const DPoint3 point{v[5].point[0], v[5].point[1], v[5].point[2]};
  EvaluatorLease evaluator{context.source};
  return trees::new_real(evaluator->eval_table(*table, &point), v[1].span);
}

void valpoint(ParsePde& parser, Rhs v) {
  const bool named = v[5].token == ScriptToken::point_name;
  if (named) use_point(parser, v[5]);
  // A table may have fewer coordinates than the domain, so LOOKUP keeps the short form.
  if (v[1].text != "LOOKUP") require_coordinates(parser, v[5]);
  if (v[1].text == "VAL")
    v[1].tree = value_at_point(parser, v);
  else if (v[1].text == "LOOKUP" && !named)
    v[1].tree = table_lookup(parser, v);
  else
    v[1].tree = node_at(Op::evalop, v[1].span, v.take(3), v.take(5));
}

}  // namespace

Tree nonlocal_call(ParsePde& parser, const Call& call) {
  switch (call.op()) {
    case Op::bxposop: return boundary_position(parser, call, 1);
    case Op::byposop: return boundary_position(parser, call, 2);
    case Op::bzposop: return boundary_position(parser, call, 3);
    default:
      if (call.shape.starts_with('s')) return nullptr;
  }
  switch (call.op()) {
    case Op::volint:
    case Op::areaint:
    case Op::surfint:
    case Op::bdryint: return integral(parser, call);
    case Op::timeint: return time_integral(parser, call);
    case Op::globalmin:
    case Op::gminspot: return extremum(parser, call, Op::globalmin);
    case Op::globalmax:
    case Op::gmaxspot: return extremum(parser, call, Op::globalmax);
    case Op::timemin:
    case Op::tminspot: return extremum(parser, call, Op::timemin);
    case Op::timemax:
    case Op::tmaxspot: return extremum(parser, call, Op::timemax);
    case Op::fitfun:
    case Op::SAVE:
    case Op::LUMP: return projection(parser, call);
    case Op::jelem: return jacobian(parser, call);
    default: return nullptr;
  }
}

Bindings point_value_actions() {
  return {{Action::valpoint, valpoint}, {Action::valpointid, valpoint}};
}

}  // namespace quorvex::script
