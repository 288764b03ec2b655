#include <gtest/gtest.h>

#include <map>

#include "engine/plot/domain_pictures.h"
#include "graphics/opcodes.h"
#include "tests/engine/plot/plot_fixtures.h"

namespace quorvex {
namespace {

/// How often each operation stands in the grid list, and the texts printed.
struct Drawn {
  std::map<Opcode, int> count;
  std::vector<std::string> texts;
  std::vector<int> pens;
};

Drawn drawn(Drawing& drawing) {
  DrawList& list = drawing.lists()[GridList];
  list.swap();
  Drawn result;
  OpReader reader(list.display_words());
  while (const auto op = reader.next()) {
    ++result.count[op->code];
    if (op->code == DLprint) result.texts.push_back(op->text());
    if (op->code == DLpencolorop) result.pens.push_back(op->low(0));
  }
  return result;
}

TEST(DomainPictures, ARectangleIsFourBlackLines) {
  MeshedScript square{R"(variables u equations u: del2(u) = 0
    boundaries region 1 start (0, 0) value(u) = 0 line to (2, 0) to (2, 1) to (0, 1) to close)"};
  Drawing plain;
  plain.select_list(GridList);
  plain.set_window({0, 0, 2, 1}, true);
  plot::show_domain(*square.problem.domain, plain, 0, false);
  const Drawn lines = drawn(plain);
  EXPECT_EQ(lines.count.at(DLline), 4);
  for (int pen : lines.pens) EXPECT_EQ(pen, Palette::black);
  EXPECT_TRUE(lines.texts.empty());

  Drawing labelled;
  labelled.select_list(GridList);
  labelled.set_window({0, 0, 2, 1}, true);
  plot::show_domain(*square.problem.domain, labelled, 0, true);
  const Drawn marks = drawn(labelled);
  EXPECT_EQ(marks.texts, std::vector<std::string>(8, "O")) << "both ends of each edge";
}

TEST(DomainPictures, ARegionFilterDrawsEverySideOfItsCells) {
  MeshedScript square{R"(variables u equations u: del2(u) = 0
    boundaries region 1 start (0, 0) value(u) = 0 line to (1, 0) to (1, 1) to (0, 1) to close)"};
  const CompMesh& mesh = square.problem.mesh;
  LVector colours(mesh.cells());
  colours.fill(1);
  Drawing whole, region;
  whole.select_list(GridList);
  region.select_list(GridList);
  plot::show_status_mesh(mesh, whole, {0, 0, 1, 1}, "X", "Y", colours, false);
  plot::show_region_mesh(mesh, region, square.problem.domain->regions[1], "X", "Y", colours, false);
  int sides = 0, inner = 0;
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    for (int k = 1; k <= 3; ++k) {
      ++sides;
      inner += mesh.NABOR[cell][k] > 0;
    }
  const int curved = mesh.geometry_order() > 1 ? 1 : 0;
  ASSERT_EQ(curved, 0) << "straight sides are single lines";
  // Less the lines of the axes alone.
  const auto axes = [](const DRect& box) {
    Drawing frame;
    frame.select_list(GridList);
    frame.frame_axes(box, {}, true, "X", "Y");
    return drawn(frame).count[DLline];
  };
  const DRect region_box = square.problem.domain->regions[1].box.xy();
  EXPECT_EQ(drawn(region).count[DLline] - axes(region_box), sides);
  EXPECT_EQ(drawn(whole).count[DLline] - axes({0, 0, 1, 1}), sides - inner / 2)
      << "each inner side once";
}

}  // namespace
}  // namespace quorvex
