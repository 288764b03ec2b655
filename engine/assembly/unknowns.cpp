#include "engine/assembly/unknowns.h"

namespace quorvex {

void Unknowns::locate_unknown(int& variable, int& coefficient, int index) const {
  if (index < 1 || index > nT) return;
  variable = variable_list[index];
  coefficient = index <= nM ? coefficient_list[index] : 1;
}

void Unknowns::gather_unknowns(DVector& vector, const DVector2& variables, const DVector& globals,
                               const DVector& constraints) const {
  vector.resize(nT);
  for (int i = 1; i <= nM; ++i) vector[i] = variables[variable_list[i]][coefficient_list[i]];
  for (int g = 1; g <= nG; ++g) vector[global_index(g)] = globals[g];
  for (int k = 1; k <= nK; ++k) vector[constraint_index(k)] = constraints[k];
}

void Unknowns::scatter_unknowns(DVector2& variables, DVector& globals, DVector& constraints,
                                const DVector& vector) const {
  variables.fill(0);
  globals.create(nG);
  constraints.create(nK);
  add_unknowns(variables, globals, constraints, vector);
}

void Unknowns::add_unknowns(DVector2& variables, DVector& globals, DVector& constraints,
                            const DVector& vector) const {
  for (int i = 1; i <= nM; ++i) variables[variable_list[i]][coefficient_list[i]] += vector[i];
  for (int g = 1; g <= nG; ++g) globals[g] += vector[global_index(g)];
  for (int k = 1; k <= nK; ++k) constraints[k] += vector[constraint_index(k)];
}

}  // namespace quorvex
