#include "gui/plots/plot_window.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <cstring>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/errors.h"
#include "graphics/eps.h"
#include "gui/plots/wplaylist.h"
#include "gui/shell/dialogs.h"
#include "gui/shell/text_convert.h"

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

InnerPlotwin::InnerPlotwin(PlotWindow* frame)
    : wxWindow(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "panel"),
      frame_(frame) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &InnerPlotwin::paint_evt, this);
  Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
  Bind(wxEVT_LEFT_DOWN, &InnerPlotwin::leftdown_evt, this);
  Bind(wxEVT_LEFT_UP, &InnerPlotwin::leftup_evt, this);
  Bind(wxEVT_LEFT_DCLICK, &InnerPlotwin::dclick_evt, this);
  Bind(wxEVT_RIGHT_UP, &InnerPlotwin::rightup_evt, this);
  Bind(wxEVT_KEY_DOWN, &InnerPlotwin::keydown_evt, this);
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

void InnerPlotwin::render(PageList* lists, int width, int height) {
  cache_ = wxBitmap(std::max(width, 1), std::max(height, 1));
  wxMemoryDC dc(cache_);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetTextBackground(*wxWHITE);
  dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
  if (!lists || height < 1) return;
  // The page keeps its shape: the height decides, and a wider window leaves room at the right.
  const float scale = (*lists)[PlotList].aspect;
  WPlayList device(static_cast<int>(height * scale), height, frame_->version, frame_->pen_width);
  try {
    device.replay((*lists)[PlotList], dc);
    if (frame_->show_mask & kShowGrid) device.replay((*lists)[GridList], dc);
    if (frame_->show_mask & kShowLabel) device.replay((*lists)[LabelList], dc);
  } catch (const RTException& failure) {
    cprint("Replay of %s failed: %s\n", frame_->caption().c_str(), failure.message.c_str());
  }
  const DrawList& grid = (*lists)[GridList];
  frame_->painted = {grid.mapping, grid.plot_map};
}

void InnerPlotwin::paint_evt(wxPaintEvent&) {
  wxPaintDC dc(this);
  // Nothing may leave a paint handler: the toolkit's loop cannot carry it.
  try {
    PageList* lists = frame_->page_list();
    const CacheKey key = key_of(lists);
    if (!(key == cache_key_) || !cache_.IsOk()) {
      render(lists, key.width, key.height);
      cache_key_ = key;
    }
    dc.DrawBitmap(cache_, 0, 0);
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

void PlotWindow::refresh_pending() {
  if (pending.exchange(0) != 0) changed();
}

void PlotWindow::changed() {
  inner->invalidate();
  inner->Refresh(false);
}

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
