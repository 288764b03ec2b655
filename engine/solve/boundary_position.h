// XBOUNDARY, YBOUNDARY and ZBOUNDARY: where a line along one axis meets a named boundary.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "engine/problem/pde_data.h"

namespace quorvex::fit {

class BoundaryPositions {
 public:
  explicit BoundaryPositions(PDEData& problem) : problem_(problem) {}

  /// The first crossing in the order of the cells; 0 when there is none. The other coordinates are
  /// the call's arguments, or else those of the point. Any thread.
  double find_bpos(const FitRecord& record, DPoint3 point);

 private:
  struct Side {
    int cell, k;
  };
  struct Selection {
    long revision = -1;
    std::vector<Side> sides;
  };
  const std::vector<Side>& sides_of(const FitRecord& record);

  PDEData& problem_;
  std::mutex mutex_;
  std::map<int, Selection> selections_;  ///< by record number
};

}  // namespace quorvex::fit
