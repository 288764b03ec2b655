#include "engine/problem/pde_data.h"

#include <utility>

#include "baselib/linalg/column_matrix.h"
#include "baselib/vectors/thread_threshold.h"
#include "engine/host/launch_options.h"
#include "engine/host/settings.h"

namespace quorvex {

PDEData::PDEData(JobState& owner, int stage_number) : job(owner), stage(stage_number) {
  const Settings settings = config::current();
  if (settings.default_order >= 1 && settings.default_order <= 3)
    order_in_force = controls.order = settings.default_order;
  controls.automesh = settings.autoloadmesh && !launch_options().no_automesh;
  thread_threshold = 100;
  vector_thread_threshold = kShortestThreadedLength;
  program_controls.frontcompress = true;
  program_controls.excluderange = 0.5;
  mesh.interrupt_test = [this] { tick(); };
}

void PDEData::select_quadrature() {
  // Point counts by the dimension of the entity and the polynomial order.
  static constexpr int kCell[4][4] = {{}, {0, 5, 5, 5}, {0, 4, 7, 13}, {0, 5, 15, 15}};
  static constexpr int kSide[3][4] = {{0, 2, 3, 5}, {0, 3, 3, 4}, {0, 4, 7, 7}};
  volume_rule.init(dimension, kCell[dimension][order_in_force]);
  surface_rule.init(dimension - 1, kSide[dimension - 1][order_in_force]);
  if (dimension == 3) line_rule.init(1, kSide[1][order_in_force]);
}

void TableRangeError::save(int dimension, const DPoint3& point, std::string file_name,
                           const TreeNode& node) {
  const std::lock_guard lock{mutex_};
  dimension_ = dimension;
  point_ = point;
  file_name_ = std::move(file_name);
  location_ = node.location;
}

bool TableRangeError::pending() const {
  const std::lock_guard lock{mutex_};
  return dimension_ > 0;
}

void TableRangeError::clear() {
  const std::lock_guard lock{mutex_};
  dimension_ = 0;
}

void PDEData::check_table_range() const {
  const std::lock_guard lock{table_error.mutex_};
  const int count = std::exchange(table_error.dimension_, 0);
  if (count == 0) return;
  const DPoint3& p = table_error.point_;
  std::string point = format_text("%g", p.x);
  if (count > 1) point += format_text(",%g", p.y);
  if (count > 2) point += format_text(",%g", p.z);
  const std::string text = "Bad TABLE reference \nin file " + table_error.file_name_ +
                           "\n\nPoint (" + point + ") is outside defined table range.\n";
  job.log.write(text + "\n");
  Parse_Error(table_error.location_, text);
}

}  // namespace quorvex
