#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/slider.h>

#include <atomic>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/thread.h"
#include "engine/host/job_state.h"
#include "engine/host/task_list.h"
#include "graphics/page_list.h"
#include "gui/plots/pde_panel.h"
#include "gui/plots/plot_pane.h"
#include "gui/plots/rotate_controls.h"
#include "gui/status/side_panel.h"
#include "tests/gui/toolkit.h"
#include "tests/support/body_thread.h"

namespace quorvex::gui {
namespace {

TEST(ExportNames, DefaultNamesAndTheExtensionTheWritersAppend) {
  EXPECT_EQ(default_export_name("heat", 3), "heat_03");
  EXPECT_EQ(default_export_name("heat", 123), "heat_123");
  const struct {
    const char* chosen;
    const char* extension;
    const char* name;
  } cases[] = {{"/tmp/plot.png", ".png", "/tmp/plot"},
               {"plot", ".png", "plot"},
               {"a.png.old", ".png", "a.png.old"},
               {"x.jpeg", ".jpeg", "x"},
               {"x.eps", ".eps", "x"}};
  for (const auto& c : cases)
    EXPECT_EQ(strip_export_extension(c.chosen, c.extension), c.name) << c.chosen;
  // The question about replacing a file names the one written, not the one chosen. A JPEG
  // chosen as ".jpg", the extension the dialog offers, is written once with ".jpeg".
  const auto written = [](const char* chosen, PictureFormat format) {
    return export_file_name(strip_export_extension(chosen, export_dialog_extension(format)),
                            format);
  };
  EXPECT_EQ(export_dialog_extension(PictureFormat::jpeg), ".jpg");
  EXPECT_EQ(written("plot.jpg", PictureFormat::jpeg), "plot.jpeg");
  EXPECT_EQ(written("plot", PictureFormat::jpeg), "plot.jpeg");
  EXPECT_EQ(written("plot.jpeg", PictureFormat::jpeg), "plot.jpeg");
  EXPECT_EQ(written("plot.png", PictureFormat::png), "plot.png");
  EXPECT_EQ(written("plot.tiff", PictureFormat::tiff), "plot.tiff");
  EXPECT_EQ(export_file_name(strip_export_extension("plot.eps", ".eps"), PictureFormat::eps),
            "plot.eps");
}

/// A plot that records how it is asked to redraw.
struct FakePlot : PaneContent {
  Viewpoint view;
  std::vector<Viewpoint> redrawn;
  Viewpoint viewpoint() const override { return view; }
  void redraw_from(const Viewpoint& from) override { redrawn.push_back(from); }
};

/// The side panel and the pane grid of a script page.
struct PanelWindow {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "panes", wxPoint(0, 0), wxSize(820, 900));
  SidePanel* side = new SidePanel(frame, true, wxPoint(0, 0), wxSize(SidePanel::kWidth, 880));
  PDEPanel* panel = new PDEPanel(frame, true);
  PanelWindow() {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(side, 0, wxEXPAND);
    row->Add(panel, 1, wxEXPAND);
    frame->SetSizer(row);
    panel->rotation = side->rotation_controls();
    frame->Show();
    frame->Layout();
  }
  ~PanelWindow() { frame->Destroy(); }
};

TEST(PaneWindow, TheTableGrowsAndRefusesTheBigPanesNumber) {
  NEED_TOOLKIT();
  PanelWindow window;
  PDEPanel& panel = *window.panel;
  panel.GUIcreateplotpanel(400, kPlotVersion);
  ASSERT_EQ(panel.count, 400);
  ASSERT_NE(panel.get_pane(400), nullptr);
  EXPECT_EQ(panel.get_pane(401), nullptr);
  EXPECT_EQ(panel.get_pane(400)->caption(), "Debug");
  EXPECT_EQ(panel.get_pane(7)->caption(), "Plot7");
  panel.displayall();
  EXPECT_EQ(panel.shown, 400);
  EXPECT_GT(panel.grid.columns, 0);
  const wxSize room = panel.GetClientSize();
  const wxRect last = panel.get_pane(400)->GetRect();
  EXPECT_LE(last.GetRight(), room.x);
  EXPECT_LE(last.GetBottom(), room.y);

  EXPECT_THROW(panel.GUIcreateplotpanel(kBigPaneNumber, kPlotVersion), RTException);
  EXPECT_EQ(panel.count, 400);

  // A smaller count keeps the first panes and hides the rest.
  PlotPane* first = panel.get_pane(1);
  PlotPane* dropped = panel.get_pane(5);
  panel.GUIcreateplotpanel(3, kPlotVersion);
  EXPECT_EQ(panel.get_pane(1), first);
  EXPECT_EQ(panel.get_pane(5), nullptr);
  EXPECT_FALSE(dropped->IsShown());
  panel.GUIdisplayplotgroup({1, 3, 5, 3});
  EXPECT_EQ(panel.shown, 2);
  EXPECT_TRUE(panel.get_pane(3)->IsShown());
  EXPECT_FALSE(panel.get_pane(2)->IsShown());
}

TEST(PaneWindow, TheBigPaneShowsWhatItsPaneShowsNow) {
  NEED_TOOLKIT();
  PanelWindow window;
  PDEPanel& panel = *window.panel;
  panel.GUIcreateplotpanel(2, kPlotVersion);
  PageList first, second;
  panel.get_pane(1)->bind_lists(first);
  panel.get_pane(2)->bind_lists(second);
  panel.displayall();

  panel.GUIexplode(1);
  ASSERT_EQ(panel.maximised, 1);
  EXPECT_EQ(panel.big_pane->page_list(), &first);
  // The drawing goes: the BigPane must not go on painting its lists.
  panel.get_pane(1)->unbind_lists(first);
  EXPECT_EQ(panel.big_pane->page_list(), nullptr);
  panel.get_pane(1)->bind_lists(second);
  EXPECT_EQ(panel.big_pane->page_list(), &second);

  panel.GUIimplode(2);
  EXPECT_EQ(panel.maximised, 1);
  panel.GUIimplode(1);
  EXPECT_EQ(panel.maximised, -1);
  EXPECT_FALSE(panel.big_pane->IsShown());

  panel.GUIclearplotpanel(false);
  panel.GUIexplode(1);  // not in the group shown
  EXPECT_EQ(panel.maximised, -1);
}

TEST(PaneWindow, ExportSuffixFollowsTheMaximisedPane) {
  NEED_TOOLKIT();
  PanelWindow window;
  PDEPanel& panel = *window.panel;
  panel.GUIcreateplotpanel(2, kPlotVersion);
  panel.displayall();
  PlotPane& pane = *panel.get_pane(2);
  pane.sequence = 4;
  EXPECT_EQ(pane.set_exportseq("run"), "run_04");
  pane.sequence = 0;
  panel.set_frame_counter(2, 12);
  EXPECT_EQ(pane.set_exportseq("run"), "run_012");
  panel.GUIexplode(2);
  EXPECT_EQ(panel.big_pane->set_exportseq("run"), "run_012");
  pane.plot_number = 3;
  EXPECT_EQ(panel.big_pane->export_number(), 3);
  panel.set_frame_counter(2, 0);
  EXPECT_EQ(panel.big_pane->set_exportseq("run"), "run");
}

TEST(PaneWindow, RotationRedrawsTheBoundPlotAndLetsGoOfEverything) {
  NEED_TOOLKIT();
  PanelWindow window;
  PDEPanel& panel = *window.panel;
  panel.GUIcreateplotpanel(1, kPlotVersion);
  panel.displayall();
  FakePlot plot;
  plot.view.azimuth = 3.5;  // beyond pi: the slider shows it as a negative angle
  plot.view.polar = 1.0;
  panel.set_plot(1, &plot);
  panel.set_rotatable(1, true);
  Mutex plot_lock;
  ASSERT_TRUE(plot_lock.trylock("test"));
  panel.held_lock = &plot_lock;

  ASSERT_NE(panel.rotation, nullptr);
  RotateControls& controls = *panel.rotation;
  SidePanel& side = *window.side;
  side.GUIresizesidepanel(0);
  EXPECT_TRUE(side.mesh_pane()->IsShown());
  panel.get_pane(1)->rotate();
  ASSERT_TRUE(controls.active);
  // The controls and their cube take the mesh pane's place at the foot of the side panel.
  EXPECT_EQ(controls.GetParent(), &side);
  EXPECT_TRUE(controls.IsShown());
  EXPECT_TRUE(side.view_pane()->IsShown());
  EXPECT_FALSE(side.mesh_pane()->IsShown());
  EXPECT_EQ(&controls.view_pane, side.view_pane());
  const wxRect cube = side.view_pane()->GetRect();
  EXPECT_GE(controls.GetRect().GetTop(), cube.GetBottom()) << "the sliders lie below the cube";
  EXPECT_LE(controls.GetRect().GetBottom(), side.GetClientSize().y);
  EXPECT_EQ(controls.azimuth(), -159);
  EXPECT_EQ(controls.polar(), 57);
  ASSERT_EQ(plot.redrawn.size(), 1u);
  EXPECT_NEAR(plot.redrawn[0].azimuth * 180 / std::numbers::pi, -159, 1e-9);
  EXPECT_EQ(plot.redrawn[0].factor, 3);

  // Live redraw follows the slider; static redraw turns only the cube until Redraw.
  const auto slide = [&](int value) {
    auto* slider = dynamic_cast<wxSlider*>(controls.FindWindow(RotateControls::kAzimuthId));
    slider->SetValue(value);
    wxScrollEvent moved(wxEVT_SCROLL_THUMBTRACK, RotateControls::kAzimuthId, value);
    moved.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(moved);
  };
  slide(30);
  ASSERT_EQ(plot.redrawn.size(), 2u);
  EXPECT_NEAR(plot.redrawn[1].azimuth * 180 / std::numbers::pi, 30, 1e-9);
  wxCommandEvent toggle(wxEVT_BUTTON, RotateControls::kSwitchId);
  controls.GetEventHandler()->ProcessEvent(toggle);
  EXPECT_FALSE(controls.live);
  EXPECT_TRUE(controls.redraw_button().IsEnabled());
  slide(60);
  EXPECT_EQ(plot.redrawn.size(), 2u);
  wxCommandEvent redraw(wxEVT_BUTTON, RotateControls::kRedrawId);
  controls.GetEventHandler()->ProcessEvent(redraw);
  ASSERT_EQ(plot.redrawn.size(), 3u);
  EXPECT_NEAR(plot.redrawn[2].azimuth * 180 / std::numbers::pi, 60, 1e-9);

  // Before the problem goes: the controls close, the lock is free and no pane keeps the plot.
  panel.GUIexplode(1);
  panel.GUIrelease_problem();
  EXPECT_FALSE(controls.active);
  EXPECT_FALSE(controls.IsShown());
  EXPECT_FALSE(side.view_pane()->IsShown());
  EXPECT_TRUE(side.mesh_pane()->IsShown());
  EXPECT_EQ(panel.held_lock, nullptr);
  EXPECT_TRUE(plot_lock.trylock("test"));
  plot_lock.unlock("test");
  EXPECT_EQ(panel.get_pane(1)->plot.load(), nullptr);
  EXPECT_EQ(panel.big_pane->source()->plot.load(), nullptr);
  panel.get_pane(1)->rotate_once(10, 10);
  EXPECT_EQ(plot.redrawn.size(), 3u);
}

TEST(PaneWindow, APictureTheJobNeedNotWaitForHoldsTheLockForEachTurnOnly) {
  NEED_TOOLKIT();
  PanelWindow window;
  PDEPanel& panel = *window.panel;
  panel.GUIcreateplotpanel(1, kPlotVersion);
  panel.displayall();
  JobState job;
  /// Like a mesher's picture, drawn only while its mesher waits.
  struct WaitingPicture : FakePlot {
    const Mutex* lock = nullptr;
    std::vector<std::string> holders;
    bool held_while_turned() const override { return false; }
    void redraw_from(const Viewpoint& from) override {
      FakePlot::redraw_from(from);
      holders.push_back(lock->owner() ? lock->owner() : "");
    }
  } plot;
  plot.lock = &job.plot_lock;
  panel.job = &job;
  panel.set_plot(1, &plot);
  panel.set_rotatable(1, true);
  RotateControls& controls = *panel.rotation;
  const auto slide = [&](int value) {
    auto* slider = dynamic_cast<wxSlider*>(controls.FindWindow(RotateControls::kAzimuthId));
    slider->SetValue(value);
    wxScrollEvent moved(wxEVT_SCROLL_THUMBTRACK, RotateControls::kAzimuthId, value);
    moved.SetEventObject(slider);
    slider->GetEventHandler()->ProcessEvent(moved);
  };
  // As the menu leaves it: the controls up, the lock free.
  panel.get_pane(1)->rotate();
  ASSERT_TRUE(controls.active);
  EXPECT_EQ(panel.held_lock, nullptr);
  slide(30);
  ASSERT_EQ(plot.redrawn.size(), 2u);
  EXPECT_EQ(plot.holders,
            (std::vector<std::string>{"plotpane::rotate_once", "plotpane::rotate_once"}));
  // The job goes on between turns: it takes the lock, and a turn meanwhile is left out.
  ASSERT_TRUE(job.plot_lock.trylock("job"));
  slide(40);
  EXPECT_EQ(plot.redrawn.size(), 2u);
  job.plot_lock.unlock("job");
  slide(50);
  EXPECT_EQ(plot.redrawn.size(), 3u);
  EXPECT_TRUE(job.plot_lock.trylock("test"));
  job.plot_lock.unlock("test");
  panel.GUIrelease_problem();
  panel.job = nullptr;
}

TEST(PaneWindow, TheMeshPaneIsPaneZeroAndForgetsItsPictureToo) {
  NEED_TOOLKIT();
  PanelWindow window;
  PDEPanel& panel = *window.panel;
  PlotPane* mesh = window.side->mesh_pane();
  panel.set_mesh_pane(mesh);
  // The meshers draw before the run sets up its panes.
  panel.set_rotatable(0, true);
  EXPECT_TRUE(mesh->rotatable);
  FakePlot status;
  mesh->plot = &status;
  panel.GUIcreateplotpanel(1, kPlotVersion);
  EXPECT_EQ(panel.get_pane(0), mesh);
  panel.GUIrelease_problem();
  EXPECT_EQ(mesh->plot.load(), nullptr);
}

/// A pane that counts the repaints it is asked for.
struct CountingPane : PlotPane {
  CountingPane(wxWindow* parent) : PlotPane(parent, 1, "counted", kPlotVersion) {}
  std::atomic<int> changes = 0;
  void changed(Repaint when) override {
    ++changes;
    PlotPane::changed(when);
  }
};

TEST(PaneWindow, EachPictureThatADrawingHandsOverIsRepainted) {
  NEED_TOOLKIT();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "pane", wxDefaultPosition, wxSize(400, 300));
  auto* pane = new CountingPane(frame);
  frame->Show();
  task_list().attach([] {});
  std::atomic<int> stage = 0;
  testing_support::BodyThread engine([&] {
    pane->mark_pending(PlotList);
    pane->redraw();
    // The next picture selects its list before the main thread has served the first request.
    pane->mark_pending(PlotList);
    stage = 1;
    while (stage < 2) std::this_thread::yield();
    pane->redraw();
    stage = 3;
  });
  ASSERT_TRUE(engine.start());
  while (stage < 1) std::this_thread::yield();
  ASSERT_TRUE(task_list().one_task());
  EXPECT_EQ(pane->changes.load(), 1);
  stage = 2;
  while (stage < 3) std::this_thread::yield();
  engine.wait_finish();
  while (task_list().one_task()) {
  }
  task_list().detach();
  EXPECT_EQ(pane->changes.load(), 2) << "the second picture is never repainted";
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}

