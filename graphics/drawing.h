#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "baselib/geometry/bounds.h"
#include "baselib/geometry/transform.h"
#include "baselib/runtime/text_ref.h"
#include "graphics/levels.h"
#include "graphics/pane.h"
#include "graphics/plot_style.h"
#include "graphics/viewpoint.h"

namespace quorvex {

/// The sides of a triangle that are outlined.
enum TriangleEdges : unsigned { kEdge12 = 1, kEdge31 = 2, kEdge23 = 4, kAllEdges = 7 };

/// The per-point marks of a broken curve; any other value continues it.
enum CurveMark : std::uint8_t { kSkipPoint = 0, kEndOfRun = 3 };

/// The level legend of a contour plot.
struct Legend {
  bool painted = false;  ///< A colour bar, not a list of lettered levels.
  bool show_extremes = true;
  bool scale_each = false;  ///< Every value has its own exponent, as logarithmic levels need.
  std::vector<std::string> captions;
  double min = 0, max = 0;
  int number = 0;  ///< 1 or 2 when two sets of levels stand side by side.
};

/// Records pictures into the three display lists of a page; it touches no window and no file.
///
/// A picture begins with a frame, a 3-D box or a plain window, which maps world points into the
/// current list. World points are in axis units, that is natural logarithms on a logarithmic axis,
/// unless a call takes log flags or says that it takes data units. One thread draws at a time.
class Drawing {
 public:
  explicit Drawing(const PaneGeometry& geometry = {}, int version = kPlotVersion);
  virtual ~Drawing();
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

  PlotStyle style;

  /// Shows this drawing in a pane, or in none. The grid list becomes current.
  void connect(PlotPane* pane);
  PlotPane* pane() const { return pane_; }
  virtual void redraw();
  /// Hears that a logarithmic axis fell back to a linear one.
  virtual void warning(TextRef) {}

  PageList& lists() {
    await_handover();
    return lists_;
  }
  /// The current list, for drawing in fractions of its window.
  DrawList& list() {
    await_handover();
    return lists_[current_];
  }
  /// Returns whether a pane is bound.
  bool select_list(ListNumber n);
  SRect get_list_rect(ListNumber n) const { return lists_[n].window; }
  void set_list_rect(ListNumber n, const SRect& rectangle) { lists_[n].window = rectangle; }
  double getwindowaspect(ListNumber n) const;

  // Files. These use the display chains, so the picture must have been published.
  void writeplot(bfilio& stream, int slot);
  void readplot(bfilio& stream, int slot, bool show);
  /// Writes an EPS picture under `eps_file_name(name)`; other formats need a pane.
  virtual void exportplot(const std::string& name, PictureFormat format, int width, int pen_width);

  // Windows and frames.
  /// With fit the map is undistorted, and spare room lies to the right or at the top.
  void set_window(const DRect& box, bool fit);
  void set_window_xy(bool fit, double x0, double y0, double x1, double y1) {
    set_window({x0, y0, x1, y1}, fit);
  }
  SPoint to_window(DPoint p, LogFlags log = {}) const;
  /// A frame about a box in data units, with margins for labels. An axis that is not positive
  /// throughout stays linear.
  void set_frame(LogFlags log, bool equal, const DRect& corners);
  /// The same, 5 % wider on each side; returns the widened lower y.
  double set_frame_box(const DRect& box, LogFlags log, bool equal);
  void frame_axes(const DRect& box, LogFlags log, bool equal, TextRef x_name, TextRef y_name);
  void draw_axes(TextRef x_name, TextRef y_name);
  void title(TextRef text);
  LogFlags log_axes() const { return log_; }
  const DRect& data_range() const { return data_range_; }
  const DRect& frame_box() const { return frame_; }
  /// The size of a character of the axis names, in axis units.
  DPoint character_size() const;

  // Pen, brush and text. Colours are palette positions; angles are in degrees.
  void colors(int pen, int brush) { list().colors(pen, brush); }
  void pencolor(int index) { list().pencolor(index); }
  void brushcolor(int index) { list().brushcolor(index); }
  void penwidth(int width) { list().penwidth(width); }
  void penstyle(int code) { list().penstyle(code); }
  void txfont(int family, int size, int font_style, int angle);
  void sizedfont(int size, int angle) { txfont(style.font_family, size, style.font_style, angle); }
  void textfont(int angle) { sizedfont(style.text_size, angle); }
  void labelfont(int angle) { sizedfont(style.label_size, angle); }
  void txcenter(double h, double v) { list().txcenter(h, v); }
  void txcolor(int index, bool opaque = false) { list().txcolor(index, opaque); }
  void clipwin(const DRect& box, LogFlags log = {}) { list().clipwin(to_window(box, log)); }
  void unclip() { list().unclip(); }

