// The records of a domain, and what can be looked up in them.
#include "engine/domain/domain.h"

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/errors.h"
#include "engine/domain/domain_spec.h"

namespace quorvex {
namespace {

/// The number of the first item with that name; no item is called by the empty name.
template <class List, class NameOf>
int find_name(const List& list, std::string_view name, NameOf name_of) {
  for (int n = 1; n <= list.size() && !name.empty(); ++n)
    if (equal_nocase(std::invoke(name_of, list[n]), name)) return n;
  return 0;
}

std::string titled(const char* word, int number, const std::string& name) {
  return format_text("%s %d", word, number) + (name.empty() ? "" : " \"" + name + "\"");
}

int first_common(const LVector& a, const LVector& b) {
  for (int n : a)
    if (b.find(n)) return n;
  return 0;
}

}  // namespace

void DomainHeader::check_bounds() {
  const auto chosen = [this](double for_axis, double derived) {
    return for_axis > 0 ? for_axis : MERGEDIST > 0 ? MERGEDIST : derived;
  };
  position_tolerance = 1e-6 * size();
  merge_box = {chosen(XMERGEDIST, position_tolerance), chosen(YMERGEDIST, position_tolerance),
               chosen(ZMERGEDIST, 1e-5 * std::max(bounds.extent.z, 0.0))};
  merge_distance = std::min(merge_box.x, merge_box.y);
  fuzz = FUZZDIST > 0 ? FUZZDIST : 10 * merge_distance;
}

void DomainHeader::grow_bounds(const DRect3& box) {
  quorvex::check_bounds(bounds, box);
  check_bounds();
}

void domain::short_copy(const domain& source) {
  static_cast<DomainHeader&>(*this) = source;
  surface_names = source.surface_names;
  layer_names = source.layer_names;
  conditions = source.conditions;
  plan = source.plan;
}

int domain::new_region(RegionKind kind, int base, int layer) {
  Region region;
  region.number = regions.size() + 1;
  region.base = base >= 1 ? base : region.number;
  region.kind = kind;
  region.layer = layer;
  return regions.push(std::move(region));
}

int domain::new_face(FaceShape shape) {
  Face face;
  face.shape = shape;
  return faces.push(std::move(face));
}

void domain::add_edge(int loop, int signed_edge) {
  LVector& members = edges[std::abs(signed_edge)].loops;
  if (members.find(loop) && loops[loop].edges.find(signed_edge)) return;
  members.push_unique(loop);
  loops[loop].edges.push(signed_edge);
}

int domain::find_joint(const DPoint3& point, bool with_height) {
  return joint_index_.find(
      joints.size(), [this](int n) { return joints[n].position; }, point, merge_box,
      [&](int n) {
        return joints[n].live() &&
               ((joints[n].flags & JointFlag::node_point_z) != 0) == with_height;
      });
}

int domain::new_joint_at(double x, double y, double z) {
  Joint joint;
  joint.position = {x, y, z};
  return joints.push(std::move(joint));
}

int domain::add_joint(double x, double y) {
  grow_bounds(box_around({x, y, 0}));
  const int found = find_joint({x, y, 0});
  return found ? found : new_joint_at(x, y);
}

int domain::add_joint3(const DPoint3& point) {
  grow_bounds(box_around(point));
  if (const int found = find_joint(point, true)) return found;
  const int joint = new_joint_at(point.x, point.y, point.z);
  joints[joint].flags |= JointFlag::node_point_z;
  return joint;
}

int domain::copy_joint(int joint) {
  Joint copy = joints[joint];
  copy.edges.clear();
  return joints.push(std::move(copy));
}

double domain::bound_regions() {
  DRect3 all = kEmptyBox;
  for (Region& region : regions) {
    DRect3 box = kEmptyBox;
    for (int loop : region.loops)
      for (int number : loops[loop].edges) box.merge(edges[std::abs(number)].curve.box());
    all.merge(box);
    region.box = box == kEmptyBox ? DRect3{} : box;
  }
  return largest_extent(all);
}

int domain::find_region_name(std::string_view name) const {
  return find_name(plan->regions, name, &Region::name);
}

int domain::find_region_tag(int tag) const {
  for (const Region& region : plan->regions)
    if (region.tag == tag) return region.number;
  return 0;
}

int domain::find_loop_name(std::string_view name) const {
  return find_name(plan->loops, name, &Loop::name);
}

int domain::find_sheet_name(std::string_view name) const {
  return find_name(plan->surface_names, name, std::identity{});
}

int domain::find_layer_name(std::string_view name) const {
  return find_name(plan->layer_names, name, std::identity{});
}

std::string domain::region_title(int region) const {
  const Region& record = peek(plan->regions, region);
  return titled("Region", record.tag ? record.tag : region, record.name);
}

std::string domain::region_title(int region, int layer) const {
  std::string title = region_title(region);
  if (dimension == 3)
    title.append(" ").append(titled("Layer", layer, peek(plan->layer_names, layer)));
  return title;
}

LVector domain::regions_without_cells() const {
  std::vector<char> filled(static_cast<std::size_t>(plan->regions.size()) + 1, 0);
  for (const Region& compartment : regions)
    if (compartment.kind != RegionKind::excludereg && compartment.kind != RegionKind::featurereg &&
        !compartment.layervoid)
      filled[peek(plan->regions, compartment.base).number] = 1;
  LVector empty;
  for (const Region& region : plan->regions) {
    if (region.kind != RegionKind::includereg || filled[region.number]) continue;
    bool solid = dimension != 3;
    for (int layer = 1; layer <= plan->layer_count() && !solid; ++layer)
      solid = region.in_layer(layer) && !peek(region.layers, layer).is_void;
    if (solid) empty.push(region.number);
  }
  return empty;
}

void domain::refuse_idle_excludes() const {
  const int layers = plan->layer_count();
  const auto present = [this](const Region& region, int layer) {
    return dimension != 3 || region.in_layer(layer);
  };
  for (const Region& region : plan->regions) {
    if (region.kind != RegionKind::excludereg) continue;
    // Where it lies, in each layer that it is in: under a later region, over a region (a later
    // exclude over it leaves the ground a hole all the same), or over none.
    bool covered = false, cuts = false, outside = false;
    for (int layer = 1; layer <= layers && !cuts; ++layer) {
      if (!present(region, layer)) continue;
      for (const Patch& patch : plan->layout.patches) {
        if (!patch.regions.find(region.number)) continue;
        bool over_region = false;
        int top = 0;
        for (int number : patch.regions) {
          const Region& under = plan->regions[number];
          if (!present(under, layer)) continue;
          top = number;
          over_region = over_region || under.kind == RegionKind::includereg;
        }
        if (plan->regions[top].kind == RegionKind::includereg)
          covered = true;
        else if (over_region)
          cuts = true;
        else
          outside = true;
      }
    }
    if (cuts || !(covered || outside)) continue;
    const char* why = !covered ? "it lies outside every region"
                      : outside
                          ? "the regions written after it cover all of it that lies in a region"
                          : "the regions written after it cover all of it";
    const char* hint = covered ? "Write the EXCLUDE after the regions that it cuts its hole from."
                               : "Draw the EXCLUDE inside a region written before it.";
    Parse_Error(region.span,
                titled("EXCLUDE", region.tag ? region.tag : region.number, region.name) +
                    format_text(" cuts nothing: %s\n%s", why, hint));
  }
}

LVector domain::drawn_features() const {
  LVector drawn;
  for (const Region& region : plan->regions)
    if (region.kind == RegionKind::featurereg &&
        std::ranges::any_of(region.loops,
                            [this](int loop) { return !plan->loops[loop].edges.empty(); }))
      drawn.push(region.number);
  return drawn;
}

void domain::refuse_features_outside(const LVector& drawn) const {
  for (int number : drawn) {
    const Region& region = plan->regions[number];
    // The builder keeps of a feature only the edges that have ground of the domain beside them.
    if (std::ranges::any_of(region.loops,
                            [this](int loop) { return !plan->loops[loop].edges.empty(); }))
      continue;
    Parse_Error(region.span,
                titled("FEATURE", region.tag ? region.tag : region.number, region.name) +
                    " lies wholly outside the domain\n"
                    "A FEATURE divides the mesh only where it runs inside a region.");
  }
}

bool domain::encloses_ground(int region) const {
  return std::ranges::any_of(plan->layout.patches,
                             [&](const Patch& patch) { return patch.regions.find(region) != 0; });
}

std::string domain::compartment_name(int compartment) const {
  return region_title(regions[compartment].base, regions[compartment].layer);
}

LVector domain::loop_regions() const {
  LVector owners(loops.size());
  for (int region = 1; region <= regions.size(); ++region)
    for (int loop : regions[region].loops) owners[loop] = region;
  return owners;
}

TextLoc domain::first_region_span() const {
  return regions.size() >= 1 ? regions[1].span : TextLoc{};
}

void domain::refuse_empty() const { Parse_Error(first_region_span(), "The domain is empty"); }

bool domain::has_images() const {
  const auto is_jump = [this](const Joint& joint) {
    return dimension == 1 && conditions->tag_holds(joint.tag, BcKind::jump);
  };
  return !maps.empty() || extrusion_sign != 0 || std::ranges::any_of(joints, is_jump) ||
         std::ranges::any_of(edges, [](const edge& e) { return e.flags & EdgeFlag::jump; }) ||
         std::ranges::any_of(faces, &Face::jump);
}

int domain::common_edge(int kind_a, int id_a, int kind_b, int id_b) const {
  if (kind_a > kind_b) return common_edge(kind_b, id_b, kind_a, id_a);
  if (kind_a == NodeKind::interior || kind_b == NodeKind::face) return 0;
  if (kind_a == NodeKind::edge) return id_a == id_b ? id_a : 0;
  const Joint& joint = peek(joints, id_a);
  return kind_b == NodeKind::edge ? joint.has_edge(id_b)
                                  : first_common(joint.edges, peek(joints, id_b).edges);
}

LVector domain::faces_at(int kind, int id) const {
  if (kind == NodeKind::face) return {id};
  if (kind == NodeKind::edge) return peek(edges, id).faces;
  LVector found;
  if (kind == NodeKind::joint)
    for (int number : peek(joints, id).edges) found.merge_nonzero(edges[number].faces);
  return found;
}

int domain::common_face(int kind_a, int id_a, int kind_b, int id_b) const {
  return first_common(faces_at(kind_a, id_a), faces_at(kind_b, id_b));
}

int domain::joint_bc(int joint, int variable) const {
  return peek(joints, joint).live() ? conditions->bc_of(peek(joints, joint).tag, variable) : 0;
}

int domain::edge_bc(int number, int variable) const {
  return peek(edges, number).live() ? conditions->bc_of(peek(edges, number).tag, variable) : 0;
}

int domain::face_bc(int face, int variable) const {
  return peek(faces, face).live ? conditions->bc_of(peek(faces, face).tag, variable) : 0;
}

int domain::bdry_bc(int id, int variable) const {
  return dimension == 1   ? joint_bc(id, variable)
         : dimension == 2 ? edge_bc(id, variable)
                          : face_bc(id, variable);
}

const BoundaryRecord& domain::boundary_record(int id) const {
  if (dimension == 1) return peek(joints, id);
  if (dimension == 2) return peek(edges, id);
  return peek(faces, id);
}

int DomainSpec::add_sheet(Tree function, std::string_view name, const TextLoc& span) {
  if (layer_names.size() < sheets.size()) layer_names.push({});
  surface_names.push(std::string(name));
  return sheets.push({std::move(function), span, {}});
}

}  // namespace quorvex
