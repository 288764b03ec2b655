// Boundary paths: START, the segments from point to point (lines, splines, arcs, level curves and
// lists of points), corners, node points and labels.
//
// The value of a <to.point> holds its joint in `integer`. That of an arc segment holds its last
// edge in `integer` and its tilt in degrees in `real`; one whose head gives the centre holds that
// in `point`.
#include <cmath>
#include <numbers>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/debug_log.h"
#include "engine/analysis/modifier.h"
#include "engine/expr/evaluator.h"
#include "engine/script/arrays.h"
#include "engine/script/boundaries.h"
#include "engine/script/constants.h"
#include "engine/script/expressions.h"
#include "engine/script/points.h"

namespace quorvex::script {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr char kBadArc[] = "BAD ARC SPECIFICATION";
/// The `code` of an arc whose head gives its centre.
constexpr int kHasCentre = 1;

BoundaryState& path(ParsePde& parser) { return parser.state<BoundaryState>(); }

DPoint3 position_of(const ParseValue& point) {
  return {point.point[0], point.point[1], point.point[2]};
}

/// A joint at a point of the plan, merged with any that is within the merge distance.
int place_joint(ParsePde& parser, const DPoint3& p, const TextLoc& span) {
  const Metrics& metrics = parser.problem.metrics;
  const double radius = metrics.system == CoordinateSystem::xcylinder   ? p.y
                        : metrics.system == CoordinateSystem::ycylinder ? p.x
                                                                        : 0;
  if (radius < 0) span.Parse_Error("Negative Radius is Illegal in Cylindrical Geometry.");
  DomainSpec& plan = plan_of(parser);
  const int joint = plan.add_joint(p.x, parser.problem.dimension == 1 ? 0 : p.y);
  if (!plan.joints[joint].span.located()) plan.joints[joint].span = span;
  return joint;
}

void begin_path(ParsePde& parser, const ParseValue& point, const std::string& name) {
  BoundaryState& state = path(parser);
  DomainSpec& plan = plan_of(parser);
  state.loop = plan.new_loop();
  const int joint = place_joint(parser, position_of(point), point.span);
  plan.joints[joint].span = point.span;
  state.start = state.here = state.placed = joint;
  parser.layer = state.surface = state.placement = 0;
  state.loop_name = state.in_feature ? plan.regions[parser.region].name : name;
  if (!name.empty()) state.loop_name = name;
  plan.loops[state.loop].name = state.loop_name;
}

void startpoint(ParsePde& parser, Rhs v) { begin_path(parser, v[2], ""); }
void namestart(ParsePde& parser, Rhs v) { begin_path(parser, v[3], v[2].text); }

void nodepoint(ParsePde& parser, Rhs v) {
  BoundaryState& state = path(parser);
  DomainSpec& plan = plan_of(parser);
  const ParseValue& point = v[3];
  const bool with_height = point.coordinates == 3 && parser.problem.dimension == 3;
  int joint = 0;
  if (with_height) {
    joint = plan.add_joint3(position_of(point));
    plan.joints[joint].span = point.span;
  } else {
    joint = place_joint(parser, position_of(point), point.span);
    plan.joints[joint].flags |= JointFlag::node_point;
  }
  state.placed = joint;
  state.loop = 0;
}

void fixedpoint(ParsePde&, Rhs v) { v[1].fail("FIXED POINT has been renamed NODE POINT"); }

void endsegment(ParsePde& parser, Rhs) {
  BoundaryState& state = path(parser);
  state.unplaced_condition = TextLoc{};
  parser.layer = state.surface = state.map = state.placement = 0;
}

PathLabel* find_label(BoundaryState& state, const std::string& name) {
  for (PathLabel& label : state.labels)
    if (equal_nocase(label.name, name)) return &label;
  return nullptr;
}

void loop_label(ParsePde& parser, Rhs v) {
  BoundaryState& state = path(parser);
  if (find_label(state, v[3].text)) Parse_Error_unlocated("Duplicate Label");
  const int loop = plan_of(parser).new_loop();
  plan_of(parser).loops[loop].name = v[3].text;
  state.labels.push_back({v[3].text, loop, true});
}

void loop_endlabel(ParsePde& parser, Rhs v) {
  PathLabel* label = find_label(path(parser), v[3].text);
  if (!label) Parse_Error_unlocated("Label does not exist");
  label->active = false;
}

void moreloop(ParsePde& parser, Rhs) {
  BoundaryState& state = path(parser);
  plan_of(parser).regions[parser.region].loops.push_unique(state.loop);
  apply_pointbcs(parser, state.here);
  for (PathLabel& label : state.labels) label.active = false;
  state.loop = 0;
}

void line_name(ParsePde& parser, Rhs v) {
  BoundaryState& state = path(parser);
  apply_pointbcs(parser, state.here);
  state.spline = v[1].text == "SPLINE";
  state.spline_joints.clear();
  state.spline_edges.clear();
}

/// A straight piece, or one of a spline, to the joint.
void line_piece(ParsePde& parser, int target, const TextLoc& span) {
  BoundaryState& state = path(parser);
  DomainSpec& plan = plan_of(parser);
  if (target == state.here) return;
  int made = 0;
  if (state.spline) {
    if (state.spline_joints.empty()) state.spline_joints.push(state.here);
    made = plan.new_edge(state.here, target);
    state.spline_joints.push(target);
    state.spline_edges.push(made);
    plan.curved = true;
  } else {
    made = plan.make_line_edge(state.here, target);
  }
  log_seg(parser, made, span);
  state.here = target;
}

void startline(ParsePde& parser, Rhs v) { line_piece(parser, v[2].integer, v[2].span); }

void endspline(ParsePde& parser, Rhs) {
  BoundaryState& state = path(parser);
  if (state.spline) plan_of(parser).make_spline_edges(state.spline_joints, state.spline_edges);
  state.spline = false;
  state.spline_joints.clear();
  state.spline_edges.clear();
}

/// Straight pieces through a list of constant points.
void list_pieces(ParsePde& parser, const std::vector<DPoint3>& points, const TextLoc& span) {
  DomainSpec& plan = plan_of(parser);
  for (const DPoint3& p : points) plan.grow_bounds(box_around(p));
  for (const DPoint3& p : points) line_piece(parser, place_joint(parser, p, span), span);
}

std::vector<double> constant_list(ParsePde& parser, const TreeVector& trees, const TextLoc& span) {
  std::vector<double> values;
  for (const Tree& tree : trees) values.push_back(constize(parser, tree, span));
  return values;
}

void linearray(ParsePde& parser, Rhs v) {
  for (const int k : {4, 6})
    if (v[k].kind() != IdKind::array_name) v[k].fail("Array Required");
  const auto xs = constant_list(parser, array_elements(parser, v[4].symbol->index), v[4].span);
  const auto ys = constant_list(parser, array_elements(parser, v[6].symbol->index), v[6].span);
  if (xs.size() != ys.size()) v[6].fail("ARRAY lengths don't match");
  std::vector<DPoint3> points;
  for (std::size_t i = 0; i < xs.size(); ++i) points.push_back({xs[i], ys[i], 0});
  list_pieces(parser, points, v[6].span);
}

void linematrix(ParsePde& parser, Rhs v) {
  if (v[4].kind() != IdKind::matrix_name) v[4].fail("Matrix Required");
  const TreeVector2 rows = matrix_rows(parser, v[4].symbol->index);
  if (rows.size() != 2) v[4].fail("Position Matrix must have two rows");
  const auto xs = constant_list(parser, rows[1], v[4].span);
  const auto ys = constant_list(parser, rows[2], v[4].span);
  std::vector<DPoint3> points;
  for (std::size_t i = 0; i < std::min(xs.size(), ys.size()); ++i)
    points.push_back({xs[i], ys[i], 0});
  list_pieces(parser, points, v[4].span);
}

// Points as targets.

void topoint(ParsePde& parser, Rhs v) {
  v[1].integer = place_joint(parser, position_of(v[2]), v[2].span);
  v[1].span = v[2].span;
}

void toclose(ParsePde& parser, Rhs v) {
  if (parser.problem.dimension == 1) v[1].fail("1D Layout should not retrace to start.");
  v[1].integer = path(parser).placed;
}

// Arcs.

void setradius(ParsePde& parser, Rhs v) { v[1].real = stageize(parser, v[2]); }
void setdir(ParsePde& parser, Rhs v) { v[1].real = stageize(parser, v[2]); }

void arcr(ParsePde&, Rhs v) {
  v[1].reals = {v[3].real};
  v[1].real = 0;
}

/// CENTER [=] point: the centre's value is at K.
template <int K, bool Named>
void arcc(ParsePde& parser, Rhs v) {
  if (Named) use_point(parser, v[K]);
  const_point(parser, v[K]);
  v[1].point = v[K].point;
}

/// ARC ( centre [[,] tilt] ): the tilt's value is at Tilt, 0 for none.
template <int Tilt>
void arccenter(ParsePde&, Rhs v) {
  v[1].point = v[3].point;
  v[1].real = Tilt ? v[Tilt].real : 0;
  v[1].code = kHasCentre;
}

/// In a cylinder the ends of an arc may lie at r >= 0 while its middle bulges across the axis.
void check_arc_radius(ParsePde& parser, int made, const TextLoc& span) {
  const CoordinateSystem system = parser.problem.metrics.system;
  const bool radius_is_x = system == CoordinateSystem::ycylinder;
  if (!radius_is_x && system != CoordinateSystem::xcylinder) return;
  const DomainSpec& plan = plan_of(parser);
  const Curve& curve = plan.edges[std::abs(made)].curve;
  const auto radius = [&](const DPoint3& p) { return radius_is_x ? p.x : p.y; };
  const Curve::Sample* lowest = nullptr;
  for (const Curve::Sample& sample : curve.table())
    if (!lowest || radius(sample.point) < radius(lowest->point)) lowest = &sample;
  const double size = std::max(1.0, curve.length());
  // The samples of an arc that ends on the axis stray from it by rounding alone.
  if (!lowest || radius(lowest->point) >= -1e-9 * size) return;
  const auto shown = [size](double v) { return std::abs(v) < 1e-12 * size ? 0.0 : v; };
  span.Parse_Error(format_text(
      "Negative Radius is Illegal in Cylindrical Geometry.\nThe arc crosses the axis: it passes "
      "(%g,%g). Turned the other way (the sign of its ANGLE),\nit stays on the side of the axis "
      "where its ends lie.",
      shown(lowest->point.x), shown(lowest->point.y)));
}

void log_arc(ParsePde& parser, ParseValue& arc, int made, const TextLoc& span) {
  check_arc_radius(parser, made, span);
  log_seg(parser, made, span);
  path(parser).here = plan_of(parser).end_of(made);
  arc.integer = made;
}

void arccangle(ParsePde& parser, Rhs v) {
  const double degrees = stageize(parser, v[3]);
  const double arcbreak = parser.problem.controls.arcbreak;
  if (!(arcbreak > 0)) v[2].fail("ARCBREAK must be positive");
  if (!std::isfinite(degrees)) v[3].fail(kBadArc);
  if (degrees == 0) return;
  // Angles elsewhere count radians, so 2*PI here is a slip: no one turns an arc 6.28 degrees.
  // Only a nonzero multiple of pi/4, up to a full turn either way, is taken for one.
  const double quarters = degrees / (kPi / 4);
  const double whole = std::round(quarters);
  const double meant = whole * 45;
  const bool like_radians = whole != 0 && std::abs(whole) <= 8;
  if (like_radians && std::abs(quarters - whole) < 1e-9)
    v[3].fail(
        format_text("An ARC ANGLE counts degrees: %g turns the arc by %g degrees, not %g.\n"
                    "Write ANGLE = %g, or put RADIANS after the angle.",
                    degrees, degrees, meant, meant));
  // The same multiple typed to five figures (3.1416) is most likely the same slip, but an arc of
  // that many degrees could be meant: the run goes on.
  if (like_radians && std::abs(quarters - whole) < 5e-5 * std::abs(whole))
    parser.problem.warn(
        format_text("An ARC ANGLE counts degrees: %g at line %d turns the arc by %g degrees, "
                    "where %g may be meant.\nWrite ANGLE = %g, or put RADIANS after the angle, if "
                    "it is.",
                    degrees, v[3].span.start_line, degrees, meant, meant));
  const double sweep = degrees * kPi / 180;
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (arcbreak * kPi))));
  if (pieces > 1'000'000) v[3].fail(kBadArc);
  const DPoint3 centre = position_of(v[1]);
  for (int k = 0; k < pieces; ++k) {
    const int made =
        plan_of(parser).make_arc_by_sweep(path(parser).here, centre, sweep / pieces, v[3].span);
    if (!made) v[2].fail(kBadArc);
    log_arc(parser, v[1], made, v[3].span);
  }
}

