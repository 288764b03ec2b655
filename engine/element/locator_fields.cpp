// Basis functions and interpolated fields at a Locator's point.

#include <algorithm>
#include <utility>

#include "engine/element/element.h"

namespace quorvex {
namespace {

double combine(const BasisArray& functions, ListView<double> coefs) {
  double sum = 0;
  for (int i = 1; i <= functions.size(); ++i) sum += functions[i] * coefs[i];
  return sum;
}

double component(const DPoint3& p, int direction) {
  return direction == 1 ? p.x : direction == 2 ? p.y : p.z;
}

/// The sum of the map's terms beyond the vertices, whose basis derivatives are `derivs`.
DPoint3 map_terms(const Element& element, const Basis& map, const BasisArray& derivs) {
  DPoint3 sum{};
  const int count = std::min(map.Ndof, element.XDOF);
  for (int i = map.Dim + 2; i <= count; ++i)
    sum += DPoint3{element.X[i], element.Y[i], element.Z[i]} * derivs[i];
  return sum;
}

}  // namespace

LocalDirection Locator::local_rates(int direction) const {
  if (direction < 1 || direction > element->NDIM) return {};
  const auto axis = direction == 1 ? &DPoint3::x : direction == 2 ? &DPoint3::y : &DPoint3::z;
  return {coord_grads[1].*axis, coord_grads[2].*axis, coord_grads[3].*axis, coord_grads[4].*axis};
}

void Locator::eval_basis() {
  basis_values(values, *element->basis, *this);
  basis_valid = true;
}

void Locator::first_derivatives(BasisArray& out, const Basis& basis, int direction) const {
  if (direction > element->NDIM) return out.assign(basis.Ndof, 0);
  basis_gradients(out, basis, *this, local_rates(direction));
}

void Locator::global_gradients() {
  if (!basis_valid) eval_basis();
  const Basis& basis = *element->basis;
  BasisArray* const out[3] = {&grad_x, &grad_y, &grad_z};
  // `local_rates` of each direction; those beyond the cell's dimension are not read.
  const auto& g = coord_grads;
  const LocalDirection rates[3] = {{g[1].x, g[2].x, g[3].x, g[4].x},
                                   {g[1].y, g[2].y, g[3].y, g[4].y},
                                   {g[1].z, g[2].z, g[3].z, g[4].z}};
  const int along = std::clamp(element->NDIM, 0, 3);
  if (along > 0) basis_gradients(out, basis, *this, rates, along);
  for (int d = 0; d < 3; ++d) {
    if (d < along)
      zero_lengths_[d] = 0;
    else if (std::exchange(zero_lengths_[d], basis.Ndof) != basis.Ndof)
      out[d]->assign(basis.Ndof, 0);
  }
  gradients_valid = true;
}

void Locator::eval_extra_basis(const Basis& basis) {
  extra_count = basis.Ndof;
  basis_values(extra_values, basis, *this);
  first_derivatives(extra_grad_x, basis, 1);
  first_derivatives(extra_grad_y, basis, 2);
  first_derivatives(extra_grad_z, basis, 3);
}

bool Locator::map_curved() const {
  const Basis& map = element->map_basis();
  return std::min(map.Ndof, element->XDOF) > map.Dim + 1;
}

DPoint3 Locator::map_second(int a, int b) const {
  const Basis& map = element->map_basis();
  BasisArray derivs;
  basis_second(derivs, map, *this, local_rates(a), local_rates(b));
  return map_terms(*element, map, derivs);
}

DPoint3 Locator::map_third(int a, int b, int c) const {
  const Basis& map = element->map_basis();
  BasisArray derivs;
  basis_third(derivs, map, *this, local_rates(a), local_rates(b), local_rates(c));
  return map_terms(*element, map, derivs);
}

// With x(ξ) the map and u = û∘ξ, differentiating x(ξ(x)) = x gives
//   u,ab  = û·ξ,a ξ,b − u,m x_m,ab
//   u,abc = û·ξ,a ξ,b ξ,c − u,mc x_m,ab − u,mb x_m,ac − u,ma x_m,bc − u,m x_m,abc
// where x_m,ab are the map's derivatives along global directions and the first terms are the
// basis derivatives taken with the coordinate gradients held fixed. Without the map's terms a
// second derivative near a curved wall is off by about the gradient over the wall's radius, and
// a third derivative grows as the cells shrink.

void Locator::second_derivatives(BasisArray& out, int code) const {
  const int a = code / 4, b = code % 4;
  basis_second(out, *element->basis, *this, local_rates(a), local_rates(b));
  if (!map_curved()) return;
  const DPoint3 bend = map_second(a, b);
  BasisArray slopes;
  for (int m = 1; m <= element->NDIM; ++m) {
    const double x_ab = component(bend, m);
    if (x_ab == 0) continue;
    first_derivatives(slopes, *element->basis, m);
    for (int i = 1; i <= out.size(); ++i) out[i] -= slopes[i] * x_ab;
  }
}

double Locator::interpolate(ListView<double> coefs) {
  if (!basis_valid) eval_basis();
  return combine(values, coefs);
}

double Locator::interpolate_order(ListView<double> coefs, int level) {
  if (!basis_valid) eval_basis();
  double sum = 0;
  for (int i = 1; i <= values.size(); ++i)
    if (element->basis->layout[i].level() == level) sum += values[i] * coefs[i];
  return sum;
}

double Locator::first_derivative(ListView<double> coefs, int direction) {
  if (element->NDIM == 1) direction = 1;
  if (direction < 1 || direction > element->NDIM) return 0;
  return combine(gradient(direction), coefs);
}

double Locator::second_derivative_value(ListView<double> coefs, int code) const {
  BasisArray functions;
  second_derivatives(functions, code);
  return combine(functions, coefs);
}

double Locator::third_derivative_value(ListView<double> coefs, int code) const {
  constexpr int kXXX = 21;
  if (element->NDIM == 1) code = kXXX;
  const int a = code / 16, b = code / 4 % 4, c = code % 4;
  BasisArray functions;
  basis_third(functions, *element->basis, *this, local_rates(a), local_rates(b), local_rates(c));
  double value = combine(functions, coefs);
  if (!map_curved() || std::min({a, b, c}) < 1 || std::max({a, b, c}) > element->NDIM) return value;
  const DPoint3 x_ab = map_second(a, b), x_ac = map_second(a, c), x_bc = map_second(b, c);
  const DPoint3 x_abc = map_third(a, b, c);
  for (int m = 1; m <= element->NDIM; ++m) {
    const auto second = [&](int d) { return second_derivative_value(coefs, 4 * m + d); };
    first_derivatives(functions, *element->basis, m);
    value -= second(c) * component(x_ab, m) + second(b) * component(x_ac, m) +
             second(a) * component(x_bc, m) + combine(functions, coefs) * component(x_abc, m);
  }
  return value;
}

double Locator::derivative(int a, int b, int c, ListView<double> coefs) {
  int order = 0, code = 0;
  for (int direction : {a, b, c}) {
    if (direction == 0) continue;
    code = 4 * code + direction;
    ++order;
  }
  switch (order) {
    case 0: return interpolate(coefs);
    case 1: return first_derivative(coefs, code);
    case 2: return second_derivative_value(coefs, code);
    default: return third_derivative_value(coefs, code);
  }
}

DPoint Locator::vertex_vector(ListView<DPoint> vectors) const {
  DPoint sum{};
  for (int k = 1; k <= element->NDIM + 1; ++k) {
    sum.x += coords()[k] * vectors[element->NOD[k]].x;
    sum.y += coords()[k] * vectors[element->NOD[k]].y;
  }
  return sum;
}

}  // namespace quorvex
