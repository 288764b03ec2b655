// Vectors of points and boxes.
#pragma once

#include "baselib/vectors/points.h"
#include "baselib/vectors/real_vector.h"

namespace quorvex {

/// Writes entry `index` of a listing; `digits` is the field width of integer points.
template <class T>
void print_record(FILE* file, int index, const T& record, int digits);

template <class T, ClassName Name>
class PointVector : public Vector<T, Name> {
 public:
  using Vector<T, Name>::Vector;
  using Vector<T, Name>::data;
  using Vector<T, Name>::len;

  /// The permutation that orders the points by x (selector 1) or else by y.
  void sort_index(LVector& order, int selector) const {
    const int axis = selector == 1 ? 1 : 2;
    heap_sort_index(order, len, [&](int i, int j) { return data[i][axis] < data[j][axis]; });
  }
  int find_or_push(const T& point) { return this->push_unique(point); }
  /// The first point strictly within `tolerance` on every axis; else `point` is appended.
  int find_or_push(const T& point, double tolerance) {
    for (int i = 1; i <= len; ++i) {
      int axis = T::kDimension;
      while (axis > 0 && std::abs(data[i][axis] - point[axis]) < typename T::Scalar(tolerance))
        --axis;
      if (axis == 0) return i;
    }
    return this->push(point);
  }
  /// The point at parameter x, where t holds the ascending parameters; constant beyond the ends.
  T interpolate(const DVector& t, int* hint, double x) const {
    if (t[1] > x || len == 1) return data[1];
    if (x > t[len]) return data[len];
    const int i = t.locate(x, hint);
    const double f = (x - t[i]) / (t[i + 1] - t[i]);
    return data[i + 1] * f + data[i] * (1 - f);
  }

  void print_header(FILE* file, const char* title, const char* suffix) const {
    this->print_class_header(file, title, suffix);
  }
  void print(FILE* file, const char* title, int digits) const {
    std::fprintf(file, "\n        %s\n", title);
    for (int i = 1; i <= len; ++i) print_record(file, i, data[i], digits);
  }
};

using DPointVector = PointVector<DPoint, "DPointVector">;
using DPoint3Vector = PointVector<DPoint3, "DPoint3Vector">;
using DPoint4Vector = PointVector<DPoint4, "DPoint4Vector">;
using DRectVector = PointVector<DRect, "DRectVector">;
using DRect3Vector = PointVector<DRect3, "DRect3Vector">;
using LPointVector = PointVector<LPoint, "LPointVector">;
using LPoint3Vector = PointVector<LPoint3, "LPoint3Vector">;
using SPointVector = PointVector<SPoint, "SPointVector">;
using SPoint3Vector = PointVector<SPoint3, "SPoint3Vector">;

}  // namespace quorvex