void arcctopoint(ParsePde& parser, Rhs v) {
  const int target = v[2].integer;
  if (target == path(parser).here) return;
  const int made = plan_of(parser).make_arc_about(path(parser).here, target, position_of(v[1]),
                                                  v[1].real, v[2].span);
  if (!made) v[1].fail(kBadArc);
  log_arc(parser, v[1], made, v[2].span);
}

void arcrtopoint(ParsePde& parser, Rhs v) {
  const int target = v[2].integer;
  if (target == path(parser).here) return;
  const int made =
      plan_of(parser).make_arc_of_radius(path(parser).here, target, v[1].reals[0], v[2].span);
  if (!made) v[1].fail(kBadArc);
  log_arc(parser, v[1], made, v[2].span);
}

/// On to the target about the centre of the arc's last edge.
void continue_arc(ParsePde& parser, ParseValue& arc, const ParseValue& to) {
  DomainSpec& plan = plan_of(parser);
  const int target = to.integer;
  if (target == path(parser).here) return;
  if (!arc.integer && arc.code != kHasCentre) to.fail(kBadArc);
  const DPoint3 centre =
      arc.integer ? plan.edges[std::abs(arc.integer)].curve.arc_shape().centre : position_of(arc);
  const int made = plan.make_arc_about(path(parser).here, target, centre, arc.real, to.span);
  if (!made || std::abs(plan.edges[std::abs(made)].curve.arc_shape().sweep) > 3.14)
    to.fail(kBadArc);
  log_arc(parser, arc, made, to.span);
}

