// MINIMIZE and MAXIMIZE: the goal, and the parameters that the optimiser varies. The optimiser's
// record outlives the problem object, so that each later parse takes the values it has reached.
#include "engine/script/constants.h"
#include "engine/script/definitions.h"
#include "engine/script/expressions.h"

namespace quorvex::script {
namespace {

/// The run goes from stage to stage until the optimiser ends it.
constexpr int kOptimizerStages = 268435455;
constexpr double kNoBound = 1e300;

void optimize_goal(ParsePde& parser, Rhs v) {
  const bool maximize = v[1].text == "MAXIMIZE";
  if (!maximize && v[1].text != "MINIMIZE") v[1].fail("Illegal optimization");
  OptimizerSetup& optimizer = parser.problem.optimization;
  optimizer.requested = true;
  // The optimiser only minimises.
  Tree goal = v.take(2);
  if (maximize) goal = node_at(Op::negateop, v[1].span, std::move(goal));
  optimizer.objective = prepare(parser, std::move(goal));
  parser.problem.controls.stages = kOptimizerStages;
}

/// The position of the parameter in the optimiser's lists, from 1; 0 when it is not there.
int position_of(const OptimizerSetup& optimizer, int parameter) {
  for (int i = 1; i <= optimizer.parameter_ids.size(); ++i)
    if (optimizer.parameter_ids[i] == parameter) return i;
  return 0;
}

/// NAME(initial value, scale [, lower bound, upper bound]). Returns the position.
int optimize_variable(ParsePde& parser, Rhs v) {
  ParseValue& name = v[1];
  if (!parser.resolve(name)) declare_parameter(parser, name, IdKind::parameter);
  if (name.kind() != IdKind::parameter) name.fail("Bad Identifier Class");
  const int number = name.symbol->index;
  parser.parameters()[number].optimisation_variable = true;
  // A domain drawn with the parameter changes from trial to trial, so each is meshed anew, as a
  // domain with staged numbers is: with the first mesh kept, every trial would solve the first.
  if (parser.parameters()[number].shapes_domain) parser.problem.controls.stagegrid = true;
  parser.state<DefinitionState>().placeholders.erase(number);

  OptimizerSetup& optimizer = parser.problem.optimization;
  int position = position_of(optimizer, number);
  double start = 0;
  if (optimizer.set_up && position > 0) {
    start = optimizer.current_set[position];
  } else {
    start = constize(parser, v[3]);
    const double scale = constize(parser, v[5]);
    if (scale == 0) v[5].fail("The scale of an optimisation variable cannot be 0");
    position = optimizer.parameter_ids.push(number);
    optimizer.initial_values.push(start);
    optimizer.scales.push(scale);
    optimizer.lower_bounds.push(-kNoBound);
    optimizer.upper_bounds.push(kNoBound);
  }
  parser.parameters().define_param(number, 0, 0, trees::new_real(start, v[3].span));
  return position;
}

void optimize_range(ParsePde& parser, Rhs v) { optimize_variable(parser, v); }

void optimize_variable_bounds(ParsePde& parser, Rhs v) {
  OptimizerSetup& optimizer = parser.problem.optimization;
  const bool later_pass = optimizer.set_up;
  const int position = optimize_variable(parser, v);
  if (later_pass) return;
  optimizer.lower_bounds[position] = constize(parser, v[7]);
  optimizer.upper_bounds[position] = constize(parser, v[9]);
  optimizer.bounded.push(position);
}

}  // namespace

Bindings optimize_actions() {
  return {{Action::optimize_goal, optimize_goal},
          {Action::optimize_variable, optimize_range},
          {Action::optimize_variable_bounds, optimize_variable_bounds}};
}

}  // namespace quorvex::script
