#include "gui/plots/plot_window.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <chrono>
#include <cstring>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"
#include "graphics/eps.h"
#include "gui/base/dialogs.h"
#include "gui/base/text_convert.h"
#include "gui/plots/wplaylist.h"

namespace quorvex::gui {
namespace {

const wxFont& caption_font() {
  static const wxFont font = [] {
    wxFont made = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    made.SetPointSize(8);
    made.SetWeight(wxFONTWEIGHT_BOLD);
    return made;
  }();
  return font;
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool same_zoom(const ZoomState& a, const ZoomState& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void report_failure(const std::string& message) {
  cprint("ERROR: %s\n", message.c_str());
  errordlg(nullptr, "Graphic Export", message);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The readout

LittlePrintoutWindow::LittlePrintoutWindow(wxWindow* parent, const wxPoint& position, float x,
                                           float y)
    : wxPanel(parent, wxID_ANY, position, wxSize(2, 2), wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      text_(wxString::Format("%g, %g", static_cast<double>(x), static_cast<double>(y))) {
  // Sized before it is shown: a paint handler must not change the window.
  SetSize(GetTextExtent(text_));
  Bind(wxEVT_PAINT, &LittlePrintoutWindow::paint_evt, this);
}

void LittlePrintoutWindow::paint_evt(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetFont(GetFont());
  dc.DrawText(text_, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// The painted area

bool InnerPlotwin::CacheKey::operator==(const CacheKey& other) const {
  for (int n = 0; n < 3; ++n)
    if (chains[n] != other.chains[n] || words[n] != other.words[n] ||
        !same_zoom(zooms[n], other.zooms[n]))
      return false;
  return lists == other.lists && width == other.width && height == other.height &&
         mask == other.mask && pen_width == other.pen_width && generation == other.generation;
}

bool InnerPlotwin::CacheKey::same_view(const CacheKey& other) const {
  for (int n = 0; n < 3; ++n)
    if (!same_zoom(zooms[n], other.zooms[n])) return false;
  return lists == other.lists && width == other.width && height == other.height &&
         mask == other.mask && pen_width == other.pen_width;
}

InnerPlotwin::InnerPlotwin(PlotWindow* frame)
    : wxWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "panel"),
      frame_(frame) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &InnerPlotwin::paint_evt, this);
  Bind(wxEVT_IDLE, &InnerPlotwin::idle_evt, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_LEFT_DOWN, &InnerPlotwin::leftdown_evt, this);
  Bind(wxEVT_LEFT_UP, &InnerPlotwin::leftup_evt, this);
  Bind(wxEVT_LEFT_DCLICK, &InnerPlotwin::dclick_evt, this);
  Bind(wxEVT_RIGHT_UP, &InnerPlotwin::rightup_evt, this);
  Bind(wxEVT_KEY_DOWN, &InnerPlotwin::keydown_evt, this);
  repaint_timer_.SetOwner(this);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Refresh(false); });
}

std::int64_t InnerPlotwin::pause_left() const {
  constexpr std::int64_t kPace = 9, kLongestPauseMs = 4000;
  return std::min(kPace * render_ms_ - (now_ms() - rendered_at_ms_), kLongestPauseMs);
}

void InnerPlotwin::request_repaint(bool soon) {
  if (!soon) urgent_ = true;
  const std::int64_t wait = soon ? pause_left() : 0;
  if (wait <= 0) {
    repaint_timer_.Stop();
    Refresh(false);
  } else if (!repaint_timer_.IsRunning()) {
    repaint_timer_.StartOnce(static_cast<int>(wait));
  }
}

InnerPlotwin::CacheKey InnerPlotwin::key_of(const PageList* lists) const {
  CacheKey key;
  key.lists = lists;
  GetClientSize(&key.width, &key.height);
  key.mask = frame_->show_mask;
  key.pen_width = frame_->pen_width;
  key.generation = frame_->generation;
  if (lists)
    for (int n = 0; n < 3; ++n) {
      const DrawList& list = (*lists)[static_cast<ListNumber>(n)];
      key.chains[n] = list.display_words().data();
      key.words[n] = list.display_words().size();
      key.zooms[n] = list.zoom;
    }
  return key;
}

/// A replay of the lists into a new picture, in slices between which the main thread serves the
/// run and the user. It works on copies, which nothing else changes meanwhile.
struct InnerPlotwin::Render {
  Render(const CacheKey& for_key, const PageList& lists, unsigned mask, int version, int pen)
      : key(for_key),
        picture(std::max(key.width, 1), std::max(key.height, 1)),
        dc(picture),
        // The page keeps its shape: the height decides; a wider window leaves room at the right.
        device(static_cast<int>(key.height * lists[PlotList].aspect), key.height, version, pen) {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetTextBackground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
    copies.reserve(3);
    copy(lists[PlotList]);
    if (mask & kShowGrid) {
      grid = static_cast<int>(copies.size());
      copy(lists[GridList]);
    }
    if (mask & kShowLabel) copy(lists[LabelList]);
  }

  /// The display chain only: the load chain belongs to the thread that draws.
  void copy(const DrawList& list) {
    DrawList& made = copies.emplace_back(list.window, false, list.aspect);
    made.zoom = list.zoom;
    for (std::uint32_t word : list.display_words()) made.put(word);
    made.swap();
  }

  /// Replays for about `budget_ms`; true when the picture is done.
  bool advance(int budget_ms, const std::string& caption) {
    const std::int64_t start = now_ms();
    while (next < copies.size()) {
      try {
        if (!steps) steps = std::make_unique<WPlayList::Steps>(device, copies[next], dc);
        const int left = budget_ms - static_cast<int>(now_ms() - start);
        if (!steps->run(std::max(left, 1))) {
          busy_ms += now_ms() - start;
          return false;
        }
      } catch (const RTException& failure) {
        cprint("Replay of %s failed: %s\n", caption.c_str(), failure.message.c_str());
      }
      steps.reset();
      ++next;
    }
    busy_ms += now_ms() - start;
    dc.SelectObject(wxNullBitmap);
    return true;
  }

  PaintedFrame painted() const {
    if (grid < 0) return {};
    return {copies[grid].mapping, copies[grid].plot_map};
  }

  CacheKey key;
  wxBitmap picture;
  wxMemoryDC dc;
  WPlayList device;
  std::vector<DrawList> copies;
  int grid = -1;
  std::size_t next = 0;
  std::unique_ptr<WPlayList::Steps> steps;
  std::int64_t busy_ms = 0;
};

InnerPlotwin::~InnerPlotwin() = default;

bool InnerPlotwin::advance_render(int budget_ms) {
  if (!render_->advance(budget_ms, frame_->caption())) return false;
  cache_ = render_->picture;
  cache_key_ = render_->key;
  frame_->painted = render_->painted();
  rendered_at_ms_ = now_ms();
  render_ms_ = render_->busy_ms;
  render_.reset();
  return true;
}

void InnerPlotwin::idle_evt(wxIdleEvent& event) {
  event.Skip();
  if (!render_) return;
  try {
    if (advance_render(kSliceMs))
      Refresh(false);
    else
      event.RequestMore();
  } catch (const std::exception& failure) {
    cprint("Replay of %s failed: %s\n", frame_->caption().c_str(), failure.what());
    render_.reset();
  }
}

void InnerPlotwin::paint_evt(wxPaintEvent&) {
  wxPaintDC dc(this);
  // Nothing may leave a paint handler: the toolkit's loop cannot carry it.
  try {
    PageList* lists = frame_->page_list();
    const CacheKey key = key_of(lists);
    if (stale_ || !(key == cache_key_) || !cache_.IsOk()) {
      if (!lists || key.height < 1) {
        cache_ = wxBitmap(std::max(key.width, 1), std::max(key.height, 1));
        wxMemoryDC blank(cache_);
        blank.SetBackground(*wxWHITE_BRUSH);
        blank.Clear();
        cache_key_ = key;
        stale_ = false;
        frame_->painted = {};
        render_.reset();
      } else if (render_ && render_->key.same_view(key) && !urgent_) {
        // The picture under way is finished first, or a run that keeps drawing would never
        // see one; the newer lists follow.
      } else {
        // A run that redraws the lists is paced; what the user changes is shown at once.
        const std::int64_t wait = pause_left();
        if (!urgent_ && cache_.IsOk() && key.same_view(cache_key_) && wait > 0) {
          if (!repaint_timer_.IsRunning()) repaint_timer_.StartOnce(static_cast<int>(wait));
        } else {
          render_ = std::make_unique<Render>(key, *lists, frame_->show_mask, frame_->version,
                                             frame_->pen_width);
          urgent_ = stale_ = false;
          // A small picture is done at once; a large one goes on in idle time.
          advance_render(kSliceMs);
        }
      }
    }
    dc.SetBackground(*wxWHITE_BRUSH);
    if (!cache_.IsOk() || cache_.GetSize() != GetClientSize()) dc.Clear();
    if (cache_.IsOk()) dc.DrawBitmap(cache_, 0, 0);
  } catch (const std::exception& failure) {
    cprint("Paint of %s failed: %s\n", frame_->caption().c_str(), failure.what());
  } catch (...) {
    cprint("Paint of %s failed\n", frame_->caption().c_str());
  }
}

void InnerPlotwin::leftdown_evt(wxMouseEvent& event) {
  SetCursor(wxCursor(wxCURSOR_BULLSEYE));
  SetFocus();
  if (!frame_->page_list() || readout_) return;
  const std::optional<SPoint> data = frame_->painted.data_at({event.GetX(), event.GetY()});
  if (!data) return;
  const wxPoint offset = GetPosition();
  readout_ = new LittlePrintoutWindow(this, event.GetPosition() + offset, data->x, data->y);
  readout_->Show();
}

void InnerPlotwin::leftup_evt(wxMouseEvent&) {
  SetCursor(wxNullCursor);
  if (readout_) {
    readout_->Destroy();
    readout_ = nullptr;
  }
}

void InnerPlotwin::dclick_evt(wxMouseEvent& event) {
  SetFocus();
  frame_->dclick_evt(event);
}

void InnerPlotwin::rightup_evt(wxMouseEvent& event) { frame_->rightup_evt(event); }

void InnerPlotwin::keydown_evt(wxKeyEvent& event) { frame_->keydown_evt(event); }

// ---------------------------------------------------------------------------------------------
// The frame

PlotWindow::PlotWindow(wxWindow* parent, const std::string& name, int list_version)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "PlotWindow"),
      version(list_version),
      name_(name) {
  SetBackgroundColour(*wxWHITE);
  caption_box_ =
      new wxStaticBox(this, wxID_ANY, to_wx(name), wxDefaultPosition, wxDefaultSize, 0, "groupBox");
  caption_box_->SetFont(caption_font());
  auto* sizer = new wxStaticBoxSizer(caption_box_, wxVERTICAL);
  inner = new InnerPlotwin(this);
  sizer->Add(inner, 50, wxEXPAND | wxALL, 2);
  sizer->SetMinSize(wxSize(-1, 40));
  SetSizer(sizer);
  Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) { dclick_evt(event); });
  Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& event) { rightup_evt(event); });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { keydown_evt(event); });
}

