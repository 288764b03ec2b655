// Draws the plan of a domain path by path, as a script's BOUNDARIES section does.
#pragma once

#include <numbers>
#include <string>

#include "baselib/runtime/errors.h"
#include "engine/domain/domain_spec.h"

namespace quorvex {

class DrawnPlan : public DomainSpec {
 public:
  using Map = std::function<DPoint3(const DPoint3&)>;

  DrawnPlan& region(RegionKind kind = RegionKind::includereg) {
    new_region(kind);
    return *this;
  }
  DrawnPlan& exclude() { return region(RegionKind::excludereg); }
  DrawnPlan& feature() { return region(RegionKind::featurereg); }

  DrawnPlan& start(double x, double y = 0) {
    regions.back().loops.push(new_loop());
    first_ = here_ = add_joint(x, y);
    return *this;
  }
  DrawnPlan& line(double x, double y = 0) {
    const int to = add_joint(x, y);
    return to == here_ ? *this : draw(make_line_edge(here_, to));
  }
  DrawnPlan& close() { return line(joints[first_].position.x, joints[first_].position.y); }
  /// A closed path.
  DrawnPlan& polygon(const std::vector<DPoint>& corners) {
    start(corners[0].x, corners[0].y);
    for (const DPoint& corner : corners) line(corner.x, corner.y);
    return close();
  }
  DrawnPlan& box(double x0, double y0, double x1, double y1) {
    return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  }
  DrawnPlan& circle(double x, double y, double radius, double from_angle = 0) {
    start(x + radius * std::cos(from_angle), y + radius * std::sin(from_angle));
    for (int i = 0; i < 4; ++i) draw(make_arc_by_sweep(here_, {x, y, 0}, std::numbers::pi / 2, {}));
    return *this;
  }
  /// A fillet or a bevel at the present point.
  DrawnPlan& corner(unsigned flag, double value) {
    const int copy = copy_joint(here_);
    if (here_ == first_) move_edge_end(std::abs(loops.back().edges[1]), here_, copy);
    const int mark = new_edge(here_, copy);
    edges[mark].flags |= flag;
    edges[mark].fillet_value = value;
    return draw(mark);
  }
  DrawnPlan& node_point(double x, double y = 0) {
    const int joint = add_joint(x, y);
    joints[joint].flags |= JointFlag::node_point;
    return *this;
  }
  /// Adds a signed edge to the path, with the condition and the map in force.
  DrawnPlan& draw(int sense) {
    edge& drawn = edges[std::abs(sense)];
    add_edge(loops.size(), sense);
    drawn.tag = conditions->merge_tags(drawn.tag, tag_, {});
    if (regions.back().kind == RegionKind::featurereg) drawn.flags |= EdgeFlag::feature;
    if (map_) drawn.add_image(map_);
    here_ = end_of(sense);
    return *this;
  }
  int here() const { return here_; }

  /// The tag of a constant condition on variable 1.
  int tag_of(BcKind kind, double value = 0) {
    return conditions->find_or_add_tag(
        {conditions->find_or_add_bc(trees::new_real(value), kind, 1, 0)});
  }
  /// Holds for the segments that follow; kind none ends it.
  DrawnPlan& condition(BcKind kind, double value = 0) {
    tag_ = tag_of(kind, value);
    return *this;
  }
  /// Holds for the segments that follow; an empty map ends it.
  DrawnPlan& mapped(Map map, int sign = 1) {
    map_ = map ? new_periodic() : 0;
    if (!map) return *this;
    maps[map_].sign = sign;
    maps[map_].transformation = trees::vector_of_reals(0, 0, 0);
    functions_.push_back(std::move(map));
    return *this;
  }
  DrawnPlan& shifted(double x, double y = 0) {
    return mapped([=](const DPoint3& p) { return p + DPoint3{x, y, 0}; });
  }

  DomainContext context() const {
    return {1, 20, [this](int map, const DPoint3& p) { return functions_[map - 1](p); }, {}};
  }
  DrawnPlan& build() {
    filletize();
    phoney_sheets();
    dimension == 1 ? build_1d_domain(context()) : build_2d_domain(context());
    return *this;
  }

  /// The exact area of a region of the built plan.
  double area(int region) const {
    double sum = 0;
    for (const edge& e : edges)
      if (e.live())
        sum += e.curve.swept_area(bounds.centre) * ((e.left == region) - (e.right == region));
    return sum;
  }

 private:
  int first_ = 0, here_ = 0, tag_ = 0, map_ = 0;
  std::vector<Map> functions_;
};

}  // namespace quorvex
