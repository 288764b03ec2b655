// The frame of the BOUNDARIES section: its start and end, regions with their layers and surfaces,
// materials, inactive variables and mesh controls.
#include "baselib/runtime/bstring.h"
#include "baselib/runtime/debug_log.h"
#include "engine/script/boundaries.h"
#include "engine/script/constants.h"
#include "engine/script/coordinates.h"
#include "engine/script/definitions.h"
#include "engine/script/expressions.h"

namespace quorvex::script {
namespace {

constexpr char kBadLayer[] = "Bad Layer Number";

Region& current_region(ParsePde& parser) { return plan_of(parser).regions[parser.region]; }

Vector<ConditionList> zeroed_lists(int count, int columns) {
  Vector<ConditionList> lists(count);
  for (ConditionList& list : lists) {
    list.create(columns);
    list.fill(0);
  }
  return lists;
}

void boundstart(ParsePde& parser, Rhs v) {
  build_coords(parser);
  DomainSpec& plan = plan_of(parser);
  if (plan.sheets.empty()) plan.add_sheet(trees::new_real(0), "", v[1].span);
  BoundaryState& state = parser.state<BoundaryState>();
  state.surface_count = plan.surface_count();
  if (parser.problem.dimension == 3 && state.surface_count < 2)
    v[1].fail(
        "3D Requires at least two surfaces\nin the EXTRUSION section\nThe EXTRUSION section comes "
        "before BOUNDARIES and lists the surfaces from the bottom up: EXTRUSION z = 0, 1");

  const int columns = parser.problem.var_count();
  for (auto* lists :
       {&state.path_lists, &state.path_surface, &state.region_surface, &state.default_surface})
    *lists = zeroed_lists(state.surface_count, columns);
  state.point_list.create(columns);
  state.point_list.fill(0);
  state.layer_spacing.create(state.surface_count);
  state.layer_spacing.fill(0);
  state.surface_spacing = state.layer_spacing;

  parser.region = parser.layer = 0;
  state.surface = state.placement = state.loop = state.pending_spacing = 0;
  parser.section = Section::boundaries;
  parser.boundaries_given = true;
}

void endbdry(ParsePde& parser, Rhs) {
  plan_of(parser).filletize();
  parser.region = parser.layer = 0;
  parser.section = Section::other;
}

template <RegionKind Kind, bool Limited>
void new_region(ParsePde& parser, Rhs v) {
  DomainSpec& plan = plan_of(parser);
  BoundaryState& state = parser.state<BoundaryState>();
  const int number = plan.new_region(Kind, 0, 1);
  Region& region = plan.regions[number];
  region.span = v[1].span;
  region.limited = Limited;
  if (plan.default_spacing) region.spacings.push(plan.default_spacing);
  parser.region = number;
  state.in_feature = Kind == RegionKind::featurereg;
  state.tag_span = state.name_span = TextLoc{};
  clear_bc(parser);
  state.region_surface = state.default_surface;
  parser.layer = state.surface = state.loop = state.placement = 0;
  v[1].integer = number;
}

void tagregion(ParsePde& parser, Rhs v) {
  current_region(parser).tag = v[2].integer;
  parser.state<BoundaryState>().tag_span = v[2].span;
}

void nameregion(ParsePde& parser, Rhs v) {
  current_region(parser).name = v[2].text;
  parser.state<BoundaryState>().name_span = v[2].span;
}

/// "Bad Layer Number", said of layers and of surfaces alike, with what the number may be. A plane
/// problem has one flat sheet and no layers, and nothing to number.
[[noreturn]] void fail_bad_level(const ParseValue& where, const char* word, int number, int count,
                                 int surface_count) {
  where.fail(std::string(kBadLayer) + "\n" +
             (surface_count < 2
                  ? format_text("There is no %s %d: a problem without an EXTRUSION section "
                                "has no %ss.",
                                word, number, word)
                  : format_text("There is no %s %d: the %ss are numbered from 1 at the "
                                "bottom to %d.",
                                word, number, word, count)));
}

void select_layer(ParsePde& parser, const ParseValue& where, int layer) {
  BoundaryState& state = parser.state<BoundaryState>();
  if (layer < 1 || layer >= state.surface_count)
    fail_bad_level(where, "layer", layer, state.surface_count - 1, state.surface_count);
  parser.layer = layer;
  state.surface = 0;
  state.placement = 1;
  if (parser.region) reach(current_region(parser).layers, layer).named = true;
}

void select_surface(ParsePde& parser, const ParseValue& where, int surface) {
  BoundaryState& state = parser.state<BoundaryState>();
  if (surface < 1 || surface > state.surface_count)
    fail_bad_level(where, "surface", surface, state.surface_count, state.surface_count);
  state.surface = surface;
  parser.layer = 0;
  state.placement = state.loop ? 2 : 1;
  if (parser.region) reach(current_region(parser).surfaces, surface).named = true;
}

void layertag(ParsePde& parser, Rhs v) { select_layer(parser, v[2], v[2].integer); }
void surfacetag(ParsePde& parser, Rhs v) { select_surface(parser, v[2], v[2].integer); }

void layername(ParsePde& parser, Rhs v) {
  const int layer = plan_of(parser).find_layer_name(v[2].text);
  if (!layer) v[2].fail("Unknown Layer Name");
  select_layer(parser, v[2], layer);
}

void surfacename(ParsePde& parser, Rhs v) {
  const int surface = plan_of(parser).find_sheet_name(v[2].text);
  if (!surface) v[2].fail("Unknown Surface Name");
  select_surface(parser, v[2], surface);
}

/// The level of the current region in the selected layer, or null.
RegionLevel* layer_level(ParsePde& parser) {
  if (!parser.region || !parser.layer) return nullptr;
  return &reach(current_region(parser).layers, parser.layer);
}

void voidlayer(ParsePde& parser, Rhs) {
  if (RegionLevel* level = layer_level(parser)) level->is_void = true;
}

void mergelayer(ParsePde& parser, Rhs) {
  if (RegionLevel* level = layer_level(parser)) {
    level->merged = level->is_void = true;
    plan_of(parser).merged_layers = true;
  }
}

void alignmesh(ParsePde& parser, Rhs) {
  if (RegionLevel* level = layer_level(parser)) level->aligned = true;
}

void use_material(ParsePde& parser, Rhs v) {
  const DefinitionState& definitions = parser.state<DefinitionState>();
  const auto found = std::ranges::find_if(definitions.materials, [&](const Material& material) {
    return equal_nocase(material.name, v[3].text);
  });
  if (found == definitions.materials.end()) v[3].fail("Undefined Material Name");
  for (const auto& [number, tree] : found->definitions)
    parser.parameters().define_param(number, parser.region, parser.layer, trees::copy_tree(tree));
}

/// The variable columns behind a name.
LVector columns_of(const ParseValue& name) {
  const int first = forcevar(name);
  LVector columns;
  switch (name.kind()) {
    case IdKind::complex_variable: columns = {first, first + 1}; break;
    case IdKind::variable_array:
      for (int k = 0; k < name.symbol->size; ++k) columns.push(first + k);
      break;
    case IdKind::vector_variable:
      for (const int component : name.symbol->components) columns.push_unique_nonzero(component);
      break;
    default: columns = {first};
  }
  return columns;
}

template <int Name>
void inactive(ParsePde& parser, Rhs v) {
  const LVector columns = columns_of(v[Name]);
  if (!parser.region) return;
  Region& region = current_region(parser);
  LVector& list = parser.layer ? reach(region.layers, parser.layer).inactive : region.inactive;
  for (const int column : columns) list.push_unique(column);
}

template <bool Density>
void meshspace(ParsePde& parser, Rhs v) {
  PDEData& problem = parser.problem;
  DomainSpec& plan = plan_of(parser);
  BoundaryState& state = parser.state<BoundaryState>();
  Tree tree = v.take(3);
  if (Density) tree = node_at(Op::recipop, v[3].span, std::move(tree));
  tree = prepare(parser, std::move(tree));
  const double value = if_constant(parser, tree).value_or(0);
  const int s = problem.mesh_spacings.push(
      {std::move(tree), value, parser.region, state.loop, parser.layer, state.surface});

  const int layer = parser.layer, surface = state.surface;
  if (parser.region && state.loop) {
    (layer     ? state.layer_spacing[layer]
     : surface ? state.surface_spacing[surface]
               : state.pending_spacing) = s;
  } else if (parser.region) {
    Region& region = current_region(parser);
    (layer     ? reach(region.layers, layer).spacings
     : surface ? reach(region.surfaces, surface).spacings
               : region.spacings)
        .push_unique(s);
  } else if (layer) {
    reach(plan.layer_spacings, layer).push_unique(s);
  } else if (surface) {
    plan.sheets[surface].spacings.push_unique(s);
  } else {
    plan.default_spacing = s;
  }
}

std::string name_of(const Region& region) {
  return !region.name.empty() ? region.name
                              : std::to_string(region.tag ? region.tag : region.number);
}

LVector edge_set(const domain& plan, int loop) {
  LVector members;
  for (const int e : plan.loops[loop].edges) members.push_unique(std::abs(e));
  std::ranges::sort(members);
  return members;
}

/// Two regions are the same when every loop of the one runs over the edges of the other's.
bool same_outline(const domain& plan, const Region& a, const Region& b) {
  if (a.loops.size() != b.loops.size()) return false;
  bool any = false;
  for (int k = 1; k <= a.loops.size(); ++k) {
    const LVector edges = edge_set(plan, a.loops[k]);
    if (edges != edge_set(plan, b.loops[k])) return false;
    any = any || !edges.empty();
  }
  return any;
}

void check_duplicate(ParsePde& parser, const ParseValue& where) {
  const DomainSpec& plan = plan_of(parser);
  const Region& region = plan.regions[parser.region];
  if (!parser.problem.controls.check_dup_regions || region.kind == RegionKind::featurereg) return;
  for (const Region& other : plan.regions) {
    if (other.number == region.number || other.kind == RegionKind::featurereg) continue;
    if (same_outline(plan, region, other))
      where.fail("Region " + name_of(region) + " is a Duplicate of Region " + name_of(other) +
                 ".\nEach distinct region must appear only once.\n"
                 "All layer controls should appear in that one region.");
  }
}

// Integrals, plots and conditions find a region by its name or number and take the first that
// carries it: a second region under either would be left out. Tried after the outline, so that a
// region written out twice is told so first. A region without a number has the tag 0. A later
// EXCLUDE under a name already given loses nothing, since a hole has nothing to integrate or plot.
void check_name_and_number(ParsePde& parser) {
  const BoundaryState& state = parser.state<BoundaryState>();
  const DomainSpec& plan = plan_of(parser);
  const Region& region = plan.regions[parser.region];
  if (region.kind == RegionKind::excludereg) return;
  const auto refuse = [](const TextLoc& where, const std::string& named) {
    where.Parse_Error("Region " + named +
                      " is given twice: each region needs a name and number of its own.\n"
                      "A region in several pieces is one REGION with a START path for each piece.");
  };
  if (region.tag != 0 && plan.find_region_tag(region.tag) != region.number)
    refuse(state.tag_span, std::to_string(region.tag));
  if (!region.name.empty() && plan.find_region_name(region.name) != region.number)
    refuse(state.name_span, "'" + region.name + "'");
}

bool has_value(const TreeNode* definition) { return definition && definition->op != Op::undef; }

/// Every parameter that a material introduced needs a value in each part of an include region.
void check_material_parameters(ParsePde& parser, const ParseValue& where) {
  const DomainSpec& plan = plan_of(parser);
  const Region& region = plan.regions[parser.region];
  if (region.kind != RegionKind::includereg) return;
  const Parameter& parameters = parser.parameters();
  for (const int number : parser.state<DefinitionState>().material_parameters) {
    const std::string& name = parameters[number].name;
    if (parser.problem.dimension != 3) {
      if (!has_value(parameters.get_compartment_param(number, region.number, 0)))
        where.fail(format_text("%s is undefined in region %d\n", name.c_str(), region.number) +
                   "Provide a definition in that region,or declare a default value in "
                   "Definitions");
      continue;
    }
    for (int layer = 1; layer < plan.surface_count(); ++layer) {
      const RegionLevel& level = peek(region.layers, layer);
      if (!region.in_layer(layer) || level.is_void || level.merged) continue;
      if (!has_value(parameters.get_compartment_param(number, region.number, layer)))
        where.fail(name + " is undefined in " + plan.region_title(region.number, layer) +
                   "\nProvide a definition in that region/layer,or declare a default value in "
                   "Definitions");
    }
  }
}

void endregion(ParsePde& parser, Rhs v) {
  BoundaryState& state = parser.state<BoundaryState>();
  // A condition holds for the segments written after it, on the region's later paths too; after
  // the region's last segment it holds nowhere.
  if (state.unplaced_condition.located())
    state.unplaced_condition.Parse_Error(
        "This boundary condition follows the last segment of its region and applies to nothing\n"
        "A condition holds for the segments written after it: write it before them, after START "
        "or between two segments.");
  check_duplicate(parser, v[2]);
  check_name_and_number(parser);
  Region& region = current_region(parser);
  bcs& conditions = *plan_of(parser).conditions;
  for (int s = 1; s <= state.surface_count; ++s)
    reach(region.surfaces, s).tag = conditions.find_or_add_tag(state.region_surface[s]);
  check_material_parameters(parser, v[2]);
  parser.layer = state.surface = state.placement = 0;
}

void material_name(ParsePde& parser, Rhs v) {
  DefinitionState& state = parser.state<DefinitionState>();
  if (equal_nocase(v[1].text, "DEFAULT")) {
    state.open_material = nullptr;
    state.in_default_material = state.default_material_given = true;
    return;
  }
  state.in_default_material = false;
  auto found = std::ranges::find(state.materials, v[1].text, &Material::name);
  state.open_material =
      found != state.materials.end() ? &*found : &state.materials.emplace_back(v[1].text);
}

}  // namespace

int forcevar(const ParseValue& name) {
  switch (name.kind()) {
    case IdKind::variable:
    case IdKind::variable_array:
    case IdKind::complex_variable:
    case IdKind::vector_variable: return name.symbol->index;
    default: fail_not_a_variable(name);
  }
}

Bindings region_actions() {
  using K = RegionKind;
  return {{Action::boundstart, boundstart},
          {Action::endbdry, endbdry},
          {Action::startregion, new_region<K::includereg, false>},
          {Action::startfeature, new_region<K::featurereg, false>},
          {Action::startexclude, new_region<K::excludereg, false>},
          {Action::limitregion, new_region<K::includereg, true>},
          {Action::limitfeature, new_region<K::featurereg, true>},
          {Action::limitexclude, new_region<K::excludereg, true>},
          {Action::tagregion, tagregion},
          {Action::nameregion, nameregion},
          {Action::layertag, layertag},
          {Action::layername, layername},
          {Action::surfacetag, surfacetag},
          {Action::surfacename, surfacename},
          {Action::voidlayer, voidlayer},
          {Action::mergelayer, mergelayer},
          {Action::alignmesh, alignmesh},
          {Action::use_material, use_material},
          {Action::inactive_first, inactive<3>},
          {Action::inactive_next, inactive<2>},
          {Action::inactive_next_comma, inactive<3>},
          {Action::meshspace, meshspace<false>},
          {Action::meshdens, meshspace<true>},
          {Action::endregion, endregion},
          {Action::material_name, material_name}};
}

}  // namespace quorvex::script
