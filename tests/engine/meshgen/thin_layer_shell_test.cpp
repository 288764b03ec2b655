#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/meshgen/volume/node_front3d.h"
#include "tests/engine/meshgen/shell_fixture.h"
#include "tests/support/recording_front_end.h"

namespace quorvex {
namespace {

TEST(VolumeMesher, ALayerThatThinsToNothingAlongASideInsideItCloses) {
  // The top comes down onto the bottom at two neighbouring plan points, A and M, and the layer
  // keeps some thickness all round them. The side AM has four faces, the bottom and the top of
  // the part on either side, which touch there; at A and at M the bottom and the top are one fan
  // through the two parts. The triangle north of AM comes first, from M: then M is looked at
  // first, from a face away from AM, and A from that triangle's bottom, which lies along AM.
  Fixture f;
  f.shell.max_spacing = 0.25;
  Plane2 plan = squares(2, 2, 4, [](int, int) { return true; });
  const auto at = [&](int k, double x) {
    return std::abs(plan.points[k].x - x) < 1e-9 && std::abs(plan.points[k].y - 1) < 1e-9;
  };
  const auto thickness = [&](int k) { return at(k, 0.75) || at(k, 1) ? 0.0 : 0.2; };
  for (auto& t : plan.triangles) {
    const auto m = std::ranges::find_if(t, [&](int k) { return at(k, 1); });
    if (m == t.end() || !std::ranges::any_of(t, [&](int k) { return at(k, 0.75); })) continue;
    std::ranges::rotate(t, m);
    if (plan.points[t[1]].y > 1) {
      std::swap(t, plan.triangles.front());
      break;
    }
  }
  std::vector<int> bottom, top;
  for (int k = 0; k < static_cast<int>(plan.points.size()); ++k) {
    const DPoint& p = plan.points[k];
    bottom.push_back(f.node({p.x, p.y, 0}, 0.25));
    top.push_back(thickness(k) > 0 ? f.node({p.x, p.y, thickness(k)}, 0.25) : bottom.back());
  }
  double volume = 0;
  std::map<std::pair<int, int>, int> sides;
  for (const auto& t : plan.triangles) {
    f.shell.faces.push_back({{bottom[t[0]], bottom[t[1]], bottom[t[2]]}, 1, SheetSide::lower});
    f.shell.faces.push_back({{top[t[0]], top[t[2]], top[t[1]]}, 2, SheetSide::upper});
    const DPoint &p = plan.points[t[0]], &q = plan.points[t[1]], &r = plan.points[t[2]];
    const double area = ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / 2;
    volume += area * (thickness(t[0]) + thickness(t[1]) + thickness(t[2])) / 3;
    for (int k = 0; k < 3; ++k) ++sides[{t[k], t[(k + 1) % 3]}];
  }
  for (const auto& [side, count] : sides) {
    if (sides.contains({side.second, side.first})) continue;
    const auto [p, q] = side;
    f.shell.faces.push_back({{bottom[p], top[q], bottom[q]}, 3});
    f.shell.faces.push_back({{bottom[p], top[p], top[q]}, 3});
  }
  // Paired by the wedges of the two parts, the faces at A and at M form one fan each.
  NodeFront3D front(f.context, f.mesh, f.shell, 1, false);
  front.activate();
  for (int k = 0; k < static_cast<int>(plan.points.size()); ++k)
    if (thickness(k) == 0) {
      EXPECT_EQ(front.copies_of(bottom[k]), 1) << plan.points[k].x;
    }
  const RecordingFrontEnd shown;
  const FillResult result = expect_filled(f, volume, "thin side");
  EXPECT_EQ(result.closure, Closure::front);
  EXPECT_EQ(shown.count("CAN'T MATCH PRIOR CELLS"), 0);
}

}  // namespace
}  // namespace quorvex
