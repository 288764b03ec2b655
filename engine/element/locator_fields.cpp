// Basis functions and interpolated fields at a Locator's point.

#include "engine/element/element.h"

namespace quorvex {
namespace {

double combine(const BasisArray& functions, ListView<double> coefs) {
  double sum = 0;
  for (int i = 1; i <= functions.size(); ++i) sum += functions[i] * coefs[i];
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
  first_derivatives(grad_x, *element->basis, 1);
  first_derivatives(grad_y, *element->basis, 2);
  first_derivatives(grad_z, *element->basis, 3);
  gradients_valid = true;
}

void Locator::eval_extra_basis(const Basis& basis) {
  extra_count = basis.Ndof;
  basis_values(extra_values, basis, *this);
  first_derivatives(extra_grad_x, basis, 1);
  first_derivatives(extra_grad_y, basis, 2);
  first_derivatives(extra_grad_z, basis, 3);
}

void Locator::second_derivatives(BasisArray& out, int code) const {
  basis_second(out, *element->basis, *this, local_rates(code / 4), local_rates(code % 4));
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
  BasisArray functions;
  basis_third(functions, *element->basis, *this, local_rates(code / 16), local_rates(code / 4 % 4),
              local_rates(code % 4));
  return combine(functions, coefs);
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