void arctoptop(ParsePde& parser, Rhs v) {
  BoundaryState& state = path(parser);
  const int through = v[2].integer, beyond = v[3].integer;
  v[1].real = 0;
  if (through == state.here || through == beyond) v[2].fail(kBadArc);
  const int made = plan_of(parser).make_arc_through(state.here, through, beyond, v[2].span);
  if (!made) v[2].fail(kBadArc);
  log_arc(parser, v[1], made, v[2].span);
  continue_arc(parser, v[1], v[3]);
}

void arcstopoint(ParsePde& parser, Rhs v) { continue_arc(parser, v[1], v[2]); }

// Level curves. The value of an <implicit.eq> holds the function and, in `code`, how it is stated;
// that of an implicit segment also the direction.

void icurveq(ParsePde&, Rhs v) {
  v[1].tree = node_at(Op::subop, v[3].span, v.take(3), v.take(4));
  v[1].code = TraceFlag::equation;
}

void adapticurveq(ParsePde&, Rhs v) {
  v[1].tree = v.take(4);
  v[1].code = TraceFlag::adaptive;
}

template <unsigned First, unsigned Second>
void by_direction(ParsePde&, Rhs v) {
  const ParseValue& name = v[2];
  if (name.kind() != IdKind::coordinate || name.symbol->index < 1 || name.symbol->index > 2)
    name.fail("Coordinate name required");
  v[1].code = name.symbol->index == 1 ? First : Second;
}

