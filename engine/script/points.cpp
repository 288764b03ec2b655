#include "engine/script/points.h"

#include "engine/script/constants.h"
#include "engine/script/coordinates.h"
#include "engine/script/expressions.h"

namespace quorvex::script {
namespace {

/// The coordinates are values First to First + Count - 1.
template <int First, int Count>
void make_point(ParsePde& parser, Rhs v) {
  TextLoc span = v[1].span;
  span.set_end(v.last().span);
  if (Count == 1 && space_dimension(parser) > 1)
    span.Parse_Error("Geometry is not 1D",
                     space_dimension(parser) == 2
                         ? "\nA point of a plane problem has two coordinates, (x, y)."
                         : "\nA point in three dimensions has three coordinates, (x, y, z).");
  std::array<Tree, 3> leaves;
  for (int k = 0; k < Count; ++k) leaves[k] = v.take(First + k);
  v[1].tree = triple_at(Op::pointval, span, std::move(leaves[0]), std::move(leaves[1]),
                        std::move(leaves[2]));
  v[1].coordinates = Count;
}

void usepoint(ParsePde& parser, Rhs v) { use_point(parser, v[1]); }

void named_point_ref(ParsePde& parser, Rhs v) {
  use_point(parser, v[2]);
  v.promote(2);
}

void constpoint(ParsePde& parser, Rhs v) { const_point(parser, v[1]); }

void distfun(ParsePde&, Rhs v) {
  // As vectors, fixed points take part in simplifying and differentiating.
  for (const int k : {3, 5})
    if (v[k].tree->op == Op::pointval) trees::set_op(v[k].tree, Op::vector);
  v[1].tree = node_at(Op::vecleng, v[1].span, node_at(Op::subop, v[1].span, v.take(3), v.take(5)));
}

}  // namespace

void use_point(ParsePde& parser, ParseValue& name) {
  const ParameterRecord& record = parser.parameters()[name.symbol->index];
  name.tree = trees::copy_tree(record.definition);
  name.integer = name.symbol->index;
  name.coordinates = name.symbol->size;
  if (record.movable_point) {
    trees::set_op(name.tree, Op::movepoint);
    name.tree->nleaf = 3;
    name.tree->index = name.integer;
  }
}

void const_point(ParsePde& parser, ParseValue& point) {
  for (int k = 1; k <= 3; ++k) {
    const Tree& leaf = point.tree->leaf(k);
    point.point[k - 1] =
        stageize(parser, leaf, leaf->location.located() ? leaf->location : point.span);
  }
}

void require_coordinates(ParsePde& parser, const ParseValue& point) {
  const int dimension = space_dimension(parser);
  if (point.coordinates > 0 && point.coordinates < 3 && dimension == 3)
    point.fail("A point in three dimensions needs three coordinates");
  if (point.coordinates > dimension)
    point.span.Parse_Error(point.coordinates == 3 ? "Geometry is not 3D" : "Geometry is not 2D",
                           dimension == 2
                               ? "\nA point of a plane problem has two coordinates, (x, y)."
                               : "\nA point of a one-dimensional problem has one coordinate, (x).");
}

Bindings point_actions() {
  return {{Action::defpoint1, make_point<2, 1>},  {Action::defpoint, make_point<2, 2>},
          {Action::defpoint3, make_point<2, 3>},  {Action::barepoint1, make_point<1, 1>},
          {Action::barepoint2, make_point<1, 2>}, {Action::barepoint3, make_point<1, 3>},
          {Action::usepoint, usepoint},           {Action::named_point_ref, named_point_ref},
          {Action::constpoint, constpoint},       {Action::distfun, distfun}};
}

}  // namespace quorvex::script
