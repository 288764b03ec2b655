// Chooses a problem's coordinate system, enters its names and builds its metric trees.
#pragma once

#include <string_view>

#include "engine/problem/id_record.h"
#include "engine/problem/metrics.h"

namespace quorvex::metrics {

/// Chooses the system by its script name and gives the coordinates their default names; the caller
/// then overwrites the first `named_count` of them. Returns the dimension, 0 for an unknown name.
int get_metric(Metrics& metrics, std::string_view system_name, int named_count);

/// Enters the coordinates, their derivative operators and the component selectors, and builds the
/// trees. CARTESIAN2 stands in when no system was chosen.
void coords(Metrics& metrics, IDTable& table);

/// Enters the time coordinate, once.
void timecoord(Metrics& metrics, IDTable& table);

}  // namespace quorvex::metrics
