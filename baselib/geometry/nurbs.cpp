#include "baselib/geometry/nurbs.h"

#include "baselib/runtime/errors.h"

namespace quorvex {
namespace {

template <class Points, class... Members>
std::vector<DVector> components_of(const Points& points, Members... members) {
  std::vector<DVector> components;
  for (auto member : {members...}) {
    DVector& values = components.emplace_back();
    for (const auto& p : points) values.push(p.*member);
  }
  return components;
}

template <class Points>
DVector chord_lengths(const Points& points) {
  DVector s(points.size());
  for (int i = 2; i <= points.size(); ++i) s[i] = s[i - 1] + norm(points[i] - points[i - 1]);
  return s;
}

}  // namespace

void DNurbCurve::datacurfit(const DVector& x, const std::vector<DVector>& components, int degree,
                            bool closed) {
  basis.build_fit_param(x, degree, closed);
  coefficients.clear();
  for (const DVector& values : components) coefficients.push_back(basis.natural_fit(values));
}

void DNurbCurve::fit_values(const DVector& x, const DVector& values, int degree, bool closed) {
  datacurfit(x, {values}, degree, closed);
}

void DNurbCurve::fit_points(const DVector& x, const DPointVector& points, int degree, bool closed) {
  datacurfit(x, components_of(points, &DPoint::x, &DPoint::y), degree, closed);
}

void DNurbCurve::fit_points3(const DVector& x, const DPoint3Vector& points, int degree,
                             bool closed) {
  datacurfit(x, components_of(points, &DPoint3::x, &DPoint3::y, &DPoint3::z), degree, closed);
}

void DNurbCurve::fit_chord(const DPointVector& points, int degree, bool closed) {
  fit_points(chord_lengths(points), points, degree, closed);
}

void DNurbCurve::fit_chord3(const DPoint3Vector& points, int degree, bool closed) {
  fit_points3(chord_lengths(points), points, degree, closed);
}

void dnurbsurf::surfit(const DVector& x, const DVector& y, const DVector2& data, int degree,
                       bool closed) {
  if (degree != 1 && degree != 3) trap("Unimplemented Nurb Degree");
  u_basis.build_fit_param(x, degree, closed);
  v_basis.build_fit_param(y, degree, closed);
  coefficients.assign(data.begin(), data.end());
  if (degree == 1) return;

  // The tensor-product system separates into fits along v and then along u.
  std::vector<DVector> rows;
  for (const DVector& row : data) rows.push_back(v_basis.natural_fit(row));
  coefficients.assign(u_basis.control_points(), DVector(v_basis.control_points()));
  DVector column(x.size());
  for (int j = 1; j <= v_basis.control_points(); ++j) {
    for (int i = 1; i <= x.size(); ++i) column[i] = rows[i - 1][j];
    const DVector fitted = u_basis.natural_fit(column);
    for (int i = 1; i <= fitted.size(); ++i) coefficients[i - 1][j] = fitted[i];
  }
}

}  // namespace quorvex