  // Figures.
  void move(DPoint p, LogFlags log = {}) { list().move(to_window(p, log)); }
  void draw(DPoint p, LogFlags log = {}) { list().draw(to_window(p, log)); }
  void line(DPoint p, DPoint q, LogFlags log = {}) {
    list().line(to_window(p, log), to_window(q, log));
  }
  void rect(const DRect& box, LogFlags log = {}) { list().rectop(to_window(box, log), DLrect); }
  void rectfill(const DRect& box) { list().rectop(to_window(box, {}), DLrectfill); }
  void ellipse(const DRect& box) { list().rectop(to_window(box, {}), DLellipse); }
  void ellipsefill(const DRect& box) { list().rectop(to_window(box, {}), DLellipsefill); }
  void arc(const DRect& box, double start, double end) {
    list().arcop(to_window(box, {}), DLarc, start, end);
  }
  void arcfill(const DRect& box, double start, double end) {
    list().arcop(to_window(box, {}), DLarcfill, start, end);
  }
  void poly(std::span<const DPoint> points, LogFlags log = {}) { polyop(points, log, DLpoly); }
  void poly(const DVector& x, const DVector& y, LogFlags log = {});
  void polyfill(std::span<const DPoint> points) { polyop(points, {}, DLpolyfill); }
  void polyfill(const DVector& x, const DVector& y);
  void triangle(DPoint a, DPoint b, DPoint c) { poly(std::array{a, b, c}); }
  void trianglefill(DPoint a, DPoint b, DPoint c) { polyfill(std::array{a, b, c}); }
  /// The head is a fraction of the length.
  void arrow(DPoint from, DPoint to, double head);
  void arrow_by(DPoint from, double dx, double dy, double head) {
    arrow(from, from + DPoint{dx, dy}, head);
  }
  /// An arc of the ellipse with semi-axes a and b, turned by rotation, from the point start at the
  /// parameter angle. Angles are in radians; chord limits the length of a step.
  void arc_lines(DPoint start, double a, double b, double angle, double sweep, double chord,
                 double rotation);

  // Curves with an optional label, which keeps clear of the places in labels and joins them.
  void labeled_poly(std::span<const DPoint> points, DPointVector& labels, TextRef text);
  /// These take data units.
  void curve(std::span<const DPoint> points, DPointVector& labels, TextRef text);
  void curve(const DVector& x, const DVector& y, DPointVector& labels, TextRef text);
  void broken_curve(std::span<const DPoint> points, DPointVector& labels, TextRef text,
                    const BVector& marks);
  void broken_curve(const DVector& x, const DVector& y, DPointVector& labels, TextRef text,
                    const BVector& marks);

  // Text.
  void print(TextRef text) { list().print(text); }
  void text(DPoint p, TextRef text, LogFlags log = {});
  void text_xy(TextRef words, double x, double y) { text({x, y}, words); }
  /// A name, and a number that ends at x_value; exponent is the number's scale_exponent or 0.
  void name_value(TextRef name, int digits, int exponent, double y, double x_name, double x_value,
                  double value);
  void value_text(int digits, int exponent, double y, double x, double value);
  /// Two large pale lines in the middle of the unit window.
  void notice(TextRef first, TextRef second);
  /// Fills the current list, whose window it sets.
  void draw_legend(const DVector& levels, const Legend& legend);

  // Colour fills. Edges are TriangleEdges bits.
  void fill_triangle(DPoint p1, DPoint p2, DPoint p3, int fill, int edge, unsigned edges);
  /// With one more point on each side: q1 follows p1, and so on.
  void fill_triangle6(DPoint p1, DPoint q1, DPoint p2, DPoint q2, DPoint p3, DPoint q3, int fill,
                      int edge, unsigned edges);
  /// Paints the bands between the ascending levels, for linear data with these corner values.
  /// What lies above the top level stays unpainted.
  void paint_triangle(DPoint p1, DPoint p2, DPoint p3, const DVector& levels, bool no_fill_below,
                      double z1, double z2, double z3);