void byclause(ParsePde&, Rhs v) { v[1].code = v[3].code; }

void curve_piece(ParsePde& parser, ParseValue& curve, const ParseValue& to) {
  BoundaryState& state = path(parser);
  DomainSpec& plan = plan_of(parser);
  if (to.integer == state.here)
    to.fail("Starting and ending a curve at the same point is ambiguous.");
  ProblemContext context = parser.context();
  const Tree ready = Modifier::value_tree(context, curve.tree);
  const EvaluatorLease evaluator{source_of(parser.problem)};
  const ScalarField f = [&](const DPoint3& p) { return (*evaluator).eval_at_point(ready, p); };
  const LVector pieces = plan.make_implicit_edge(state.here, to.integer, f,
                                                 static_cast<unsigned>(curve.code), to.span);
  for (const int piece : pieces) log_seg(parser, piece, to.span);
  state.here = to.integer;
}

void starticurve(ParsePde& parser, Rhs v) {
  v[1].code |= v[2].code;
  curve_piece(parser, v[1], v[3]);
}

void implicit_next_point(ParsePde& parser, Rhs v) { curve_piece(parser, v[1], v[2]); }

// Corners: the mark is an edge from the corner to a copy of it, which the end of the section turns
// into the fillet arc or the bevel line.

template <unsigned Flag>
void corner(ParsePde& parser, Rhs v) {
  BoundaryState& state = path(parser);
  DomainSpec& plan = plan_of(parser);
  if (state.spline) v[1].fail("Illegal in Spline");
  const double value = stageize(parser, v[2]);
  const int corner_joint = state.here;
  if (corner_joint == state.start && !plan.loops[state.loop].edges.empty()) {
    if (plan.joints[corner_joint].edges.size() != 2) {
      plan.joints[corner_joint].print(debug_file(), corner_joint);
      v[1].fail("Fillet or Bevel can be applied\nonly to joints with two attached edges");
    }
    const int first = plan.loops[state.loop].edges[1];
    if (plan.start_of(first) != corner_joint) v[1].fail("Joint List inconsistency at Fillet");
    const int copy = plan.copy_joint(corner_joint);
    plan.move_edge_end(std::abs(first), corner_joint, copy);
    state.start = copy;
    if (state.placed == corner_joint) state.placed = copy;
    state.here = copy;
  } else {
    state.here = plan.copy_joint(corner_joint);
  }
  const int mark = plan.new_edge(corner_joint, state.here);
  plan.edges[mark].flags |= Flag;
  plan.edges[mark].fillet_value = value;
  log_seg(parser, mark, v[1].span);
  Joint& joint = plan.joints[corner_joint];
  joint.tag = plan.conditions->merge_tags(joint.tag, path_tag(parser), v[1].span);
  if (Flag == EdgeFlag::fillet) plan.curved = true;
}

}  // namespace

