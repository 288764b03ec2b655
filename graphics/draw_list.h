#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "baselib/runtime/bfilio.h"
#include "graphics/opcodes.h"
#include "graphics/zoom_state.h"

namespace quorvex {

/// Which axes are logarithmic.
struct LogFlags {
  bool x = false, y = false, z = false;

  static LogFlags from_bits(unsigned bits) {
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
  }
  unsigned bits() const { return (x ? 1 : 0) | (y ? 2 : 0) | (z ? 4 : 0); }
};

/// How a data frame lies in its list's window: data = origin + span * fraction, through exp on a
/// logarithmic axis.
struct PlotMap {
  bool valid = false;
  LogFlags log;
  float x_origin = 0, y_origin = 0, x_span = 1, y_span = 1;

  static PlotMap decode(const DrawOp& op);
};

/// Where a list's window lies on a device, in pixels; y runs downwards.
struct ReplayMapping {
  int x_origin = 0, y_origin = 0, width = 0, height = 0;
};

/// One layer of a picture, as a stream of operations. One thread appends to the load chain; the
/// display chain, and swapping or merging the two, belong to the main thread.
class DrawList {
 public:
  DrawList(const SRect& rectangle, bool old_format, float aspect_ratio)
      : window(rectangle), aspect(aspect_ratio), old_format_(old_format) {}

  SRect window;  ///< Fractions of the pane, y upwards.
  float aspect;  ///< Width over height of the whole picture.
  ZoomState zoom;
  // Left by the last replay, for turning a pointer position into data coordinates.
  PlotMap plot_map;
  ReplayMapping mapping;
  /// Set during a screen replay, in which a nested event loop could otherwise change the list.
  bool busy = false;

  void put(std::uint32_t word) { load_.push_back(word); }
  void put_op(Opcode code, int count) { put(op_head(code, static_cast<std::uint32_t>(count))); }

  /// In 1/1024 of the picture's larger side.
  void penwidth(int width) { word_op(DLpenwidthop, width & 0xFFFF); }
  void penstyle(int style) { word_op(DLpenstyleop, style); }
  void pencolor(int index) { word_op(DLpencolorop, index & 0xFFFF); }
  void brushcolor(int index) { word_op(DLbrushcolorop, index & 0xFFFF); }
  void colors(int pen, int brush) { word_op(DLcolorop, (pen & 0xFFFFu) << 16 | (brush & 0xFFFF)); }
  void move(SPoint p) { op(DLmove, p.x, p.y); }
  void movep(LPoint p) { op(DLmovep, p.x, p.y); }
  void draw(SPoint p) { op(DLdraw, p.x, p.y); }
  void drawp(LPoint p) { op(DLdrawp, p.x, p.y); }
  void line(SPoint p, SPoint q) { op(DLline, p.x, p.y, q.x, q.y); }
  void linep(LPoint p, LPoint q) { op(DLlinep, p.x, p.y, q.x, q.y); }
  void rectop(const SRect& b, Opcode code) { op(code, b.xmin, b.ymin, b.xmax, b.ymax); }
  void rectop_p(const LRect& b, Opcode code) { op(code, b.xmin, b.ymin, b.xmax, b.ymax); }
  void arcop(const SRect& b, Opcode code, float start, float end) {
    op(code, b.xmin, b.ymin, b.xmax, b.ymax, start, end);
  }
  void arcop_p(const LRect& b, Opcode code, float start, float end) {
    op(code, b.xmin, b.ymin, b.xmax, b.ymax, start, end);
  }
  void polyop(std::span<const SPoint> points, Opcode code);
  void polyop_p(std::span<const LPoint> points, Opcode code);
  void flood(SPoint p, int colour) { op(DLflood, colour & 0xFFFF, p.x, p.y); }
  void floodp(LPoint p, int colour) { op(DLfloodp, colour & 0xFFFF, p.x, p.y); }
  void clipwin(const SRect& box) { rectop(box, DLclipwin); }
  void clipwinp(const LRect& box) { rectop_p(box, DLclipwinp); }
  void unclip() { put_op(DLunclip, 0); }
  void txfont(int family, int size, int style, int angle);
  /// Alignment fractions: 0 is left or bottom, 1 right or top.
  void txcenter(float h, float v) { op(DLtxcenter, h, v); }
  void txcolor(int index, bool opaque) { word_op(DLtxcolor, (index & 0xFFFF) | opaque << 16); }
  /// At most 255 characters, at the current point.
  void print(std::string_view text);
  void setplotmap(LogFlags log, float x_origin, float y_origin, float x_span, float y_span);

  bool has_display() const { return !display_.empty(); }
  std::span<const std::uint32_t> display_words() const { return display_; }
  OpReader reader() const { return OpReader(display_); }

  /// Makes what was drawn the picture, or adds it to the picture.
  void swap();
  void merge();
  /// Does nothing to a busy list.
  void erase_display();
  void erase_load();
  void erase();

  /// The display chain to a plot file, and a stored list into the load chain.
  void write(bfilio& stream, int id) const;
  void read(bfilio& stream, int id);
  /// Passes over a stored list with the checks of `read`, keeping nothing. False when the file
  /// ends inside the list, as it does while its writer is still at work or after it crashed.
  static bool skip(bfilio& stream, int id, bool old_format);

  void dump(std::FILE* file, const char* title) const;
  void outline(std::FILE* file) const;

 private:
  template <class... Arguments>
  void op(Opcode code, Arguments... arguments) {
    put_op(code, sizeof...(arguments));
    (put(std::bit_cast<std::uint32_t>(arguments)), ...);
  }
  void word_op(Opcode code, std::uint32_t word) { op(code, word); }
  template <class Point>
  void put_runs(std::span<const Point> points, Opcode code);

  bool old_format_;
  std::vector<std::uint32_t> load_, display_;
};

}  // namespace quorvex
