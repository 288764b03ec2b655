// PERIODIC and ANTIPERIODIC segments and points, and the MAP clauses of their variables.
#include "engine/script/boundaries.h"
#include "engine/script/coordinates.h"
#include "engine/script/expressions.h"

namespace quorvex::script {
namespace {

/// The record of a map whose image coordinates are the trees given, the others unchanged.
int new_periodic(ParsePde& parser, const ParseValue& flag, Tree x, Tree y = nullptr,
                 Tree z = nullptr) {
  clear_bc(parser);
  DomainSpec& plan = plan_of(parser);
  const TextLoc& span = flag.span;
  if (!y) y = coordinate_leaf(parser, 2, span);
  if (!z) z = coordinate_leaf(parser, 3, span);
  const int number = plan.new_periodic();
  periodic& map = plan.maps[number];
  map.sign = flag.code;
  map.span = span;
  map.transformation =
      SharedTree{triple_at(Op::vector, span, std::move(x), std::move(y), std::move(z))};
  map.variable_maps.create(parser.problem.var_count());
  return number;
}

template <int Sign>
void flag(ParsePde&, Rhs v) {
  v[1].code = Sign;
}

void periodic1(ParsePde& parser, Rhs v) {
  parser.state<BoundaryState>().map = new_periodic(parser, v[1], v.take(3));
}

void periodic2(ParsePde& parser, Rhs v) {
  parser.state<BoundaryState>().map = new_periodic(parser, v[1], v.take(3), v.take(4));
}

void periodic3(ParsePde& parser, Rhs v) {
  parser.state<BoundaryState>().map = new_periodic(parser, v[1], v.take(3), v.take(4), v.take(5));
}

void periodicmap(ParsePde& parser, Rhs v) {
  const int map = parser.state<BoundaryState>().map;
  const ParseValue& variable = v[3];
  if (variable.kind() != IdKind::variable && variable.kind() != IdKind::complex_variable &&
      variable.kind() != IdKind::vector_variable && variable.kind() != IdKind::variable_array)
    variable.fail(kVariableRequired);
  SharedTree& slot = reach(plan_of(parser).maps[map].variable_maps, variable.symbol->index);
  if (slot) variable.fail("Duplicate Periodic Map");
  slot = SharedTree{v.take(5)};
  // The map is kept with the domain, but the periodic coupling knows only the sign of the image.
  parser.problem.warn(format_text(
      "MAP(%s) at line %d is not applied: a periodic image takes the values of its source "
      "unchanged, and an ANTIPERIODIC one takes them with the opposite sign",
      variable.text.c_str(), v[1].span.start_line));
}

void pointperiodic(ParsePde& parser, Rhs v) {
  const BoundaryState& state = parser.state<BoundaryState>();
  // After a NODE POINT, the point map is that point's.
  const int joint = state.loop ? state.here : state.placed;
  const int number = new_periodic(parser, v[2], v.take(4));
  periodic& map = plan_of(parser).maps[number];
  map.point_map = true;
  map.joint_pairs.add(joint, 0);
  plan_of(parser).joints[joint].add_image(number);
}

}  // namespace

Bindings periodic_map_actions() {
  return {{Action::perflag, flag<1>},
          {Action::aperflag, flag<-1>},
          {Action::periodic1, periodic1},
          {Action::periodic2, periodic2},
          {Action::periodic3, periodic3},
          {Action::periodicmap, periodicmap},
          {Action::pointperiodic, pointperiodic}};
}

}  // namespace quorvex::script
