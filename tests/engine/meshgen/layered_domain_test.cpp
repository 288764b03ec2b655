#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "tests/engine/meshgen/meshed_domain.h"
#include "tests/support/captured_log.h"
#include "tests/support/region_volumes.h"

namespace quorvex {
namespace {

/// The live joints, edges and faces of a layered domain, and whether they fit together: each
/// live edge is listed by its faces and its joints, each face's edges close up at its joints.
struct DomainCounts {
  int joints = 0, edges = 0, faces = 0;
};

DomainCounts counted(const domain& layered) {
  DomainCounts n;
  for (const Joint& joint : layered.joints) n.joints += joint.live();
  for (int e = 1; e <= layered.edges.size(); ++e) {
    const edge& on = layered.edges[e];
    if (!on.live()) continue;
    ++n.edges;
    EXPECT_FALSE(on.faces.empty()) << e;
    for (int f : on.faces) EXPECT_TRUE(layered.faces[f].edges.find(e)) << e;
    for (int j : {on.joint1, on.joint2}) EXPECT_TRUE(layered.joints[j].edges.find(e)) << e;
  }
  for (int f = 1; f <= layered.faces.size(); ++f) {
    const Face& face = layered.faces[f];
    if (!face.live) continue;
    ++n.faces;
    std::map<int, int> ends;
    for (int e : face.edges) {
      // A feature that ends inside a surface is a slit, bounding it on both sides.
      const edge& on = layered.edges[e];
      const bool slit = face.shape == FaceShape::surface && on.left_patch == on.right_patch &&
                        (on.flags & EdgeFlag::feature);
      const int sides = slit ? 2 : 1;
      ends[on.joint1] += sides;
      ends[on.joint2] += sides;
    }
    for (const auto& [joint, count] : ends) EXPECT_EQ(count % 2, 0) << "face " << f;
    if (face.below) {
      EXPECT_TRUE(layered.regions[face.below].faces.find(f)) << f;
    }
    if (face.above) {
      EXPECT_TRUE(layered.regions[face.above].faces.find(-f)) << f;
    }
  }
  return n;
}

TEST(ExtrudedMesh, TheLayeredDomainHasTheJointsEdgesAndFacesOfTheSolid) {
  const std::string square =
      "  REGION 1 START (0, 0) POINT VALUE(u) = 2 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE";
  struct Case {
    const char* name;
    std::string extrusion;
    DomainCounts expected;
  };
  // The wedge 0 <= z <= x has no thickness at x = 0: its two surfaces share the edge there and
  // its two joints, and no vertical edge stands at them.
  const Case cases[] = {{"cube", "EXTRUSION z = 0, 1", {8, 12, 6}},
                        {"wedge", "EXTRUSION z = 0, x", {6, 9, 5}}};
  for (const Case& c : cases) {
    const MeshedDomain solid(extruded("ngrid = 4", "", c.extrusion, square));
    const domain& layered = *solid.problem.domain;
    const DomainCounts n = counted(layered);
    EXPECT_EQ(n.joints, c.expected.joints) << c.name;
    EXPECT_EQ(n.edges, c.expected.edges) << c.name;
    EXPECT_EQ(n.faces, c.expected.faces) << c.name;
    // A closed surface: joints - edges + faces = 2.
    EXPECT_EQ(n.joints - n.edges + n.faces, 2) << c.name;
    // The mesh's nodes on joints and edges name them, and lie on them.
    const CompMesh& mesh = solid.problem.mesh;
    int on_joints = 0;
    for (int node = 1; node <= mesh.nodes(); ++node) {
      if (!mesh.node_live(node)) continue;
      const DPoint3& p = mesh.POS[node];
      if (mesh.NODEKIND[node] == NodeKind::joint) {
        ++on_joints;
        EXPECT_LT(norm(layered.joints[mesh.NBDID[node]].position - p), 1e-12) << c.name;
        // The plan joint's condition holds at each joint over it, and only there.
        EXPECT_EQ(layered.joint_bc(mesh.NBDID[node], 1) > 0, p.x == 0 && p.y == 0) << c.name;
      } else if (mesh.NODEKIND[node] == NodeKind::edge) {
        const edge& on = layered.edges[mesh.NBDID[node]];
        EXPECT_LT(norm(on.move_dist(on.locate(p)) - p), 1e-9)
            << c.name << " at " << p.x << " " << p.y << " " << p.z;
      }
    }
    EXPECT_EQ(on_joints, c.expected.joints) << c.name;
    if (c.name != std::string("wedge")) continue;
    for (const Joint& joint : layered.joints) {
      EXPECT_EQ(joint.sheets.size(), joint.position.x == 0 ? 2 : 1);
      EXPECT_EQ(joint.edges.size(), 3);
    }
    int shared = 0, verticals = 0;
    for (const edge& on : layered.edges) {
      verticals += on.kind == EdgeKind::vertical;
      if (on.kind != EdgeKind::vertical && on.sheet == 1 && on.sheet_top == 2) {
        ++shared;
        EXPECT_EQ(on.faces.size(), 2);  // the two surfaces
      }
    }
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(verticals, 2);
  }
}

/// Checks that each boundary node of the mesh names a record of the layered domain that it lies
/// on and that bounds every face of the cells about it.
void expect_nodes_name_their_records(const MeshedDomain& meshed, const std::string& name) {
  const domain& layered = *meshed.problem.domain;
  const CompMesh& mesh = meshed.problem.mesh;
  std::set<int> joints_met;
  for (int n = 1; n <= mesh.nodes(); ++n) {
    if (!mesh.node_live(n)) continue;
    const DPoint3& p = mesh.POS[n];
    const int id = mesh.NBDID[n];
    if (mesh.NODEKIND[n] == NodeKind::joint) {
      joints_met.insert(id);
      EXPECT_LT(norm(layered.joints[id].position - p), 1e-9) << name << " node " << n;
    } else if (mesh.NODEKIND[n] == NodeKind::edge) {
      EXPECT_TRUE(layered.edges[id].live()) << name << " node " << n;
      EXPECT_LT(layered.edges[id].edge_distance(p), 1e-9 * layered.size()) << name << " node " << n;
    }
  }
  for (int j = 1; j <= layered.joints.size(); ++j)
    EXPECT_TRUE(!layered.joints[j].live() || joints_met.contains(j)) << name << " joint " << j;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    for (int k = 1; k <= 4; ++k) {
      const int f = mesh.FACETAGS[cell][k];
      if (f <= 0) continue;
      const LVector& edges = layered.faces[f].edges;
      for (int i : kFaceCorners[k]) {
        const int n = mesh.NODIX[cell][i], id = mesh.NBDID[n];
        bool bounds = false;
        switch (mesh.NODEKIND[n]) {
          case NodeKind::face: bounds = id == f; break;
          case NodeKind::edge: bounds = edges.find(id) != 0; break;
          case NodeKind::joint: {
            // A joint of no edge is a node point, or a point where a layer vanishes, which
            // touches the compartments of the face.
            const Joint& joint = layered.joints[id];
            const Face& face = layered.faces[f];
            bounds = joint.edges.empty() &&
                     (joint.is_node_point() || (face.below && joint.regions.find(face.below)) ||
                      (face.above && joint.regions.find(face.above)));
            for (int e : joint.edges) bounds |= edges.find(e) != 0;
            break;
          }
          default: break;
        }
        EXPECT_TRUE(bounds) << name << ": face " << f << ", node " << n << " of kind "
                            << int(mesh.NODEKIND[n]) << " and id " << id;
      }
    }
  }
}

TEST(ExtrudedMesh, LayeredDomainsOfManyShapesHaveTheirJointsEdgesAndFaces) {
  const std::string square =
      "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n";
  const std::string box =
      "  REGION 1 START (-2, -2) LINE TO (2, -2) TO (2, 2) TO (-2, 2) TO CLOSE\n";
  const std::string disc = "START (1, 0) ARC (CENTER = 0, 0) ANGLE = 360\n";
  struct Case {
    const char* name;
    std::string definitions, extrusion, boundaries;
    int joints, edges, verticals, faces;
  };
  // Surfaces that meet have one joint and one edge for all; a layer of no thickness has no
  // vertical edges and no walls. The plan circle has four joints.
  const Case cases[] = {
      {"two layers of two regions", "", "EXTRUSION z = 0, 0.5, 1.5",
       "  REGION 1 START (0, 0) LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\n"
       "  REGION 2 START (1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE",
       18, 33, 12, 20},
      {"sphere", "dome = SPHERE((0, 0, 0), 1)", "EXTRUSION SURFACE z = -dome SURFACE z = dome",
       "  REGION 1 " + disc, 4, 4, 0, 2},
      {"ball in the middle layer", "dome = SPHERE((0, 0, 0), 1)",
       "EXTRUSION SURFACE z = -2 SURFACE z = -dome SURFACE z = dome SURFACE z = 2",
       box + "  LIMITED REGION 2 LAYER 2 " + disc, 16, 24, 8, 13},
      {"lens", "d = 0.3*MAX(0, 1 - x^2 - y^2)", "EXTRUSION z = 0, 1 - d, 1 + d, 2",
       box + "  REGION 2 " + disc, 24, 40, 16, 23},
      {"tube", "", "EXTRUSION z = 0, 2",
       "  REGION 1 " + disc + "  EXCLUDE START (0.5, 0) ARC (CENTER = 0, 0) ANGLE = 360", 16, 24, 8,
       10},
      {"film", "", "EXTRUSION z = 0, 1, 1.001, 2.001", square, 16, 28, 12, 16},
      {"feature", "", "EXTRUSION z = 0, 0.5, 1",
       square + "  LIMITED FEATURE LAYER 2 START (0.2, 0.7) LINE TO (0.8, 0.7)", 16, 24, 10, 12},
      {"node points", "", "EXTRUSION z = 0, 1, 2",
       square + "  NODE POINT (0.37, 0.41, 0.53)\n  NODE POINT (0.61, 0.3)", 16, 20, 8, 11},
      {"contact", "", "EXTRUSION z = 0, 1, 2", "  SURFACE 2 CONTACT(u) = JUMP(u)\n" + square, 12,
       20, 8, 11},
  };
  for (const Case& c : cases) {
    const MeshedDomain solid(extruded("ngrid = 4", c.definitions, c.extrusion, c.boundaries));
    const domain& layered = *solid.problem.domain;
    const DomainCounts n = counted(layered);
    int verticals = 0;
    for (const edge& on : layered.edges) verticals += on.live() && on.kind == EdgeKind::vertical;
    EXPECT_EQ(n.joints, c.joints) << c.name;
    EXPECT_EQ(n.edges, c.edges) << c.name;
    EXPECT_EQ(verticals, c.verticals) << c.name;
    EXPECT_EQ(n.faces, c.faces) << c.name;
    expect_nodes_name_their_records(solid, c.name);
  }
}

TEST(ExtrudedMesh, TheLineWhereALayerBeginsToThinOutInsideARegionIsAnEdge) {
  // A layer thins out to nothing on a strip along one side or on a disc, too small to be "meet
  // inside a region". The faces of the surfaces about it change across a line that is no plan
  // edge, and, across a periodic extrusion, those of the other end change with them.
  const std::string square = "  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE";
  const std::string strip = "  REGION 1 START (0, 0) LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE";
  const struct {
    const char* name;
    const char* select;  ///< fine enough that whole plan triangles lie where the layer is thin
    const char* extrusion;
    std::string boundaries;
    std::vector<int> faces;  ///< on each surface, bottom up
    int lone = 0;            ///< joints of no edge that are no node points
  } cases[] = {
      {"thinning top", "ngrid = 6", "EXTRUSION z = 0, 1, 1 + MAX(0, x - 0.2)", strip, {1, 2, 2}},
      // The line meets a plan edge inside the solid, along which surfaces 2 and 3 coincide on one
      // stretch and not on the other: the edge is cut where they part.
      {"thinning top over two regions",
       "ngrid = 6",
       "EXTRUSION z = 0, 1, 1 + MAX(0, x - 0.2)",
       strip + "\n  REGION 2 START (0, 0.5) LINE TO (2, 0.5) TO (2, 1) TO (0, 1) TO CLOSE",
       {2, 2, 2}},
      {"oblique thinning top across a feature",
       "ngrid = 6",
       "EXTRUSION z = 0, 1, 1 + MAX(0, x - 0.02 - 0.2*y)",
       strip + "\n  FEATURE START (0, 0.5) LINE TO (2, 0.5)",
       {}},
      {"thinning middle",
       "ngrid = 6",
       "EXTRUSION z = 0, 1, 1 + MAX(0, x - 0.3), 4",
       "  REGION 1 START (0, 0) LINE TO (3, 0) TO (3, 1) TO (0, 1) TO CLOSE",
       {1, 2, 2, 1}},
      // Where the layer thins out, along x = 1 from y = 0.9 to 1, the plan edge is an edge of the
      // surfaces above, for the region of the top layer; elsewhere it is none of surface 2, whose
      // faces on its two sides are one.
      {"thinning along part of a plan edge",
       "ngrid = 30",
       "EXTRUSION z = 0, 1, 1 + MAX(0, 0.85 - x, x - 1, ABS(y - 0.975) - 0.075), 3",
       "  REGION 1 START (0, 0) LINE TO (2, 0) TO (2, 2) TO (0, 2) TO CLOSE\n"
       "  LIMITED REGION 2 LAYER 3 START (1, 0) LINE TO (2, 0) TO (2, 2) TO (1, 2) TO CLOSE",
       {1, 2, 3, 2}},
      {"pinched disc",
       "ngrid = 10",
       "EXTRUSION z = 0, 1, 1 + MAX(0, (x - 0.5)^2 + (y - 0.5)^2 - 0.0225)",
       square,
       {1, 2, 2}},
      // The dip is narrower than the plan cells, so that the layer vanishes at one plan point.
      {"vanishing at a point",
       "ngrid = 6",
       "EXTRUSION z = 0, 1, 1 + MAX(0, (x - 0.5)^2 + (y - 0.5)^2 - 0.0144)",
       square,
       {},
       1},
      {"periodic thinning top",
       "ngrid = 6",
       "PERIODIC EXTRUSION z = 0, MIN(2, 1 + 20*MAX(0, x - 0.9)), 2",
       square,
       {2, 2, 2}},
      {"periodic thinning bottom",
       "ngrid = 6",
       "PERIODIC EXTRUSION z = 0, MIN(1, 20*MAX(0, x - 0.05)), 2",
       square,
       {2, 2, 2}},
      // A region of the top layer alone divides the top, and so the bottom too.
      {"periodic with a region in the top layer",
       "ngrid = 6",
       "PERIODIC EXTRUSION z = 0, 1, 2",
       square + "\n  LIMITED REGION 2 LAYER 2 START (0.3, 0.3) LINE TO (0.7, 0.3) TO (0.7, 0.7) TO "
                "(0.3, 0.7) TO CLOSE",
       {2, 2, 2}},
  };
  for (const auto& c : cases) {
    const MeshedDomain solid(extruded(c.select, "", c.extrusion, c.boundaries));
    const domain& layered = *solid.problem.domain;
    counted(layered);
    expect_nodes_name_their_records(solid, c.name);
    int lone = 0;
    for (const Joint& joint : layered.joints)
      lone += joint.live() && joint.edges.empty() && !joint.is_node_point();
    EXPECT_EQ(lone, c.lone) << c.name;
    // Two faces of one surface meet along edges of both.
    const auto share_an_edge = [&layered](int f, int g) {
      for (int e : layered.faces[f].edges)
        if (layered.faces[g].edges.find(e)) return true;
      return false;
    };
    for (int s = 1; s <= static_cast<int>(c.faces.size()); ++s) {
      std::vector<int> on;
      for (int f = 1; f <= layered.faces.size(); ++f) {
        const Face& face = layered.faces[f];
        if (face.shape == FaceShape::surface && face.layer <= s && s <= face.sheet_top)
          on.push_back(f);
      }
      ASSERT_EQ(on.size(), c.faces[s - 1]) << c.name << " surface " << s;
      if (on.size() == 2) {
        EXPECT_TRUE(share_an_edge(on[0], on[1])) << c.name << " surface " << s;
      }
    }
  }
}

TEST(ExtrudedMesh, ABlockLimitedToTheTopLayerLeavesNoEdgeOnTheBottom) {
  const MeshedDomain block(extruded(
      "ngrid = 6", "", "EXTRUSION z = 0, 1, 2",
      "  REGION 1 START (0, 0) LINE TO (2, 0) TO (2, 2) TO (0, 2) TO CLOSE\n"
      "  LIMITED REGION 2 LAYER 2 START (0.5, 0.5) LINE TO (1.5, 0.5) TO (1.5, 1.5) TO (0.5, 1.5) "
      "TO CLOSE"));
  const domain& layered = *block.problem.domain;
  counted(layered);
  // Per surface: the edges of the block, and of the inner region where it is present.
  std::map<int, int> edges_on, inner_on;
  int verticals = 0;
  for (const edge& on : layered.edges) {
    if (!on.live()) continue;
    if (on.kind == EdgeKind::vertical) {
      ++verticals;
      continue;
    }
    ASSERT_EQ(on.sheet, on.sheet_top);
    ++edges_on[on.sheet];
    const DPoint3 middle = on.curve.point(on.length / 2);
    inner_on[on.sheet] += std::max(std::abs(middle.x - 1), std::abs(middle.y - 1)) < 0.75;
  }
  EXPECT_EQ(edges_on[1], 4);
  EXPECT_EQ(inner_on[1], 0);
  // So the bottom is one face, bounded by the block's four edges.
  int bottoms = 0;
  for (const Face& face : layered.faces)
    if (face.live && face.shape == FaceShape::surface && face.layer == 1) {
      ++bottoms;
      EXPECT_EQ(face.edges.size(), 4);
    }
  EXPECT_EQ(bottoms, 1);
  EXPECT_EQ(edges_on[2], 8);
  EXPECT_EQ(edges_on[3], 8);
  // The block's four corners through both layers, the inner region's through the top one.
  EXPECT_EQ(verticals, 4 * 2 + 4);
}

TEST(ExtrudedMesh, ABallLimitedToTheMiddleLayerOfABlock) {
  // Surfaces 2 and 3 are the lower and upper halves of the unit sphere, and coincide at z = 0
  // outside it: the block's middle layer is pinched there.
  double solid_ball = 0;
  for (const bool hollow : {false, true}) {
    const MeshedDomain block(extruded(
        "ngrid = 6", "dome = SPHERE((0, 0, 0), 1)",
        "EXTRUSION SURFACE z = -2 SURFACE z = -dome SURFACE z = dome SURFACE z = 2",
        std::string("  REGION 1 START (-2, -2) LINE TO (2, -2) TO (2, 2) TO (-2, 2) TO CLOSE\n") +
            "  LIMITED REGION 2 LAYER 2 " + (hollow ? "VOID " : "") +
            "START (1, 0) ARC (CENTER = 0, 0) ANGLE = 360"));
    const std::map<int, double> volumes = block.volumes();
    double total = 0;
    for (const auto& [region, volume] : volumes) total += volume;
    const double ball = hollow ? 0 : volumes.at(4);
    if (!hollow) solid_ball = ball;
    std::printf("limited ball%s: ball %.6f, around it %.6f, Euler %d, outer kind in layer 2 %d\n",
                hollow ? " (void)" : "", ball, total - ball, block.euler(),
                static_cast<int>(block.problem.domain->regions[3].kind));
    // The hollow has the same surface triangles as the ball.
    EXPECT_NEAR(total, hollow ? 64 - solid_ball : 64, 1e-9);
    EXPECT_FALSE(volumes.contains(3));
    EXPECT_TRUE(block.problem.domain->regions[3].layervoid);
    // Outside the ball the middle layer has no thickness: its compartment is pinched out.
    EXPECT_EQ(block.problem.domain->regions[3].kind, RegionKind::pinchedreg);
    EXPECT_EQ(block.problem.domain->regions[1].kind, RegionKind::includereg);
    EXPECT_EQ(block.euler(), hollow ? 2 : 1);
  }
}

TEST(ExtrudedMesh, AFaceWhereLayersThinOutHoldsTheConditionsOfEverySurfaceItStandsFor) {
  // Layer 2 has no thickness over region 1 in the first case, where the top surface lies on
  // surface 2; in the second it thins out over a strip too narrow for a patch of its own, so that
  // over one patch surface 2 is partly inside and partly on the outside.
  struct Case {
    const char *name, *extrusion, *regions;
    double (*top)(double x);  // the height of the top surface
  };
  const Case cases[] = {
      {"pinched region", "EXTRUSION z = 0, 1, 1 + MAX(0, x - 1)",
       "  REGION 1 START (0, 0) LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE\n"
       "  REGION 2 START (1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE",
       [](double x) { return 1 + std::max(0.0, x - 1); }},
      {"thin strip", "EXTRUSION z = 0, 0.2, 0.2 + MAX(0, x - 0.08)",
       "  REGION 1 MESH_SPACING = 0.04\n"
       "    START (0, 0) LINE TO (1, 0) TO (1, 0.3) TO (0, 0.3) TO CLOSE",
       [](double x) { return 0.2 + std::max(0.0, x - 0.08); }},
  };
  for (const Case& c : cases) {
    const MeshedDomain solid(extruded("ngrid = 6", "", c.extrusion,
                                      std::string("  SURFACE 1 VALUE(u) = 0\n"
                                                  "  SURFACE 3 VALUE(u) = 1\n") +
                                          c.regions));
    const domain& layered = *solid.problem.domain;
    const CompMesh& mesh = solid.problem.mesh;
    int top = 0, copies = 0, inner = 0;
    for (int f = 1; f <= layered.faces.size(); ++f) {
      const Face& face = layered.faces[f];
      if (face.shape != FaceShape::surface) continue;
      if (face.sheet_top == 3 && !face.above) {
        // On the outside, under the top surface's condition.
        if (!top) top = layered.face_bc(f, 1);
        EXPECT_GT(layered.face_bc(f, 1), 0) << c.name << " face " << f;
        EXPECT_EQ(layered.face_bc(f, 1), top) << c.name << " face " << f;
        copies += face.layer == 2;
      } else if (face.below && face.above) {
        // Between the cells of two layers: no condition.
        ++inner;
        EXPECT_EQ(layered.face_bc(f, 1), 0) << c.name << " face " << f;
      }
    }
    EXPECT_EQ(copies, 1) << c.name;
    EXPECT_GE(inner, 1) << c.name;
    // Every cell face on the top of the solid is under the top's condition, and no cell face
    // inside it has a condition.
    std::map<std::array<int, 3>, int> seen, tag_of;
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell)) continue;
      for (int k = 1; k <= 4; ++k) {
        std::array<int, 3> nodes{};
        for (int i = 0; i < 3; ++i) nodes[i] = mesh.NODIX[cell][kFaceCorners[k][i]];
        std::ranges::sort(nodes);
        ++seen[nodes];
        tag_of[nodes] = mesh.FACETAGS[cell][k];
      }
    }
    int on_top = 0;
    for (const auto& [nodes, count] : seen) {
      const int tag = tag_of[nodes];
      const bool level = std::ranges::all_of(
          nodes, [&](int n) { return std::abs(mesh.POS[n].z - c.top(mesh.POS[n].x)) < 1e-9; });
      if (count == 2) {
        EXPECT_EQ(tag ? layered.face_bc(tag, 1) : 0, 0) << c.name;
      } else if (level) {
        ++on_top;
        EXPECT_EQ(layered.face_bc(tag, 1), top) << c.name;
      }
    }
    EXPECT_GT(on_top, 0) << c.name;
  }
}