  // Three dimensions: set_box3d, set_window(frame_box(), ...) and set_view3d come first.
  /// The box is drawn bloat times as large as the data. Returns minus its scaled radius.
  double set_box3d(const Bounds& box, LogFlags log, bool equal_xy, bool equal_z, double bloat);
  void set_view3d(Viewpoint& view);
  const Bounds& box3d() const { return space_.box; }
  LogFlags log_axes3d() const { return space_.log; }
  const Transform4& projection() const { return space_.projection; }
  /// The turn of the view alone, for directions.
  const Transform4& rotation() const { return space_.rotation; }
  /// The world point at which a point of space is seen.
  DPoint project3(DPoint3 p, LogFlags log = {}) const;
  void move3(const DPoint3& p, LogFlags log = {}) { move(project3(p, log)); }
  void draw3(const DPoint3& p, LogFlags log = {}) { draw(project3(p, log)); }
  void line3(const DPoint3& p, const DPoint3& q, LogFlags log = {}) {
    line(project3(p, log), project3(q, log));
  }
  void line3z(DPoint p, DPoint q, double z) { line3({p.x, p.y, z}, {q.x, q.y, z}); }
  void rect3(const DRect3& box) { rect(project3(box)); }
  void rectfill3(const DRect3& box) { rectfill(project3(box)); }
  void poly3(std::span<const DPoint3> points);
  void poly3(std::span<const DPoint> points, double z);
  void poly3(const DVector& x, const DVector& y, double z);
  void poly3(const DVector& x, const DVector& y, const DVector& z);
  void text3(const DPoint3& p, TextRef words) { text(project3(p), words); }
  /// An elliptic arc at height z, optionally cut to a box in x and y.
  void arc3(DPoint start, double z, double a, double b, double angle, double sweep,
            const DRect* clip = nullptr);
  /// The far edges of the box, with the axis names and the data's extremes at their ends.
  void draw_box3d(const Bounds& data, TextRef x_name, TextRef y_name, TextRef z_name,
                  bool no_ticks = false);
  /// A whole picture: the cube and axes that show a view's orientation. Angles are in radians.
  void draw_orientation(double distance, double polar, double azimuth);

 protected:
  /// Makes what was drawn the picture (`ListTask::swap_lists`) or adds it to the picture
  /// (`ListTask::merge_lists`). With a pane bound this is queued for the main thread, which shows
  /// the lists, and the drawing goes on at once: its next use of the lists waits for the hand-over.
  void hand_over(ListTask task);

 private:
  /// The swaps and merges queued for the main thread. The queued task holds it, so that it finds
  /// nothing to do once the drawing has gone.
  struct Handover {
    std::mutex mutex;
    PageList* lists = nullptr;  ///< null once the drawing has gone
    std::vector<ListTask> queued;
    std::atomic<int> count = 0;  ///< of `queued`, read without the mutex

    /// Carries out what is queued; on the main thread.
    void finish();
  };
  /// On the main thread carries the hand-overs out; on another thread waits for them.
  void await_handover() {
    if (handover_->count.load(std::memory_order_acquire) != 0) wait_for_handover();
  }
  void wait_for_handover();

  struct Space {
    Bounds box;  ///< In axis units.
    LogFlags log;
    bool equal_z = false;
    double bloat = 1;
    DPoint3 scale{1, 1, 1};
    std::array<DPoint3, 8> corners;  ///< Of the bloated box: bottom then top, counter-clockwise.
    Transform4 projection, rotation;
  };
  struct BoxAxis;

  SRect to_window(const DRect& box, LogFlags log) const;
  DRect project3(const DRect3& box) const;
  void polyop(std::span<const DPoint> points, LogFlags log, Opcode code);
  void add_margins();
  void box3d_axis(const BoxAxis& axis, TextRef name, double low, double high, bool no_ticks);

  PageList lists_;
  ListNumber current_ = PlotList;
  PlotPane* pane_ = nullptr;
  std::shared_ptr<Handover> handover_;

  DPoint origin_{0, 0}, span_{1, 1};
  LogFlags log_;
  DRect data_range_{0, 0, 1, 1}, frame_{0, 0, 1, 1};
  DRect window_box_{0, 0, 1, 1};  ///< The frame with its margins.
  Space space_;

  std::vector<SPoint> mapped_;
  /// Places labels. Every frame restarts it, so that equal input gives equal pictures.
  std::uint32_t label_seed_ = 1;
};

}  // namespace quorvex