TEST(PaneWindow, RequestsQueuedWhileTheMainThreadServesOthersReachTheirWindows) {
  NEED_TOOLKIT();
  PanelWindow window;
  PDEPanel& panel = *window.panel;
  panel.GUIcreateplotpanel(2, kPlotVersion);
  panel.displayall();
  PlotPane& pane = *panel.get_pane(1);
  task_list().attach([] {});
  std::atomic<bool> done = false;
  // Each request holds a handle of its window, made and dropped on the engine thread while the
  // main thread drops those of the requests it has served.
  testing_support::BodyThread engine([&] {
    for (int i = 0; i < 1000; ++i) {
      pane.mark_pending(PlotList);
      pane.redraw();
      pane.explode();
      pane.implode();
    }
    done = true;
  });
  ASSERT_TRUE(engine.start());
  while (!done) task_list().one_task();
  engine.wait_finish();
  while (task_list().one_task()) {
  }
  EXPECT_EQ(panel.maximised, -1);

  // A request for a window that has gone before it is served is dropped.
  auto* gone = new CountingPane(window.frame);
  testing_support::BodyThread late([&] {
    gone->mark_pending(PlotList);
    gone->redraw();
  });
  ASSERT_TRUE(late.start());
  late.wait_finish();
  gone->Destroy();
  EXPECT_TRUE(task_list().one_task());
  task_list().detach();
}

}  // namespace
}  // namespace quorvex::gui
