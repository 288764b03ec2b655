#include "gui/viewer/pane_services.h"

#include <filesystem>

#include "baselib/runtime/bstring.h"
#include "gui/plots/plot_pane.h"
#include "gui/viewer/export_dialog.h"
#include "gui/viewer/export_settings.h"
#include "gui/viewer/plot_print.h"

namespace quorvex::gui {
namespace {

/// Set once at start-up, before any pane exists; main thread.
JobNameOf job_name_of;

/// The job's base name and the plot's number, as in heat_03.
std::string document_name(const PlotPane& pane) {
  std::string base = "NoName";
  for (const wxWindow* window = pane.GetParent(); window && job_name_of;
       window = window->GetParent())
    if (const std::optional<std::string> name = job_name_of(*window)) {
      base = std::filesystem::path(*name).stem().string();
      break;
    }
  return base + format_text("_%02d", pane.plot_number.load());
}

}  // namespace

void offer_print_and_export(JobNameOf job_names) {
  job_name_of = std::move(job_names);
  PaneServices& services = pane_services();
  // The panes are this program's; the hooks see them through the drawings' interface.
  services.print = [](quorvex::PlotPane& shown, bool preview) {
    auto* pane = dynamic_cast<PlotPane*>(&shown);
    if (!pane) return;
    if (preview)
      preview_plot(*pane, document_name(*pane));
    else
      print_plot(*pane, document_name(*pane));
  };
  services.choose_export = [](quorvex::PlotPane& shown, const std::string& title,
                              float aspect) -> std::optional<ExportChoice> {
    auto* pane = dynamic_cast<PlotPane*>(&shown);
    if (!pane || !ask_export(pane, title, aspect)) return std::nullopt;
    const ExportSettings& chosen = export_settings();
    return ExportChoice{chosen.format, chosen.width, chosen.pen};
  };
}

}  // namespace quorvex::gui
