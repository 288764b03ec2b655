// Turns the names and numbers written after an integrand into sets of regions, edges and faces.
#include <strings.h>

#include <cstdlib>

#include "engine/analysis/steps.h"
#include "engine/expr/tree_walks.h"
#include "engine/host/front_end.h"

namespace quorvex::analysis {
namespace {

/// Each check takes the position of a selector, 1 to 3, and returns 0 when it is not given or names
/// something else.
class Selection {
 public:
  Selection(const PDEData& problem, FitRecord& record)
      : shape_(*problem.domain), plan_(*shape_.plan), record_(record) {}

  void map_fit_regions() {
    const bool solid = shape_.dimension == 3;
    const int region = record_.first_number ? record_.first_number : check_fit_region(1, !solid);
    int layer = 0;
    if (solid) {
      layer = record_.second_number ? record_.second_number : check_fit_layer(2, true);
      if (region == 0 && !is_blank(1, true)) layer = check_fit_layer(1, true);
    }
    record_.region_set.create(shape_.regions.size());
    // A region that those after it cover has nothing to measure: it leaves the set empty, and the
    // user is told so. A layer that the script itself leaves void keeps its place, as a zero.
    const LVector covered = shape_.regions_without_cells();
    for (int c = 1; c <= shape_.regions.size(); ++c)
      if ((solid ? lies_in(c, region, layer) : region == 0 || c == region) &&
          covered.find(shape_.regions[c].base) == 0)
        record_.region_set.set(c);
    require_members(record_.region_set, "Regions");
  }

  /// In one dimension the "boundary" integral runs along the domain.
  void map_fit_boundaries() {
    record_.region_set.create(shape_.regions.size());
    record_.side_set.create(shape_.edges.size());
    record_.interior_edge_set.create(shape_.edges.size());
    int path = record_.first_number ? record_.first_number : check_fit_path(1);
    if (path == 0) path = check_fit_feature(1, true);
    if (path == 0) path = 1;
    if (path < 1 || path > shape_.loops.size())
      fail("Can't Find Boundary %s", std::to_string(path));
    const int region = record_.second_number ? record_.second_number : check_fit_region(2, true);
    for (int signed_edge : shape_.loops[path].edges) {
      const int number = std::abs(signed_edge);
      const edge& line = shape_.edges[number];
      if (region > 0 && line.left != region && line.right != region) continue;
      record_.side_set.set(number);
      add_region(region > 0 ? region : line.left ? line.left : line.right);
    }
    for (int e = record_.side_set.next_set(0); e; e = record_.side_set.next_set(e))
      if (record_.region_set[shape_.edges[e].left] && record_.region_set[shape_.edges[e].right])
        record_.interior_edge_set.set(e);
  }

  void map_fit_faces() {
    record_.region_set.create(shape_.regions.size());
    record_.face_set.create(shape_.faces.size());
    record_.interior_edge_set.create(shape_.faces.size());
    const int surface =
        record_.first_number ? record_.first_number : found(1, shape_.find_sheet_name(text(1)));
    int path = surface ? 0 : check_fit_path(1);
    if (!surface && !path) path = check_fit_feature(1, false);
    if (surface)
      select_surface(surface);
    else if (path)
      select_sidewall(path);
    else
      select_hull();
    for (int j = 1; j <= 3; ++j)
      if (!is_blank(j, true) && !recognised_[j]) fail("The Selector \"%s\" is Undefined", text(j));
    for (int f = record_.face_set.next_set(0); f; f = record_.face_set.next_set(f))
      if (record_.region_set[shape_.faces[f].below] && record_.region_set[shape_.faces[f].above])
        record_.interior_edge_set.set(f);
    require_members(record_.face_set, "Faces");
    require_members(record_.region_set, "Regions");
  }

 private:
  std::string text(int j) const {
    return j <= static_cast<int>(record_.selectors.size()) ? record_.selectors[j - 1] : "";
  }
  bool is_word(int j, const char* word) const { return strcasecmp(text(j).c_str(), word) == 0; }
  bool is_blank(int j, bool or_all) const {
    return text(j).empty() || (or_all && is_word(j, "ALL"));
  }
  [[noreturn]] void fail(const char* format, const std::string& name) const {
    Parse_Error(record_.position, format_text(format, name.c_str()));
  }
  int found(int j, int number) {
    if (text(j).empty()) return 0;
    recognised_[j] |= number != 0;
    return number;
  }

  int check_fit_region(int j, bool required) {
    if (is_blank(j, true)) return 0;
    const int number = found(j, shape_.find_region_name(text(j)));
    if (number && plan_.regions[number].kind != RegionKind::includereg)
      fail("%s Does not Enclose a REGION", text(j));
    if (!number && required) fail("Can't Find Region %s", text(j));
    return number;
  }

  /// The feature's first path.
  int check_fit_feature(int j, bool required) {
    if (is_blank(j, true)) return 0;
    const int number = shape_.find_region_name(text(j));
    if (number && plan_.regions[number].kind == RegionKind::featurereg)
      return plan_.regions[number].loops.empty() ? 0 : found(j, plan_.regions[number].loops[1]);
    if (required && number && plan_.regions[number].kind != RegionKind::featurereg)
      fail(
          "%s Does not Label a BOUNDARY\n"
          "It names a region, and the boundary of a region is no path of its own: name the path "
          "that\ndraws it after its START (START 'rim' (0, 0)), or a stretch of it with\n"
          "LABEL 'rim' ... ENDLABEL 'rim', and integrate along that; BINTEGRAL(f, 'rim', "
          "'region')\ntakes the side of that region.",
          text(j));
    if (required) fail(number ? "%s Does not Label a BOUNDARY" : "Can't Find FEATURE %s", text(j));
    return 0;
  }

