// The domain as the script describes it: the plan view and its extrusion.
#pragma once

#include <memory>
#include <vector>

#include "engine/domain/domain.h"

namespace quorvex {

/// A surface of the extrusion. A problem of one or two dimensions has one, the real zero.
struct Sheet {
  SharedTree function;  ///< z minus the height
  TextLoc span;
  LVector spacings;  ///< given for this surface before the first region
};

/// In one and two dimensions this is the problem's domain; in three a layered domain is derived
/// from it. What the script says per layer or surface of a region or an edge is kept in their
/// `layers` and `surfaces`.
class DomainSpec : public domain {
 public:
  Vector<Sheet> sheets;            ///< bottom up, named by `surface_names`
  Vector<LVector> layer_spacings;  ///< given before the first region; use `reach` and `peek`
  int default_spacing = 0;         ///< the mesh control that every later region gets
  bool merged_layers = false;      ///< some region or edge is MERGEd
  bool ALIGN_MESH = false;
  int FEATURE_INDUCTION = 5;

  std::vector<std::unique_ptr<domain>> surface_domains;  ///< 3D: surface s at s - 1
  LVector pending_nodes;  ///< 3D: mesh nodes that the compartment being meshed must take in

  int surface_count() const { return sheets.size(); }
  /// Appends a surface, and an unnamed layer below it unless that layer has been named.
  int add_sheet(Tree function, std::string_view name, const TextLoc& span);
};

}  // namespace quorvex
