// The cell size that a domain's boundaries ask for, as a function of position.
#pragma once

#include <functional>
#include <vector>

#include "engine/domain/box_tree.h"
#include "engine/domain/records.h"

namespace quorvex {

/// h(x) = the least of a cap and, over all samples, size + growth * distance. Thread-safe.
class SizeField {
 public:
  struct Sample {
    DPoint3 point;
    double size;
    int patch = 0;  ///< of a sample on an edge, a patch of the layout beside it
  };

  SizeField() = default;
  SizeField(const std::vector<Sample>& samples, double growth, double cap);

  double operator()(const DPoint3& p) const;
  /// Those it was made from, the largest included.
  const std::vector<Sample>& samples() const { return samples_; }

 private:
  std::vector<Sample> samples_;
  BoxTree tree_;
  double growth_ = 0;
  double cap_ = 1e300;
};

/// Appends samples along an edge, less than half a size apart, of the size that `size_at` gives
/// for a distance along it. Far more than `cell_limit` (0: none) of them is a script error.
void sample_edge_sizes(const edge& e, int cell_limit, std::vector<SizeField::Sample>& samples,
                       const std::function<double(double)>& size_at);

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
  /// The least size that PROXIMITY sets, as a fraction of the largest cell.
  double least_proximity = 0.01;
};

}  // namespace quorvex
