#include "tests/engine/analysis/analysed_script.h"

namespace quorvex {
namespace {

/// Two plan regions side by side, "west" and "east", in the layers "low" and "high": compartments
/// 1 and 2 below, 3 and 4 above. Path 1, "rim", runs around them.
void build_blocks(PDEData& problem) {
  domain& plan = problem.domain_spec;
  plan.regions[1].name = "west";
  plan.regions[2].name = "east";
  plan.loops[plan.new_loop()].name = "rim";
  plan.layer_names = {"low", "high"};
  plan.surface_names = {"floor", "middle", "roof"};
  problem.layered_domain = std::make_unique<domain>();
  domain& solid = *(problem.domain = problem.layered_domain.get());
  solid.short_copy(plan);
  const auto add_face = [&](FaceShape shape, int level, int base, int below, int above) -> Face& {
    Face& face = solid.faces[solid.new_face(shape)];
    face.layer = level;
    face.sheet_top = level;
    face.base = base;
    face.below = below;
    face.above = above;
    return face;
  };
  for (int c = 1; c <= 4; ++c) solid.new_region(RegionKind::includereg, 2 - c % 2, (c + 1) / 2);
  for (int f = 1; f <= 6; ++f)
    add_face(FaceShape::surface, (f + 1) / 2, 2 - f % 2, std::max(f - 2, 0), f <= 4 ? f : 0);
  for (int c = 1; c <= 4; ++c) add_face(FaceShape::sidewall, (c + 1) / 2, 0, c, 0).loops.push(1);
  for (int layer = 1; layer <= 2; ++layer)
    add_face(FaceShape::sidewall, layer, 0, 2 * layer - 1, 2 * layer);
}

std::string members(const BitVector& set) {
  std::string text;
  for (int n = set.next_set(0); n; n = set.next_set(n)) text += std::to_string(n) + " ";
  return text;
}

TEST(Selectors, ChooseCompartmentsAndFacesOfASolid) {
  const std::pair<std::string, std::string> cases[] = {
      {"vol_integral(1)", "1 2 3 4 | "},
      {"vol_integral(1, 'east')", "2 4 | "},
      {"vol_integral(1, 'high')", "3 4 | "},
      {"vol_integral(1, 'west', 'high')", "3 | "},
      {"vol_integral(1, 2, 1)", "2 | "},
      {"surf_integral(1)", "1 2 3 4 | 1 2 5 6 7 8 9 10 "},
      {"surf_integral(1, 'middle')", "3 4 | 3 4 "},
      {"surf_integral(1, 'middle', 'lower')", "1 2 | 3 4 "},
      {"surf_integral(1, 'middle', 'east', 'low')", "2 | 4 "},
      {"surf_integral(1, 'roof', 'west')", "3 | 5 "},
      {"surf_integral(1, 'rim', 'high')", "3 4 | 9 10 "},
      {"surf_integral(1, 'west', 'low')", "1 | 1 3 7 11 "},
      {"surf_integral(1, 'middle', 'east', 'lwo')", "The Selector \"lwo\" is Undefined"},
      {"vol_integral(1, 'east', 'hihg')", "Can't Find Layer hihg"},
  };
  for (const auto& [call, expected] : cases) {
    AnalysedScript script{"coordinates cartesian3 definitions f = " + call, 2};
    build_blocks(script.problem);
    const std::string error = script.analyse();
    const FitRecord& record = script.problem.formulas.fits[1];
    EXPECT_EQ(error.empty() ? members(record.region_set) + "| " + members(record.face_set) : error,
              expected)
        << call;
  }
}

}  // namespace
}  // namespace quorvex
