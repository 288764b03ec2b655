// The mesh driver of extruded domains: the plan is triangulated once, every surface and sidewall
// is built on that triangulation, and each compartment's closed shell is filled with tetrahedra.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <tuple>

#include "baselib/geometry/segments.h"
#include "baselib/runtime/date_time.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"
#include "engine/analysis/modifier.h"
#include "engine/analysis/problem_context.h"
#include "engine/expr/tree_walks.h"
#include "engine/meshgen/boundary_nodes.h"
#include "engine/meshgen/extrusion/layered_joints.h"
#include "engine/meshgen/extrusion/layered_plan.h"
#include "engine/meshgen/extrusion/mesh_driver3d.h"
#include "engine/meshgen/region_mesher.h"

namespace quorvex {
namespace {

/// The tables of the extrusion over the patches of the plan's layout.
class ExtrusionTables {
 public:
  explicit ExtrusionTables(ProblemMeshing& meshing)
      : meshing_(meshing),
        plan_(meshing.problem.domain_spec),
        surfaces_(plan_.surface_count()),
        regions_(plan_.regions.size()) {}

  int surfaces() const { return surfaces_; }
  int regions() const { return regions_; }

  /// The last region or exclude over the patch that is present in the layer.
  int owner(int layer, int patch) const {
    const LVector& over = plan_.layout.patches[patch].regions;
    for (int k = over.size(); k >= 1; --k) {
      const Region& region = plan_.regions[over[k]];
      if (region.kind != RegionKind::featurereg && region.in_layer(layer)) return over[k];
    }
    return 0;
  }

  /// The last one present on the surface or in a layer beside it: it gives the surface's height
  /// and conditions there.
  int surface_owner(int surface, int patch) const {
    const LVector& over = plan_.layout.patches[patch].regions;
    for (int k = over.size(); k >= 1; --k) {
      const Region& region = plan_.regions[over[k]];
      if (region.kind == RegionKind::featurereg) continue;
      if (region.on_surface(surface) || (surface > 1 && region.in_layer(surface - 1)) ||
          (surface < surfaces_ && region.in_layer(surface)))
        return over[k];
    }
    return over.empty() ? 0 : over[over.size()];
  }

  /// Whether a surface may bend over a patch: not a TABLE, whose second derivatives are not
  /// to be trusted, nor with ZCURVATURE off.
  bool may_bend(int surface, int patch) {
    const int region = surface_owner(surface, patch);
    const auto [it, added] = bends_.try_emplace({surface, region}, false);
    if (added) {
      ProblemContext regional{meshing_.problem, region};
      it->second = meshing_.problem.controls.zcurvature > 0 &&
                   !Modifier::find_table(regional, plan_.sheets[surface].function.get());
    }
    return it->second;
  }

  /// The least radius of curvature of a surface over a point of a patch, from the heights
  /// around it; infinite where it is flat.
  double least_radius(int surface, int patch, const DPoint3& p, double step) {
    const auto f = [&](double dx, double dy) {
      return height(surface, patch, {p.x + dx, p.y + dy, 0});
    };
    const double f0 = f(0, 0), fe = f(step, 0), fw = f(-step, 0), fn = f(0, step), fs = f(0, -step);
    const double fx = (fe - fw) / (2 * step), fy = (fn - fs) / (2 * step);
    const double fxx = (fe - 2 * f0 + fw) / (step * step), fyy = (fn - 2 * f0 + fs) / (step * step);
    const double fxy =
        (f(step, step) - f(step, -step) - f(-step, step) + f(-step, -step)) / (4 * step * step);
    if (!std::isfinite(fx + fy + fxx + fyy + fxy)) return 1e300;
    // The principal curvatures of z = f(x, y) are the eigenvalues of G^-1 B, with the first form
    // G = I + g g^T and the second B = H / sqrt(1 + |g|^2).
    const double w = std::sqrt(1 + fx * fx + fy * fy);
    const double g11 = 1 + fx * fx, g12 = fx * fy, g22 = 1 + fy * fy, det = g11 * g22 - g12 * g12;
    const double b11 = fxx / w, b12 = fxy / w, b22 = fyy / w;
    const double s11 = (g22 * b11 - g12 * b12) / det, s12 = (g22 * b12 - g12 * b22) / det;
    const double s21 = (g11 * b12 - g12 * b11) / det, s22 = (g11 * b22 - g12 * b12) / det;
    const double mean = (s11 + s22) / 2, gauss = s11 * s22 - s12 * s21;
    const double spread = std::sqrt(std::max(0.0, mean * mean - gauss));
    const double most = std::max(std::abs(mean + spread), std::abs(mean - spread));
    return most > 0 ? 1 / most : 1e300;
  }

  /// The mesh controls of a compartment: the region's, the region's in the layer and the
  /// layer's defaults.
  LVector controls(int compartment) const {
    const int layer = (compartment - 1) / regions_ + 1, region = (compartment - 1) % regions_ + 1;
    LVector list = plan_.regions[region].spacings;
    for (int c : peek(plan_.regions[region].layers, layer).spacings) list.push_unique(c);
    for (int c : peek(plan_.layer_spacings, layer)) list.push_unique(c);
    return list;
  }

  /// Numbered (layer - 1) R + r, so that the upper of two has the higher number.
  int compartment_number(int layer, int region) const { return (layer - 1) * regions_ + region; }

  int compartment(int layer, int patch) const {
    const int region = owner(layer, patch);
    if (!region) return 0;
    const Region& record = plan_.regions[region];
    const RegionLevel& level = peek(record.layers, layer);
    if (record.kind != RegionKind::includereg || level.is_void || level.merged) return 0;
    return compartment_number(layer, region);
  }

  double height(int surface, int patch, const DPoint3& point) {
    // A layer MERGEd by its owner has no thickness: its top is its bottom.
    if (surface > 1) {
      const int below = owner(surface - 1, patch);
      if (below && peek(plan_.regions[below].layers, surface - 1).merged)
        return height(surface - 1, patch, point);
    }
    const int region = surface_owner(surface, patch);
    Tree& tree = heights_[{surface, region}];
    if (!tree) {
      ProblemContext regional{meshing_.problem, region};
      tree = Modifier::value_tree(regional, plan_.sheets[surface].function.get());
    }
    // The surface is z - f = 0.
    return -meshing_.evaluator->eval_at_point(tree.get(), {point.x, point.y, 0});
  }

