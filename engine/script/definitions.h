// Definitions: global, regional and those of named materials.
#pragma once

#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/script/parse_pde.h"

namespace quorvex::script {

/// A named set of definitions that regions can adopt.
struct Material {
  std::string name;
  std::vector<std::pair<int, Tree>> definitions;  ///< by parameter number
};

struct DefinitionState {
  std::deque<Material> materials;
  /// Collects the definitions while set. The end of a section clears it.
  Material* open_material = nullptr;
  bool in_default_material = false;
  bool default_material_given = false;
  /// Parameters that a named material brought into being; every include region needs their values.
  std::vector<int> material_parameters;
  /// Parameters that were declared without a value and have no global one yet.
  std::unordered_set<int> placeholders;
};

/// Enters a new name together with a parameter of that kind, whose number it returns.
int declare_parameter(ParsePde& parser, ParseValue& name, IdKind kind, IDTable* scope = nullptr);

/// Carries out "name = tree" for the open material, else for the region being read, else globally.
/// Leaves in `name` what a cascaded definition needs of it.
void define(ParsePde& parser, ParseValue& name, Tree tree);

}  // namespace quorvex::script
