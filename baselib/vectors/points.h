// Points and axis-aligned boxes: plain values in double (D), 32-bit integer (L) and float (S).
#pragma once

#include <cmath>
#include <cstdio>

namespace quorvex {

template <class T>
struct Point2 {
  using Scalar = T;
  static constexpr int kDimension = 2;
  T x = 0, y = 0;

  /// Coordinate by axis number, 1 = x.
  constexpr T& operator[](int axis) { return axis == 1 ? x : y; }
  constexpr T operator[](int axis) const { return axis == 1 ? x : y; }
  constexpr bool operator==(const Point2&) const = default;
  constexpr Point2 operator+(const Point2& p) const { return {x + p.x, y + p.y}; }
  constexpr Point2 operator-(const Point2& p) const { return {x - p.x, y - p.y}; }
  constexpr Point2 operator-() const { return {-x, -y}; }
  constexpr Point2 operator*(T s) const { return {x * s, y * s}; }
  constexpr Point2 operator/(T s) const { return {x / s, y / s}; }
  friend constexpr Point2 operator*(T s, const Point2& p) { return p * s; }
  constexpr Point2& operator+=(const Point2& p) { return *this = *this + p; }
  constexpr Point2& operator-=(const Point2& p) { return *this = *this - p; }
  constexpr Point2& operator*=(T s) { return *this = *this * s; }
  constexpr Point2& operator/=(T s) { return *this = *this / s; }

  void print(FILE* file, const char* prefix, const char* end, int digits) const;
  void print(FILE* file, const char* title, int width) const;  ///< As whole numbers.
};

template <class T>
struct Point3 {
  using Scalar = T;
  static constexpr int kDimension = 3;
  T x = 0, y = 0, z = 0;

  /// Coordinate by axis number, 1 = x.
  constexpr T& operator[](int axis) { return axis == 1 ? x : axis == 2 ? y : z; }
  constexpr T operator[](int axis) const { return axis == 1 ? x : axis == 2 ? y : z; }
  constexpr Point2<T> xy() const { return {x, y}; }
  constexpr bool operator==(const Point3&) const = default;
  constexpr Point3 operator+(const Point3& p) const { return {x + p.x, y + p.y, z + p.z}; }
  constexpr Point3 operator-(const Point3& p) const { return {x - p.x, y - p.y, z - p.z}; }
  constexpr Point3 operator-() const { return {-x, -y, -z}; }
  constexpr Point3 operator*(T s) const { return {x * s, y * s, z * s}; }
  constexpr Point3 operator/(T s) const { return {x / s, y / s, z / s}; }
  friend constexpr Point3 operator*(T s, const Point3& p) { return p * s; }
  constexpr Point3& operator+=(const Point3& p) { return *this = *this + p; }
  constexpr Point3& operator-=(const Point3& p) { return *this = *this - p; }
  constexpr Point3& operator*=(T s) { return *this = *this * s; }
  constexpr Point3& operator/=(T s) { return *this = *this / s; }

  /// `count` is the number of coordinates shown.
  void print(FILE* file, const char* prefix, const char* end, int digits, int count = 3) const;
  void print(FILE* file, const char* title, int width) const;  ///< As whole numbers.
};

template <class T>
struct Point4 {
  using Scalar = T;
  static constexpr int kDimension = 4;
  T x = 0, y = 0, z = 0, w = 0;