 private:
  ProblemMeshing& meshing_;
  DomainSpec& plan_;
  int surfaces_, regions_;
  std::map<std::pair<int, int>, Tree> heights_;
  std::map<std::pair<int, int>, bool> bends_;
};

/// Stands in a region's list of mesh controls for the bound that the surfaces' curvature sets.
constexpr int kCurvatureBound = -1;

/// The most nodes that the plan's boundary may take, whatever CELL_LIMIT allows. Each plan
/// boundary node stands for some ten plan triangles at the default growth, and each triangle for
/// three tetrahedra in every layer: a million of them make a mesh of tens of millions of cells,
/// which no run holds, and sampling so fine a boundary alone takes minutes and gigabytes.
constexpr int kMostPlanBoundaryNodes = 1'000'000;

/// A point at which the surfaces are sampled over a patch, with the direction into that patch
/// when it lies on the patch's border.
struct PlanSample {
  int patch;
  DPoint3 point, inward;
  int edge = 0;   ///< the plan edge it lies on; 0 inside the patch
  int index = 0;  ///< along that edge, from 0 at its start to 16 at its end
};

/// Visits the samples of the surfaces: 5 points in every stretch of 7 scan lines across each
/// patch, then 17 points along each live edge, once for each patch beside it.
template <class Visit>
void for_each_sample(const DomainSpec& plan, Visit&& visit) {
  for (int p = 1; p <= plan.layout.patches.size(); ++p) {
    DRect3 box{INFINITY, INFINITY, 0, -INFINITY, -INFINITY, 0};
    for (int sense : plan.layout.patches[p].edges) {
      const DRect3 around = plan.edges[std::abs(sense)].curve.box();
      box.xmin = std::min(box.xmin, around.xmin), box.xmax = std::max(box.xmax, around.xmax);
      box.ymin = std::min(box.ymin, around.ymin), box.ymax = std::max(box.ymax, around.ymax);
    }
    for (int line = 1; line <= 7 && box.ymin < box.ymax; ++line) {
      const double y = std::lerp(box.ymin, box.ymax, line / 8.0);
      const auto crossed = plan.layout.crossings(plan.edges, y, INFINITY);
      for (std::size_t k = 0; k + 1 < crossed.size(); ++k) {
        const double from = crossed[k].first, to = crossed[k + 1].first;
        if (!(from < to) || plan.layout.find_patch(plan.edges, {(from + to) / 2, y, 0}) != p)
          continue;
        for (int i = 1; i <= 5; ++i) visit(PlanSample{p, {std::lerp(from, to, i / 6.0), y, 0}, {}});
      }
    }
  }
  for (int e = 1; e <= plan.edges.size(); ++e) {
    const edge& on = plan.edges[e];
    if (!on.live()) continue;
    for (int i = 0; i <= 16; ++i) {
      const double s = on.curve.length() * i / 16;
      const DPoint3 point = on.curve.point(s), along = on.curve.tangent(s);
      const DPoint3 left{-along.y, along.x, 0};
      if (on.left_patch) visit(PlanSample{on.left_patch, point, left, e, i});
      if (on.right_patch) visit(PlanSample{on.right_patch, point, -1.0 * left, e, i});
    }
  }
}

/// The height of a surface at a sample. Where it has no finite value on a patch's border, the
/// point moves into the patch by 1e-15 of `length`, then ten times more each time, up to a
/// millionth.
double sampled_height(ExtrusionTables& tables, int surface, const PlanSample& at, double length) {
  double z = tables.height(surface, at.patch, at.point);
  for (int k = 15; k >= 6 && !std::isfinite(z) && at.edge; --k)
    z = tables.height(surface, at.patch, at.point + length * std::pow(10.0, -k) * at.inward);
  return z;
}

/// The least and the greatest height of the surfaces at their samples, where a region, not an
/// exclude, owns a layer beside them. Empty (low above high) without a region.
std::pair<double, double> height_range(const DomainSpec& plan, ExtrusionTables& tables,
                                       double length) {
  double low = INFINITY, high = -INFINITY;
  const auto owned = [&](int surface, int patch) {
    for (int layer : {surface - 1, surface}) {
      if (layer < 1 || layer >= tables.surfaces()) continue;
      const int owner = tables.owner(layer, patch);
      if (owner && plan.regions[owner].kind != RegionKind::excludereg) return true;
    }
    return false;
  };
  for_each_sample(plan, [&](const PlanSample& at) {
    for (int s = 1; s <= tables.surfaces(); ++s) {
      if (!owned(s, at.patch)) continue;
      const double z = sampled_height(tables, s, at, length);
      if (!std::isfinite(z)) continue;
      low = std::min(low, z);
      high = std::max(high, z);
    }
  });
  return {low, high};
}

/// Where a layer has cells its thickness may not be negative, and it may vanish only along
/// paths, since a pinch-out whose rim is no plan edge cannot be walled off. Judged at the
/// samples, so that the answer does not depend on how finely the plan is divided: a patch that
/// has no thickness at a tenth or more of its inner samples, but not at all its samples, and an
/// edge beside cells that has none at a tenth or more of the 15 inside its ends, but not at all
/// 17, "meet inside a region". A patch or edge without thickness everywhere is pinched out.
void check_layer_thickness(const DomainSpec& plan, ExtrusionTables& tables, double length,
                           double tz) {
  struct Count {
    int inner = 0, thin_inner = 0, all = 0, thin = 0;
    DPoint3 first_thin{};
    void add(bool inside, bool no_thickness, const DPoint3& at) {
      ++all;
      thin += no_thickness;
      if (!inside) return;
      ++inner;
      if (no_thickness && !thin_inner++) first_thin = at;
    }
    bool meets_inside() const { return thin < all && thin_inner > 0 && 10 * thin_inner >= inner; }
  };
  for (int layer = 1; layer < tables.surfaces(); ++layer) {
    // Reported at the upper surface's statement, where the script can be mended.
    const auto fail = [&](const char* what, const DPoint3& at, TextRef more = {}) {
      Parse_Error(
          plan.sheets[layer + 1].span,
          format_text("Surfaces %d and %d %s at (%g,%g)", layer, layer + 1, what, at.x, at.y),
          more);
    };
    std::map<int, Count> patches, edges;
    std::set<std::pair<int, int>> edge_samples;
    int samples = 0, crossed = 0;
    DPoint3 first_crossed{};
    for_each_sample(plan, [&](const PlanSample& at) {
      if (!tables.compartment(layer, at.patch)) return;
      const double t =
          sampled_height(tables, layer + 1, at, length) - sampled_height(tables, layer, at, length);
      if (!std::isfinite(t)) return;
      ++samples;
      if (t < -tz && !crossed++) first_crossed = at.point;
      patches[at.patch].add(!at.edge, t <= tz, at.point);
      // An edge between two patches with cells is counted once, from the first.
      if (at.edge && edge_samples.emplace(at.edge, at.index).second)
        edges[at.edge].add(at.index > 0 && at.index < 16, t <= tz, at.point);
    });
    if (crossed == samples && crossed > 0)
      fail("are crossed", first_crossed,
           format_text("\nSurface %d lies below surface %d everywhere: an EXTRUSION lists its "
                       "surfaces from the bottom up.",
                       layer + 1, layer));
    if (crossed) fail("are crossed", first_crossed);
    for (const auto& counts : {&patches, &edges})
      for (const auto& [place, count] : *counts)
        if (count.meets_inside()) fail("meet inside a region", count.first_thin);
  }
}

/// Visits each layer's thickness at the samples where it has cells and a finite thickness, as
/// `visit`(layer, sample, thickness).
template <class Visit>
void for_each_thickness(const DomainSpec& plan, ExtrusionTables& tables, Visit&& visit) {
  const double length = plan.size();
  for (int layer = 1; layer < tables.surfaces(); ++layer)
    for_each_sample(plan, [&](const PlanSample& at) {
      if (!tables.compartment(layer, at.patch)) return;
      const double t =
          sampled_height(tables, layer + 1, at, length) - sampled_height(tables, layer, at, length);
      if (std::isfinite(t)) visit(layer, at, t);
    });
}

/// The bound on cell size along the plan's edges that the layers beside them set on their own two
/// surfaces: at most ASPECT times a layer's thickness there, but no less than a tenth of the
/// largest cell. A cell much
/// wider than its layer is thick is a sliver. It does not hold where the layer is pinched all
/// along the edge, nor over a patch where the layer is aligned (ALIGN_MESH, a periodic
/// extrusion, or a layer thin and even there: everywhere under half the largest cell and under
/// twice its least thickness, samples on its border included), since the front fills such a
/// layer with sheet links between matching triangles.
std::function<double(int, int, const DPoint3&)> thin_layer_bound(const DomainSpec& plan,
                                                                 ExtrusionTables& tables,
                                                                 double aspect, double tz) {
  const double floor = 0.1 * plan.max_spacing;
  struct Spread {
    double least = INFINITY, most = -INFINITY;
  };
  struct Pinch {
    int thin = 0, all = 0;
  };
  std::map<std::pair<int, int>, Spread> spread;      // by (layer, patch)
  std::map<std::tuple<int, int, int>, Pinch> pinch;  // by (layer, edge, patch)
  for_each_thickness(plan, tables, [&](int layer, const PlanSample& at, double t) {
    Spread& over = spread[{layer, at.patch}];
    over.least = std::min(over.least, t);
    over.most = std::max(over.most, t);
    if (!at.edge) return;
    Pinch& along = pinch[{layer, at.edge, at.patch}];
    ++along.all;
    along.thin += t <= tz;
  });
  const auto aligned = [&](int layer, int patch) {
    if (plan.ALIGN_MESH || plan.extrusion_sign) return true;
    if (const int owner = tables.owner(layer, patch);
        owner && peek(plan.regions[owner].layers, layer).aligned)
      return true;
    const Spread& over = spread[{layer, patch}];
    return over.most < plan.max_spacing / 2 && over.most < 2 * over.least;
  };
  // Per plan edge, the layers and patches beside it whose thickness bounds its sizes.
  std::map<int, std::vector<std::pair<int, int>>> beside;
  for (const auto& [key, along] : pinch) {
    const auto [layer, e, patch] = key;
    if (along.thin == along.all || aligned(layer, patch)) continue;
    beside[e].emplace_back(layer, patch);
  }
  if (beside.empty() || !(aspect > 0)) return {};
  return [&tables, beside = std::move(beside), aspect, floor, tz](int surface, int e,
                                                                  const DPoint3& point) {
    double size = INFINITY;
    const auto found = beside.find(e);
    if (found == beside.end()) return size;
    for (const auto& [layer, patch] : found->second) {
      if (surface != layer && surface != layer + 1) continue;
      const double t = tables.height(layer + 1, patch, point) - tables.height(layer, patch, point);
      if (std::isfinite(t) && t > tz) size = std::min(size, std::max(aspect * t, floor));
    }
    return size;
  };
}

/// The largest thickness of each layer over each patch where it has cells and is a film there:
/// thicker than `tz` somewhere and nowhere thicker than half the largest cell, at its samples.
std::function<double(int, int)> film_thickness(const DomainSpec& plan, ExtrusionTables& tables,
                                               double tz) {
  std::map<std::pair<int, int>, double> most;  // by (layer, patch)
  for_each_thickness(plan, tables, [&](int layer, const PlanSample& at, double t) {
    const auto [found, fresh] = most.try_emplace({layer, at.patch}, t);
    if (!fresh) found->second = std::max(found->second, t);
  });
  std::erase_if(most, [&](const auto& entry) {
    return !(entry.second > tz && entry.second < plan.max_spacing / 2);
  });
  if (most.empty()) return {};
  return [most = std::move(most)](int layer, int patch) {
    const auto found = most.find({layer, patch});
    return found == most.end() ? 0.0 : found->second;
  };
}

/// A periodic plan edge maps its walls onto those of its image only when every surface that
/// bounds cells beside either edge meets the image edge where the map takes it. Judged at the
/// edge's samples, with the tolerance by which the mesh's images are matched; a surface that
/// does not is "no matching image" at the plan point where it fails.
void check_periodic_surfaces(const DomainSpec& plan, ExtrusionTables& tables, double length) {
  // The patch on the side with cells, with the direction into it at a point of the edge.
  const auto beside = [&plan](int e, const DPoint3& point) {
    const edge& on = plan.edges[e];
    const DPoint3 along = on.curve.tangent(on.locate(point));
    const bool left = on.left ? true : on.right ? false : on.left_patch != 0;
    const DPoint3 inward = (left ? 1.0 : -1.0) * DPoint3{-along.y, along.x, 0};
    return std::pair{left ? on.left_patch : on.right_patch, inward};
  };
  const auto bounds_cells = [&tables](int surface, int patch) {
    return (surface > 1 && tables.compartment(surface - 1, patch)) ||
           (surface < tables.surfaces() && tables.compartment(surface, patch));
  };
  for (int e = 1; e <= plan.edges.size(); ++e) {
    const edge& own = plan.edges[e];
    if (!own.live() || !own.periodic || !own.map || !own.image) continue;
    const periodic& map = plan.maps[own.map];
    for (int i = 0; i <= 16; ++i) {
      const DPoint3 point = own.curve.point(own.curve.length() * i / 16);
      const auto [patch, inward] = beside(e, point);
      const DPoint3 mapped = map.forward(point);
      const auto [image_patch, image_inward] = beside(own.image, mapped);
      if (!patch || !image_patch) continue;
      const PlanSample at{patch, point, inward, e, i};
      const PlanSample image_at{image_patch, {mapped.x, mapped.y, 0}, image_inward, own.image, i};
      for (int s = 1; s <= tables.surfaces(); ++s) {
        if (!bounds_cells(s, patch) && !bounds_cells(s, image_patch)) continue;
        const double z = sampled_height(tables, s, at, length);
        const double image_z = sampled_height(tables, s, image_at, length);
        if (!std::isfinite(z) || !std::isfinite(image_z)) continue;
        if (!(std::abs(map.forward({point.x, point.y, z}).z - image_z) <= map.tolerance))
          Parse_Error(
              map.declared_at(own.span),
              format_text("Periodic boundary has no matching image at (%g,%g)", point.x, point.y));
      }
    }
  }
}

/// Whether a plan edge with the same region on both sides must still be an edge of the plan's
/// triangulation: where a later region covers a part of an earlier one, the patches on either
/// side of the earlier one's path may have other owners in some layer or on some surface, or a
/// layer may have thickness over one of them and none over the other, as where a film's rim is
/// that path. A plan triangle across it would carry one patch's heights over both.
std::function<bool(const edge&)> layout_edge_needed(const DomainSpec& plan,
                                                    ExtrusionTables& tables) {
  // Per (layer, patch) with cells: whether the layer has thickness at some sample; sampled only
  // when an edge needs it.
  struct Thickness {
    bool sampled = false;
    std::map<std::pair<int, int>, bool> at;
  };
  auto thick = std::make_shared<Thickness>();
  return [&plan, &tables, thick](const edge& e) {
    const int a = e.left_patch, b = e.right_patch;
    // The plan mesher meshes only what a region fills.
    if (!a || !b || !e.left) return false;
    for (int s = 1; s <= tables.surfaces(); ++s)
      if (tables.surface_owner(s, a) != tables.surface_owner(s, b)) return true;
    for (int l = 1; l < tables.surfaces(); ++l)
      if (tables.owner(l, a) != tables.owner(l, b) ||
          tables.compartment(l, a) != tables.compartment(l, b))
        return true;
    if (!std::exchange(thick->sampled, true)) {
      const double tz = 1e-9 * plan.size();
      for_each_thickness(plan, tables, [&](int layer, const PlanSample& at, double t) {
        thick->at[{layer, at.patch}] |= t > tz;
      });
    }
    const auto has = [&](int layer, int patch) {
      const auto found = thick->at.find({layer, patch});
      return found != thick->at.end() && found->second;
    };
    for (int l = 1; l < tables.surfaces(); ++l)
      if (has(l, a) != has(l, b)) return true;
    return false;
  };
}

/// A NODE POINT given with its height, which lies inside a layer.
struct InnerPoint {
  int joint;
  DPoint3 position;
  int compartment;
};

/// The node points given with a height that lie strictly inside a layer. One within the merge
/// distance of a surface is a node of the plan, and so of that surface. One where no compartment
/// has cells is the script error of a node point outside the domain.
std::vector<InnerPoint> find_inner_points(DomainSpec& plan, ExtrusionTables& tables, double tz) {
  std::vector<InnerPoint> points;
  for (int j = 1; j <= plan.joints.size(); ++j) {
    const Joint& joint = plan.joints[j];
    if (!joint.live() || !(joint.flags & JointFlag::node_point_z) || !joint.edges.empty()) continue;
    const DPoint3& p = joint.position;
    const int patch = plan.layout.find_patch(plan.edges, p);
    int compartment = 0;
    bool on_surface = false;
    for (int s = 1; patch && s <= tables.surfaces() && !on_surface && !compartment; ++s) {
      const double z = tables.height(s, patch, p);
      on_surface = std::abs(p.z - z) <= tz;
      if (s < tables.surfaces() && p.z > z && p.z < tables.height(s + 1, patch, p))
        compartment = tables.compartment(s, patch);
    }
    if (on_surface) continue;
    if (!compartment)
      Parse_Error(joint.span, format_text("Unlinked Node at (%g,%g,%g)!\nIs it Outside Domain?",
                                          p.x, p.y, p.z));
    points.push_back({j, p, compartment});
  }
  return points;
}

/// The size field of the plan's boundaries samples each edge at halvings of its length, down to
/// half the sizes found there. The curvature bound across a sharp crest is far below those sizes,
/// and only within a few of its own sizes of the crest: an edge that the crest crosses anywhere but
/// at such a halving never sees it, and neither do the plan's cells grown from the edge's nodes,
/// though the edges of a plan that the crest crosses at their middles follow it closely. Where a
/// curved surface over a patch beside an edge turns along the edge, from rising to falling or
/// back, the point of the turn is sampled too, when its bound is less than half the size there.
/// Periodic plans are left as they are, since the images of their edges must be divided alike.
void add_crests_across_edges(DomainSpec& plan, ExtrusionTables& tables,
                             const MeshingContext& context, double growth) {
  for (const edge& e : plan.edges)
    if (e.live() && e.map) return;
  const double step = 1e-4 * plan.size();
  std::vector<SizeField::Sample> crests;
  for (const edge& e : plan.edges) {
    if (!e.live() || !(e.length > 4 * step)) continue;
    for (const int patch : {e.left_patch, e.right_patch}) {
      if (!patch) continue;
      const int region = plan.layout.patches[patch].owner;
      if (!region) continue;
      for (int s = 1; s <= tables.surfaces(); ++s) {
        const bool beside = (s > 1 && tables.compartment(s - 1, patch)) ||
                            (s < tables.surfaces() && tables.compartment(s, patch));
        if (!beside || !tables.may_bend(s, patch)) continue;
        // The rise of the surface along the edge about a distance from its start.
        const auto rise = [&](double t) {
          return tables.height(s, patch, e.move_dist(std::min(e.length, t + step))) -
                 tables.height(s, patch, e.move_dist(std::max(0.0, t - step)));
        };
        double from = 2 * step, rise_from = rise(from);
        while (from < e.length - 2 * step) {
          const double to =
              std::min(e.length - 2 * step, from + plan.size_field(e.move_dist(from)) / 4);
          // Sizes that vanish into rounding at a point of the edge, which the plan's boundary
          // then refuses, would stop the walk there.
          if (!(to > from)) break;
          const double rise_to = rise(to);
          if (std::isfinite(rise_from) && std::isfinite(rise_to) && rise_from * rise_to < 0) {
            double low = from, high = to;
            for (int k = 0; k < 60 && high - low > step; ++k) {
              const double middle = (low + high) / 2;
              const double there = rise(middle);
              if (!std::isfinite(there)) break;
              (there * rise_from > 0 ? low : high) = middle;
            }
            const DPoint3 at = e.move_dist((low + high) / 2);
            const double bound = context.spacing(kCurvatureBound, plan.regions[region].base, at);
            if (bound < 0.5 * plan.size_field(at)) crests.push_back({at, bound, patch});
          }
          from = to;
          rise_from = rise_to;
        }
      }
    }
  }
  if (crests.empty()) return;
  std::vector<SizeField::Sample> samples = plan.size_field.samples();
  samples.insert(samples.end(), crests.begin(), crests.end());
  plan.size_field = SizeField{samples, growth, plan.max_spacing};
}

/// The plan's triangulation, with the patch of every triangle and the plan edge of every
/// boundary segment. `size_bound` is left with the bound that the plan's mesh controls and the
/// surfaces' curvature set at a point of a patch, without growth from the boundaries.
PlanTriangulation triangulate_plan(ProblemMeshing& meshing, ExtrusionTables& tables,
                                   CompMesh& plan_mesh,
                                   std::function<double(int, const DPoint3&)>& size_bound) {
  PDEData& problem = meshing.problem;
  DomainSpec& plan = problem.domain_spec;
  // Every surface copies the one triangulation, so it obeys the controls of all of them: of each
  // region on its surfaces and in its layers, and the defaults of surfaces and layers. A control
  // varying in space is taken at the heights of the surfaces that it bounds.
  std::vector<LVector> kept;
  for (Region& region : plan.regions) {
    kept.push_back(region.spacings);
    for (int s = 1; s <= tables.surfaces(); ++s) {
      if (region.on_surface(s))
        for (int c : peek(region.surfaces, s).spacings) region.spacings.push_unique(c);
      for (int c : plan.sheets[s].spacings) region.spacings.push_unique(c);
      if (s == tables.surfaces()) continue;
      if (region.in_layer(s))
        for (int c : peek(region.layers, s).spacings) region.spacings.push_unique(c);
      for (int c : peek(plan.layer_spacings, s)) region.spacings.push_unique(c);
    }
  }
  // So does a plan edge, with its controls on each surface and in each layer.
  std::vector<LVector> kept_edges;
  for (edge& e : plan.edges) {
    kept_edges.push_back(e.spacings);
    for (int s = 1; s <= tables.surfaces(); ++s) {
      for (int c : peek(e.surfaces, s).spacings) e.spacings.push_unique(c);
      if (s < tables.surfaces())
        for (int c : peek(e.layers, s).spacings) e.spacings.push_unique(c);
    }
  }
  // A curved surface is divided finer where it bends: at most CURVATURE (an angle) times its
  // least radius of curvature. That bound takes the place of one more mesh control.
  const double bend = problem.controls.curvature * std::numbers::pi / 180;
  if (bend > 0 && problem.controls.zcurvature > 0)
    for (Region& region : plan.regions) region.spacings.push_unique(kCurvatureBound);
  std::vector<LVector> obeyed;
  for (const Region& region : plan.regions) obeyed.push_back(region.spacings);
  struct Restore {
    DomainSpec& plan;
    std::vector<LVector>& kept;
    std::vector<LVector>& kept_edges;
    ~Restore() {
      for (int r = 1; r <= plan.regions.size(); ++r) plan.regions[r].spacings = kept[r - 1];
      for (int e = 1; e <= plan.edges.size(); ++e) plan.edges[e].spacings = kept_edges[e - 1];
    }
  } restore{plan, kept, kept_edges};
  MeshingContext context = meshing.context;
  context.spacing_varies = [&meshing](int control) {
    return control == kCurvatureBound || meshing.context.spacing_varies(control);
  };
  const double step = 1e-4 * plan.size();
  // Where every surface is a constant height, the differences of heights all vanish and no
  // radius of curvature is finite: the bound is nowhere.
  const bool level = std::ranges::all_of(plan.sheets, [](const Sheet& sheet) {
    return !trees::find_node(sheet.function.get(), [](const TreeNode& node) {
      switch (node.op) {
        case Op::realzero:
        case Op::realval:
        case Op::zcoordop:
        case Op::negateop:
        case Op::addop:
        case Op::subop:
        case Op::mulop:
        case Op::divop: return false;
        default: return true;
      }
    });
  });
  context.spacing = [&meshing, &tables, &plan, bend, step, level](int control, int region,
                                                                  const DPoint3& point) {
    if (control == kCurvatureBound) {
      if (level) return 1e300;
      // The curvature is measured 0.05 hmax inside the patch, since the rim of a dome is no
      // guide: at a point on or near a plan edge, inside each patch beside it, straight away
      // from the edge as far as eight directions tell.
      const double inside = 0.05 * plan.max_spacing;
      double radius = 1e300;
      // Differences are trusted only where halving their step changes little. The radius there;
      // 1e300 where the surface is flat or cannot be differenced, and -1 where the radius changes
      // within the step, so that no step measures it.
      const auto trusted = [&](int s, int patch, const DPoint3& at) {
        const double fine = tables.least_radius(s, patch, at, step);
        if (!(fine < 1e300)) return 1e300;
        const double coarse = tables.least_radius(s, patch, at, 2 * step);
        if (std::abs(fine - coarse) <= 0.05 * fine) return fine;
        return coarse < 1e300 ? -1.0 : 1e300;
      };
      const auto measure = [&](const DPoint3& at, int patch) {
        for (int s = 1; s <= tables.surfaces(); ++s) {
          const bool beside = (s > 1 && tables.compartment(s - 1, patch)) ||
                              (s < tables.surfaces() && tables.compartment(s, patch));
          if (!beside || !tables.may_bend(s, patch)) continue;
          if (const double here = trusted(s, patch, at); here >= 0) {
            radius = std::min(radius, here);
            continue;
          }
          // About the tip of a cone the radius shrinks to nothing, and near it the differences
          // are never trusted: there the radius is at most a trusted one round the point plus the
          // distance to it, from the nearest ring of eight points that has any. Beside a crease
          // between flat parts they are infinite, and so is the radius on it.
          for (double d = 2 * step; d <= 32 * step; d *= 2) {
            double least = 1e300;
            bool any = false;
            for (int k = 0; k < 8; ++k) {
              const double angle = k * std::numbers::pi / 4;
              const DPoint3 q = at + DPoint3{d * std::cos(angle), d * std::sin(angle), 0};
              if (plan.layout.find_patch(plan.edges, q) != patch) continue;
              const double there = trusted(s, patch, q);
              if (there < 0) continue;
              any = true;
              if (there < 1e300) least = std::min(least, there + d);
            }
            if (!any) continue;
            radius = std::min(radius, least);
            break;
          }
        }
      };
      const auto deep_in = [&](const DPoint3& at) {
        const int patch = plan.layout.find_patch(plan.edges, at);
        for (const DPoint3& offset : {DPoint3{inside, 0, 0}, DPoint3{-inside, 0, 0},
                                      DPoint3{0, inside, 0}, DPoint3{0, -inside, 0}})
          if (!patch || plan.layout.find_patch(plan.edges, at + offset) != patch) return 0;
        return patch;
      };
      if (const int patch = deep_in(point)) {
        measure(point, patch);
      } else {
        // Of the points round it, in each patch the one deepest inside: those along the edge
        // would carry the curvature of a crest that crosses the edge far along it, which on a
        // steep surface is a long way.
        const auto depth = [&](const DPoint3& at) {
          const auto gap = [&](const BoxTree::Item& item) {
            const EdgeSteps::Step& step = plan.layout.steps[item.id];
            const Curve::Sample* ends = &plan.edges[step.edge].curve.table()[step.index];
            return segment_distance(at, ends[0].point, ends[1].point);
          };
          return plan.layout.steps.tree().minimise(at, 1, 2 * inside, gap).value;
        };
        std::map<int, std::pair<double, DPoint3>> deepest;
        for (int k = 0; k < 8; ++k) {
          const double angle = k * std::numbers::pi / 4;
          const DPoint3 at = point + DPoint3{inside * std::cos(angle), inside * std::sin(angle), 0};
          const int beside = plan.layout.find_patch(plan.edges, at);
          if (!beside) continue;
          const double below = depth(at);
          const auto [found, added] = deepest.try_emplace(beside, below, at);
          if (!added && below > found->second.first) found->second = {below, at};
        }
        for (const auto& [beside, at] : deepest) measure(at.second, beside);
      }
      return radius < 1e300 ? bend * radius : 1e300;
    }
    if (!meshing.context.spacing_varies(control))
      return meshing.context.spacing(control, region, {});
    const MeshSpacing& statement = meshing.problem.mesh_spacings[control];
    const int patch = plan.layout.find_patch(plan.edges, point);
    int low = 1, high = tables.surfaces();
    if (statement.surface) low = high = statement.surface;
    if (statement.layer) low = statement.layer, high = statement.layer + 1;
    double least = 1e300;
    for (int s = low; s <= high; ++s) {
      const double z = patch ? tables.height(s, patch, point) : 0;
      least = std::min(least, meshing.context.spacing(
                                  control, region, {point.x, point.y, std::isfinite(z) ? z : 0}));
    }
    return least;
  };
  // A region's own controls, as the plan mesher obeys them inside it.
  size_bound = [context, obeyed = std::move(obeyed), &plan](int patch, const DPoint3& point) {
    const int region = patch ? plan.layout.patches[patch].owner : 0;
    double least = plan.max_spacing;
    if (region)
      for (int control : obeyed[region - 1])
        least = std::min(least, context.spacing(control, plan.regions[region].base, point));
    return least;
  };
  SizeControls sizes = context.size_controls(problem.controls.grow3, plan.FEATURE_INDUCTION);
  // Each plan triangle is repeated on every surface and stacked through every layer, so a narrow
  // gap refines the plan less than in a plane: to a tenth of the largest cell, not a hundredth.
  sizes.least_proximity = 0.1;
  sizes.CELL_LIMIT = std::min(sizes.CELL_LIMIT, kMostPlanBoundaryNodes);
  try {
    plan.build_features(sizes);
    if (bend > 0 && problem.controls.zcurvature > 0 && !level)
      add_crests_across_edges(plan, tables, context, sizes.GROW);
    compmesh1d::joint_nodes(plan_mesh);
    compmesh1d::grid_edges(plan_mesh, sizes.CELL_LIMIT);
  } catch (RTException& error) {
    // Where the plan's own bound is the smaller, raising CELL_LIMIT would not help.
    if (sizes.CELL_LIMIT < problem.controls.cell_limit &&
        error.message == "Boundary needs more than CELL_LIMIT nodes")
      error.message += format_text("\nThe plan of an extrusion takes at most %d boundary nodes",
                                   kMostPlanBoundaryNodes);
    throw;
  }
  if (!compmesh2d::newmesh2(context, plan_mesh, problem.title, 1, 1))
    Parse_Error_unlocated("Mesh Generation Failed");
  PlanTriangulation triangulation;
  LVector number(plan_mesh.nodes());
  for (int n = 1; n <= plan_mesh.nodes(); ++n) {
    if (!plan_mesh.node_live(n)) continue;
    number[n] = static_cast<int>(triangulation.points.size());
    triangulation.points.push_back(plan_mesh.POS[n]);
    triangulation.scale.push_back(plan_mesh.SCALE[n]);
    triangulation.joint.push_back(plan_mesh.NODEKIND[n] == NodeKind::joint ? plan_mesh.NBDID[n]
                                                                           : 0);
  }
  for (int c = 1; c <= plan_mesh.cells(); ++c) {
    if (!plan_mesh.cell_live(c)) continue;
    const Row<4>& corners = plan_mesh.NODIX[c];
    DPoint3 centroid{};
    for (int k = 1; k <= 3; ++k) centroid = centroid + plan_mesh.POS[corners[k]] * (1.0 / 3);
    const int patch = plan.layout.find_patch(plan.edges, centroid);
    if (!patch) continue;
    triangulation.triangles.push_back({number[corners[1]], number[corners[2]], number[corners[3]]});
    triangulation.patch.push_back(patch);
  }
  std::vector<int> mesh_node;
  mesh_node.resize(triangulation.points.size());
  for (int n = 1; n <= plan_mesh.nodes(); ++n)
    if (plan_mesh.node_live(n)) mesh_node[number[n]] = n;
  triangulation.edge_of = [&plan_mesh, mesh_node](int a, int b) {
    return plan_mesh.shared_bdid2(mesh_node[a], mesh_node[b]);
  };
  triangulation.halfway = [&plan](int e, const DPoint3& a,
                                  const DPoint3& b) -> std::optional<DPoint3> {
    const edge& on = plan.edges[e];
    if (!on.curved()) return std::nullopt;
    return on.move_dist((on.locate(a) + on.locate(b)) / 2);
  };
  triangulation.plan_edge = [&plan](int e) { return &plan.edges[e]; };
  return triangulation;
}

/// The sizes that the plan's boundaries ask for, on each surface: the samples of the plan's size
/// field lifted onto it, grown at the rate of a surface's mesh over distances in space.
std::vector<SizeField> lifted_sizes(const DomainSpec& plan, ExtrusionTables& tables,
                                    double growth) {
  std::vector<SizeField> fields;
  for (int s = 1; s <= tables.surfaces(); ++s) {
    std::vector<SizeField::Sample> lifted;
    for (const SizeField::Sample& sample : plan.size_field.samples()) {
      const int patch =
          sample.patch ? sample.patch : plan.layout.find_patch(plan.edges, sample.point);
      if (!patch) continue;
      const double z = tables.height(s, patch, sample.point);
      if (std::isfinite(z)) lifted.push_back({{sample.point.x, sample.point.y, z}, sample.size});
    }
    fields.emplace_back(lifted, growth, plan.max_spacing);
  }
  return fields;
}

/// The compartments and faces of the layered domain, and the tags that the script gave them.
void fill_layered_domain(domain& layered, const DomainSpec& plan, const ExtrusionTables& tables,
                         const LayeredMeshing& meshed) {
  for (int layer = 1; layer < tables.surfaces(); ++layer)
    for (int r = 1; r <= tables.regions(); ++r) {
      const Region& base = plan.regions[r];
      const int number = layered.new_region(base.kind, r, layer);
      Region& compartment = layered.regions[number];
      compartment.tag = base.tag;
      compartment.name = base.name;
      compartment.span = base.span;
      compartment.spacings = base.spacings;
      const RegionLevel& level = peek(base.layers, layer);
      for (int s : level.spacings) compartment.spacings.push_unique(s);
      compartment.inactive = base.inactive;
      for (int v : level.inactive) compartment.inactive.push_unique(v);
      compartment.layervoid = !std::ranges::binary_search(meshed.compartments, number);
      if (std::ranges::binary_search(meshed.pinched, number))
        compartment.kind = RegionKind::pinchedreg;
    }
  for (std::size_t k = 0; k < meshed.faces.size(); ++k) {
    const LayeredFace& record = meshed.faces[k];
    const int number = layered.new_face(record.shape);
    Face& face = layered.faces[number];
    face.layer = record.level;
    face.sheet_top = record.top;
    face.base = record.base;
    face.below = meshed.sides[k].below;
    face.above = meshed.sides[k].above;
    if (record.shape == FaceShape::surface) {
      face.base = tables.surface_owner(record.level, record.base);
      face.tag = peek(plan.regions[face.base].surfaces, record.level).tag;
      // A face with no cells of the layers between its surfaces stands for all of them, and
      // takes the conditions given on each: where the top layer thins out, the top's hold.
      const auto layer_of = [&layered](int c) { return c ? layered.regions[c].layer : 0; };
      if (record.top > record.level && layer_of(face.below) < record.level &&
          (!face.above || layer_of(face.above) >= record.top))
        for (int s = record.level + 1; s <= record.top; ++s) {
          const Region& owner = plan.regions[tables.surface_owner(s, record.base)];
          face.tag = plan.conditions->merge_tags(face.tag, peek(owner.surfaces, s).tag, owner.span);
        }
    } else if (record.base) {
      const edge& foot = plan.edges[record.base];
      face.tag = peek(foot.layers, record.level).tag;
      face.loops = foot.loops;
    }
  }
  // A periodic plan edge maps each of its walls onto the wall of its image in the same layer.
  for (int f = 1; f <= layered.faces.size(); ++f) {
    Face& face = layered.faces[f];
    if (face.shape != FaceShape::sidewall || !face.base) continue;
    const edge& foot = plan.edges[face.base];
    if (!foot.map || !foot.image) continue;
    for (int g = 1; g <= layered.faces.size(); ++g) {
      const Face& other = layered.faces[g];
      if (other.shape != FaceShape::sidewall || other.layer != face.layer ||
          other.base != foot.image)
        continue;
      face.periodic = foot.periodic;
      face.map = foot.map;
      face.image = g;
      face.tag = 0;
    }
  }
}

/// Whether some leg of the shells bends by more than BULGEMIN times its length.
bool bends(const CompMesh& mesh, const LayeredMeshing& meshed) {
  for (std::size_t k = 0; k < meshed.curved_leg_points.size(); ++k) {
    const DPoint3 &a = mesh.POS[meshed.curved_leg_ends[2 * k + 1]],
                  &b = mesh.POS[meshed.curved_leg_ends[2 * k + 2]];
    if (norm(meshed.curved_leg_points[k] - (a + b) * 0.5) >= mesh.BULGEMIN * norm(b - a))
      return true;
  }
  return false;
}

/// The target node of each plan point on each surface, as `LayeredMeshing::surface_nodes`, in
/// one list that compression renumbers.
struct SurfaceNodeTable {
  LVector nodes;
  int points = 0;

