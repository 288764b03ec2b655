// The EXTRUSION section: the surfaces from bottom to top and the layers between them, and the
// surface functions PLANE, SPHERE and CYLINDER.
#include <cmath>

#include "engine/script/boundaries.h"
#include "engine/script/constants.h"
#include "engine/script/coordinates.h"
#include "engine/script/expressions.h"

namespace quorvex::script {
namespace {

DPoint3 position_of(const ParseValue& point) {
  return {point.point[0], point.point[1], point.point[2]};
}

template <int Sign>
void extrusion(ParsePde& parser, Rhs v) {
  if (space_dimension(parser) != 3)
    v[1].fail(
        "Illegal in 2D Geometry\nAn EXTRUSION makes a solid of three dimensions: write COORDINATES "
        "cartesian3 at the head of the script.");
  DomainSpec& plan = plan_of(parser);
  plan.sheets.clear();
  plan.surface_names.clear();
  plan.layer_names.clear();
  plan.layer_spacings.clear();
  plan.extrusion_sign = Sign;
  plan.dimension = 3;
}

/// The surface z = value, as z - value.
void add_surface(ParsePde& parser, ParseValue& value, const std::string& name) {
  const TextLoc span = value.span;
  Tree tree = node_at(Op::subop, span, coordinate_leaf(parser, 3, span), std::move(value.tree));
  mark_domain_reads(parser, tree);
  plan_of(parser).add_sheet(std::move(tree), name, span);
}

void namedz0(ParsePde& parser, Rhs v) { add_surface(parser, v[4], ""); }
void nextlayer(ParsePde& parser, Rhs v) { add_surface(parser, v[2], ""); }

/// A string between two values names the layer between them.
void labelayer(ParsePde& parser, Rhs v) {
  DomainSpec& plan = plan_of(parser);
  plan.layer_names.push(v[2].text);
  add_surface(parser, v[3], "");
}

void zsurface(ParsePde& parser, Rhs v) { add_surface(parser, v[4], ""); }
void named_zsurface(ParsePde& parser, Rhs v) { add_surface(parser, v[5], v[2].text); }
void named_layer(ParsePde& parser, Rhs v) { plan_of(parser).layer_names.push(v[2].text); }

Tree times_coordinate(ParsePde& parser, double factor, int coordinate, const TextLoc& span) {
  return node_at(Op::mulop, span, trees::new_real(factor, span),
                 coordinate_leaf(parser, coordinate, span));
}

void plane_surface(ParsePde& parser, Rhs v) {
  const DPoint3 p1 = position_of(v[3]), a = position_of(v[5]) - p1, b = position_of(v[7]) - p1;
  DPoint3 normal = cross(a, b);
  const double length = norm(normal);
  if (!(length > 1e-12 * norm(a) * norm(b)) || !(std::abs(normal.z) > 1e-12 * length))
    v[1].fail("PLANE Declaration is Invalid.\nPlane is vertical or points are co-linear.");
  normal = normal / length;
  const double d0 = dot(normal, p1);
  const TextLoc& span = v[1].span;
  v[1].tree = node_at(Op::addop, span,
                      node_at(Op::addop, span, trees::new_real(d0 / normal.z, span),
                              times_coordinate(parser, -normal.x / normal.z, 1, span)),
                      times_coordinate(parser, -normal.y / normal.z, 2, span));
}

Tree square_of(Tree tree, const TextLoc& span) {
  return node_at(Op::square, span, std::move(tree));
}

/// (coordinate - centre)^2
Tree offset_square(ParsePde& parser, int coordinate, double centre, const TextLoc& span) {
  return square_of(node_at(Op::subop, span, coordinate_leaf(parser, coordinate, span),
                           trees::new_real(centre, span)),
                   span);
}

void sphere_surface(ParsePde& parser, Rhs v) {
  const DPoint3 c = position_of(v[3]);
  const double r = stageize(parser, v[4]);
  if (r == 0) v[4].fail("SPHERE declaration is Invalid.\nRadius is zero.");
  const TextLoc& span = v[1].span;
  Tree rim = node_at(Op::addop, span, offset_square(parser, 1, c.x, span),
                     offset_square(parser, 2, c.y, span));
  Tree inside = node_at(Op::subop, span, trees::new_real(r * r, span), std::move(rim));
  Tree height = node_at(Op::sqrt, span,
                        node_at(Op::maxop, span, std::move(inside), trees::new_real(0, span)));
  v[1].tree = node_at(Op::addop, span, trees::new_real(c.z, span), std::move(height));
  plan_of(parser).curved = true;
}

void cylinder_surface(ParsePde& parser, Rhs v) {
  const DPoint3 p1 = position_of(v[3]), p2 = position_of(v[5]), d = p2 - p1;
  const double r = stageize(parser, v[6]);
  if (r == 0) v[6].fail("CYLINDER declaration is Invalid.\nRadius is zero.");
  const double m = norm(d), u = std::hypot(d.x, d.y);
  if (!(u > 1e-12 * m)) v[1].fail("CYLINDER declaration is Invalid.\nAxis is vertical.");
  const double w = std::sqrt(std::max(m * m - u * u, 0.0));
  const TextLoc& span = v[1].span;
  Tree node = new_located_node(Op::cylspec, span);
  node->leaf(1) = trees::point_node_at(p1.x, p1.y, p1.z, span);
  node->leaf(2) = trees::point_node_at(d.x / u, d.y / u, 0, span);
  node->leaf(3) =
      trees::point_node_at(r, p1.z > p2.z ? -w / u : w / u, r < 0 ? -m / u : m / u, span);
  v[1].tree = std::move(node);
  plan_of(parser).curved = true;
}

}  // namespace

Bindings extrusion_actions() {
  return {{Action::extrusion, extrusion<0>},
          {Action::pextrusion, extrusion<1>},
          {Action::apextrusion, extrusion<-1>},
          {Action::namedz0, namedz0},
          {Action::nextlayer, nextlayer},
          {Action::labelayer, labelayer},
          {Action::zsurface, zsurface},
          {Action::named_zsurface, named_zsurface},
          {Action::named_layer, named_layer},
          {Action::endextrud, keep},
          {Action::plane_surface, plane_surface},
          {Action::sphere_surface, sphere_surface},
          {Action::cylinder_surface, cylinder_surface}};
}

}  // namespace quorvex::script
