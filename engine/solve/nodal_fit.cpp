#include "engine/solve/nodal_fit.h"

#include "baselib/runtime/trace.h"

namespace quorvex {

DVector nodal_fit(const CompMesh& mesh, Evaluator& evaluator, const NodalFitOptions& options,
                  const std::function<double(int)>& value) {
  TraceScope trace{"nodal_fit"};
  const Basis& basis = *mesh.basis;
  DVector sums(mesh.coefficients());
  LVector counts(mesh.coefficients());
  Element& element = evaluator.element;
  BasisArray samples(basis.Ndof);
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell) || (options.takes_cell && !options.takes_cell(cell))) continue;
    mesh.load_cell(element, cell);
    for (int slot = 1; slot <= basis.Ndof; ++slot) {
      element.locator.move_to(basis.nodal[slot]);
      samples[slot] = value(slot);
    }
    const DVector& coefficients = element.nodal_to_coefficients(samples);
    for (int slot = 1; slot <= basis.Ndof; ++slot) {
      if (basis.layout[slot].level() > options.order) continue;
      sums[element.COF[slot]] += coefficients[slot];
      ++counts[element.COF[slot]];
    }
  }
  for (int k = 1; k <= sums.size(); ++k)
    if (counts[k] > 1) sums[k] /= counts[k];
  return sums;
}

}  // namespace quorvex
