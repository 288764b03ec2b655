// From a layout to compartments and materials, in one and two dimensions.
#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/planar_graph.h"

namespace quorvex {
namespace {

/// The region when it is one that gets cells; 0 for an exclude.
int filled_by(const domain& plan, int region) {
  return region && plan.regions[region].kind == RegionKind::includereg ? region : 0;
}

/// Derives the cross lists, the marks and the bounds from the edges that remain and their sides.
void tie_compartments(domain& plan) {
  planar_graph::drop_unused_joints(plan);
  for (Region& region : plan.regions) region.layervoid = true;
  DRect3 box = kEmptyBox;
  for (edge& e : plan.edges) {
    if (!e.live()) continue;
    box.merge(e.curve.box());
    e.regions.push_unique_nonzero(e.left, e.right);
    e.faces = e.regions;
    for (int region : e.regions) plan.regions[region].layervoid = false;
    for (int joint : {e.joint1, e.joint2}) plan.joints[joint].regions.merge_nonzero(e.regions);
    if (e.left != e.right) e.flags &= ~EdgeFlag::feature;
    if (e.left && e.right && plan.conditions->tag_holds(e.tag, BcKind::jump))
      e.flags |= EdgeFlag::jump;
  }
  if (!(largest_extent(box) > 0)) plan.refuse_empty();
  for (Joint& joint : plan.joints)
    if (joint.live() && joint.edges.empty())
      joint.regions.push_unique_nonzero(plan.find_region(joint.position));
  plan.bounds = {};
  plan.grow_bounds(box);
  for (periodic& map : plan.maps) map.tolerance = plan.fuzz;
}

void turn_edges_rightwards(domain& plan) {
  Vector<LVector> reversed(plan.edges.size());
  for (int number = 1; number <= reversed.size(); ++number) {
    edge& e = plan.edges[number];
    const DPoint3 first = plan.joints[e.joint1].position, last = plan.joints[e.joint2].position;
    if (first.x <= last.x) continue;
    std::swap(e.joint1, e.joint2);
    e.set_curve(Curve::line(last, first));
    reversed[number] = {-number};
  }
  planar_graph::rewrite_loops(
      plan, [&](int number) { return reversed[number].empty() ? nullptr : &reversed[number]; });
}

void pair_periodic_ends(domain& plan) {
  constexpr const char* kNoImage = "Periodic boundary has no matching image at (%g,%g)";
  for (const edge& e : plan.edges)
    if (e.live() && !e.maps.empty())
      planar_graph::fault_at(plan.maps[e.maps[1]].declared_at(e.span), kNoImage, e.curve.point(0));
  for (int number = 1; number <= plan.maps.size(); ++number) {
    periodic& map = plan.maps[number];
    for (FromTo& pair : map.joint_pairs) {
      Joint& own = plan.joints[pair.from];
      for (int joint = 1; joint <= plan.joints.size(); ++joint)
        if (joint != pair.from && plan.joints[joint].edges.size() == 1 &&
            map.image_match(own.position, plan.joints[joint].position, 0))
          pair.to = joint;
      if (pair.to && own.image == pair.to) continue;
      if (!pair.to || own.edges.size() != 1 || own.image || plan.joints[pair.to].image)
        planar_graph::fault_at(map.declared_at(own.span), kNoImage, own.position);
      Joint& other = plan.joints[pair.to];
      own.periodic = true;
      own.map = other.map = number;
      own.image = pair.to;
      other.image = pair.from;
    }
  }
}

}  // namespace

void domain::phoney_sheets() {
  const SharedTree zero = trees::new_real(0), up = trees::vector_of_reals(0, 0, 1);
  for (Region& region : regions) {
    region.surface = zero;
    region.surface_gradient = up;
    region.surface_aux = nullptr;
  }
}

void domain::assign_regions(const std::function<bool(const edge&)>& keep,
                            const std::function<int(int patch)>& fill) {
  TraceScope trace{"domain::assign_regions"};
  for (int number = 1; number <= layout.patches.size(); ++number) {
    Patch& patch = layout.patches[number];
    patch.owner = filled_by(*this, peek(patch.regions, patch.regions.size()));
    if (!patch.owner && fill) patch.owner = fill(number);
  }
  for (edge& e : edges) {
    e.left = peek(layout.patches, e.left_patch).owner;
    e.right = peek(layout.patches, e.right_patch).owner;
  }
  const LVector owners = loop_regions();
  planar_graph::kill_edges(*this, [&](const edge& e) {
    if (e.left != e.right || (keep && keep(e))) return false;
    const auto uncovered = [&](int loop) { return owners[loop] >= e.left; };
    return !e.left || !(e.flags & EdgeFlag::feature || std::ranges::any_of(e.loops, uncovered));
  });
  tie_compartments(*this);
}

void domain::build_2d_domain(const DomainContext& context,
                             const std::function<bool(const edge&)>& keep,
                             const std::function<int(int patch)>& fill) {
  TraceScope trace{"domain::build_2d_domain"};
  get_transforms(context);
  build_layout();
  assign_regions(keep, fill);
  periodic_edges();
  sort_materials(context);
  set_scales(context.NGRID);
}

void domain::build_1d_domain(const DomainContext& context) {
  using namespace planar_graph;
  TraceScope trace{"domain::build_1d_domain"};
  check_bounds();
  drop_unused_joints(*this);
  merge_joints(*this);
  split_edges(*this);
  unite_edges(*this);
  turn_edges_rightwards(*this);
  const LVector owners = loop_regions();
  for (edge& e : edges) {
    int last = 0;
    for (int loop : e.loops)
      if (owners[loop] && regions[owners[loop]].kind != RegionKind::featurereg)
        last = std::max(last, owners[loop]);
    e.left = e.right = filled_by(*this, last);
  }
  kill_edges(*this, [](const edge& e) { return !e.left; });
  layout.steps = EdgeSteps{edges};
  tie_compartments(*this);
  get_transforms(context);
  pair_periodic_ends(*this);
  sort_materials(context);
  set_scales(context.NGRID);
}

int domain::find_region(const DPoint3& point) const {
  if (const int owner = peek(layout.patches, layout.find_patch(edges, point)).owner) return owner;
  // On the outer boundary, and anywhere in one dimension, an edge tells.
  const DPoint3 probe{point.x, dimension == 1 ? 0 : point.y, 0};
  int found = 0;
  layout.steps.tree().search(box_around(probe, merge_distance), [&](int id) {
    const edge& e = edges[layout.steps[id].edge];
    if (e.curve.distance(probe) <= merge_distance) found = std::max({found, e.left, e.right});
    return true;
  });
  return found;
}

void domain::sort_materials(const DomainContext& context) {
  TraceScope trace{"domain::sort_materials"};
  var_in_region.create(context.variables);
  for (BVector& row : var_in_region) row.create(regions.size());
  LVector first_of_material;
  for (int number = 1; number <= regions.size(); ++number) {
    Region& region = regions[number];
    region.material = 0;
    if (region.layervoid) continue;
    for (int variable = 1; variable <= context.variables; ++variable)
      var_in_region[variable][number] = region.is_active(variable);
    const auto alike = std::ranges::find_if(first_of_material, [&](int other) {
      return std::ranges::all_of(var_in_region,
                                 [&](const BVector& row) { return row[other] == row[number]; }) &&
             (!context.same_parameters || context.same_parameters(regions[other], region));
    });
    region.material = alike == first_of_material.end() ? first_of_material.push(number)
                                                       : regions[*alike].material;
  }
  materials = first_of_material.size();
}

void domain::set_scales(double NGRID, double length) {
  min_scale = max_spacing = (length > 0 ? length : size()) / NGRID;
  for (const edge& e : edges)
    if (e.live()) min_scale = std::min(min_scale, e.length);
}

void domain::map_jumps3() {
  for (Face& face : faces)
    face.jump = face.below && face.above && conditions->tag_holds(face.tag, BcKind::jump);
}

}  // namespace quorvex
