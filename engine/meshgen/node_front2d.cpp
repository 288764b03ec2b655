// The loop of the two-dimensional front, and its last resort.
#include "engine/meshgen/node_front2d.h"

#include "baselib/runtime/trace.h"
#include "engine/meshgen/front2d_pictures.h"

namespace quorvex {
namespace {

constexpr int kStepsBetweenPolls = 256;
constexpr double kReflex = -2;

}  // namespace

NodeFront2D::NodeFront2D(const MeshingContext& context, CompMesh& mesh, int region,
                         const LocalSpacing& spacing)
    : context_(context), mesh_(mesh), region_(region), spacing_(spacing), front_(mesh, region) {}

void NodeFront2D::set_fixed_points(const LVector& nodes) {
  std::vector<BoxTree::Item> items;
  for (int node : nodes) items.push_back({box_around(mesh_.POS[node]), node});
  fixed_points_ = BoxTree(std::move(items));
}

bool NodeFront2D::growfront2(const std::string& name, MeshProgress* progress) {
  TraceScope trace{"NodeFront2D::growfront2"};
  if (const auto fault = front_.bifurcate(boundary_)) {
    report(*fault, name);
    return false;
  }
  FDrawing* drawing = context_.pictures.drawing();
  const int debug = context_.controls.debug.grid2;
  if (debug >= 1) show_shell(drawing, mesh_, boundary_, name);
  const int first_cell = mesh_.cells() + 1;
  start_area_ = 0;
  // About a node of the boundary: about the origin the terms of a region far from it cancel.
  const DPoint3 origin = boundary_.empty() ? DPoint3{} : mesh_.POS[boundary_.front().from];
  for (const auto& [from, to] : boundary_)
    start_area_ += cross_z(mesh_.POS[from] - origin, mesh_.POS[to] - origin) / 2;
  covered_ = 0;
  counted_cells_ = first_cell - 1;
  while (linkup(progress) > 0 && check_growth()) {
  }
  const bool closed = !overlaid_ && close_front() && covers_once(first_cell);
  if (debug > 1) {
    show_new_cells(drawing, mesh_, first_cell);
    context_.job.pause_quit("GROWFRONT2", true);
  }
  if (closed) return context_.job.stop_level == 0;

  std::vector<DPoint3> open;
  for (int node : front_.live_nodes()) open.push_back(front_[node].position);
  // A front that closed over cells folded onto each other names the first folded cell.
  if (open.empty()) open.push_back(folded_at_);
  show_mesh(drawing, mesh_, open, "O");
  const std::string message = format_text("Frontal Mesh Not Closed\n%d Unlinked Joints at (%g,%g)",
                                          front_.live_count(), open[0].x, open[0].y);
  if (context_.job.debug_file()) mesh_.print(context_.job.debug_file(), name);
  context_.report_failure(message);
  return false;
}

void NodeFront2D::report(const Front2D::Fault& fault, const std::string& name) const {
  const DPoint3 p = mesh_.POS[fault.target];
  const bool known = mesh_.domain && region_ <= mesh_.domain->regions.size();
  const int number = known ? mesh_.domain->regions[region_].base : region_;
  show_shell(context_.pictures.drawing(), mesh_, boundary_, name, &p, !fault.broken);
  context_.report_failure(
      fault.broken
          ? format_text("Region %d Boundary is broken at (%g,%g,%g)", number, p.x, p.y, p.z)
          : format_text("Region %d %s\nBifurcation Failure at (%g,%g,%g)", number,
                        known ? mesh_.domain->regions[region_].name.c_str() : "(void)", p.x, p.y,
                        p.z));
}

bool NodeFront2D::check_growth() {
  context_.job.test_interrupt();
  for (; counted_cells_ < mesh_.cells(); ++counted_cells_) {
    const int cell = counted_cells_ + 1;
    const DPoint3 origin = mesh_.corner(cell, 1);
    covered_ += std::fabs(cross_z(mesh_.corner(cell, 2) - origin, mesh_.corner(cell, 3) - origin));
  }
  if (covered_ / 2 > 2 * std::fabs(start_area_)) overlaid_ = true;
  // A mesh control that falls to nothing at a point would otherwise fill the memory.
  if (mesh_.live_cells() > context_.controls.cell_limit)
    Parse_Error_unlocated("Mesh needs more than CELL_LIMIT cells");
  if (const int node = std::exchange(mesh_.overlay_marker, 0)) {
    const DPoint3 p = mesh_.POS[node];
    show_mesh(context_.pictures.drawing(), mesh_, {p}, "X");
    context_.job.pause_quit(format_text("Recursive Gridding at (%g,%g)\nThe gridder seems to be "
                                        "overlaying\nmultiple cells on the same area.",
                                        p.x, p.y),
                            true);
  }
  return !overlaid_;
}

bool NodeFront2D::covers_once(int first_cell) {
  // Closed links that wind once round the boundary cover its area exactly, unless some cells are
  // folded back over others: then the plan areas, taken without sign, add up to more.
  double signed_area = 0, covered = 0;
  bool folded = false;
  for (int cell = first_cell; cell <= mesh_.cells(); ++cell) {
    const DPoint3 origin = mesh_.corner(cell, 1);
    const double area = cross_z(mesh_.corner(cell, 2) - origin, mesh_.corner(cell, 3) - origin) / 2;
    signed_area += area;
    covered += std::fabs(area);
    if (!folded && area * start_area_ < 0) {
      folded = true;
      folded_at_ = (origin + mesh_.corner(cell, 2) + mesh_.corner(cell, 3)) / 3;
    }
  }
  return !folded || covered <= std::fabs(signed_area) * (1 + 1e-9);
}

int NodeFront2D::linkup(MeshProgress* progress) {
  for (int node : front_.live_nodes()) vertex_data(node);
  int steps = 0;
  while (!candidates_.empty()) {
    const Candidate best = candidates_.top();
    candidates_.pop();
    const Node tip = front_[best.node];
    if (!tip.live || best.version != vertices_[best.node].version) continue;
    const Corner corner{tip.previous,         best.node, tip.next,
                        front_[tip.previous], tip,       front_[tip.next]};
    if (!(easy_links(corner) || link_vertex(corner) || close_link(corner) || advance_one(corner) ||
          advance_two(corner)))
      continue;
    if (progress) progress->report_progress();
    if (++steps % kStepsBetweenPolls == 0 && !check_growth()) break;
  }
  return steps;
}

void NodeFront2D::resize_vertices() {
  while (static_cast<int>(vertices_.size()) < front_.size())
    vertices_.push_back({.rank = static_cast<int>(vertices_.size())});
}

void NodeFront2D::vertex_data(int node) {
  resize_vertices();
  const Node &tip = front_[node], &before = front_[tip.previous], &after = front_[tip.next];
  Vertex& vertex = vertices_[node];
  ++vertex.version;
  vertex.angle_code = kReflex;
  const DPoint3 back = unit_or_zero(before.position - tip.position);
  const DPoint3 ahead = unit_or_zero(after.position - tip.position);
  if (before.target == after.target || cross_z(back, ahead) > 1e-9) return;

  const DPoint3 middle = (before.position + after.position) / 2;
  vertex.angle_code = dot(back, ahead);
  vertex.spacing = std::min({scale(before), scale(after), spacing_.bspace_feature(middle)});
  const DPoint3 tangent = unit_or_zero(ahead - back);
  std::optional<DPoint3> normal = spacing_.surface().normal(middle);
  // On a straight rim the surface stands upright, and its gradient exists only a little way in.
  if (!normal)
    normal = spacing_.surface().normal(middle + 0.05 * vertex.spacing * left_normal(tangent));
  vertex.normal = normal.value_or(DPoint3{0, 0, 1});
  vertex.advance_dir = unit_or_zero(cross(vertex.normal, tangent));
  candidates_.push({vertex.angle_code, vertex.rank, node, vertex.version});
}

void NodeFront2D::settle(std::initializer_list<int> nodes) {
  touched_ = nodes;
  for (int node : nodes) front_.null_check(node, touched_);
  for (int node : touched_)
    if (front_[node].live) vertex_data(node);
}

// Triangulates what is left without new nodes: the shortest link takes the node that sees it under
// the largest angle. That always ends, unless the front crosses itself.
bool NodeFront2D::close_front() {
  std::vector<int> live = front_.live_nodes();
  // Filling n links, whatever their holes, takes fewer than 2 n triangles.
  int steps_left = 2 * front_.live_count();
  while (!live.empty()) {
    context_.job.test_interrupt();
    const int link = std::ranges::min(live, {}, [this](int node) {
      return norm(front_[front_[node].next].position - front_[node].position);
    });
    const Node a = front_[link], b = front_[a.next];
    int apex = -1;
    double best = 2;
    for (int node : live) {
      const Node& c = front_[node];
      if (cross_z(b.position - a.position, c.position - a.position) <= 0) continue;
      const double cosine =
          dot(unit_or_zero(a.position - c.position), unit_or_zero(b.position - c.position));
      if (cosine < best && front_.faces(node, (a.position + b.position) / 2) &&
          front_.is_free(a, b, c) && front_.crosses_nothing(a, c) && front_.crosses_nothing(b, c)) {
        best = cosine;
        apex = node;
      }
    }
    if (apex < 0) return false;
    const int twin = front_.bridge(link, apex);
    for (int node : {link, a.next, apex, twin}) front_.null_check(node, touched_);
    live.push_back(twin);
    std::erase_if(live, [this](int node) { return !front_[node].live; });
    if (--steps_left < 0) return false;
  }
  return true;
}

}  // namespace quorvex
