#include "engine/meshgen/front2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace quorvex {
namespace {

/// Adds a closed loop of mesh nodes to the links, in the order given.
void add_loop(CompMesh& mesh, std::vector<BoundaryLink>& links, const std::vector<DPoint3>& loop) {
  const int first = mesh.nodes() + 1;
  for (const DPoint3& p : loop) mesh.new_node(p, 1);
  const int count = static_cast<int>(loop.size());
  for (int k = 0; k < count; ++k) links.push_back({first + k, first + (k + 1) % count});
}

bool left(const DPoint3& a, const DPoint3& b, const DPoint3& c) {
  return cross((b - a).xy(), (c - a).xy()) > 1e-6;
}

/// A ragged ring about the origin, counter-clockwise, or clockwise for a hole.
std::vector<DPoint3> ring(double radius, int count, bool hole, std::mt19937& random) {
  std::uniform_real_distribution<double> wobble(0.75, 1.25);
  std::vector<DPoint3> loop;
  for (int k = 0; k < count; ++k) {
    const double angle = (hole ? -2 : 2) * std::numbers::pi * k / count,
                 r = radius * wobble(random);
    loop.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  return loop;
}

// The one search of a fan must answer as its five separate questions do, in particular for links
// met only by the padded boxes of the proximity checks.
TEST(Front2D, ClearFanAgreesWithItsSeparateQuestions) {
  std::mt19937 random(7);
  CompMesh mesh;
  mesh.set_basis(2, 1, 1);
  std::vector<BoundaryLink> links;
  add_loop(mesh, links, ring(10, 60, false, random));
  add_loop(mesh, links, ring(4, 30, true, random));
  Front2D front(mesh, 1);
  ASSERT_FALSE(front.bifurcate(links));

  std::uniform_real_distribution<double> offset(-2, 2);
  int clear = 0, blocked_by_search = 0;
  for (int p = 0; p < front.size(); ++p) {
    const int A = front[p].previous;
    const Front2D::Node &a = front[A], &tip = front[p], &b = front[tip.next];
    for (int trial = 0; trial < 200; ++trial) {
      const Front2D::Node q{tip.position + DPoint3{offset(random), offset(random)}};
      const bool apart = front.is_free(tip, b, q) && front.is_free(tip, q, a) &&
                         front.validate(b, q, {A, p}) && front.validate(q, tip, {A, p}) &&
                         front.validate(q, a, {A, p});
      ASSERT_EQ(front.fan_is_clear(tip, a, b, q, {A, p}), apart)
          << "tip " << p << " apex " << q.position.x << ", " << q.position.y;
      clear += apart;
      // Counter-clockwise fans that a link blocks: the cases that the search itself decides.
      const DPoint3 &t = tip.position, &r = q.position;
      const bool turns = left(t, b.position, r) && left(b.position, r, t) &&
                         left(t, r, a.position) && left(r, a.position, t);
      blocked_by_search += turns && !apart;
    }
  }
  EXPECT_GT(clear, 100);
  EXPECT_GT(blocked_by_search, 100);
}

}  // namespace
}  // namespace quorvex