  int check_fit_layer(int j, bool required) {
    if (is_blank(j, true)) return 0;
    const int number = found(j, shape_.find_layer_name(text(j)));
    if (!number && required) fail("Can't Find Layer %s", text(j));
    return number;
  }

  int check_fit_path(int j) { return found(j, shape_.find_loop_name(text(j))); }

  bool lies_in(int compartment, int region, int layer) const {
    return compartment > 0 && (region == 0 || shape_.regions[compartment].base == region) &&
           (layer == 0 || shape_.regions[compartment].layer == layer);
  }

  void add_region(int compartment) {
    if (compartment > 0) record_.region_set.set(compartment);
  }

  /// `side_of` gives the compartment from which a face counts, or 0 to leave it out.
  template <class SideOf>
  void select_faces(SideOf side_of) {
    for (int f = 1; f <= shape_.faces.size(); ++f) {
      const int compartment = shape_.faces[f].live ? side_of(shape_.faces[f]) : 0;
      if (compartment) record_.face_set.set(f);
      add_region(compartment);
    }
  }

  void select_surface(int surface) {
    const int region = record_.second_number ? record_.second_number : check_fit_region(2, false);
    const int next = region || (is_blank(2, true) && !text(3).empty()) ? 3 : 2;
    const int layer = check_fit_layer(next, false);
    const bool lower = !layer && found(next, is_word(next, "LOWER"));
    found(next, is_word(next, "UPPER"));
    select_faces([&](const Face& face) {
      if (face.shape == FaceShape::sidewall || surface < face.layer ||
          surface > std::max(face.layer, face.sheet_top) || (region && face.base != region))
        return 0;
      if (layer)
        return lies_in(face.above, 0, layer)   ? face.above
               : lies_in(face.below, 0, layer) ? face.below
                                               : 0;
      return !face.above || (lower && face.below) ? face.below : face.above;
    });
  }

  void select_sidewall(int path) {
    const int layer = record_.second_number ? record_.second_number : check_fit_layer(2, false);
    const int region = check_fit_region(layer ? 3 : 2, false);
    select_faces([&](const Face& face) {
      if (face.shape != FaceShape::sidewall || !face.loops.find(path) ||
          (layer && face.layer != layer))
        return 0;
      for (int side : {face.above, face.below})
        if (region && lies_in(side, region, 0)) return side;
      return std::max(face.above, face.below);
    });
  }

  /// The boundary of a region or a layer, or of the whole domain.
  void select_hull() {
    const int region = check_fit_region(1, false);
    const int layer = record_.second_number ? record_.second_number : check_fit_layer(2, false);
    select_faces([&](const Face& face) {
      const bool below = lies_in(face.below, region, layer);
      return below == lies_in(face.above, region, layer) ? 0 : below ? face.below : face.above;
    });
  }

  void require_members(const BitVector& set, const char* what) const {
    if (set.next_set(0)) return;
    const std::string message =
        format_text("No Evaluation %s Found for %s", what, op_info(record_.op).TrapName);
    constexpr int kAbort = 2;
    if (front_end().yesnodlg("Error", message, "Continue", "Abort", "") == kAbort)
      Parse_Error(record_.position, message);
  }

  const domain& shape_;
  const domain& plan_;
  FitRecord& record_;
  std::array<bool, 4> recognised_{};
};

}  // namespace

void select_fit_ranges(PDEData& problem) {
  for (FitRecord& record : problem.formulas.fits) {
    Selection selection{problem, record};
    switch (record.op) {
      case Op::globalmin:
      case Op::globalmax:
      case Op::volint: selection.map_fit_regions(); break;
      case Op::surfint:
      case Op::bdryint:
      case Op::bxposop:
      case Op::byposop:
      case Op::bzposop:
        problem.dimension == 3 ? selection.map_fit_faces() : selection.map_fit_boundaries();
        break;
      default: break;
    }
  }
}

void map_global_fits(PDEData& problem, EquationRecord& equation) {
  const domain& shape = *problem.domain;
  equation.volume_regions.create(shape.regions.size());
  equation.surface_regions.create(shape.regions.size());
  equation.faces.create(shape.faces.size());
  equation.edges.create(shape.edges.size());
  const auto unite = [](BitVector& set, const BitVector& more) {
    for (int n = more.next_set(0); n; n = more.next_set(n)) set.set(n);
  };
  ProblemContext context{problem};
  FitNumbers used;
  Modifier::find_fits(context, used, equation.raw_equation);
  for (int number : used) {
    const FitRecord& record = problem.formulas.fits[number];
    if (record.op == Op::volint) unite(equation.volume_regions, record.region_set);
    if (record.op != Op::surfint && record.op != Op::bdryint) continue;
    unite(equation.surface_regions, record.region_set);
    unite(equation.faces, record.face_set);
    unite(equation.edges, record.side_set);
  }
}

}  // namespace quorvex::analysis
