// A captioned frame that shows the three lists of one page, with the coordinate readout under the
// pointer and the export of its picture.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <atomic>
#include <memory>
#include <string>

#include "graphics/page_list.h"
#include "graphics/pane.h"
#include "gui/plots/pane_readout.h"

class wxStaticBox;

namespace quorvex::gui {

class PlotWindow;

/// Which lists a window replays (`PlotWindow::show_mask`); any of them puts it in the group shown.
enum ShowMask : unsigned { kShowPlot = 1, kShowGrid = 2, kShowLabel = 4, kShowAll = 7 };

/// The data coordinates under the pointer, while the left button is held.
class LittlePrintoutWindow : public wxPanel {
 public:
  LittlePrintoutWindow(wxWindow* parent, const wxPoint& position, float x, float y);

 private:
  void paint_evt(wxPaintEvent& event);
  wxString text_;
};

/// The painted area of a plot window. Its picture is kept in a bitmap until the lists, the size,
/// the zoom or the masks change, for a replay can take long and the toolkit repaints often.
class InnerPlotwin : public wxWindow {
 public:
  explicit InnerPlotwin(PlotWindow* frame);
  ~InnerPlotwin() override;

  /// Replays the lists at the next paint. The key of the picture shown stays, for it tells
  /// whether the new picture is only a newer state of the same view, which a run's pace may hold.
  void invalidate() { stale_ = true; }
  /// Repaints now, or, for a picture that a run keeps changing, once the time since the last
  /// replay is nine times what that replay took: the main thread must keep serving the run, and
  /// on a busy machine its replays take the run's processor time.
  void request_repaint(bool soon);

 private:
  struct CacheKey {
    const PageList* lists = nullptr;
    const void* chains[3] = {};
    std::size_t words[3] = {};
    ZoomState zooms[3];
    int width = 0, height = 0;
    unsigned mask = 0;
    int pen_width = 0;
    unsigned generation = 0;

    bool operator==(const CacheKey& other) const;
    /// Differs from `other` at most in what the lists hold.
    bool same_view(const CacheKey& other) const;
  };
  /// How long a changed picture still waits, so that replays take at most a tenth of the time,
  /// and never more than 4 s.
  std::int64_t pause_left() const;
  CacheKey key_of(const PageList* lists) const;
  struct Render;
  /// True when the picture being replayed is done and has become the one shown.
  bool advance_render(int budget_ms);

  /// The longest the main thread replays at one go.
  static constexpr int kSliceMs = 1;

  void paint_evt(wxPaintEvent& event);
  void idle_evt(wxIdleEvent& event);
  void leftdown_evt(wxMouseEvent& event);
  void leftup_evt(wxMouseEvent& event);
  void dclick_evt(wxMouseEvent& event);
  void rightup_evt(wxMouseEvent& event);
  void keydown_evt(wxKeyEvent& event);

  PlotWindow* frame_;
  LittlePrintoutWindow* readout_ = nullptr;
  wxBitmap cache_;
  CacheKey cache_key_;
  std::unique_ptr<Render> render_;
  wxTimer repaint_timer_;
  std::int64_t rendered_at_ms_ = 0;  ///< when the last replay ended
  std::int64_t render_ms_ = 0;       ///< what it took
  bool urgent_ = false;              ///< a change to show without pacing
  /// The lists have changed since the picture shown began, whatever its key says: a new chain may
  /// lie where an old one did.
  bool stale_ = true;
};

/// How soon a changed picture is painted: at once, or paced for a run that redraws it often.
enum class Repaint { now, soon };

class PlotWindow : public wxWindow {
 public:
  PlotWindow(wxWindow* parent, const std::string& name, int version);
  ~PlotWindow() override;

  int number = 0;
  /// The lists that the bound drawing has selected since it last asked for a redraw, by
  /// `ListNumber` bit.
  std::atomic<unsigned> pending = 0;
  unsigned show_mask = 0;
  unsigned default_mask = 0;
  /// Of the lists shown: it picks their palette.
  int version;
  std::atomic<int> pen_width = 1;

  /// What the window shows; null for an empty window. Main thread.
  virtual PageList* page_list() const { return lists_; }
  /// The lists of a drawing, which outlive the binding; null unbinds. Main thread.
  void set_lists(PageList* lists);
  /// Gives the window lists of its own, as a plot file's pages need.
  void make_own_lists(const PaneGeometry& geometry, int file_version);
  void free_own_lists();
  bool owns_lists() const { return own_lists_ != nullptr; }

  void set_caption(const std::string& text);
  void copy_caption(const PlotWindow& other);
  std::string caption() const;

  /// Replays the lists anew and repaints; main thread.
  virtual void changed(Repaint when = Repaint::now);
  /// Repaints what the lists show; main thread.
  void repaint();

  /// Writes the lists, whatever the show mask, as EPS (`PictureFormat::eps`) or as a bitmap. The
  /// height follows from the page's width-to-height ratio. Failures are reported in a box and in
  /// the debug log; returns whether the file was written. Main thread.
  bool exportplot(const std::string& file, PictureFormat format, int width, int pen);

  /// What the last paint left of the grid list: the readout and the zoom keys use it.
  PaintedFrame painted;
  /// Counts the changes that the lists themselves cannot show, such as a zoom.
  unsigned generation = 1;

  virtual void dclick_evt(wxMouseEvent&) {}
  virtual void rightup_evt(wxMouseEvent&) {}
  virtual void keydown_evt(wxKeyEvent& event) { event.Skip(); }

 protected:
  InnerPlotwin* inner;

 private:
  PageList* lists_ = nullptr;
  std::unique_ptr<PageList> own_lists_;
  wxStaticBox* caption_box_;
  std::string name_;
};

}  // namespace quorvex::gui
