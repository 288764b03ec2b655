#include "engine/domain/size_field.h"

#include <numbers>

#include "baselib/geometry/segments.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"

namespace quorvex {
namespace {

/// Stands in for a CELL_LIMIT that is not set.
constexpr double kMostNodes = 1e7;

class BoundarySizes {
 public:
  BoundarySizes(const domain& plan, const SizeControls& controls)
      : plan_(plan), controls_(controls), steps_(plan.edges), owners_(plan.loop_regions()) {}

  std::vector<SizeField::Sample> samples;

  void sample_edge(const edge& e) {
    // No size is allowed anywhere (a negative NGRID): the samples would crowd to the limit first.
    if (!(plan_.max_spacing > 0)) Parse_Error(e.span, "Boundary needs more than CELL_LIMIT nodes");
    sample_edge_sizes(e, controls_.CELL_LIMIT, samples, [&](double s) { return size_on(e, s); });
  }

  void sample_fixed_point(const Joint& joint) {
    const double gap =
        clearance(joint.position, plan_.max_spacing, [](const edge&) { return true; });
    double size = std::max(gap, controls_.MIN_FEATURE);
    for (int region : joint.regions)
      for (const LVector* list : {&joint.spacings, &plan_.regions[region].spacings})
        size = std::min(size, controlled(*list, region, joint.position, joint.span));
    samples.push_back({joint.position, size});
  }

  /// Adds samples where a periodic edge's image asks for less; returns whether there were any.
  bool follow_image(const edge& e, const SizeField& field) {
    const AffineMap& map = e.periodic ? plan_.maps[e.map].forward : plan_.maps[e.map].inverse;
    std::vector<SizeField::Sample> wanted;
    sample_edge_sizes(e, controls_.CELL_LIMIT, wanted,
                      [&](double s) { return field(map(e.move_dist(s))); });
    std::erase_if(wanted, [&](const auto& at) { return at.size > 0.99 * field(at.point); });
    samples.insert(samples.end(), wanted.begin(), wanted.end());
    return !wanted.empty();
  }

 private:
  /// The distance to the nearest edge that `counts`, when that is under the limit.
  template <class Counts>
  double clearance(const DPoint3& point, double limit, Counts counts) const {
    const auto gap = [&](const BoxTree::Item& item) {
      const edge& other = plan_.edges[steps_[item.id].edge];
      const Curve::Sample* ends = &other.curve.table()[steps_[item.id].index];
      return counts(other) ? segment_distance(point, ends[0].point, ends[1].point) : limit;
    };
    return steps_.tree().minimise(point, 1, limit, gap).value;
  }

  double controlled(const LVector& spacings, int region, const DPoint3& point,
                    const TextLoc& span) const {
    double size = INFINITY;
    for (int control : spacings) {
      const double value = controls_.spacing(control, region, point);
      if (!(value > 0)) Parse_Error(span, "Mesh spacing must be positive");
      size = std::min(size, value);
    }
    return size;
  }

  double size_on(const edge& e, double s) const {
    const DPoint3 point = e.curve.point(s);
    const double largest = plan_.max_spacing;
    double size = e.length;
    if (controls_.PROXIMITY && plan_.dimension > 1) {
      const double gap = clearance(point, largest / controls_.ASPECT, [&e](const edge& other) {
        return other.joint1 != e.joint1 && other.joint1 != e.joint2 && other.joint2 != e.joint1 &&
               other.joint2 != e.joint2;
      });
      size = std::min(size, std::max(controls_.ASPECT * gap, controls_.least_proximity * largest));
    }
    size = std::min(std::max(size, controls_.MIN_FEATURE), largest);
    if (const double bending = std::abs(e.curve.curvature(s)); bending > 0)
      size = std::min(size, std::max(controls_.GRIDARC * std::numbers::pi / 180 / bending,
                                     plan_.merge_distance));
    for (int region : e.regions) {
      const auto obey = [&](const LVector& list) {
        size = std::min(size, controlled(list, region, point, e.span));
      };
      obey(e.spacings);
      obey(plan_.regions[region].spacings);
      for (int loop : e.loops)
        if (const Region& owner = peek(plan_.regions, owners_[loop]);
            owner.kind == RegionKind::featurereg)
          obey(owner.spacings);
    }
    return size;
  }

  const domain& plan_;
  const SizeControls& controls_;
  EdgeSteps steps_;
  LVector owners_;
};

}  // namespace

SizeField::SizeField(const std::vector<Sample>& samples, double growth, double cap)
    : samples_(samples), growth_(growth), cap_(cap) {
  std::vector<BoxTree::Item> items;
  for (const Sample& sample : samples)
    if (sample.size < cap) items.push_back({box_around(sample.point), 0, sample.size});
  tree_ = BoxTree{std::move(items)};
}

double SizeField::operator()(const DPoint3& p) const {
  const auto grown = [&](const BoxTree::Item& item) {
    return item.weight + growth_ * box_distance(item.box, p);
  };
  return tree_.minimise(p, growth_, cap_, grown).value;
}

void sample_edge_sizes(const edge& e, int cell_limit, std::vector<SizeField::Sample>& samples,
                       const std::function<double(double)>& size_at) {
  // The samples of one edge are at least a quarter of a size apart.
  const double most =
      static_cast<double>(samples.size()) + 8 + 4 * (cell_limit > 0 ? cell_limit : kMostNodes);
  struct Station {
    double s, size;
  };
  Station here{0, size_at(0)};
  std::vector<Station> ahead{{e.length, size_at(e.length)}};
  const int patch = e.left_patch ? e.left_patch : e.right_patch;
  samples.push_back({e.move_dist(0), here.size, patch});
  while (!ahead.empty()) {
    const double step = ahead.back().s - here.s;
    if (step >= std::min(here.size, ahead.back().size) / 2 && step > 1e-12 * e.length) {
      ahead.push_back({here.s + step / 2, size_at(here.s + step / 2)});
      continue;
    }
    here = ahead.back();
    ahead.pop_back();
    samples.push_back({e.move_dist(here.s), here.size, patch});
    if (static_cast<double>(samples.size()) > most)
      Parse_Error(e.span, "Boundary needs more than CELL_LIMIT nodes");
  }
}

void domain::build_features(const SizeControls& controls) {
  TraceScope trace{"domain::build_features"};
  BoundarySizes sizes{*this, controls};
  for (const edge& e : edges)
    if (e.live()) sizes.sample_edge(e);
  for (const Joint& joint : joints)
    if (joint.live() && joint.edges.empty()) sizes.sample_fixed_point(joint);
  bool changed = true;
  for (int pass = 0; changed; ++pass) {
    size_field = SizeField{sizes.samples, controls.GROW, max_spacing};
    changed = false;
    for (const edge& e : edges)
      if (e.live() && e.map && pass < controls.FEATURE_INDUCTION)
        changed |= sizes.follow_image(e, size_field);
  }
}

}  // namespace quorvex
