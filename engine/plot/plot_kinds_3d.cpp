// The bounding surfaces of tetrahedral meshes, as status pictures and as three-dimensional GRID
// plots.
#include <algorithm>

#include "baselib/runtime/trace.h"
#include "engine/plot/domain_pictures.h"
#include "engine/problem/controls.h"

namespace quorvex::plot {
namespace {

/// A face as the picture takes it: the right-hand normal points into the body.
constexpr std::array<std::array<int, 3>, 5> kInwardFace{
    {{}, {2, 4, 3}, {1, 3, 4}, {1, 4, 2}, {1, 2, 3}}};

}  // namespace

std::vector<MeshFace> surface_list(const CoreMesh& mesh, const NVector& regions,
                                   const NVector& layers) {
  const quorvex::domain* shape = mesh.domain;
  const auto layer_of = [&](int region) {
    return shape && region >= 1 && region <= shape->regions.size() ? shape->regions[region].layer
                                                                   : 0;
  };
  const auto selected = [&](int cell) {
    const int region = mesh.CELLREG[cell];
    if (!regions.empty() && !regions.find(static_cast<std::uint16_t>(region))) return false;
    if (!layers.empty() && !layers.find(static_cast<std::uint16_t>(layer_of(region)))) return false;
    return true;
  };
  std::vector<MeshFace> faces;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell) || !selected(cell)) continue;
    for (int k = 1; k <= 4; ++k) {
      const int nabor = mesh.NABOR[cell][k];
      if (nabor <= 0 || !selected(nabor)) faces.push_back({cell, k});
    }
  }
  return faces;
}

namespace {

/// The faces into the surface picture, shared nodes made once. With displacement the three trees
/// of the cell's region give each node's place. Faces of a curved mesh bend through the middles
/// of their legs, which faces that share a leg share.
void plot_surface(const CoreMesh& mesh, const Drawing& drawing, SurfacePlot& surface,
                  const std::vector<MeshFace>& faces, const TreeVector2* displacement, bool colour,
                  bool by_region, int fixed_colour, int colours, Evaluator& evaluator) {
  const bool curved = mesh.geometry_order() > 1 && mesh.legs_valid;
  LVector picture(mesh.nodes()), middle_of(curved ? mesh.legs() : 0);
  picture.fill(0);
  middle_of.fill(0);
  surface.reset_box();
  Element& element = evaluator.element;
  const auto place = [&](DPoint3 p) {
    if (!displacement) return p;
    element.locator.localize(p);
    DPoint3 moved{};
    for (int axis = 1; axis <= 3 && axis <= displacement->size(); ++axis) {
      const TreeVector& trees = (*displacement)[axis];
      const TreeNode* tree = trees.find(element.region);
      if (!tree) tree = trees.find(1);
      moved[axis] = evaluator.eval_in_context(tree);
    }
    return moved;
  };
  for (const MeshFace& f : faces) {
    const int cell = f.cell;
    if (displacement) mesh.load_cell(element, cell);
    int index = fixed_colour >= 1 ? fixed_colour
                : by_region       ? mesh.CELLREG[cell]
                                  : mesh.CELLMAT[cell];
    const int face_colour =
        colour ? drawing.style.level_colour(index, std::max(colours, 1)) : Palette::white;
    const std::array<int, 3>& local = kInwardFace[f.face];
    int corner[3];
    for (int j = 0; j < 3; ++j) {
      const int node = mesh.NODIX[cell][local[j]];
      if (!picture[node]) picture[node] = surface.add_node(place(mesh.POS[node]));
      corner[j] = picture[node];
    }
    if (!curved) {
      surface.add_face(corner[0], corner[1], corner[2], face_colour);
      continue;
    }
    // Middle j lies on the leg opposite corner j.
    int middle[3];
    for (int j = 0; j < 3; ++j) {
      const int a = local[(j + 1) % 3], b = local[(j + 2) % 3];
      const int leg = mesh.LEGIX[cell][kLegOfCorners[a][b]];
      if (!middle_of[leg]) {
        DPoint3 p = (mesh.POS[mesh.NODIX[cell][a]] + mesh.POS[mesh.NODIX[cell][b]]) / 2;
        if (mesh.LEGFLAGS[leg] & LegFlag::curved) p = p + mesh.BULGE[leg];
        middle_of[leg] = surface.add_midnode(place(p));
      }
      middle[j] = middle_of[leg];
    }
    surface.add_face6(corner[0], corner[1], corner[2], middle[0], middle[1], middle[2],
                      face_colour);
  }
  surface.build_normals(program_controls.plotarcs);
}

int default_colours(const CoreMesh& mesh, bool by_region) {
  if (!mesh.domain) return 1;
  return by_region ? mesh.domain->regions.size() : std::max(mesh.domain->materials, 1);
}

}  // namespace

