// The steps that turn the paths of a plan into a planar graph.
#pragma once

#include <functional>
#include <vector>

#include "engine/domain/domain.h"

namespace quorvex::planar_graph {

/// Raises a script error; the text takes the point's x and y as two %g.
[[noreturn]] void fault_at(const TextLoc& span, const char* text, const DPoint3& point);

/// Lists at each joint its live edges, and kills the joints that have none and are no node points.
void drop_unused_joints(domain& plan);
/// Unites joints that coincide, and kills the edges that shrink to nothing.
void merge_joints(domain& plan);
/// Cuts every edge at the joints that lie on it; returns whether there were any.
bool split_edges(domain& plan);
/// Unites edges that run together from joint to joint.
void unite_edges(domain& plan);
/// Adds joints where edges cross or touch.
void add_crossings(domain& plan, const EdgeSteps& steps);
/// Finds the patches and the regions over each. A boundary that is not closed is a script error.
void find_patches(domain& plan);

/// Replaces, in every loop, each edge for which `replacement` gives a list of signed edges.
void rewrite_loops(domain& plan, const std::function<const LVector*(int)>& replacement);
/// Kills the live edges for which `doomed` holds and takes them out of their loops.
void kill_edges(domain& plan, const std::function<bool(const edge&)>& doomed);

}  // namespace quorvex::planar_graph
