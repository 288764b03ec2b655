#include "tests/engine/analysis/analysed_script.h"

namespace quorvex {
namespace {

constexpr DPoint3 kPoint{1.3, 0.7, 0.4};

TEST(VectorOperators, ObeyTheIdentitiesInEverySystem) {
  const std::pair<std::string, int> systems[] = {
      {"cartesian1", 1}, {"cartesian2", 2}, {"cartesian3", 3}, {"cylinder1", 1}, {"xcylinder", 2},
      {"ycylinder", 2},  {"cylinder3", 3},  {"sphere1", 1},    {"sphere2", 2},   {"sphere3", 3}};
  for (const auto& [system, dimension] : systems) {
    SCOPED_TRACE(system);
    const char* names[] = {"", "('a') definitions b = 0.5 c = 2", "('a','b') definitions c = 2",
                           "('a','b','c') definitions"};
    AnalysedScript script{"coordinates " + system + names[dimension] + R"(
      f = a^2*sin(b)*exp(c) + a*c
      v = vector(a*cos(b) + c^2, a^2*b*c, sin(a*b + c))
      divcurl = div(curl(v))
      curlgrad = curl(grad(f))
      leibniz = div(f*v) - f*div(v) - dot(grad(f), v)
      lagrange = del2(v) - grad(div(v)) + curl(curl(v))
      spin = curl(v))"};
    ASSERT_EQ(script.analyse(), "");
    for (const char* name : {"DIVCURL", "CURLGRAD", "LEIBNIZ"})
      EXPECT_LT(norm(script.at(name, kPoint)), 1e-10) << name;
    // On a sphere only a radial field is the same in all directions.
    if (system != "sphere1") {
      EXPECT_LT(norm(script.at("LAGRANGE", kPoint)), 1e-10);
    }
    EXPECT_GT(norm(script.at("SPIN", kPoint)), 0.1);
  }
}

TEST(VectorOperators, GiveKnownValues) {
  const struct {
    std::string system, expression;
    DPoint3 expected;
  } cases[] = {
      {"cylinder1", "del2(r^2)", {4, 0, 0}},
      {"xcylinder", "del2(r^2 + z^2)", {6, 0, 0}},
      {"cylinder3", "del2(r^2 + r*cos(phi))", {4, 0, 0}},
      {"sphere1", "del2(r^2)", {6, 0, 0}},
      {"sphere2", "del2(r^2 + r*cos(theta))", {6, 0, 0}},
      {"sphere3", "del2(r^2 + r*sin(theta)*sin(phi))", {6, 0, 0}},
      {"ycylinder", "del2(vector(r^2, 0, 0))", {3, 0, 0}},
      {"sphere1", "dot(grad(vector(r, 0, 0)), vector(1, 2, 3))", {1, 2, 3}},
      {"sphere2", "dot(grad(vector(r, 0, 0)), vector(1, 2, 3))", {1, 2, 3}},
      {"sphere3", "dot(grad(vector(r, 0, 0)), vector(1, 2, 3))", {1, 2, 3}},
      {"sphere1", "del2(vector(r, 0, 0))", {0, 0, 0}},
      {"sphere2", "del2(vector(r, 0, 0))", {0, 0, 0}},
      {"sphere3", "del2(vector(r, 0, 0))", {0, 0, 0}},
      {"xcylinder", "del2(vector(0, r^2, 0))", {0, 3, 0}},
      {"sphere2", "div(vector(r*cos(theta)^2, -r*cos(theta)*sin(theta), 0))", {1, 0, 0}},
      {"cartesian2", "curl(x*y^2)", {2 * 1.3 * 0.7, -0.49, 0}},
      {"cartesian2", "dot(vector(1, 2), grad(vector(x*y, y)))", {0.7 + 2 * 1.3, 2, 0}},
      {"cartesian2", "div(if x > 1 then vector(x^2, y) else vector(0, 0))", {3.6, 0, 0}},
      {"cartesian2", "imag(div(complex(1, 2)*grad(complex(x^2, y^2))))", {6, 0, 0}},
  };
  for (const auto& [system, expression, expected] : cases) {
    AnalysedScript script{"coordinates " + system + " definitions f = " + expression};
    ASSERT_EQ(script.analyse(), "") << expression;
    EXPECT_LT(norm(script.at("F", kPoint) - expected), 1e-12) << system << ": " << expression;
  }
}

TEST(Coordinates, ADefaultNameGivesWayToTheScripts) {
  AnalysedScript script{"coordinates cartesian2('z', 'y') definitions f = c3comp(vector(1, 2, 3))"};
  EXPECT_EQ(script.value_of("F"), 3);
}

TEST(Coordinates, APlaneHasAConstantNormal) {
  AnalysedScript script{"coordinates cartesian3 definitions a = 2 flat = z - a*x - 3*y bent = x*x"};
  ProblemContext context{script.problem};
  const TreeVector normal = Modifier::planarize(context, script.parameter("FLAT").definition);
  EXPECT_EQ((std::array{normal[1]->value, normal[2]->value, normal[3]->value}),
            (std::array{-2.0, -3.0, 1.0}));
  EXPECT_THROW(Modifier::planarize(context, script.parameter("BENT").definition), RTException);
}

}  // namespace
}  // namespace quorvex