TEST(ExtrudedMesh, AnEdgeOfSurfacesThatMeetTakesTheConditionsGivenOnEach) {
  // The wedge 0 <= z <= x has one edge at x = 0 for both surfaces.
  const auto wedge = [](const std::string& conditions) {
    return "TITLE 'wedge'\nCOORDINATES cartesian3\nSELECT ngrid = 4\nVARIABLES u v\n"
           "EQUATIONS\n  u: div(grad(u)) = 0\n  v: div(grad(v)) = 0\nEXTRUSION z = 0, x\n"
           "BOUNDARIES\n  REGION 1 START (0, 1) " +
           conditions + " LINE TO (0, 0) TO (1, 0) TO (1, 1) TO CLOSE";
  };
  const MeshedDomain both(wedge("SURFACE 1 VALUE(u) = 0 SURFACE 2 VALUE(v) = 1"));
  const domain& layered = *both.problem.domain;
  int shared = 0;
  for (int e = 1; e <= layered.edges.size(); ++e) {
    const edge& on = layered.edges[e];
    if (on.kind == EdgeKind::vertical || on.sheet_top != 2 || on.sheet != 1) continue;
    ++shared;
    EXPECT_GT(layered.edge_bc(e, 1), 0);
    EXPECT_GT(layered.edge_bc(e, 2), 0);
  }
  EXPECT_EQ(shared, 1);
  // Two values of one variable there are a conflict.
  const testing_support::CapturedLog quiet;
  const RTException error = testing_support::raised_by(
      [&] { MeshedDomain{wedge("SURFACE 1 VALUE(u) = 0 SURFACE 2 VALUE(u) = 1")}; });
  EXPECT_TRUE(error.message.starts_with("Boundary Condition Conflict!")) << error.message;
}

}  // namespace
}  // namespace quorvex
