// Cutting and uniting the paths of a plan until edges meet only at joints.
#include <map>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/planar_graph.h"

namespace quorvex {
namespace planar_graph {
namespace {

constexpr int kMaxRounds = 10;

bool has_height(const Joint& joint) { return joint.flags & JointFlag::node_point_z; }

void list_joint_edges(domain& plan) {
  for (Joint& joint : plan.joints) joint.edges.clear();
  for (int number = 1; number <= plan.edges.size(); ++number) {
    const edge& e = plan.edges[number];
    if (!e.live()) continue;
    plan.joints[e.joint1].edges.push(number);
    if (e.joint2 != e.joint1) plan.joints[e.joint2].edges.push(number);
  }
}

void pin_to_joints(const domain& plan, edge& e) {
  e.length = e.curve.pin(plan.joints[e.joint1].position, plan.joints[e.joint2].position).length();
}

/// Calls `visit(edge, distance along it)` for the edges that pass within the merge distance of
/// the point, perhaps more than once each.
template <class Visit>
void visit_edges_at(const domain& plan, const EdgeSteps& steps, DPoint3 point, Visit visit) {
  point.z = 0;
  steps.tree().search(box_around(point, plan.merge_distance), [&](int id) {
    const Curve& curve = plan.edges[steps[id].edge].curve;
    const double s = curve.nearest_around(point, steps[id].index);
    if (norm(curve.point(s) - point) <= plan.merge_distance) visit(steps[id].edge, s);
    return true;
  });
}

/// Puts a joint at the point when it lies on an edge that `wanted` takes.
template <class Wanted>
void cut_at(domain& plan, const EdgeSteps& steps, const DPoint3& point, Wanted wanted) {
  visit_edges_at(plan, steps, point, [&](int number, double s) {
    const DPoint3 on_edge = plan.edges[number].curve.point(s);
    if (wanted(plan.edges[number]) && !plan.find_joint(in_plan(point)))
      plan.add_joint(on_edge.x, on_edge.y);
  });
}

/// A periodic boundary and its image must be cut alike, and a node point above an edge needs a
/// joint below it.
void add_induced_cuts(domain& plan, const EdgeSteps& steps) {
  const auto any_edge = [](const edge&) { return true; };
  for (int joint = 1, count = plan.joints.size(); joint <= count; ++joint) {
    if (!plan.joints[joint].live()) continue;
    const DPoint3 point = plan.joints[joint].position;
    if (has_height(plan.joints[joint])) {
      cut_at(plan, steps, point, any_edge);
      continue;
    }
    for (int map = 1; map <= plan.maps.size(); ++map) {
      const auto carries_map = [map](const edge& e) { return e.maps.find(map) != 0; };
      cut_at(plan, steps, plan.maps[map].inverse(point), carries_map);
      if (std::ranges::any_of(plan.joints[joint].edges,
                              [&](int number) { return carries_map(plan.edges[number]); }))
        cut_at(plan, steps, plan.maps[map].forward(point), any_edge);
    }
  }
}

void unite_levels(bcs& conditions, Vector<EdgeLevel>& kept, const Vector<EdgeLevel>& other,
                  const TextLoc& span) {
  for (int n = 1; n <= other.size(); ++n) {
    EdgeLevel& level = reach(kept, n);
    level.tag = conditions.merge_tags(level.tag, other[n].tag, span);
    level.spacings.merge_nonzero(other[n].spacings);
    level.merged |= other[n].merged;
  }
}

void absorb(bcs& conditions, edge& kept, edge& other) {
  kept.tag = conditions.merge_tags(kept.tag, other.tag, other.span);
  unite_levels(conditions, kept.layers, other.layers, other.span);
  unite_levels(conditions, kept.surfaces, other.surfaces, other.span);
  kept.flags |= other.flags;
  kept.spacings.merge_nonzero(other.spacings);
  kept.loops.merge_nonzero(std::exchange(other.loops, {}));
  kept.maps.merge_nonzero(other.maps);
  kept.names.merge_nonzero(other.names);
  other.flags &= ~EdgeFlag::live;
}

bool run_together(const edge& a, const edge& b, double tolerance) {
  return std::ranges::all_of(std::array{0.25, 0.5, 0.75}, [&](double share) {
    const double other_share = a.joint1 == b.joint1 ? share : 1 - share;
    return norm(a.curve.point(share * a.length) - b.curve.point(other_share * b.length)) <=
           tolerance;
  });
}

void replace_edges(domain& plan, const std::map<int, LVector>& replacements) {
  if (replacements.empty()) return;
  rewrite_loops(plan, [&](int number) {
    const auto found = replacements.find(number);
    return found == replacements.end() ? nullptr : &found->second;
  });
  list_joint_edges(plan);
}

}  // namespace

void fault_at(const TextLoc& span, const char* text, const DPoint3& point) {
  Parse_Error(span, format_text(text, point.x, point.y));
}

void rewrite_loops(domain& plan, const std::function<const LVector*(int)>& replacement) {
  for (Loop& loop : plan.loops)
    for (int sense : std::exchange(loop.edges, {})) {
      const LVector* pieces = replacement(std::abs(sense));
      if (!pieces) loop.edges.push(sense);
      for (int i = 1; pieces && i <= pieces->size(); ++i)
        loop.edges.push(sense > 0 ? (*pieces)[i] : -(*pieces)[pieces->size() + 1 - i]);
    }
}

void kill_edges(domain& plan, const std::function<bool(const edge&)>& doomed) {
  for (edge& e : plan.edges) {
    if (!e.live() || !doomed(e)) continue;
    e.flags &= ~EdgeFlag::live;
    e.left = e.right = 0;
    e.loops.clear();
  }
  const LVector nothing;
  rewrite_loops(plan, [&](int number) { return plan.edges[number].live() ? nullptr : &nothing; });
  list_joint_edges(plan);
}

void drop_unused_joints(domain& plan) {
  list_joint_edges(plan);
  for (Joint& joint : plan.joints)
    if (joint.edges.empty() && !joint.is_node_point()) joint.flags &= ~JointFlag::live;
}

void merge_joints(domain& plan) {
  LVector survivor(plan.joints.size());
  for (int number = 1; number <= survivor.size(); ++number) {
    Joint& joint = plan.joints[number];
    survivor[number] = joint.live() ? plan.find_joint(joint.position, has_height(joint)) : number;
    if (survivor[number] == number) continue;
    Joint& kept = plan.joints[survivor[number]];
    kept.tag = plan.conditions->merge_tags(kept.tag, joint.tag, joint.span);
    kept.flags |= std::exchange(joint.flags, 0);
    kept.maps.merge_nonzero(joint.maps);
    kept.spacings.merge_nonzero(joint.spacings);
  }
  for (periodic& map : plan.maps)
    for (FromTo& pair : map.joint_pairs) pair.from = survivor[pair.from];
  for (edge& e : plan.edges) {
    if (!e.live() || (survivor[e.joint1] == e.joint1 && survivor[e.joint2] == e.joint2)) continue;
    e.joint1 = survivor[e.joint1];
    e.joint2 = survivor[e.joint2];
    pin_to_joints(plan, e);
  }
  kill_edges(plan, [&plan](const edge& e) {
    if (e.joint1 != e.joint2) return false;
    // A curve that returns to its start gets a second joint, unless it never left.
    const DPoint3 middle = e.curve.point(e.length / 2);
    return plan.add_joint(middle.x, middle.y) == e.joint1;
  });
}

bool split_edges(domain& plan) {
  const EdgeSteps steps{plan.edges};
  std::map<int, std::vector<std::pair<double, int>>> cuts;
  for (int joint = 1; joint <= plan.joints.size(); ++joint) {
    if (!plan.joints[joint].live() || has_height(plan.joints[joint])) continue;
    visit_edges_at(plan, steps, plan.joints[joint].position, [&](int number, double s) {
      const edge& e = plan.edges[number];
      if (joint == e.joint1 || joint == e.joint2 || s <= 0 || s >= e.length) return;
      auto& list = cuts[number];
      if (list.empty() || list.back().second != joint) list.emplace_back(s, joint);
    });
  }
  std::map<int, LVector> replacements;
  for (auto& [number, list] : cuts) {
    edge pattern = plan.edges[number];
    const Curve whole = std::exchange(pattern.curve, {});
    std::ranges::sort(list);
    list.emplace_back(whole.length(), pattern.joint2);
    double from = 0;
    for (const auto& [to, joint] : list) {
      edge piece = pattern;
      piece.joint2 = pattern.joint1 = joint;
      piece.curve = whole.piece(from, to);
      pin_to_joints(plan, piece);
      if (from == 0) plan.edges[number] = piece;
      replacements[number].push(from == 0 ? number : plan.edges.push(std::move(piece)));
      from = to;
    }
  }
  replace_edges(plan, replacements);
  return !cuts.empty();
}

void unite_edges(domain& plan) {
  std::map<int, LVector> replacements;
  for (int number = 1; number <= plan.edges.size(); ++number) {
    edge& e = plan.edges[number];
    if (!e.live()) continue;
    for (int earlier : plan.joints[e.joint1].edges) {
      edge& kept = plan.edges[earlier];
      const int sense = kept.joint1 == e.joint1 ? earlier : -earlier;
      // Both may have been moved by up to the merge distance to meet their joints.
      if (earlier >= number || !kept.live() || plan.end_of(sense) != e.joint2 ||
          !run_together(kept, e, 2 * plan.merge_distance))
        continue;
      absorb(*plan.conditions, kept, e);
      replacements[number] = {sense};
      break;
    }
  }
  replace_edges(plan, replacements);
}

}  // namespace planar_graph

EdgeSteps::EdgeSteps(const EdgeVector& edges) {
  std::vector<BoxTree::Item> items;
  for (int number = 1; number <= edges.size(); ++number) {
    const auto& table = edges[number].curve.table();
    for (int i = 0; edges[number].live() && i + 1 < std::ssize(table); ++i) {
      items.push_back({box_around(table[i].point).extend(table[i + 1].point), size()});
      steps_.push_back({number, i});
    }
  }
  tree_ = BoxTree{std::move(items)};
}

void domain::build_layout() {
  using namespace planar_graph;
  TraceScope trace{"domain::build_layout"};
  check_bounds();
  drop_unused_joints(*this);
  for (int round = 1;; ++round) {
    const int old_joints = joints.size();
    merge_joints(*this);
    const bool split = split_edges(*this);
    unite_edges(*this);
    layout.steps = EdgeSteps{edges};
    add_crossings(*this, layout.steps);
    add_induced_cuts(*this, layout.steps);
    if (!split && joints.size() == old_joints) break;
    if (round == kMaxRounds)
      fault_at(edges.back().span, "Boundaries cannot be resolved near (%g,%g)",
               joints.back().position);
  }
  drop_unused_joints(*this);
  if (layout.steps.size() == 0 || !(size() > 0)) refuse_empty();
  find_patches(*this);
}

}  // namespace quorvex