std::shared_ptr<SurfacePlot> show_3d_mesh(const CoreMesh& mesh, Drawing& drawing, Viewpoint& view,
                                          const MeshPicture& picture) {
  TraceScope trace{"doplot3d::show_3d_mesh"};
  auto made = std::make_shared<SurfacePlot>();
  SurfacePlot& surface = *made;
  drawing.select_list(GridList);
  NVector regions, layers;
  if (picture.region) regions.push(static_cast<std::uint16_t>(picture.region));
  if (picture.layer) layers.push(static_cast<std::uint16_t>(picture.layer));
  const int colours =
      picture.colours > 0 ? picture.colours : default_colours(mesh, picture.by_region);
  Evaluator unused;
  if (mesh.dimension == 2) {
    LVector picture_node(mesh.nodes());
    picture_node.fill(0);
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell)) continue;
      int corner[3];
      for (int k = 1; k <= 3; ++k) {
        const int node = mesh.NODIX[cell][k];
        if (!picture_node[node]) picture_node[node] = surface.add_node(mesh.POS[node]);
        corner[k - 1] = picture_node[node];
      }
      const int index = picture.fixed_colour >= 1 ? picture.fixed_colour
                        : picture.by_region       ? mesh.CELLREG[cell]
                                                  : mesh.CELLMAT[cell];
      surface.add_face(corner[0], corner[1], corner[2],
                       picture.paint ? drawing.style.level_colour(index, colours) : Palette::white);
    }
    surface.build_normals();
  } else {
    plot_surface(mesh, drawing, surface, surface_list(mesh, regions, layers), nullptr,
                 picture.paint, picture.by_region, picture.fixed_colour, colours, unused);
  }
  if (surface.box.empty()) return nullptr;
  show_mesh_surface(surface, drawing, view, picture.view_flag);
  return made;
}

void show_mesh_surface(SurfacePlot& surface, Drawing& drawing, Viewpoint& view, bool view_flag) {
  adjust_bounds(surface.box);
  drawing.set_box3d(surface.box, {}, true, true, 1.1);
  drawing.set_window(drawing.frame_box(), true);
  surface.show_3d_surface(drawing, view, view_flag);
}

bool grid3d_plot(PlotWork& plot, Evaluator& evaluator) {
  TraceScope trace{"doplot3d::grid3d_plot"};
  PDEData& problem = plot.problem;
  const Plot& request = plot.request;
  const CompMesh& mesh = problem.mesh;
  if (!plot.surface) plot.surface = std::make_unique<SurfacePlot>();
  SurfacePlot& surface = *plot.surface;
  surface.clear();
  surface.set_axis_names(problem.metrics.names[1], problem.metrics.names[2],
                         problem.metrics.names[3]);
  FDrawing& drawing = plot.drawing;
  drawing.select_list(GridList);
  const bool by_region = request.paintregions;
  NVector regions, layers;
  const PlotBase* record = request.meshnum >= 1 && request.meshnum <= problem.plot_grids.size()
                               ? &problem.plot_grids[request.meshnum]
                               : nullptr;
  if (record) regions = record->OnRegion, layers = record->OnLayer;
  const std::vector<MeshFace> faces = surface_list(mesh, regions, layers);
  if (faces.empty()) return false;
  evaluator.set_basis(mesh);
  plot_surface(mesh, drawing, surface, faces, &request.plottrees, request.painted, by_region, 0,
               default_colours(mesh, by_region), evaluator);
  if (surface.box.empty()) return false;
  if (record && record->framed) {
    surface.set_box(record->framebox);
  }
  adjust_bounds(surface.box);
  drawing.set_box3d(surface.box, {}, true, true, 1.1);
  plot.request.view.resolve(surface.box);
  drawing.set_window(drawing.frame_box(), true);
  drawing.select_list(GridList);
  surface.show_3d_surface(drawing, plot.request.view, true);
  return true;
}

}  // namespace quorvex::plot
