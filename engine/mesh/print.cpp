// The grid report: one table per kind of entity.
#include "engine/mesh/core_mesh.h"

namespace quorvex {
namespace {

template <class List>
void print_list(std::FILE* file, const List& list, int count) {
  std::fputs(" |", file);
  for (int k = 1; k <= count; ++k) std::fprintf(file, " %6d", list[k]);
}

void print_point(std::FILE* file, const DPoint3& point) {
  std::fprintf(file, " | %13.6g %13.6g %13.6g", point.x, point.y, point.z);
}

}  // namespace

void CoreMesh::mesh_summary(std::FILE* file) const {
  std::fprintf(file, "NDIM=%d BASIS=%s XBASIS=%s NODES=%d CELLS=%d SIDES=%d LEGS=%d\n", dimension,
               basis->name, xbasis->name, nodes(), cells(), sides(), legs());
}

void CoreMesh::print(std::FILE* file, std::string_view title) const {
  if (!file) return;
  std::fprintf(file, "\n%s GRID %s\n", std::string(title).c_str(), name.c_str());
  mesh_summary(file);
  std::fputs("\n  NODE FLAG KIND     ID | POSITION", file);
  print_node_extra(file, 0);
  std::fputs(" | CELLS", file);
  for (int node = 1; node <= nodes(); ++node) {
    std::fprintf(file, "\n%6d %4x %4d %6d", node, NODEFLAGS[node], NODEKIND[node], NBDID[node]);
    print_point(file, POS[node]);
    print_node_extra(file, node);
    print_list(file, NODECELLS[node], NODECELLS[node].size());
  }
  std::fputs("\n\n  CELL FLAG  REG  MAT | NODES | NEIGHBORS | SIDES | LEGS", file);
  print_cell_extra(file, 0);
  for (int cell = 1; cell <= cells(); ++cell) {
    std::fprintf(file, "\n%6d %4x %4d %4d", cell, CELLFLAGS[cell], CELLREG[cell], CELLMAT[cell]);
    print_list(file, NODIX[cell], corners());
    print_list(file, NABOR[cell], corners());
    print_list(file, SIDIX[cell], sides_valid ? corners() : 0);
    print_list(file, LEGIX[cell], legs_valid ? 6 : 0);
    print_cell_extra(file, cell);
  }
  if (sides()) std::fputs("\n\n  SIDE FLAG KIND     ID    REF  IMAGE | CELLS | BULGE", file);
  for (int side = 1; side <= sides(); ++side) {
    std::fprintf(file, "\n%6d %4x %4d %6d %6d %6d", side, SIDEFLAGS[side], SIDEKIND[side],
                 SBDID[side], SREFNODE[side], sideimage[side]);
    print_list(file, SIDECELLS[side], 2);
    if (dimension == 2 && SIDEFLAGS[side] & SideFlag::curved) print_point(file, BULGE[side]);
  }
  if (legs()) std::fputs("\n\n   LEG FLAG KIND     ID    REF | CELLS | BULGE", file);
  for (int leg = 1; leg <= legs(); ++leg) {
    std::fprintf(file, "\n%6d %4x %4d %6d %6d", leg, LEGFLAGS[leg], LEGKIND[leg], LBDID[leg],
                 LREFNODE[leg]);
    print_list(file, LEGCELLS[leg], LEGCELLS[leg].size());
    if (LEGFLAGS[leg] & LegFlag::curved) print_point(file, BULGE[leg]);
  }
  std::fputs("\n", file);
}

}  // namespace quorvex
