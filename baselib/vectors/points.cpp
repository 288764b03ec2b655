#include "baselib/vectors/points.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "baselib/runtime/bstring.h"
#include "baselib/vectors/point_vector.h"
#include "baselib/vectors/row_printer.h"

namespace quorvex {
namespace {

/// Asks for the digit count of `BString::set_real`.
constexpr int kDefaultDigits = -1;

/// The first `count` coordinates with commas between; `digits` is the width of an integer.
template <class Point>
std::string coordinates(const Point& point, int digits, int count = Point::kDimension) {
  std::string text;
  for (int axis = 1; axis <= count; ++axis) {
    BString number;
    if constexpr (std::is_integral_v<typename Point::Scalar>) {
      number.format_int(point[axis], digits);
    } else if (digits == kDefaultDigits) {
      number.set_real(point[axis]);
    } else {
      number = entry_text(point[axis], digits);
    }
    text += (axis > 1 ? "," : "") + number.str();
  }
  return text;
}

template <class T>
std::pair<Point2<T>, Point2<T>> corners(const Rect2<T>& box) {
  return {{box.xmin, box.ymin}, {box.xmax, box.ymax}};
}

template <class T>
std::pair<Point3<T>, Point3<T>> corners(const Rect3<T>& box) {
  return {{box.xmin, box.ymin, box.zmin}, {box.xmax, box.ymax, box.zmax}};
}

void print_box(FILE* file, const char* title, const auto& box, const char* suffix) {
  const auto [low, high] = corners(box);
  const char* gap = std::is_integral_v<decltype(box.xmin)> ? "" : " ";
  std::fprintf(file, "%s (%s)%s(%s)%s", title, coordinates(low, kDefaultDigits).c_str(), gap,
               coordinates(high, kDefaultDigits).c_str(), suffix);
}

template <class T>
int side(T value, T low, T high) {
  return value < low ? -1 : value > high ? 1 : 0;
}

/// The point of the line a-b whose coordinate on `axis` is `bound`.
template <class T>
Point2<T> crossing(const Point2<T>& a, const Point2<T>& b, int axis, T bound) {
  using Wide = std::conditional_t<std::is_integral_v<T>, std::int64_t, T>;
  const int other = 3 - axis;
  Point2<T> point;
  point[axis] = bound;
  point[other] = T(a[other] + (Wide(b[other]) - a[other]) * (Wide(bound) - a[axis]) /
                                  (Wide(b[axis]) - a[axis]));
  return point;
}

}  // namespace

template <class T>
unsigned Rect2<T>::clip_segment(Point2<T>& a, Point2<T>& b, Point2<T> p, Point2<T> q) const {
  a = p;
  b = q;
  if (side(a.y, ymin, ymax) * side(b.y, ymin, ymax) == 1) return kClipOutside;
  const auto [low, high] = corners(*this);
  unsigned result = 0;
  for (int axis : {1, 2}) {
    const int side_a = side(a[axis], low[axis], high[axis]),
              side_b = side(b[axis], low[axis], high[axis]);
    if (side_a * side_b == 1) return kClipOutside;
    if (side_a != 0) {
      a = crossing(a, b, axis, side_a < 0 ? low[axis] : high[axis]);
      result |= kClipMovedFirst;
    }
    if (side_b != 0) {
      b = crossing(a, b, axis, side_b < 0 ? low[axis] : high[axis]);
      result |= kClipMovedSecond;
    }
  }
  return result;
}

template <class T>
void Point2<T>::print(FILE* file, const char* prefix, const char* end, int digits) const {
  std::fprintf(file, "%s(%s) %s", prefix, coordinates(*this, digits).c_str(), end);
}

template <class T>
void Point3<T>::print(FILE* file, const char* prefix, const char* end, int digits,
                      int count) const {
  const int shown = count <= 1 ? 1 : count == 2 ? 2 : 3;
  std::fprintf(file, "%s(%s)%s%s", prefix, coordinates(*this, digits, shown).c_str(),
               std::is_same_v<T, float> ? " " : "", end);
}

template <class T>
void Point4<T>::print(FILE* file, const char* prefix, const char* end, int digits) const {
  std::fprintf(file, "%s(%s) %s", prefix, coordinates(*this, digits).c_str(), end);
}

template <class T>
void Point2<T>::print(FILE* file, const char* title, int width) const {
  std::fprintf(file, "%s(%s)", title, coordinates(*this, width).c_str());
}

template <class T>
void Point3<T>::print(FILE* file, const char* title, int width) const {
  std::fprintf(file, "%s(%s)", title, coordinates(*this, width).c_str());
}

template <class T>
void Point4<T>::print(FILE* file, const char* title, int width) const {
  std::fprintf(file, "%s(%s)", title, coordinates(*this, width).c_str());
}

template <class T>
void Rect2<T>::print(FILE* file, const char* title, const char* suffix) const {
  print_box(file, title, *this, suffix);
}

template <class T>
void Rect3<T>::print(FILE* file, const char* title, const char* suffix) const {
  print_box(file, title, *this, suffix);
}

template <class T>
void print_record(FILE* file, int index, const T& record, int digits) {
  std::string text;
  if constexpr (requires { record.xmin; }) {
    const auto [low, high] = corners(record);
    text = coordinates(low, digits) + ", " + coordinates(high, digits);
  } else if constexpr (T::kDimension == 4) {
    text = coordinates(record, digits, 3) + "\n," + entry_text(record.w, digits) + "\n";
  } else {
    text = coordinates(record, digits);
  }
  std::fprintf(file, "%5u (%s)\n", index, text.c_str());
}

template struct Point2<double>;
template struct Point3<double>;
template struct Point4<double>;
template struct Point2<int>;
template struct Point3<int>;
template struct Point4<int>;
template struct Point2<float>;
template struct Point3<float>;
template struct Rect2<double>;
template struct Rect3<double>;
template struct Rect2<int>;
template struct Rect2<float>;
template struct Rect3<float>;

template void print_record(FILE*, int, const DPoint&, int);
template void print_record(FILE*, int, const DPoint3&, int);
template void print_record(FILE*, int, const DPoint4&, int);
template void print_record(FILE*, int, const DRect&, int);
template void print_record(FILE*, int, const DRect3&, int);
template void print_record(FILE*, int, const LPoint&, int);
template void print_record(FILE*, int, const LPoint3&, int);
template void print_record(FILE*, int, const SPoint&, int);
template void print_record(FILE*, int, const SPoint3&, int);

}  // namespace quorvex