  /// Coordinate by axis number, 1 = x.
  constexpr T& operator[](int axis) { return axis == 1 ? x : axis == 2 ? y : axis == 3 ? z : w; }
  constexpr T operator[](int axis) const {
    return axis == 1 ? x : axis == 2 ? y : axis == 3 ? z : w;
  }
  constexpr bool operator==(const Point4&) const = default;
  constexpr Point4 operator+(const Point4& p) const { return {x + p.x, y + p.y, z + p.z, w + p.w}; }
  constexpr Point4 operator-(const Point4& p) const { return {x - p.x, y - p.y, z - p.z, w - p.w}; }
  constexpr Point4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr Point4 operator*(T s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr Point4 operator/(T s) const { return {x / s, y / s, z / s, w / s}; }
  friend constexpr Point4 operator*(T s, const Point4& p) { return p * s; }
  constexpr Point4& operator+=(const Point4& p) { return *this = *this + p; }
  constexpr Point4& operator-=(const Point4& p) { return *this = *this - p; }
  constexpr Point4& operator*=(T s) { return *this = *this * s; }
  constexpr Point4& operator/=(T s) { return *this = *this / s; }

  void print(FILE* file, const char* prefix, const char* end, int digits) const;
  void print(FILE* file, const char* title, int width) const;  ///< As whole numbers.
};

template <class T>
constexpr T dot(const Point2<T>& a, const Point2<T>& b) {
  return a.x * b.x + a.y * b.y;
}
template <class T>
constexpr T dot(const Point3<T>& a, const Point3<T>& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
template <class T>
constexpr T cross(const Point2<T>& a, const Point2<T>& b) {
  return a.x * b.y - a.y * b.x;
}
template <class T>
constexpr Point3<T> cross(const Point3<T>& a, const Point3<T>& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
/// Euclidean length.
template <class T>
auto norm(const Point2<T>& p) {
  return std::sqrt(dot(p, p));
}
template <class T>
auto norm(const Point3<T>& p) {
  return std::sqrt(dot(p, p));
}

/// Result bits of `Rect2::clip_segment`; 0 means that the segment lay inside.
inline constexpr unsigned kClipMovedFirst = 1, kClipMovedSecond = 2, kClipOutside = 4;

/// Bounds are inclusive. Set the corners before the first `extend` or `merge`.
template <class T>
struct Rect2 {
  T xmin = 0, ymin = 0, xmax = 0, ymax = 0;

  constexpr bool operator==(const Rect2&) const = default;
  constexpr bool contains(T x, T y) const {
    return xmin <= x && x <= xmax && ymin <= y && y <= ymax;
  }
  constexpr bool contains(const Point2<T>& p) const { return contains(p.x, p.y); }
  constexpr Rect2& extend(const Point2<T>& p) { return merge({p.x, p.y, p.x, p.y}); }
  constexpr Rect2& merge(const Rect2& box) {
    if (box.xmin < xmin) xmin = box.xmin;
    if (box.ymin < ymin) ymin = box.ymin;
    if (box.xmax > xmax) xmax = box.xmax;
    if (box.ymax > ymax) ymax = box.ymax;
    return *this;
  }
  /// Clips the segment p-q to a-b, which may be the same records. Returns the kClip bits.
  unsigned clip_segment(Point2<T>& a, Point2<T>& b, Point2<T> p, Point2<T> q) const;
  void print(FILE* file, const char* title, const char* suffix = "\n") const;
};

/// Bounds are inclusive. Set the corners before the first `extend` or `merge`.
template <class T>
struct Rect3 {
  T xmin = 0, ymin = 0, zmin = 0, xmax = 0, ymax = 0, zmax = 0;

  constexpr bool operator==(const Rect3&) const = default;
  constexpr Rect2<T> xy() const { return {xmin, ymin, xmax, ymax}; }
  constexpr bool contains(T x, T y, T z) const {
    return xy().contains(x, y) && zmin <= z && z <= zmax;
  }
  constexpr bool contains(const Point3<T>& p) const { return contains(p.x, p.y, p.z); }
  constexpr Rect3& extend(const Point3<T>& p) { return merge({p.x, p.y, p.z, p.x, p.y, p.z}); }
  constexpr Rect3& merge(const Rect3& box) {
    if (box.zmin < zmin) zmin = box.zmin;
    if (box.zmax > zmax) zmax = box.zmax;
    return set_xy(xy().merge(box.xy()));
  }
  constexpr Rect3& set_xy(const Rect2<T>& box) {
    return *this = {box.xmin, box.ymin, zmin, box.xmax, box.ymax, zmax};
  }
  constexpr Rect3& extend_xy(const Point2<T>& p) { return set_xy(xy().extend(p)); }
  void print(FILE* file, const char* title, const char* suffix = "\n") const;
};

using DPoint = Point2<double>;
using DPoint3 = Point3<double>;
using DPoint4 = Point4<double>;
using LPoint = Point2<int>;
using LPoint3 = Point3<int>;
using LPoint4 = Point4<int>;
using SPoint = Point2<float>;
using SPoint3 = Point3<float>;
using DRect = Rect2<double>;
using DRect3 = Rect3<double>;
using LRect = Rect2<int>;
using SRect = Rect2<float>;
using SRect3 = Rect3<float>;

}  // namespace quorvex
