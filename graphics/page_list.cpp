#include "graphics/page_list.h"

namespace quorvex {
namespace {

constexpr int kIdsPerSlot = 4;

DrawList make_list(const PaneGeometry& geometry, ListNumber n, int version) {
  return {geometry.rectangles[n], version < kPlotVersion, geometry.aspect};
}

}  // namespace

void PaneGeometry::set(float width, const SRect& grid, const SRect& label) {
  const auto scaled = [width](const SRect& r) {
    return SRect{r.xmin / width, r.ymin, r.xmax / width, r.ymax};
  };
  *this = {width, {{{0, 0, 1, 1}, scaled(grid), scaled(label)}}};
}

PageList::PageList(const PaneGeometry& geometry, int version)
    : lists_{make_list(geometry, PlotList, version), make_list(geometry, GridList, version),
             make_list(geometry, LabelList, version)},
      version_(version) {}

void PageList::swap() {
  for (DrawList& list : lists_) list.swap();
}

void PageList::merge() {
  for (DrawList& list : lists_) list.merge();
}

void PageList::erase() {
  for (DrawList& list : lists_) list.erase();
}

void PageList::erase_display() {
  for (DrawList& list : lists_) list.erase_display();
}

void PageList::write(bfilio& stream, int slot) const {
  int id = kIdsPerSlot * slot;
  for (const DrawList& list : lists_) list.write(stream, id++);
}

void PageList::read(bfilio& stream, int slot) {
  int id = kIdsPerSlot * slot;
  for (DrawList& list : lists_) list.read(stream, id++);
}

bool PageList::skip(bfilio& stream, int slot, int version) {
  const int first = kIdsPerSlot * slot;
  for (int id = first; id < first + 3; ++id)
    if (!DrawList::skip(stream, id, version < kPlotVersion)) return false;
  return true;
}

void PageList::outline(std::FILE* file, const char* title) const {
  std::fprintf(file, "%s PageList Outline %p\n", title, static_cast<const void*>(this));
  for (const DrawList& list : lists_) list.outline(file);
}

}  // namespace quorvex