Bindings path_actions() {
  return {{Action::startpoint, startpoint},
          {Action::namestart, namestart},
          {Action::nodepoint, nodepoint},
          {Action::fixedpoint, fixedpoint},
          {Action::endsegment, endsegment},
          {Action::loop_label, loop_label},
          {Action::loop_endlabel, loop_endlabel},
          {Action::moreloop, moreloop},
          {Action::line_name, line_name},
          {Action::startline, startline},
          {Action::moreline, startline},
          {Action::endspline, endspline},
          {Action::linearray, linearray},
          {Action::linematrix, linematrix},
          {Action::topoint, topoint},
          {Action::toclose, toclose},
          {Action::setradius, setradius},
          {Action::setdir, setdir},
          {Action::arcr, arcr},
          {Action::arcc, arcc<2, false>},
          {Action::arcc1, arcc<3, false>},
          {Action::arcc_named, arcc<2, true>},
          {Action::arcc1_named, arcc<3, true>},
          {Action::arccenter, arccenter<0>},
          {Action::arcctilt1, arccenter<4>},
          {Action::arcctilt1_comma, arccenter<5>},
          {Action::arccangle, arccangle},
          {Action::arcctopoint, arcctopoint},
          {Action::arcrtopoint, arcrtopoint},
          {Action::arctoptop, arctoptop},
          {Action::arcstopoint, arcstopoint},
          {Action::icurveq, icurveq},
          {Action::adapticurveq, adapticurveq},
          {Action::byplus, by_direction<TraceFlag::plus_x, TraceFlag::plus_y>},
          {Action::byminus, by_direction<TraceFlag::minus_x, TraceFlag::minus_y>},
          {Action::byclause, byclause},
          {Action::starticurve, starticurve},
          {Action::implicit_next_point, implicit_next_point},
          {Action::fillet, corner<EdgeFlag::fillet>},
          {Action::bevel, corner<EdgeFlag::bevel>}};
}

}  // namespace quorvex::script