  explicit SurfaceNodeTable(const LayeredMeshing& meshed) {
    if (!meshed.surface_nodes.empty()) points = int(meshed.surface_nodes.front().size());
    for (const std::vector<int>& surface : meshed.surface_nodes)
      for (int n : surface) nodes.push(n);
  }
  int surfaces() const { return points ? nodes.size() / points : 0; }
  int node(int surface, int point) const { return nodes[(surface - 1) * points + point + 1]; }
};

/// The leg that joins two nodes, or 0.
int leg_between(const CompMesh& mesh, int a, int b) {
  const int cell = a && b ? mesh.shared_cell(a, b) : 0;
  return cell ? mesh.LEGIX[cell][mesh.leg_of_nodes(cell, a, b)] : 0;
}

/// Ties the legs of each side of a stack, as of a film's prism: a bent leg of a surface over a
/// plan segment, the leg of another surface over it and the leg that crosses from one to the
/// other, where vertical legs join the two at both ends. The crossing leg has the mean bend of
/// the other two, and the cells there blend the two curved surfaces across the layer, which fills
/// it exactly. Where they must be flattened, the side flattens alike. Flattened apart, a thin
/// layer's surfaces would be curved unlike each other, and the layer would gain or lose the
/// difference.
FromToPairs stack_ties(const CompMesh& mesh, const SurfaceNodeTable& table, const LVector& bent) {
  FromToPairs ties;
  std::vector<int> point_of(mesh.nodes() + 1, -1);
  for (int s = 1; s <= table.surfaces(); ++s)
    for (int p = 0; p < table.points; ++p)
      if (const int n = table.node(s, p)) point_of[n] = p;
  for (int leg = 1; leg <= mesh.legs(); ++leg) {
    if (!bent[leg]) continue;
    const auto [a, c] = mesh.leg_end_nodes(leg);
    const int p = point_of[a], q = point_of[c];
    if (p < 0 || q < 0 || p == q) continue;
    for (int one = 1; one <= table.surfaces(); ++one) {
      if (table.node(one, p) != a || table.node(one, q) != c) continue;
      for (int other = 1; other <= table.surfaces(); ++other) {
        const int d = table.node(other, p), b = table.node(other, q);
        // Surfaces that meet at an end have no side there.
        if (d == a || b == c || !leg_between(mesh, a, d) || !leg_between(mesh, c, b)) continue;
        const int top = leg_between(mesh, d, b);
        if (!top) continue;
        ties.add(leg, top);
        for (const int crossing : {leg_between(mesh, a, b), leg_between(mesh, d, c)})
          if (crossing) ties.add(leg, crossing);
      }
    }
  }
  return ties;
}

/// Bends the legs that follow a curved edge or surface onto it.
void bend_legs(CompMesh& mesh, const LayeredMeshing& meshed, const SurfaceNodeTable& table) {
  if (mesh.geometry_order() < 2) return;
  std::map<std::pair<int, int>, DPoint3> points;
  for (std::size_t k = 0; k < meshed.curved_leg_points.size(); ++k) {
    const int a = meshed.curved_leg_ends[2 * k + 1], b = meshed.curved_leg_ends[2 * k + 2];
    if (a && b) points[std::minmax(a, b)] = meshed.curved_leg_points[k];
  }
  LVector bent(mesh.legs());
  for (int leg = 1; leg <= mesh.legs(); ++leg) {
    if (!mesh.leg_live(leg)) continue;
    const auto [a, b] = mesh.leg_end_nodes(leg);
    const auto found = points.find(std::minmax(a, b));
    if (found == points.end()) continue;
    mesh.BULGE[leg] = found->second - (mesh.POS[a] + mesh.POS[b]) * 0.5;
    bent[leg] = 1;
  }
  mesh.finish_bulges(stack_ties(mesh, table, bent));
}

/// A periodic extrusion ties the bottom surface to the top by the translation between them, which
/// must be the same everywhere.
void map_extrusion(domain& layered, const CompMesh& mesh, const LayeredMeshing& meshed, int sign) {
  const std::vector<int>& bottom = meshed.surface_nodes.front();
  const std::vector<int>& top = meshed.surface_nodes.back();
  double lift = 0;
  bool first = true;
  for (std::size_t p = 0; p < bottom.size(); ++p) {
    if (!bottom[p] || !top[p]) continue;
    const double step = mesh.POS[top[p]].z - mesh.POS[bottom[p]].z;
    if (first) lift = step;
    first = false;
    if (std::abs(step - lift) > 1e-9 * layered.size())
      Parse_Error_unlocated("Periodic extrusion needs parallel end surfaces");
  }
  const int map = layered.new_periodic();
  periodic& record = layered.maps[map];
  record.sign = sign;
  record.forward.offset = {0, 0, lift};
  record.inverse = record.forward.inverted();
  record.tolerance = layered.fuzz;
  // Each face of the bottom maps onto the face of the top over the same plan triangles; the
  // shells split either end where the other is two faces.
  std::map<int, int> image_of;
  const std::vector<int>& lowest = meshed.triangle_faces.front();
  const std::vector<int>& highest = meshed.triangle_faces.back();
  for (std::size_t t = 0; t < lowest.size(); ++t)
    if (lowest[t] && highest[t]) image_of.try_emplace(lowest[t], highest[t]);
  for (const auto& [f, g] : image_of) {
    Face &face = layered.faces[f], &image = layered.faces[g];
    face.periodic = true;
    face.map = image.map = map;
    face.image = g;
    image.image = f;
    face.tag = image.tag = 0;
  }
}

/// Gives each group of surfaces that need not share triangles its own refinement of the base
/// plan, driven by its own surfaces' sizes. Surfaces stay together where a layer between them
/// thins to nothing anywhere, where one is aligned or a film, and at the ends of a periodic
/// extrusion; the plan stays whole where they all stay together, or where plan edges are
/// periodic.
void split_sheets(const PlanTriangulation& base, PlanTriangulation& refined,
                  const ExtrusionView& view, const DomainSpec& plan, ExtrusionTables& tables,
                  SteepCuts cuts) {
  if (view.periodic_ends || plan.ALIGN_MESH) return;
  for (const edge& e : plan.edges)
    if (e.map) return;
  const int surfaces = view.surfaces;
  std::vector<int> group(surfaces, 0);
  // A layer thinner than the plan's cells somewhere is aligned too: the lifts of two surfaces
  // divided unlike could cross there. Plans cut by their shapes on the surfaces come last, where
  // a steep surface over a thin edge of its layer needs triangles that the flat one cannot share.
  const auto tied = [&](int layer) {
    for (const Region& region : plan.regions)
      if (peek(region.layers, layer).aligned) return true;
    // A film's cells span it from sheet to sheet. Its surfaces divided unlike would leave it as
    // thick as their chords part, under a surface that bends many times its own thickness.
    if (cuts == SteepCuts::surfaces && view.film_thickness)
      for (int patch : refined.patch)
        if (view.film_thickness(layer, patch) > 0) return true;
    for (std::size_t t = 0; t < refined.triangles.size(); ++t)
      for (int p : refined.triangles[t]) {
        const DPoint3& at = refined.points[p];
        const int patch = refined.patch[t];
        if (!(view.height(layer + 1, patch, at) - view.height(layer, patch, at) >
              std::max(view.tz, cuts == SteepCuts::surfaces ? 0.0 : refined.scale[p])))
          return true;
      }
    bool thin = false;
    for_each_sample(plan, [&](const PlanSample& at) {
      const double t = sampled_height(tables, layer + 1, at, plan.size()) -
                       sampled_height(tables, layer, at, plan.size());
      if (std::isfinite(t) && t <= view.tz) thin = true;
    });
    return thin;
  };
  for (int layer = 1; layer < surfaces; ++layer)
    group[layer] = tied(layer) ? group[layer - 1] : group[layer - 1] + 1;
  const int groups = group.back() + 1;
  if (groups == 1) return;
  PlanTriangulation merged = base;
  merged.base_points = static_cast<int>(base.points.size());
  std::vector<PlanTriangulation> own(groups, base);
  std::vector<int> offset(groups);
  for (int g = 0; g < groups; ++g) {
    ExtrusionView masked = view;
    masked.height = [&view, &group, g](int s, int patch, const DPoint3& at) {
      return group[s - 1] == g ? view.height(s, patch, at) : NAN;
    };
    refine_steep_plan(own[g], masked, cuts);
    offset[g] = static_cast<int>(merged.points.size()) - merged.base_points;
    for (std::size_t p = base.points.size(); p < own[g].points.size(); ++p) {
      merged.points.push_back(own[g].points[p]);
      merged.scale.push_back(own[g].scale[p]);
      if (!merged.kind.empty()) merged.kind.push_back(own[g].kind[p]);
      if (!merged.joint.empty()) merged.joint.push_back(own[g].joint[p]);
    }
  }
  // Where every group refines the plan as all the surfaces together do, it stays whole.
  if (std::ranges::all_of(own, [&refined](const PlanTriangulation& sheet) {
        return sheet.triangles == refined.triangles && sheet.points.size() == refined.points.size();
      }))
    return;
  const int n = merged.base_points;
  const auto global = [n, offset](int g, int p) { return p < n ? p : p + offset[g]; };
  for (int g = 0; g < groups; ++g) {
    auto& triangles = merged.sheet_triangles.emplace_back();
    for (auto t : own[g].triangles) {
      for (int& p : t) p = global(g, p);
      triangles.push_back(t);
    }
    merged.sheet_patch.push_back(own[g].patch);
  }
  // Across the layers between sheets no point may lie on both surfaces.
  for (int layer = 1; layer < surfaces; ++layer) {
    if (group[layer] == group[layer - 1]) continue;
    for (int g : {group[layer - 1], group[layer]})
      for (std::size_t t = 0; t < merged.sheet_triangles[g].size(); ++t)
        for (int p : merged.sheet_triangles[g][t]) {
          const DPoint3& at = merged.points[p];
          const int patch = merged.sheet_patch[g][t];
          if (!(std::abs(view.height(layer + 1, patch, at) - view.height(layer, patch, at)) >
                view.tz))
            return;
        }
  }
  merged.surface_sheet = group;
  // A segment between two base points is one of the base plan's, which its sheets may have cut.
  merged.edge_of = [own = std::move(own), offset, n, whole = base.edge_of](int a, int b) {
    if (a < n && b < n) return whole ? whole(a, b) : 0;
    for (std::size_t g = 0; g < own.size(); ++g) {
      const auto local = [&](int p) { return p < n ? p : p - offset[g]; };
      const int la = local(a), lb = local(b);
      const int size = static_cast<int>(own[g].points.size());
      if (la < 0 || lb < 0 || la >= size || lb >= size) continue;
      if (a >= n && la < n) continue;
      if (b >= n && lb < n) continue;
      if (const int e = own[g].edge_of(la, lb)) return e;
    }
    return 0;
  };
  refined = std::move(merged);
}

}  // namespace

void mesher3d::grid3d(ProblemMeshing& meshing, const TransferredMeshes& transfers) {
  TraceScope trace{"mesher3d::grid3d"};
  const std::uint32_t started = elapsed_ms(0);
  PDEData& problem = meshing.problem;
  DomainSpec& plan = problem.domain_spec;
  plan.phoney_sheets();
  ExtrusionTables tables(meshing);
  // A patch that an exclude owns in some layers only is meshed in plan for the others.
  const auto fill = [&tables](int patch) {
    for (int l = 1; l < tables.surfaces(); ++l)
      if (tables.compartment(l, patch)) return tables.owner(l, patch);
    return 0;
  };
  const LVector features = plan.drawn_features();
  plan.build_2d_domain(meshing.domain_context, layout_edge_needed(plan, tables), fill);
  plan.refuse_idle_excludes();
  plan.refuse_features_outside(features);

  auto layered = std::make_unique<domain>();
  layered->short_copy(plan);
  layered->maps = plan.maps;  // the walls of periodic plan edges keep their maps' numbers
  layered->dimension = 3;
  layered->plan = &plan;
  CompMesh& mesh = problem.mesh;
  mesh.domain = layered.get();
  mesh.set_basis(3, 1, 1);
  mesh.images_on = false;
  mesh.face_tags_on = true;

  CompMesh plan_mesh(&plan);
  plan_mesh.set_basis(2, 1, 1);
  plan_mesh.images_on = false;
  // The heights give the z extent, and with it the characteristic length, the largest cell and
  // the z merge distance: the plan is divided for the extrusion as a whole, not for its width.
  if (const auto [low, high] = height_range(plan, tables, plan.size()); low <= high) {
    layered->bounds.min.z = low;
    layered->bounds.max.z = high;
    adjust_bounds(layered->bounds);
    layered->check_bounds();
  }
  plan.set_scales(meshing.domain_context.NGRID, layered->size());

  const double tz = std::max(layered->merge_box.z, 1e-9 * layered->size());
  const std::vector<InnerPoint> inner_points = find_inner_points(plan, tables, tz);
  PlanTriangulation triangulation;
  ExtrusionView view;
  {
    // The points inside a layer are nodes of its volume, not of the plan.
    for (const InnerPoint& point : inner_points) plan.joints[point.joint].flags &= ~JointFlag::live;
    struct Revive {
      DomainSpec& plan;
      const std::vector<InnerPoint>& points;
      ~Revive() {
        for (const InnerPoint& point : points) plan.joints[point.joint].flags |= JointFlag::live;
      }
    } revive{plan, inner_points};
    triangulation = triangulate_plan(meshing, tables, plan_mesh, view.size_bound);
  }

  view.surfaces = tables.surfaces();
  // A thin layer bounds the cells along the plan's edges on its own two surfaces: where those have
  // a plan of their own, the other surfaces keep theirs.
  view.edge_bound = thin_layer_bound(plan, tables, problem.controls.aspect, tz);
  view.surface_sizes = lifted_sizes(plan, tables, problem.controls.grow2);
  view.film_thickness = film_thickness(plan, tables, tz);
  view.regions = tables.regions();
  view.cell_limit = problem.controls.cell_limit;
  view.growth = problem.controls.grow3;
  view.height = [&tables](int s, int patch, const DPoint3& p) {
    return tables.height(s, patch, p);
  };
  view.compartment = [&tables](int l, int patch) { return tables.compartment(l, patch); };
  view.preimage = [&plan](int e, DPoint3& point) {
    const edge& own = plan.edges[e];
    if (!own.map || own.periodic || !own.image) return 0;
    point = plan.maps[own.map].inverse(point);
    return own.image;
  };
  view.feature_wall = [&plan](int layer, int e) {
    if (!(plan.edges[e].flags & EdgeFlag::feature)) return false;
    for (const Region& region : plan.regions) {
      if (region.kind != RegionKind::featurereg || !region.in_layer(layer)) continue;
      for (int loop : region.loops)
        if (plan.loops[loop].edges.find(e) || plan.loops[loop].edges.find(-e)) return true;
    }
    return false;
  };
  std::vector<std::pair<int, int>> inner_nodes;  // (target node, plan joint)
  view.prepare_shell = [&tables, &meshing, &inner_points, &inner_nodes](CompartmentShell& shell,
                                                                        CompMesh& target) {
    for (const InnerPoint& point : inner_points) {
      if (point.compartment != shell.region) continue;
      const int node = target.new_node(point.position, point.joint);
      target.NODEKIND[node] = NodeKind::joint;
      target.SCALE[node] = shell.max_spacing;
      shell.pending.push_back(node);
      inner_nodes.emplace_back(node, point.joint);
    }
    const int region = (shell.region - 1) % tables.regions() + 1;
    std::vector<int> varying;
    for (int control : tables.controls(shell.region)) {
      if (meshing.context.spacing_varies(control))
        varying.push_back(control);
      else
        shell.max_spacing =
            std::min(shell.max_spacing, meshing.context.spacing(control, region, {}));
    }
    if (varying.empty()) return;
    shell.size_limit = [&meshing, varying, region](const DPoint3& point) {
      double least = 1e300;
      for (int control : varying)
        least = std::min(least, meshing.context.spacing(control, region, point));
      return least;
    };
  };
  meshing.context.pictures.domain_outline(plan, view.surfaces, view.height);
  const PlanTriangulation base = triangulation;
  // Where the plan is refined for steep surfaces, cuts where they bend give another plan, which is
  // tried when the first cannot be filled: about a band too steep for halved triangles its points
  // go onto the band's rims.
  const bool on_bends_too = refine_steep_plan(triangulation, view);
  // The nodes of the refined plan may reach a little beyond the heights sampled.
  const auto reach_plan = [&] {
    DRect3 box = layered->bounds.box();
    for (std::size_t t = 0; t < triangulation.triangles.size(); ++t)
      for (int p : triangulation.triangles[t])
        for (int s = 1; s <= tables.surfaces(); ++s) {
          const int patch = triangulation.patch[t];
          if (!(s > 1 && tables.compartment(s - 1, patch)) &&
              !(s < tables.surfaces() && tables.compartment(s, patch)))
            continue;
          const DPoint3& at = triangulation.points[p];
          const double z = tables.height(s, patch, at);
          if (std::isfinite(z)) box.extend({at.x, at.y, z});
        }
    layered->grow_bounds(box);
    view.tz = layered->merge_box.z;
  };
  reach_plan();
  view.periodic_ends = plan.extrusion_sign != 0;
  check_layer_thickness(plan, tables, plan.size(), view.tz);
  check_periodic_surfaces(plan, tables, plan.size());
  PlanTriangulation whole = triangulation;
  DomainHeader unsplit = *layered;
  double unsplit_tz = view.tz;
  // A transferred mesh is read against the faces of the one plan.
  const bool may_import =
      transfers.named_by_script || (transfers.saved && problem.controls.automesh);
  // The sheets' own points, too, may reach beyond the heights sampled.
  const auto split_plan = [&](SteepCuts cuts) {
    if (!may_import) split_sheets(base, triangulation, view, plan, tables, cuts);
    for (std::size_t k = 0; k < triangulation.sheet_triangles.size(); ++k) {
      DRect3 reach = layered->bounds.box();
      for (std::size_t t = 0; t < triangulation.sheet_triangles[k].size(); ++t)
        for (int p : triangulation.sheet_triangles[k][t])
          for (int s = 1; s <= tables.surfaces(); ++s) {
            if (triangulation.surface_sheet[s - 1] != static_cast<int>(k)) continue;
            const int patch = triangulation.sheet_patch[k][t];
            const DPoint3& at = triangulation.points[p];
            const double z = tables.height(s, patch, at);
            if (std::isfinite(z)) reach.extend({at.x, at.y, z});
          }
      layered->grow_bounds(reach);
      view.tz = layered->merge_box.z;
    }
  };
  split_plan(SteepCuts::halves);
  LayeredMeshing meshed;
  const double max_spacing = plan.max_spacing;
  LayeredJointView joint_view;
  joint_view.surfaces = tables.surfaces();
  joint_view.surface_owner = [&tables](int s, int patch) { return tables.surface_owner(s, patch); };
  joint_view.compartment = [&tables](int l, int patch) { return tables.compartment(l, patch); };
  joint_view.feature_on = [&plan](int s, int e) {
    for (const Region& region : plan.regions) {
      if (region.kind != RegionKind::featurereg || !region.on_surface(s)) continue;
      for (int loop : region.loops)
        if (plan.loops[loop].edges.find(e) || plan.loops[loop].edges.find(-e)) return true;
    }
    return false;
  };
  joint_view.tz = view.tz;
  joint_view.periodic_ends = view.periodic_ends;
  std::vector<InnerJoint> inner_joints;
  for (const InnerPoint& point : inner_points)
    inner_joints.push_back({point.joint, point.compartment});
  // A transferred mesh only needs the faces of the layered domain, and a saved one is compared
  // with them, so they are found first from the shells alone.
  CompMesh scratch(layered.get());
  scratch.set_basis(3, 1, 1);
  bool imported = false;
  if (may_import) {
    if (!mesh_layers(meshing.context, triangulation, view, max_spacing, false, scratch, meshed))
      Parse_Error_unlocated("Mesh Generation Failed");
    if (meshed.compartments.empty()) plan.refuse_empty();
    join_surface_faces(meshed, plan, triangulation, joint_view, scratch);
    fill_layered_domain(*layered, plan, tables, meshed);
    add_layered_joints(*layered, plan, triangulation, meshed, joint_view, scratch, inner_joints);
    // The saved mesh is read against the layered domain, and the problem keeps its plan until
    // the mesh is settled.
    struct DomainSwap {
      PDEData& problem;
      domain* kept;
      ~DomainSwap() { problem.domain = kept; }
    } swap{problem, problem.domain};
    problem.domain = layered.get();
    imported = meshing.import_mesh(transfers);
  }
  if (!imported) {
    // The shells come out the same in the target, so a domain filled above stays valid.
    meshed = LayeredMeshing{};
    const auto start_again = [&] {
      mesh.clear_mesh();
      meshed = LayeredMeshing{};
      inner_nodes.clear();
    };
    // A trial that cannot fill its shells leaves its failure to the next.
    const auto trial_fill = [&](SliverWalls sliver_walls) {
      MeshingContext trial = meshing.context;
      trial.trial = true;
      try {
        return mesh_layers(trial, triangulation, view, max_spacing, true, mesh, meshed,
                           sliver_walls);
      } catch (const RTException& error) {
        // An internal error ends only the trial; a script error, a stop or an interrupt passes.
        if (!error.fault) throw;
        thread_context().error = RTException();
        meshing.context.job.debug_print("The trial mesh ended by an internal error:\n%s\n",
                                        error.message.c_str());
      }
      return false;
    };
    // Where a surface rises steeply over a plan edge, the strips between its walls' lines may be
    // slivers on which no front closes. Shells that cannot be filled are built again with such
    // walls meshed whole, on the same plans; shells that can keep their strips. Where the whole
    // walls cannot be filled either, their panels are smoothed, with RELAX.
    const auto trial_fill_or_whole_walls = [&] {
      if (trial_fill(SliverWalls::strips)) return true;
      if (!meshed.sliver_walls) return false;
      meshing.context.job.debug_print(
          "The shells could not be filled: meshing again with the %d walls that hold slivers "
          "whole\n",
          meshed.sliver_walls);
      start_again();
      if (trial_fill(SliverWalls::whole)) return true;
      if (!meshing.context.controls.relax) return false;
      meshing.context.job.debug_print(
          "The shells with those walls whole could not be filled: meshing again with the walls "
          "smoothed\n");
      start_again();
      return trial_fill(SliverWalls::smoothed);
    };
    bool filled = false;
    // Last, where the plan was refined at all, the plans are cut by the triangles' shapes on the
    // surfaces alone: over a surface rising far more steeply one way than the other, the shapes
    // that the rules above keep in plan leave it too coarse for any front to fill.
    for (const SteepCuts cuts : {SteepCuts::halves, SteepCuts::bends, SteepCuts::surfaces}) {
      const bool last = cuts == SteepCuts::surfaces || !on_bends_too;
      if (cuts != SteepCuts::halves) {
        meshing.context.job.debug_print(
            cuts == SteepCuts::bends
                ? "The halved plans could not be filled: meshing again on plans cut where the "
                  "surfaces bend\n"
                : "The plans cut where the surfaces bend could not be filled: meshing again on "
                  "plans cut by their shapes on the surfaces\n");
        start_again();
        static_cast<DomainHeader&>(*layered) = unsplit;
        view.tz = joint_view.tz = unsplit_tz;
        triangulation = base;
        refine_steep_plan(triangulation, view, cuts);
        reach_plan();
        whole = triangulation;
        unsplit = *layered;
        unsplit_tz = view.tz;
        split_plan(cuts);
        joint_view.tz = view.tz;
      }
      if (!triangulation.surface_sheet.empty()) {
        // Surfaces divided each for its own cells make shells that a front may not fill where
        // one plan for all did: then they are divided on one plan, as a whole.
        filled = trial_fill_or_whole_walls();
        if (!filled) {
          meshing.context.job.debug_print(
              "The surfaces' own plans could not be filled: meshing again with one plan for "
              "all\n");
          start_again();
          triangulation = whole;
          static_cast<DomainHeader&>(*layered) = unsplit;
          view.tz = joint_view.tz = unsplit_tz;
        }
      }
      if (!filled)
        filled = last ? mesh_layers(meshing.context, triangulation, view, max_spacing, true, mesh,
                                    meshed)
                 : cuts == SteepCuts::halves ? trial_fill_or_whole_walls()
                                             : trial_fill(SliverWalls::strips);
      if (filled || last) break;
    }
    if (!filled) Parse_Error_unlocated("Mesh Generation Failed");
    if (meshed.compartments.empty()) plan.refuse_empty();
    join_surface_faces(meshed, plan, triangulation, joint_view, mesh);
    if (!may_import) fill_layered_domain(*layered, plan, tables, meshed);
    // The shell nodes on joints and edges take their kind and number.
    const LayeredJoints joints =
        add_layered_joints(*layered, plan, triangulation, meshed, joint_view, mesh, inner_joints);
    for (const NodeOnBoundary& on : joints.nodes) {
      mesh.NODEKIND[on.node] = on.kind;
      mesh.NBDID[on.node] = on.id;
    }
    for (const auto& [node, joint] : inner_nodes) mesh.NBDID[node] = joints.inner_joints.at(joint);
    // A surface that bends curves the cells on it, as a curved plan edge does.
    if (problem.controls.curvegrid && problem.order_in_force > 1 && !plan.curved &&
        bends(mesh, meshed)) {
      plan.curved = true;
      problem.geometry_order = 2;
    }
  }

  layered->set_scales(meshing.domain_context.NGRID);
  layered->sort_materials(meshing.domain_context);
  // A transferred mesh takes this script's materials, as a generated one does below.
  if (imported) mesh.set_materials();
  layered->map_jumps3();
  if (std::ranges::any_of(layered->faces, &Face::jump)) mesh.images_on = true;
  if (plan.extrusion_sign) {
    map_extrusion(*layered, imported ? scratch : mesh, meshed, plan.extrusion_sign);
    mesh.images_on = true;
  }

  if (!imported) {
    const auto watch = mesh.watch_nodes(meshed.curved_leg_ends);
    SurfaceNodeTable surface_nodes(meshed);
    const auto watch_surfaces = mesh.watch_nodes(surface_nodes.nodes);
    // Surfaces are lifted whole: their nodes over voids and excluded ground have no cells.
    for (int n = 1; n <= mesh.nodes(); ++n)
      if (mesh.node_live(n) && mesh.NODECELLS[n].empty()) mesh.kill_node(n);
    mesh.mesh_compress();
    mesh.resolve_nabors();
    mesh.set_materials();
    mesh.set_basis(3, problem.order_in_force, problem.geometry_order);
    mesh.build_side_lists(problem.order_in_force > 2);
    mesh.build_leg_lists(problem.order_in_force > 2);
    bend_legs(mesh, meshed, surface_nodes);
    mesh.map_3d_periodics();
    mesh.split_jumps();
    mesh.mesh_bounds();
    mesh.snapping = !mesh.moving;
  }
  problem.layered_domain = std::move(layered);
  problem.domain = problem.layered_domain.get();
  mesh.check_mesh("GRID_3D", kCheckAll);
  if (problem.controls.debug.grid3 || problem.job.domain_review)
    problem.job.pause_quit("COMPLETED 3D MESH", true);
  problem.job.debug_print("\n3D MESH GENERATION TIME %d MS\n",
                          static_cast<int>(elapsed_ms(started)));
  problem.job.tick();
}

}  // namespace quorvex
