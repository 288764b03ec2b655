// Regions, paths, conditions and periodic maps: the domain records that a BOUNDARIES section makes.
#include <numbers>

#include "engine/expr/evaluator.h"
#include "tests/engine/script/parsed_script.h"

namespace quorvex {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr char kTwoSurfaces[] =
    "3D Requires at least two surfaces\nin the EXTRUSION section\nThe EXTRUSION section comes "
    "before BOUNDARIES and lists the surfaces from the bottom up: EXTRUSION z = 0, 1";
constexpr char kAppliesToNothing[] =
    "This boundary condition follows the last segment of its region and applies to nothing\n"
    "A condition holds for the segments written after it";
constexpr char kNotMover[] = "Variable is not a Mesh Mover";
constexpr char kMoversOnly[] =
    "\nA speed (VELOCITY or dt) and FREEZE are conditions of a variable that moves the mesh, "
    "declared as xm = MOVE(x); a value that changes in time is VALUE(u) = g, with g a function "
    "of t.";

/// A script around the text of its BOUNDARIES section.
struct Bounded : ParsedScript {
  explicit Bounded(const std::string& boundaries, const std::string& head = "VARIABLES u\n")
      : ParsedScript(head + "BOUNDARIES\n" + boundaries) {}

  DomainSpec& plan() { return problem.domain_spec; }
  int live_edges() { return static_cast<int>(std::ranges::count_if(plan().edges, &edge::live)); }
  /// The condition on variable 1 of an edge, as (kind, constant value).
  std::pair<BcKind, double> condition(int tag, int variable = 1) {
    const int record = plan().conditions->bc_of(tag, variable);
    if (!record) return {BcKind::none, 0};
    const BcRecord& bc = (*plan().conditions)[record];
    return {bc.kind, value(bc.tree)};
  }
  /// The area that a loop encloses, counter-clockwise positive, by its curves.
  double loop_area(int loop) {
    double area = 0;
    for (const int e : plan().loops[loop].edges)
      area += (e > 0 ? 1 : -1) * plan().edges[std::abs(e)].curve.swept_area({});
    return area;
  }
  double region_area(int region) { return loop_area(plan().regions[region].loops[1]); }
  /// The edge of the plan from the one point to the other, in either sense.
  const edge* edge_between(DPoint3 a, DPoint3 b) {
    for (const edge& e : plan().edges) {
      const DPoint3 p = plan().joints[e.joint1].position, q = plan().joints[e.joint2].position;
      if ((norm(p - a) < 1e-9 && norm(q - b) < 1e-9) || (norm(p - b) < 1e-9 && norm(q - a) < 1e-9))
        return &e;
    }
    return nullptr;
  }
};

const std::string kSquare =
    "REGION 1 START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1)"
    " NATURAL(u) = 2 LINE TO (0, 1) TO CLOSE\n";

TEST(Boundaries, ASquareBecomesJointsEdgesALoopAndItsConditions) {
  Bounded parsed{kSquare};
  ASSERT_EQ(parsed.error, "");
  DomainSpec& plan = parsed.plan();
  EXPECT_TRUE(parsed.problem.domain_spec.plan == &plan);
  ASSERT_EQ(plan.regions.size(), 1);
  ASSERT_EQ(plan.joints.size(), 4);
  ASSERT_EQ(plan.edges.size(), 4);
  ASSERT_EQ(plan.regions[1].loops.size(), 1);
  const Loop& loop = plan.loops[plan.regions[1].loops[1]];
  ASSERT_EQ(loop.edges.size(), 4);
  EXPECT_EQ(plan.end_of(loop.edges[4]), plan.start_of(loop.edges[1]));
  EXPECT_EQ(parsed.condition(plan.edges[1].tag), std::pair(BcKind::value, 0.0));
  EXPECT_EQ(parsed.condition(plan.edges[2].tag), std::pair(BcKind::value, 0.0));
  EXPECT_EQ(parsed.condition(plan.edges[3].tag), std::pair(BcKind::natural, 2.0));
  EXPECT_EQ(parsed.condition(plan.edges[4].tag), std::pair(BcKind::natural, 2.0));
  EXPECT_EQ(plan.surface_count(), 1);
  EXPECT_TRUE(parsed.problem.domain_spec.curved == false);
}

TEST(Boundaries, NeighboursShareTheirSideAndARepeatedOutlineIsRefused) {
  const std::string left = "REGION 1 START (1, 0) LINE TO (1, 1) TO (0, 1) TO (0, 0) TO CLOSE\n";
  const std::string right = "REGION 2 START (1, 1) LINE TO (1, 0) TO (2, 0) TO (2, 1) TO CLOSE\n";
  Bounded pair{left + right};
  ASSERT_EQ(pair.error, "");
  EXPECT_EQ(pair.plan().joints.size(), 6);
  EXPECT_EQ(pair.plan().edges.size(), 7);
  // The shared side is run backwards by the second region.
  EXPECT_EQ(pair.plan().loops[2].edges[1], -1);

  const std::string twice =
      "REGION 'a' START (0, 0) LINE TO (1, 0) TO (1, 1) TO CLOSE\n"
      "REGION 'b' START (1, 0) LINE TO (1, 1) TO (0, 0) TO CLOSE\n";
  EXPECT_EQ(Bounded{twice}.error,
            "Region b is a Duplicate of Region a.\nEach distinct region must appear only once.\n"
            "All layer controls should appear in that one region.");
  EXPECT_EQ((Bounded{twice, "SELECT CHECK_DUP_REGIONS = OFF VARIABLES u\n"}.error), "");
  EXPECT_EQ(Bounded{"REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO CLOSE\n"
                    "FEATURE START (0, 0) LINE TO (1, 0) TO (1, 1) TO CLOSE\n"}
                .error,
            "");
}

// Names and numbers find one region each, the first: a second region under either would be left
// out of every integral and plot that names it. A region copied whole is told it is a duplicate.
TEST(Boundaries, ARegionNameOrNumberGivenTwiceIsRefused) {
  const std::string region_a = "REGION 1 'a' START (0, 0) LINE TO (1, 0) TO (1, 1) TO CLOSE\n";
  const std::string first = "BOUNDARIES " + region_a;
  const std::string piece = " START (2, 0) LINE TO (3, 0) TO (3, 1) TO CLOSE";
  expect_refusals({
      {first + "REGION `'a'" + piece, "Region 'a' is given twice"},
      {first + "REGION `'A'" + piece, "Region 'A' is given twice"},
      {first + "REGION `1" + piece, "Region 1 is given twice"},
      {first +
           "EXCLUDE 'b' START (0.2, 0.1) LINE TO (0.5, 0.1) TO (0.5, 0.4) TO CLOSE\nREGION `'b'" +
           piece,
       "Region 'b' is given twice"},
  });
  EXPECT_EQ(Bounded{region_a + piece + "\nREGION 2 'b'" + piece}.error, "");
  // A second hole under a name loses nothing; without a number a region has none to share, and 0
  // is no number.
  const std::string holes =
      "EXCLUDE 'h' START (2.5, 0.1) LINE TO (2.7, 0.1) TO (2.7, 0.3) TO CLOSE\n"
      "EXCLUDE 'h' START (2.75, 0.1) LINE TO (2.9, 0.1) TO (2.9, 0.3) TO CLOSE\n";
  EXPECT_EQ(Bounded{region_a + "REGION 2 'h'" + piece + "\n" + holes}.error, "");
  EXPECT_EQ(Bounded{"REGION 'a' START (0, 0) LINE TO (1, 0) TO (1, 1) TO CLOSE\n"
                    "REGION 'b'" +
                    piece + "\nREGION 0 'c' START (4, 0) LINE TO (5, 0) TO (5, 1) TO CLOSE"}
                .error,
            "");
  EXPECT_EQ(Bounded{region_a + region_a}.error,
            "Region a is a Duplicate of Region a.\nEach distinct region must appear only once.\n"
            "All layer controls should appear in that one region.");
}

TEST(Boundaries, ArcsAreCutByTheirSweepAndEncloseTheirExactArea) {
  Bounded full{"REGION 1 START (2, 0) ARC (CENTER = 0, 0) ANGLE = 360\n"};
  ASSERT_EQ(full.error, "");
  const Loop& circle = full.plan().loops[1];
  ASSERT_EQ(circle.edges.size(), 4);
  EXPECT_EQ(full.plan().end_of(circle.edges[4]), full.plan().start_of(circle.edges[1]));
  EXPECT_NEAR(full.region_area(1), 4 * kPi, 1e-9);
  EXPECT_TRUE(full.plan().curved);
  EXPECT_EQ(Bounded{"REGION 1 START (1, 0) ARC (CENTER = 0, 0) ANGLE = 100 LINE TO CLOSE"}
                .plan()
                .loops[1]
                .edges.size(),
            2);

  // Half discs of radius 1, written four ways, and a quarter turn in radians.
  const std::pair<const char*, double> cases[] = {
      {"START (-1, 0) LINE TO (1, 0) ARC (CENTER = 0, 0) TO (-1, 0)", kPi / 2},
      {"START (-1, 0) LINE TO (1, 0) ARC TO (0, 1) TO (-1, 0)", kPi / 2},
      {"START (-1, 0) LINE TO (1, 0) ARC (RADIUS = 1) TO (-1, 0)", kPi / 2},
      {"START (-1, 0) LINE TO (1, 0) ARC (CENTER = 0, 0) TO (0, 1) TO (-1, 0)", kPi / 2},
      {"START (-1, 0) LINE TO (1, 0) ARC (CENTER = 0, 0) TO (1, 0) TO (0, 1) TO (-1, 0)", kPi / 2},
      {"START (0, 0) LINE TO (1, 0) ARC (CENTER = 0, 0) ANGLE = pi/2 RADIANS LINE TO CLOSE",
       kPi / 4},
      // A turn far below a quarter of a radian is no radian slip.
      {"START (0, 0) LINE TO (1, 0) ARC (CENTER = 0, 0) ANGLE = 1e-10 LINE TO (0, 1) TO CLOSE",
       0.5},
      // An ellipse through (2, 0) and (0, 1) about the origin.
      {"START (0, 0) LINE TO (2, 0) ARC (CENTER = 0, 0) TO (0, 1) LINE TO CLOSE", kPi / 2},
  };
  for (const auto& [path, area] : cases) {
    Bounded parsed{std::string("REGION 1 ") + path};
    ASSERT_EQ(parsed.error, "") << path;
    EXPECT_NEAR(parsed.region_area(1), area, 1e-9) << path;
  }
}

TEST(Boundaries, CornersAreRoundedOrCutAtTheEndOfTheSection) {
  const double r = 0.2;
  const std::pair<const char*, double> cases[] = {
      {"START (0, 0) LINE TO (1, 0) FILLET = 0.2 TO (1, 1) TO (0, 1) TO CLOSE",
       1 - r * r * (1 - kPi / 4)},
      {"START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE FILLET = 0.2",
       1 - r * r * (1 - kPi / 4)},
      {"START (0, 0) LINE TO (1, 0) BEVEL = 0.2 TO (1, 1) TO (0, 1) TO CLOSE", 1 - r * r / 2},
  };
  for (const auto& [path, area] : cases) {
    Bounded parsed{std::string("REGION 1 ") + path};
    ASSERT_EQ(parsed.error, "") << path;
    EXPECT_NEAR(parsed.region_area(1), area, 1e-7) << path;
  }

  // A plate with a half-round end through three points and two rounded corners.
  Bounded plate{
      "REGION 1 START 'rim' (2, 0) ARC TO (3, 1) TO (2, 2)"
      " LINE TO (0, 2) FILLET (0.5) TO (0, 0) FILLET (0.5) TO CLOSE"};
  ASSERT_EQ(plate.error, "");
  EXPECT_NEAR(plate.region_area(1), 4 + kPi / 2 - 2 * 0.25 * (1 - kPi / 4), 1e-7);
  double perimeter = 0;
  for (const int e : plate.plan().loops[plate.plan().find_loop_name("rim")].edges)
    perimeter += plate.plan().edges[std::abs(e)].curve.length();
  EXPECT_NEAR(perimeter, 4 + 1.5 * kPi, 1e-7);
}

TEST(Boundaries, SplinesAndLevelCurvesFollowTheirPoints) {
  Bounded spline{"REGION 1 START (1, 0) SPLINE TO (0, 1) TO (-1, 0) TO (0, -1) TO CLOSE"};
  ASSERT_EQ(spline.error, "");
  const DomainSpec& plan = spline.plan();
  const LVector& pieces = plan.loops[1].edges;
  ASSERT_EQ(pieces.size(), 4);
  // A closed spline runs through its points with a continuous tangent, also where it closes.
  for (int k = 1; k <= 4; ++k) {
    const edge& a = plan.edges[std::abs(pieces[k])];
    const edge& b = plan.edges[std::abs(pieces[k % 4 + 1])];
    EXPECT_EQ(a.kind, EdgeKind::spline);
    EXPECT_LT(norm(a.curve.point(a.curve.length()) - plan.joints[a.joint2].position), 1e-12);
    EXPECT_LT(norm(a.curve.tangent(a.curve.length()) - b.curve.tangent(0)), 1e-9);
  }
  EXPECT_TRUE(plan.curved);

  Bounded half{"REGION 1 START (1, 0) CURVE(x^2 + y^2 = 1) BY (+y) TO (-1, 0) LINE TO CLOSE"};
  ASSERT_EQ(half.error, "");
  // Half a turn is cut into three pieces, each turning by less than a right angle.
  EXPECT_EQ(half.plan().loops[1].edges.size(), 4);
  EXPECT_NEAR(half.region_area(1), kPi / 2, 1e-4);
  Bounded bend{"REGION 1 START (1, 0) CURVE(x^2 + y^2 = 1) BY (+y) TO (0.6, 0.8) LINE TO CLOSE"};
  ASSERT_EQ(bend.error, "");
  EXPECT_EQ(bend.plan().loops[1].edges.size(), 2);

  Bounded list{"REGION 1 START (0, 0) LINE LIST(xs, ys) TO CLOSE",
               "VARIABLES u DEFINITIONS xs = ARRAY(0, 2, 2, 0) ys = ARRAY(0, 0, 1, 1)\n"};
  ASSERT_EQ(list.error, "");
  EXPECT_EQ(list.plan().loops[1].edges.size(), 4);
  EXPECT_NEAR(list.region_area(1), 2, 1e-12);
}

TEST(Boundaries, PathFaultsAreRefusedWhereTheyStand) {
  const std::string head =
      "VARIABLES u DEFINITIONS xs = ARRAY(0, 1, 2) ys = ARRAY(0, 1, 2, 3)\n"
      "BOUNDARIES REGION 1 START (0, 0) ";
  expect_refusals({
      {head + "LINE LIST(xs, `ys)", "ARRAY lengths don't match"},
      {head + "LINE LIST(`u, ys)", "Array Required"},
      {head + "SPLINE TO (1, 0) `FILLET = 0.1 TO (1, 1)", "Illegal in Spline"},
      {"BOUNDARIES REGION 1 START (1, 0) ARC (CENTER = 0, 0) TO (0, 1) TO `(0, -1)",
       "BAD ARC SPECIFICATION"},
      {head + "LINE TO (1, 0) `ARC (RADIUS = 0.1) TO (0, 1)", "BAD ARC SPECIFICATION"},
      // A turn in radians where degrees are counted.
      {"BOUNDARIES REGION 1 START (1, 0) ARC (CENTER = 0, 0) ANGLE `= 2*pi",
       "An ARC ANGLE counts degrees: 6.28319 turns the arc by 6.28319 degrees, not 360."},
      {head + "LINE TO (1, 0) ARC (CENTER = 0, 0) ANGLE `= -pi/2 LINE TO CLOSE",
       "An ARC ANGLE counts degrees: -1.5708 turns the arc by -1.5708 degrees, not -90.\n"
       "Write ANGLE = -90, or put RADIANS after the angle."},
      {head + "CURVE(x^2 + y^2 = 1) BY (+y) TO `(0, 0)",
       "Starting and ending a curve at the same point is ambiguous."},
      {head + "CURVE(x^2 + y^2 = 1) BY (+`u) TO (1, 1)", "Coordinate name required"},
      {head + "LINE TO (1, 0) TO (1, `x)", "A Constant value is required"},
      {"BOUNDARIES REGION 1 `FIXED POINT (0, 0)", "FIXED POINT has been renamed NODE POINT"},
      {"COORDINATES ycylinder BOUNDARIES REGION 1 START (0, 0) LINE TO `(-1, 0)",
       "Negative Radius is Illegal in Cylindrical Geometry."},
      {"COORDINATES cartesian1 BOUNDARIES REGION 1 START (0) LINE TO (1) `TO CLOSE",
       "1D Layout should not retrace to start."},
      {head + "LABEL 'a' LINE TO (1, 0) ENDLABEL 'a' LABEL 'a'", "Duplicate Label"},
      {head + "LINE TO (1, 0) ENDLABEL 'b'", "Label does not exist"},
  });
}

// A hand-typed pi where degrees are counted is warned of, with the line, and the arc made; fewer
// figures, or a plain number of degrees, are taken as they stand.
TEST(Boundaries, AnArcAngleTypedAsAMultipleOfAQuarterPiIsWarnedOf) {
  struct Warnings : JobView {
    void show_warning(Text, Text message) override { shown.push_back(message); }
    std::vector<std::string> shown;
  };
  const struct {
    const char* angle;
    std::string warning;  // empty for none
  } cases[] = {
      {"3.14159",
       "An ARC ANGLE counts degrees: 3.14159 at line 4 turns the arc by 3.14159 degrees, where 180 "
       "may be meant.\nWrite ANGLE = 180, or put RADIANS after the angle, if it is."},
      {"-1.5708",
       "An ARC ANGLE counts degrees: -1.5708 at line 4 turns the arc by -1.5708 "
       "degrees, where -90 may be meant.\nWrite ANGLE = -90, or put RADIANS after the "
       "angle, if it is."},
      {"6.2832",
       "An ARC ANGLE counts degrees: 6.2832 at line 4 turns the arc by 6.2832 degrees, "
       "where 360 may be meant.\nWrite ANGLE = 360, or put RADIANS after the angle, if "
       "it is."},
      {"3.14", ""},
      {"180", ""},
      {"3.14159 RADIANS", ""},
  };
  for (const auto& c : cases) {
    Warnings view;
    ParsedScript::shown_by = &view;
    Bounded parsed{
        std::string("REGION 1 START (0, 0) LINE TO (1, 0)\n ARC (CENTER = 0, 0) ANGLE = ") +
        c.angle + " LINE TO CLOSE"};
    ParsedScript::shown_by = nullptr;
    EXPECT_EQ(parsed.error, "") << c.angle;
    EXPECT_EQ(view.shown,
              c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
        << c.angle;
  }
}

TEST(Boundaries, LabelsNodePointsAndNamedPaths) {
  Bounded parsed{
      "REGION 1 START 'outer' (0, 0) LINE TO (1, 0) LABEL 'right' LINE TO (1, 1)"
      " ENDLABEL 'right' LINE TO (0, 1) TO CLOSE NODE POINT (0.5, 0.5)"};
  ASSERT_EQ(parsed.error, "");
  DomainSpec& plan = parsed.plan();
  EXPECT_EQ(plan.find_loop_name("OUTER"), 1);
  const int right = plan.find_loop_name("right");
  ASSERT_EQ(plan.loops[right].edges.size(), 1);
  EXPECT_EQ(parsed.edge_between({1, 0, 0}, {1, 1, 0}),
            &plan.edges[std::abs(plan.loops[right].edges[1])]);
  EXPECT_EQ(plan.regions[1].loops.size(), 1);
  EXPECT_EQ(plan.joints.back().flags & JointFlag::node_point, JointFlag::node_point);
  EXPECT_EQ(norm(plan.joints.back().position - DPoint3{0.5, 0.5, 0}), 0);
}

TEST(Conditions, HoldFromWhereTheyAreWrittenUntilReplacedOrAPeriodicSegment) {
  Bounded parsed{
      "REGION 1 START (0, 0) VALUE(u) = 1 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE\n"
      "START (0.2, 0.2) LINE TO (0.4, 0.2) NOBC(u) LINE TO (0.4, 0.4)"
      " PERIODIC(x + 1) LINE TO (0.2, 0.4) LINE TO CLOSE"};
  ASSERT_EQ(parsed.error, "");
  const auto on = [&](DPoint3 a, DPoint3 b) {
    const edge* e = parsed.edge_between(a, b);
    EXPECT_TRUE(e);
    return e ? parsed.condition(e->tag) : std::pair(BcKind::freeze, -1.0);
  };
  const std::pair none{BcKind::none, 0.0}, one{BcKind::value, 1.0};
  EXPECT_EQ(on({0, 1, 0}, {0, 0, 0}), one);
  // A later path of the region keeps the condition, until NOBC or a periodic segment.
  EXPECT_EQ(on({0.2, 0.2, 0}, {0.4, 0.2, 0}), one);
  EXPECT_EQ(on({0.4, 0.2, 0}, {0.4, 0.4, 0}), none);
  EXPECT_EQ(on({0.2, 0.4, 0}, {0.2, 0.2, 0}), none);

  DomainSpec& plan = parsed.plan();
  const edge* mapped = parsed.edge_between({0.4, 0.4, 0}, {0.2, 0.4, 0});
  ASSERT_EQ(plan.maps.size(), 1);
  ASSERT_EQ(mapped->maps.size(), 1);
  EXPECT_EQ(plan.joints[mapped->joint1].maps.size(), 1);
  EXPECT_EQ(parsed.edge_between({0.2, 0.4, 0}, {0.2, 0.2, 0})->maps.size(), 0);
  // The transformation is (x + 1, y, z).
  EvaluatorLease evaluator{source_of(parsed.problem)};
  DPoint3 image;
  (*evaluator).eval_vector_at(image, plan.maps[1].transformation.get(), {2, 3, 4});
  EXPECT_EQ(norm(image - DPoint3{3, 3, 4}), 0);
  EXPECT_EQ(plan.maps[1].sign, 1);
}

TEST(Conditions, NeighboursMergeByLevelAndKind) {
  const std::string left = "REGION 1 START (0, 0) LINE TO (1, 0) ";
  const std::string right = "REGION 2 START (1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) ";
  const auto shared = [&](const std::string& a, const std::string& b) {
    Bounded parsed{left + a + " LINE TO (1, 1) NOBC(u) LINE TO (0, 1) TO CLOSE\n" + right + b +
                   " LINE TO CLOSE"};
    if (!parsed.error.empty()) return std::pair(BcKind::none, 0.0);
    return parsed.condition(parsed.edge_between({1, 0, 0}, {1, 1, 0})->tag);
  };
  EXPECT_EQ(shared("NATURAL(u) = 0", "VALUE(u) = 3"), std::pair(BcKind::value, 3.0));
  EXPECT_EQ(shared("VALUE(u) = 3", "NATURAL(u) = 0"), std::pair(BcKind::value, 3.0));
  EXPECT_EQ(shared("NATURAL(u) = 1", "NATURAL(u) = 2"), std::pair(BcKind::natural, 2.0));
  EXPECT_EQ(shared("VALUE(u) = 3", "VALUE(u) = 3"), std::pair(BcKind::value, 3.0));
  Bounded clash{left + "VALUE(u) = 0 LINE TO (1, 1) TO (0, 1) TO CLOSE\n" + right +
                "VALUE(u) = 1 LINE TO CLOSE"};
  EXPECT_EQ(clash.error.substr(0, 28), "Boundary Condition Conflict!");
}

TEST(Conditions, CompositeVariablesGetARecordPerPart) {
  Bounded parsed{
      "REGION 1 START (0, 0) VALUE(c) = COMPLEX(1, 2) VALUE(v) = VECTOR(3, 4)"
      " NATURAL(w[2]) = 5 LINE TO (1, 0) TO (0, 1) TO CLOSE",
      "VARIABLES c = COMPLEX(cr, ci) v = VECTOR(vx, vy) w = ARRAY[2]\n"};
  ASSERT_EQ(parsed.error, "");
  const int tag = parsed.plan().edges[1].tag;
  const std::pair<BcKind, double> expected[] = {{BcKind::value, 1}, {BcKind::value, 2},
                                                {BcKind::value, 3}, {BcKind::value, 4},
                                                {BcKind::none, 0},  {BcKind::natural, 5}};
  for (int column = 1; column <= 6; ++column)
    EXPECT_EQ(parsed.condition(tag, column), expected[column - 1]) << column;
}

TEST(Conditions, PointConditionsBelongToThePointTheyFollow) {
  Bounded parsed{
      "REGION 1 START (0, 0) LINE TO (1, 0) POINT VALUE(u) = 7 POINT LOAD(v) = 2"
      " LINE TO (1, 1) TO CLOSE\n"
      "REGION 2 START (1, 0) POINT VALUE(v) = 4 LINE TO (2, 0) TO (1, 1) TO CLOSE\n"
      "NODE POINT (0.5, 0.2) POINT VALUE(u) = 9",
      "VARIABLES u v\n"};
  ASSERT_EQ(parsed.error, "");
  DomainSpec& plan = parsed.plan();
  const int corner = plan.find_joint({1, 0, 0});
  // The second point condition on v at (1, 0) replaces the first, and leaves that of u.
  EXPECT_EQ(parsed.condition(plan.joints[corner].tag, 1), std::pair(BcKind::point_value, 7.0));
  EXPECT_EQ(parsed.condition(plan.joints[corner].tag, 2), std::pair(BcKind::point_value, 4.0));
  EXPECT_EQ(parsed.condition(plan.joints[plan.find_joint({0, 0, 0})].tag).first, BcKind::none);
  EXPECT_EQ(parsed.condition(plan.joints.back().tag), std::pair(BcKind::point_value, 9.0));
  EXPECT_EQ((*plan.conditions)[plan.conditions->bc_of(plan.joints.back().tag, 1)].level, 3);
}

TEST(Conditions, GroupsSurfacesAndFaultsAreRefusedWhereTheyStand) {
  Bounded grouped{"REGION 1 START (0, 0) USE BC 'wall' LINE TO (1, 0) TO (0, 1) TO CLOSE",
                  "VARIABLES u v BOUNDARY CONDITIONS 'wall': VALUE(u) = 1 NATURAL(v) = 2\n"};
  ASSERT_EQ(grouped.error, "");
  const int tag = grouped.plan().edges[1].tag;
  EXPECT_EQ(grouped.condition(tag, 1), std::pair(BcKind::value, 1.0));
  EXPECT_EQ(grouped.condition(tag, 2), std::pair(BcKind::natural, 2.0));

  Bounded surface{"REGION 1 SURFACE 1 VALUE(u) = 0 START (0, 0) LINE TO (1, 0) TO (0, 1) TO CLOSE"};
  ASSERT_EQ(surface.error, "");
  EXPECT_EQ(surface.condition(surface.plan().regions[1].surfaces[1].tag).first, BcKind::value);
  EXPECT_EQ(surface.plan().edges[1].tag, 0);

  const std::string head =
      "VARIABLES u  w = ARRAY[2]  a = COMPLEX(ar, ai) DEFINITIONS k = 1\nBOUNDARIES REGION 1 ";
  const std::string path = head + "START (0, 0) ";
  expect_refusals({
      {head + "k = 2 `VALUE(u) = 0 START (0, 0)", "Boundary conditions must be placed\ninside"},
      {path + "VALUE(`k) = 0", "The name of a VARIABLE is required"},
      {path + "NATURAL(`v) = 0",
       "The name of a VARIABLE is required\nV is not declared above: the VARIABLES section names "
       "the variables before they are used."},
      {path + "VALUE(u) = `VECTOR(1, 2)", "Scalar value required"},
      {path + "VALUE(a) = `1",
       "Complex value required\nA is complex: a real value g is written COMPLEX(g, 0)."},
      {path + "VALUE(a) = `VECTOR(1, 2)", "Complex value required"},
      {path + "`VALUE(w) = 1", "Cannot generate BC for this variable type"},
      {path + "VALUE(`k[1]) = 1", "Variable Array name required"},
      {path + "`BC(u) u = 1", "This function is not currently supported."},
      {path + "USE BC `'none'", "Undefined BC Group Name"},
      // A speed or a freeze of a variable that does not move the mesh says what it is for.
      {path + "VELOCITY(`u) = 1", std::string(kNotMover) + kMoversOnly},
      {path + "FREEZE(`u)", std::string(kNotMover) + kMoversOnly},
      {path + "POINT VELOCITY(`u) = 1", std::string(kNotMover) + kMoversOnly},
      {path + "`dt(u) = 1", std::string("Illegal Symbol") + kMoversOnly},
      {"VARIABLES u DEFINITIONS p = 1 BOUNDARIES REGION 1 START (0, 0) `dx(u) = 1",
       "Illegal Symbol"},
      {"COORDINATES cartesian1 VARIABLES u BOUNDARIES REGION 1 START (0) `VALUE(u) = 1",
       "1D scripts support only POINT boundary conditions."},
      {path + "PERIODIC(x + 1) MAP(u) = 1 MAP(`u) = 2 LINE TO (1, 0)", "Duplicate Periodic Map"},
      {path + "PERIODIC(x + 1) MAP(`k) = 1 LINE TO (1, 0)", "The name of a VARIABLE is required"},
      // A condition after the last segment of a region, before the next region or the end.
      {path + "LINE TO (1, 0) TO (0, 1) TO CLOSE `NATURAL(u) = 1\nEND", kAppliesToNothing},
      {path + "LINE TO (1, 0) TO (0, 1) TO CLOSE START (2, 0) LINE TO (3, 0) TO (3, 1) TO CLOSE "
              "NOBC(`u)\nEND",
       kAppliesToNothing},
      {path + "ARC (CENTER = 1, 0) ANGLE = 360 `VALUE(u) = 1 REGION 2 START (5, 0) LINE TO (6, 0) "
              "TO (6, 1) TO CLOSE\nEND",
       kAppliesToNothing},
  });
  // Written after one path, a condition holds on the region's next path.
  Bounded later{
      "REGION 1 START (0, 0) LINE TO (1, 0) TO (0, 1) TO CLOSE NATURAL(u) = 1\n"
      "START (2, 0) LINE TO (3, 0) TO (3, 1) TO CLOSE"};
  ASSERT_EQ(later.error, "");
  EXPECT_EQ(later.plan().edges[1].tag, 0);
  EXPECT_EQ(later.condition(later.plan().edges[4].tag).first, BcKind::natural);

  // NEUMANN is a reserved word that no statement uses; the refusal names the condition meant.
  const std::string neumann = ParsedScript{path + "NEUMANN(u) = 0"}.error;
  EXPECT_TRUE(neumann.starts_with("Quorvex grammar does not allow 'NEUMANN' in this location."))
      << neumann;
  EXPECT_TRUE(neumann.ends_with("A flux condition is written NATURAL(u) = value, not NEUMANN.\n"))
      << neumann;
}

TEST(Regions, MeshControlsHoldForWhatFollowsThem) {
  Bounded parsed{
      "REGION 1 START (0, 0) LINE TO (1, 0) MESH_SPACING = 0.1 LINE TO (1, 1)"
      " TO (0, 1) TO CLOSE START (0.2, 0.2) LINE TO (0.4, 0.2) TO (0.3, 0.4) TO CLOSE\n"
      "REGION 2 MESH_DENSITY = 1 + x START (2, 0) LINE TO (3, 0) TO (3, 1) TO CLOSE",
      "VARIABLES u DEFINITIONS MESH_SPACING = 0.5\n"};
  ASSERT_EQ(parsed.error, "");
  DomainSpec& plan = parsed.plan();
  const Vector<MeshSpacing>& controls = parsed.problem.mesh_spacings;
  ASSERT_EQ(controls.size(), 3);
  EXPECT_EQ(controls[1].value, 0.5);
  EXPECT_EQ(controls[2].value, 0.1);
  EXPECT_EQ(controls[3].value, 0);  // not constant
  EXPECT_EQ(controls[3].region, 2);
  EXPECT_EQ(plan.default_spacing, 1);
  EXPECT_EQ(plan.regions[1].spacings, LVector{1});
  EXPECT_EQ(plan.regions[2].spacings, (LVector{1, 3}));
  EXPECT_TRUE(parsed.edge_between({0, 0, 0}, {1, 0, 0})->spacings.empty());
  EXPECT_EQ(parsed.edge_between({1, 0, 0}, {1, 1, 0})->spacings, LVector{2});
  EXPECT_EQ(parsed.edge_between({0.3, 0.4, 0}, {0.2, 0.2, 0})->spacings, LVector{2});
  EXPECT_TRUE(parsed.edge_between({2, 0, 0}, {3, 0, 0})->spacings.empty());
}

TEST(Regions, MaterialsInactiveVariablesAndStagedGeometry) {
  const std::string head =
      "VARIABLES u c = COMPLEX(cr, ci) DEFINITIONS r = 0.1 s = STAGED(0.1, 0.2)\n"
      "MATERIALS 'steel': k = 5\n";
  Bounded parsed{
      "REGION 1 USE MATERIAL 'STEEL' INACTIVE(c) START (0, 0) LINE TO (1, 0)"
      " FILLET = r TO (0, 1) TO CLOSE",
      head};
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.value_of("K", 1), 5);
  EXPECT_EQ(parsed.plan().regions[1].inactive, (LVector{2, 3}));
  EXPECT_FALSE(parsed.problem.controls.stagegrid);
  Bounded staged{"REGION 1 k = 1 START (0, 0) LINE TO (1, 0) FILLET = 2*s TO (0, 1) TO CLOSE",
                 head};
  ASSERT_EQ(staged.error, "");
  EXPECT_TRUE(staged.problem.controls.stagegrid);

  const std::string path = " START (0, 0) LINE TO (1, 0) TO (0, 1) TO CLOSE\n";
  expect_refusals({
      {head + "BOUNDARIES REGION 1 k = 1" + path +
           "`REGION 2 START (5, 0) LINE TO (6, 0) TO (5, 1)",
       "K is undefined in region 2\nProvide a definition in that region,or declare a default "
       "value in Definitions"},
      {head + "BOUNDARIES REGION 1 USE MATERIAL `'iron'", "Undefined Material Name"},
      {head + "BOUNDARIES REGION 1 INACTIVE(u, `r)", "The name of a VARIABLE is required"},
  });
}

const std::string kSolid = "COORDINATES cartesian3 VARIABLES u\nEXTRUSION ";

TEST(Extrusion, SurfacesAndLayersAreListedBottomUp) {
  Bounded statements{
      "REGION 1 START (0, 0) LINE TO (1, 0) TO (0, 1) TO CLOSE",
      kSolid + "SURFACE 'bottom' z = 0 LAYER 'a' SURFACE z = 1 SURFACE 'top' z = 2\n"};
  ASSERT_EQ(statements.error, "");
  DomainSpec& plan = statements.plan();
  EXPECT_EQ(plan.dimension, 3);
  ASSERT_EQ(plan.surface_count(), 3);
  EXPECT_EQ(plan.surface_names, (Vector<std::string>{"bottom", "", "top"}));
  EXPECT_EQ(plan.layer_names, (Vector<std::string>{"a", ""}));
  EXPECT_EQ(plan.layer_count(), 2);

  Bounded list{"REGION 1 START (0, 0) LINE TO (1, 0) TO (0, 1) TO CLOSE",
               kSolid + "z = 0, 1, 'upper' 3\n"};
  ASSERT_EQ(list.error, "");
  EXPECT_EQ(list.plan().surface_count(), 3);
  EXPECT_EQ(list.plan().layer_names, (Vector<std::string>{"", "upper"}));
  EvaluatorLease evaluator{source_of(list.problem)};
  EXPECT_EQ((*evaluator).eval_at_point(list.plan().sheets[3].function.get(), {0.3, 0.1, 4}), 1);
}

TEST(Extrusion, SurfaceFunctionsHaveTheirHeights) {
  Bounded parsed{"REGION 1 START (0, 0) LINE TO (1, 0) TO (0, 1) TO CLOSE",
                 kSolid +
                     "SURFACE z = PLANE((0, 0, 1), (1, 0, 3), (0, 1, 4))"
                     " SURFACE z = SPHERE((0, 0, 0), 2)"
                     " SURFACE z = CYLINDER((0, 0, 0), (1, 0, 0), 1)\n"};
  ASSERT_EQ(parsed.error, "");
  EvaluatorLease evaluator{source_of(parsed.problem)};
  // Each surface is z minus its height.
  const auto height = [&](int surface, double x, double y) {
    return -(*evaluator).eval_at_point(parsed.plan().sheets[surface].function.get(), {x, y, 0});
  };
  EXPECT_NEAR(height(1, 0.5, 2), 1 + 2 * 0.5 + 3 * 2, 1e-14);
  EXPECT_NEAR(height(2, 1, 1), std::sqrt(2), 1e-14);
  EXPECT_NEAR(height(2, 0, 0), 2, 1e-14);
  EXPECT_EQ(height(2, 3, 0), 0);
  EXPECT_NEAR(height(3, 0.5, 0.6), 0.8, 1e-14);
  EXPECT_TRUE(parsed.plan().curved);
}

TEST(Extrusion, LevelsAreCheckedAgainstTheSurfaces) {
  const std::string two = kSolid + "z = 0, 1\nBOUNDARIES ";
  Bounded limited{
      "LIMITED REGION 1 START (0, 0) LINE TO (1, 0) TO (0, 1) TO CLOSE\n"
      "LIMITED REGION 2 LAYER 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO CLOSE\n"
      "REGION 3 SURFACE 2 VALUE(u) = 1 START (0, 0) LINE TO (1, 0) TO (1, -1) TO CLOSE",
      kSolid + "z = 0, 1\n"};
  ASSERT_EQ(limited.error, "");
  DomainSpec& plan = limited.plan();
  EXPECT_FALSE(plan.regions[1].in_layer(1));
  EXPECT_TRUE(plan.regions[2].in_layer(1));
  EXPECT_TRUE(plan.regions[3].in_layer(1));
  EXPECT_EQ(limited.condition(plan.regions[3].surfaces[2].tag).first, BcKind::value);
  EXPECT_EQ(plan.regions[3].surfaces[1].tag, 0);

  expect_refusals({
      {"VARIABLES u `EXTRUSION z = 0, 1",
       "Illegal in 2D Geometry\nAn EXTRUSION makes a solid of three dimensions: write COORDINATES "
       "cartesian3 at the head of the script."},
      {kSolid + "z = 0 `BOUNDARIES", kTwoSurfaces},
      // An EXTRUSION written after the BOUNDARIES comes too late to give them surfaces.
      {"COORDINATES cartesian3 VARIABLES u `BOUNDARIES", kTwoSurfaces},
      {two + "REGION 1 LAYER `2",
       "Bad Layer Number\nThere is no layer 2: the layers are numbered from 1 at the bottom to 1."},
      {two + "REGION 1 SURFACE `3",
       "Bad Layer Number\nThere is no surface 3: the surfaces are numbered from 1 at the bottom to "
       "2."},
      {"VARIABLES u BOUNDARIES REGION 1 LAYER `1",
       "Bad Layer Number\nThere is no layer 1: a problem without an EXTRUSION section has no "
       "layers."},
      {"VARIABLES u BOUNDARIES REGION 1 SURFACE `2",
       "Bad Layer Number\nThere is no surface 2: a problem without an EXTRUSION section has no "
       "surfaces."},
      {two + "REGION 1 LAYER `'none'", "Unknown Layer Name"},
      {two + "REGION 1 SURFACE `'none'", "Unknown Surface Name"},
      {kSolid + "z = 0, `PLANE((0, 0, 0), (1, 1, 0), (1, 1, 1))",
       "PLANE Declaration is Invalid.\nPlane is vertical or points are co-linear."},
      {kSolid + "z = 0, SPHERE((0, 0, 0)`, 0)", "SPHERE declaration is Invalid.\nRadius is zero."},
      {kSolid + "z = 0, CYLINDER((0, 0, 0), (0, 1, 0)`, 0)",
       "CYLINDER declaration is Invalid.\nRadius is zero."},
  });
}

TEST(Conditions, PointConditionsOfCompositesAndOfOneDimension) {
  Bounded complex{
      "REGION 1 START (0, 0) POINT VALUE(c) = COMPLEX(1, 2) LINE TO (1, 0) TO (0, 1)"
      " TO CLOSE",
      "VARIABLES c = COMPLEX(cr, ci)\n"};
  ASSERT_EQ(complex.error, "");
  const int start = complex.plan().joints[complex.plan().find_joint({0, 0, 0})].tag;
  EXPECT_EQ(complex.condition(start, 1), std::pair(BcKind::point_value, 1.0));
  EXPECT_EQ(complex.condition(start, 2), std::pair(BcKind::point_value, 2.0));

  Bounded rod{"REGION 1 START (0) POINT VALUE(u) = 1 LINE TO (2) POINT LOAD(u) = 3",
              "COORDINATES cartesian1 VARIABLES u\n"};
  ASSERT_EQ(rod.error, "");
  const DomainSpec& plan = rod.plan();
  EXPECT_EQ(plan.joints.size(), 2);
  EXPECT_EQ(rod.condition(plan.joints[1].tag), std::pair(BcKind::point_value, 1.0));
  // In one dimension a point load is the natural condition of the end.
  EXPECT_EQ(rod.condition(plan.joints[2].tag), std::pair(BcKind::natural, 3.0));
}

TEST(PeriodicMaps, APointMapBelongsToItsJointAlone) {
  Bounded parsed{
      "REGION 1 START (0, 0) LINE TO (1, 0) POINT ANTIPERIODIC(x - 1) LINE TO (1, 1)"
      " TO CLOSE"};
  ASSERT_EQ(parsed.error, "");
  DomainSpec& plan = parsed.plan();
  ASSERT_EQ(plan.maps.size(), 1);
  EXPECT_TRUE(plan.maps[1].point_map);
  EXPECT_EQ(plan.maps[1].sign, -1);
  const int corner = plan.find_joint({1, 0, 0});
  ASSERT_EQ(plan.maps[1].joint_pairs.size(), 1);
  EXPECT_EQ(plan.maps[1].joint_pairs[1].from, corner);
  EXPECT_EQ(plan.joints[corner].maps, LVector{1});
  for (const edge& e : plan.edges) EXPECT_TRUE(e.maps.empty());
}

TEST(Boundaries, EndlessOrDegenerateShapesAreRefused) {
  expect_refusals({
      {"SELECT ARCBREAK = 0 BOUNDARIES REGION 1 START (1, 0) ARC (CENTER = 0, 0) `ANGLE = 90",
       "ARCBREAK must be positive"},
      {kSolid + "z = 0, `CYLINDER((0, 0, 0), (0, 0, 1), 1)",
       "CYLINDER declaration is Invalid.\nAxis is vertical."},
  });
}

TEST(Extrusion, EdgesCarryWhatHoldsInEachLayerAndOnEachSurface) {
  Bounded parsed{
      "REGION 1 LAYER 1 VOID START (0, 0) VALUE(u) = 1 LINE TO (1, 0)"
      " LAYER 2 NATURAL(u) = 2 MESH_SPACING = 0.1 LINE TO (1, 1)"
      " SURFACE 3 VALUE(u) = 5 LINE TO (0, 1) LAYER 1 MERGE LINE TO CLOSE",
      kSolid + "z = 0, 1, 2\n"};
  ASSERT_EQ(parsed.error, "");
  DomainSpec& plan = parsed.plan();
  EXPECT_TRUE(plan.regions[1].layers[1].is_void);
  EXPECT_FALSE(plan.regions[1].layers[1].merged);
  const auto on = [&](const edge& e, int layer) { return parsed.condition(e.layers[layer].tag); };
  const std::pair<BcKind, double> one{BcKind::value, 1}, two{BcKind::natural, 2};
  const edge& bottom = plan.edges[1];
  const edge& right = plan.edges[2];
  const edge& top = plan.edges[3];
  const edge& left = plan.edges[4];
  EXPECT_EQ(on(bottom, 1), one);
  EXPECT_EQ(on(bottom, 2), one);
  EXPECT_EQ(on(right, 1), one);
  EXPECT_EQ(on(right, 2), two);
  // A layer's own condition stays in force; the selection lasts one segment.
  EXPECT_EQ(on(left, 2), two);
  EXPECT_TRUE(right.layers[2].spacings.find(1));
  EXPECT_TRUE(right.layers[1].spacings.empty());
  EXPECT_EQ(parsed.condition(top.surfaces[3].tag).first, BcKind::value);
  EXPECT_EQ(parsed.condition(left.surfaces[3].tag).first, BcKind::value);
  EXPECT_EQ(right.surfaces[3].tag, 0);
  EXPECT_TRUE(peek(left.layers, 1).merged);
  EXPECT_FALSE(peek(top.layers, 1).merged);
  EXPECT_TRUE(plan.merged_layers);
}

TEST(Extrusion, RegionsAreDescribedLayerByLayer) {
  const std::string head =
      "COORDINATES cartesian3 VARIABLES u v\nMATERIALS 'glass': k = 3\n"
      "EXTRUSION SURFACE 'floor' z = 0 LAYER 'slab' SURFACE z = 1"
      " LAYER 'air' SURFACE 'roof' z = 2\n";
  Bounded parsed{
      "REGION 1 LAYER 'slab' USE MATERIAL 'glass' ALIGN_MESH INACTIVE(v)"
      " LAYER 'air' k = 1 START (0, 0) LINE TO (1, 0) TO (0, 1) TO CLOSE"
      " NODE POINT (0.2, 0.2, 1.5)",
      head};
  ASSERT_EQ(parsed.error, "");
  DomainSpec& plan = parsed.plan();
  const Region& region = plan.regions[1];
  EXPECT_TRUE(region.layers[1].aligned);
  EXPECT_EQ(region.layers[1].inactive, LVector{2});
  EXPECT_TRUE(region.inactive.empty());
  const ParameterRecord& k = parsed.parameter("K");
  EXPECT_EQ(parsed.value(k.layer_region_definitions[1][1]), 3);
  EXPECT_EQ(parsed.value(k.layer_region_definitions[2][1]), 1);
  const Joint& node = plan.joints.back();
  EXPECT_EQ(node.flags & JointFlag::node_point_z, JointFlag::node_point_z);
  EXPECT_EQ(node.position.z, 1.5);

  expect_refusals({{head + "BOUNDARIES `REGION 1 LAYER 'slab' k = 2\n"
                           "  START (0, 0) LINE TO (1, 0) TO (0, 1) TO CLOSE\n",
                    "K is undefined in Region 1 Layer 2 \"air\"\nProvide a definition in that "
                    "region/layer,or declare a default value in Definitions"}});
}

const std::string kBoundedScript = R"(VARIABLES u c = COMPLEX(cr, ci)
DEFINITIONS r = 0.2 xs = ARRAY(3, 4, 4) ys = ARRAY(0, 0, 1) MESH_SPACING = 0.5
MATERIALS 'steel': k = 2
BOUNDARY CONDITIONS 'wall': VALUE(u) = 1 NOBC(c)
BOUNDARIES
  REGION 1 'plate' USE MATERIAL 'steel'
    START 'rim' (0, 0) USE BC 'wall' LINE TO (2, 0) FILLET = r
    LABEL 'side' NATURAL(u) = x LINE TO (2, 1) ENDLABEL 'side'
    ARC (CENTER = 1, 1) TO (0, 1) POINT VALUE(c) = COMPLEX(1, 0) LINE TO CLOSE
    START (0.5, 0.5) PERIODIC(x + 0.5) MAP(u) = u LINE TO (0.7, 0.5)
    CURVE(x^2 + y^2 = 0.74) BY (+y) TO (0.5, 0.7) LINE TO CLOSE BEVEL = 0.01
  REGION 2 k = 3 MESH_DENSITY = 4 START (2, 0) SPLINE TO (3, -0.5) TO (4, 0)
    LINE LIST(xs, ys) TO CLOSE NODE POINT (3.5, 0.2) POINT LOAD(u) = 1
  EXCLUDE START (3.2, 0.1) ARC (CENTER = 3.3, 0.1) ANGLE = 360
END)";

TEST(Boundaries, EveryPrefixOfABoundedScriptParsesOrIsRefusedCleanly) {
  ASSERT_EQ(ParsedScript{kBoundedScript}.error, "");
  for (std::size_t length = 0; length < kBoundedScript.size(); ++length)
    ParsedScript{kBoundedScript.substr(0, length)};
}

}  // namespace
}  // namespace quorvex