PlotWindow::~PlotWindow() = default;

void PlotWindow::set_lists(PageList* lists) {
  // A drawing binds its pane again for every picture; only a change of lists is news.
  if (lists == lists_) return;
  lists_ = lists;
  changed();
}

void PlotWindow::make_own_lists(const PaneGeometry& geometry, int file_version) {
  own_lists_ = std::make_unique<PageList>(geometry, file_version);
  version = file_version;
  set_lists(own_lists_.get());
}

void PlotWindow::free_own_lists() {
  if (!own_lists_) return;
  if (lists_ == own_lists_.get()) set_lists(nullptr);
  own_lists_.reset();
}

void PlotWindow::set_caption(const std::string& text) { caption_box_->SetLabel(to_wx(text)); }

void PlotWindow::copy_caption(const PlotWindow& other) {
  caption_box_->SetLabel(other.caption_box_->GetLabel());
}

std::string PlotWindow::caption() const { return to_bytes(caption_box_->GetLabel()); }

void PlotWindow::changed(Repaint when) {
  inner->invalidate();
  inner->request_repaint(when == Repaint::soon);
}

void PlotWindow::repaint() { inner->Refresh(false); }

bool PlotWindow::exportplot(const std::string& file, PictureFormat format, int width, int pen) {
  PageList* lists = page_list();
  if (!lists) return false;
  const float scale = (*lists)[PlotList].aspect;
  const int wide = width & 0xFFFF;
  const int high = static_cast<int>(wide / scale) & 0xFFFF;
  if (wide < 1 || high < 1) {
    report_failure(
        format_text("Cannot export %s: the size %d x %d is empty", file.c_str(), wide, high));
    return false;
  }
  if (format == PictureFormat::eps) {
    try {
      exporteps(file, *lists, wide, high, pen);
      return true;
    } catch (const RTException& failure) {
      report_failure(failure.message);
      return false;
    }
  }
  WPlayList device(wide, high, version, pen);
  return device.exportbitmap(file, format, &(*lists)[PlotList], &(*lists)[GridList],
                             &(*lists)[LabelList]);
}

}  // namespace quorvex::gui
