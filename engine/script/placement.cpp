// Where a plot is taken: along a boundary path or a straight line, on regions, layers or surfaces,
// on a cut plane or on a deformed grid. Each clause also adds its text to the plot's names, so that
// the title shows the place.
#include "engine/analysis/modifier.h"
#include "engine/script/constants.h"
#include "engine/script/coordinates.h"
#include "engine/script/expressions.h"
#include "engine/script/plots.h"
#include "engine/script/points.h"

namespace quorvex::script {
namespace {

constexpr char kExclusive[] = "FROM and ON are mutually exclusive";

const domain& plan(const ParsePde& parser) { return parser.problem.domain_spec; }

void add_name(ParsePde& parser, const std::string& text) {
  current_plot(parser).captions.append(text);
}

/// Adds to the names entry of the ON REGION or ON LAYER clause being read.
void extend_name(ParsePde& parser, const std::string& text) {
  BStringVector& captions = current_plot(parser).captions;
  if (captions.empty()) captions.append({});
  captions.back() = captions.back().str() + text;
}

/// The line that follows a refused name: the names that the script does give to such places.
template <typename List, typename NameOf>
std::string names_given(std::string_view places, const List& list, NameOf name_of) {
  std::string names;
  for (const auto& item : list) {
    const std::string& name = name_of(item);
    if (!name.empty()) names += (names.empty() ? "'" : ", '") + name + "'";
  }
  if (names.empty()) return "\nNone of the " + std::string(places) + " has a name.";
  return "\nThe names of the " + std::string(places) + " are " + names + ".";
}

const std::string& itself(const std::string& name) { return name; }

/// A name in a list, as the title shows it.
std::string element_name(const ParseValue& value) {
  return (value.span.text().starts_with(',') ? ", " : "") + value.text;
}

std::string clause_text(const ParseValue& first, const ParseValue& last) {
  TextLoc span = first.span;
  span.set_end(last.span);
  return span.text();
}

void ploton(ParsePde& parser, Rhs v) {
  const std::string& name = v[3].text;
  add_name(parser, "ON " + name);
  PlotBase& grid = current_grid(parser);
  const domain& shape = plan(parser);
  if (const int loop = shape.find_loop_name(name)) {
    if (grid.onloop > 0) v[2].fail("Conflicting Boundary Names");
    grid.onloop = loop;
  } else if (const int region = shape.find_region_name(name)) {
    grid.OnRegion.push_unique_nonzero(region);
  } else if (space_dimension(parser) != 3) {
    v[3].fail("Unknown Name: " + name);
  } else if (const int sheet = shape.find_sheet_name(name)) {
    grid.onsurface = sheet;
    grid.set_flat();
  } else if (const int layer = shape.find_layer_name(name)) {
    grid.OnLayer.push_unique_nonzero(layer);
  } else {
    v[3].fail("Unknown Name: " + name);
  }
}

void plotonsurfnum(ParsePde& parser, Rhs v) {
  const int surface = constize_int(parser, v[4]);
  if (surface < 1 || surface > parser.problem.domain_spec.surface_count())
    v[4].fail("Bad SURFACE number.");
  current_grid(parser).onsurface = surface;
  add_name(parser, clause_text(v[2], v[4]));
}

void plotonsurfname(ParsePde& parser, Rhs v) {
  add_name(parser, "ON SURFACE " + v[4].text);
  PlotBase& grid = current_grid(parser);
  grid.onsurface = plan(parser).find_sheet_name(v[4].text);
  if (grid.onsurface == 0)
    v[4].span.Parse_Error("Unknown SURFACE name.",
                          names_given("surfaces", plan(parser).plan->surface_names, itself));
  grid.set_flat();
}

/// ON a = b: the plane where a - b vanishes. Value `on` is the ON keyword.
void cut_plane(ParsePde& parser, Rhs v, int on, int left) {
  const TextLoc location = v[left].span;
  const std::string text = clause_text(v[on], v[left + 2]);
  Tree difference = node_at(Op::subop, location, v.take(left), v.take(left + 2));
  ProblemContext context = parser.context();
  difference = Modifier::copy_params(context, std::move(difference));
  difference = treesimp::simplify(context, std::move(difference));
  difference->location = location;
  Classifier::classify_rhs(context, difference);
  Classifier::classify_value(context, difference);
  PlotBase& grid = current_grid(parser);
  TreeVector normal = Modifier::planarize(context, difference);
  grid.cutplanetree = std::move(difference);
  grid.cutplanenormal = std::move(normal);
  grid.oncutplane = true;
  grid.fullgrid = false;
  add_name(parser, text);
}

void plotoneqn(ParsePde& parser, Rhs v) { cut_plane(parser, v, 2, 3); }
void plotonsurfeqn(ParsePde& parser, Rhs v) { cut_plane(parser, v, 2, 4); }

void contourongrid(ParsePde& parser, Rhs v) {
  add_name(parser, clause_text(v[2], v.last()));
  PlotBase& grid = current_grid(parser);
  grid.gonxtree = v.take(5);
  grid.gonytree = v.take(7);
}

void fromto1d(ParsePde& parser, Rhs v) {
  PlotBase& grid = current_grid(parser);
  if (!grid.OnRegion.empty() || grid.onsurface > 0) v[2].fail(kExclusive);
  require_coordinates(parser, v[3]);
  require_coordinates(parser, v[5]);
  add_name(parser, clause_text(v[2], v[5]));
  grid.fromtree = v.take(3);
  grid.totree = v.take(5);
  grid.fromto = true;
}

void onname(ParsePde& parser, Rhs v) { add_name(parser, clause_text(v[1], v[2]) + " "); }

// Lists of regions and layers. Value 1 is the clause so far, the last value the element.

void plotonregionum(ParsePde& parser, Rhs v) {
  const ParseValue& value = v.last();
  const int tag = constize_int(parser, value);
  const domain& shape = plan(parser);
  const int region = shape.find_region_tag(tag);
  if (region < 1 || region > shape.regions.size()) value.fail("Bad REGION number.");
  extend_name(parser, value.span.text());
  PlotBase& grid = current_grid(parser);
  grid.OnRegion.push_unique_nonzero(region);
  grid.zoombox = shape.regions[region].box;
}

void plotonregioname(ParsePde& parser, Rhs v) {
  const ParseValue& value = v.last();
  extend_name(parser, element_name(value));
  PlotBase& grid = current_grid(parser);
  if (grid.fromto) v[1].fail(kExclusive);
  const int region = plan(parser).find_region_name(value.text);
  if (region == 0)
    value.span.Parse_Error(
        "Unknown REGION name.",
        names_given("regions", plan(parser).plan->regions,
                    [](const Region& region) -> const std::string& { return region.name; }));
  grid.OnRegion.push_unique_nonzero(region);
}

void plotonlayernum(ParsePde& parser, Rhs v) {
  const ParseValue& value = v.last();
  if (space_dimension(parser) != 3) v[1].fail("Illegal PLOT Qualifier");
  const int layer = constize_int(parser, value);
  if (layer < 1 || layer >= parser.problem.domain_spec.surface_count())
    value.fail("Bad LAYER number.");
  current_grid(parser).OnLayer.push_unique_nonzero(layer);
  extend_name(parser, value.span.text());
}

void plotonlayername(ParsePde& parser, Rhs v) {
  const ParseValue& value = v.last();
  extend_name(parser, element_name(value));
  if (space_dimension(parser) != 3) v[1].fail("Illegal PLOT Qualifier");
  const int layer = plan(parser).find_layer_name(value.text);
  if (layer <= 0)
    value.span.Parse_Error("Unknown LAYER name.",
                           names_given("layers", plan(parser).plan->layer_names, itself));
  current_grid(parser).OnLayer.push_unique_nonzero(layer);
}

}  // namespace

Bindings placement_actions() {
  return {{Action::ploton, ploton},
          {Action::plotonsurfnum, plotonsurfnum},
          {Action::plotonsurfname, plotonsurfname},
          {Action::plotonsurfeqn, plotonsurfeqn},
          {Action::plotoneqn, plotoneqn},
          {Action::contourongrid, contourongrid},
          {Action::fromto1d, fromto1d},
          {Action::onname, onname},
          {Action::plotonregionum, plotonregionum},
          {Action::plotonregioname, plotonregioname},
          {Action::plotonlayernum, plotonlayernum},
          {Action::plotonlayername, plotonlayername}};
}

}  // namespace quorvex::script
