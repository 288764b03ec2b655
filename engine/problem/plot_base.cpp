#include "engine/problem/plot_base.h"

#include <algorithm>
#include <tuple>

namespace quorvex {
namespace {

bool same_members(const NVector& a, const NVector& b) {
  return std::is_permutation(a.begin(), a.end(), b.begin(), b.end());
}

auto plain_fields(const PlotBase& g) {
  return std::tie(g.npointx, g.npointy, g.npointz, g.onloop, g.onsurface, g.splittable,
                  g.gridmapped, g.zoomed, g.zoomfit, g.framed, g.vectors, g.fromto, g.oncutplane,
                  g.byregion);
}

}  // namespace

void PlotBase::init(int number, int points, bool split, const TextLoc& location) {
  *this = {};
  pbasenum = number;
  npointx = points;
  splittable = split;
  gridloc = location;
}

void PlotBase::set_flat() {
  pcoef = {0, 0, 0, 1, 0};
  pmatrix = {0, 1, 0, 0, 0, 1, 0};
}

bool PlotBase::same_grid(const PlotBase& other) const {
  // The grid of an array or matrix is made from the plotted data themselves.
  if (arraygrid || matrixgrid || other.arraygrid || other.matrixgrid) return false;
  if (plain_fields(*this) != plain_fields(other) || belongs_to_one_plot()) return false;
  if (!same_members(OnRegion, other.OnRegion) || !same_members(OnLayer, other.OnLayer))
    return false;
  if (framed && !(framebox == other.framebox)) return false;
  for (auto tree : {&PlotBase::zxtree, &PlotBase::zdxtree, &PlotBase::zytree, &PlotBase::zdytree,
                    &PlotBase::zztree, &PlotBase::zdztree, &PlotBase::fromtree, &PlotBase::totree,
                    &PlotBase::cutplanetree, &PlotBase::gonxtree, &PlotBase::gonytree})
    if (!trees::equal_trees(this->*tree, other.*tree)) return false;
  return true;
}

int PlotBaseVector::assign_plot_mesh() {
  for (int earlier = 1; earlier < size(); ++earlier) {
    if (!(*this)[earlier].same_grid(back())) continue;
    pop();
    return earlier;
  }
  return size();
}

void PlotBaseVector::invalidate_plotmeshes() {
  for (PlotBase& grid : *this) grid.pvalid = false;
}

void PlotBaseVector::invalidate_ongrids() {
  for (PlotBase& grid : *this)
    if (grid.gonxtree || grid.gonytree || grid.belongs_to_one_plot()) grid.pvalid = false;
}

}  // namespace quorvex
