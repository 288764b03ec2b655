// The cell size that a domain's boundaries ask for, as a function of position.
#pragma once

#include <functional>
#include <vector>

#include "engine/domain/box_tree.h"

namespace quorvex {

/// h(x) = the least of a cap and, over all samples, size + growth * distance. Thread-safe.
class SizeField {
 public:
  struct Sample {
    DPoint3 point;
    double size;
  };

  SizeField() = default;
  SizeField(const std::vector<Sample>& samples, double growth, double cap);

  double operator()(const DPoint3& p) const;

 private:
  BoxTree tree_;
  double growth_ = 0;
  double cap_ = 1e300;
};

/// The SELECT controls that shape the field.
struct SizeControls {
  double GRIDARC = 30;  ///< degrees
  double GROW = 0.25;
  double ASPECT = 2;
  double MIN_FEATURE = 0;
  bool PROXIMITY = true;
  int FEATURE_INDUCTION = 5;
  int CELL_LIMIT = 0;  ///< 0 for none
  /// The value of one of the script's mesh controls at a point of a compartment.
  std::function<double(int control, int region, const DPoint3& point)> spacing;
};

}  // namespace quorvex
