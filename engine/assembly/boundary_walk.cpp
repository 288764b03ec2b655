#include "engine/assembly/boundary_walk.h"

#include <map>

#include "engine/assembly/cell_loop.h"

namespace quorvex {
namespace {

using Condition = ConditionSite::Condition;

class BoundaryWalk {
 public:
  BoundaryWalk(const Assembly& assembly, const SolutionSet& set, double time, BoundaryTerms& terms)
      : assembly_(assembly),
        problem_(assembly.problem),
        mesh_(problem_.mesh),
        terms_(terms),
        own_(source_of(assembly.problem), mesh_, &set, time),
        partner_(source_of(assembly.problem), mesh_, &set, time) {
    for (const ConditionSite& site : assembly.tables.pbc_nodes)
      ++joint_copies_[mesh_.NBDID[site.entity]];
  }

  void walk(const std::string& stage, const ConditionSites& sites,
            void (BoundaryWalk::*visit)(const ConditionSite&)) {
    in_stage(stage.c_str(), *own_, [&] {
      int count = 0;
      for (const ConditionSite& site : sites) {
        (this->*visit)(site);
        if (++count % 256 == 0) problem_.tick();
      }
    });
  }

  void side_fluxes(const ConditionSite& site);
  void leg_fluxes(const ConditionSite& site);
  void side_values(const ConditionSite& site);
  void leg_values(const ConditionSite& site);
  void point_conditions(const ConditionSite& site);

 private:
  /// Unlinks the evaluator's points from the partner's, since leased evaluators live on.
  struct Unlink {
    Evaluator& evaluator;
    ~Unlink() {
      evaluator.element.locator.neighbour = nullptr;
      for (RulePoints& points : evaluator.side_points)
        for (Locator& point : points) point.neighbour = nullptr;
    }
  };

  const BcRecord& record(const Condition& condition) const {
    return (*problem_.domain->conditions)[condition.record];
  }
  bool acts_in(const Condition& condition, int cell) const {
    return cell > 0 && problem_.equation_of(condition.variable) > 0 &&
           exists_in(problem_, condition.variable, mesh_.CELLREG[cell]);
  }
  int first_cell(const Condition& condition, const LVector& cells) const {
    for (int cell : cells)
      if (acts_in(condition, cell)) return cell;
    return 0;
  }
  BoundaryTerm term_of(const Condition& condition, double factor) const {
    return {record(condition), record(condition).region_column(own_->element.region), factor};
  }
  /// A contact is loaded against the sign of a natural condition.
  FluxTerm flux_of(const Condition& condition, double share) const {
    return {term_of(condition, record(condition).kind == BcKind::jump ? -1 : share),
            assembly_.master.free_indices(condition.variable, own_->element.COF)};
  }
  bool is_flux(const Condition& condition) const {
    return record(condition).kind == BcKind::natural || record(condition).kind == BcKind::jump;
  }
  bool is_jump(int cell, int k) const {
    return mesh_.NABOR[cell][k] < 0 && (mesh_.SIDEFLAGS[mesh_.SIDIX[cell][k]] & SideFlag::jump);
  }
  void load(Evaluator& evaluator, int cell) const {
    mesh_.load_cell(evaluator.element, cell);
    evaluator.load_element_values();
  }
  IndexList link_side(int cell, int k);
  void link_node(int node, int cell);
  void values_at_slots(const ConditionSite& site, int cell, unsigned mask, int side);

  const Assembly& assembly_;
  const PDEData& problem_;
  const CompMesh& mesh_;
  BoundaryTerms& terms_;
  EvaluatorLease own_, partner_;
  std::map<int, int> joint_copies_;  ///< a joint on a jump has a node on either side
  LVector slots_;
  FromToPairs pairs_;
};

/// Pairs the rule points of a jump side with those of its image, and returns the image
/// coefficients.
IndexList BoundaryWalk::link_side(int cell, int k) {
  const int facing = mesh_.facing_side(cell, k), side = mesh_.SIDIX[cell][k];
  load(*partner_, -mesh_.NABOR[cell][k]);
  partner_->side_quadrature(facing);
  RulePoints& others = partner_->side_points[facing];
  for (Locator& point : own_->side_points[k]) {
    point.neighbour = std::min_element(others.begin(), others.end(), [&](auto& a, auto& b) {
      return norm(a.point - point.point) < norm(b.point - point.point);
    });
  }
  IndexList images(own_->element.NCOF);
  mesh_.find_images(pairs_, side, mesh_.sideimage[side]);
  for (const FromTo& pair : pairs_) images[own_->element.COF.find(pair.from)] = pair.to;
  return images;
}

void BoundaryWalk::side_fluxes(const ConditionSite& site) {
  for (int cell : mesh_.SIDECELLS[site.entity]) {
    if (cell < 1) continue;
    const int k = mesh_.side_position(cell, site.entity);
    const int beyond = std::abs(mesh_.NABOR[cell][k]);
    load(*own_, cell);
    own_->side_quadrature(k);
    const Unlink unlink{*own_};
    const IndexList images = is_jump(cell, k) ? link_side(cell, k) : IndexList{};
    for (const Condition& condition : site.conditions) {
      if (!is_flux(condition) || !acts_in(condition, cell)) continue;
      // Between two cells that have the variable, each loads half.
      FluxTerm term = flux_of(condition, acts_in(condition, beyond) ? 0.5 : 1);
      term.side = k;
      if (term.bc.kind == BcKind::jump && !images.empty()) term.images = &images;
      terms_.flux(*own_, term);
    }
  }
}

void BoundaryWalk::leg_fluxes(const ConditionSite& site) {
  for (const Condition& condition : site.conditions) {
    const int cell = first_cell(condition, mesh_.LEGCELLS[site.entity]);
    if (cell == 0 || !is_flux(condition)) continue;
    load(*own_, cell);
    FluxTerm term = flux_of(condition, 1);
    term.leg = mesh_.LEGIX[cell].find(site.entity);
    own_->leg_quadrature(term.leg);
    terms_.flux(*own_, term);
  }
}

void BoundaryWalk::values_at_slots(const ConditionSite& site, int cell, unsigned mask, int side) {
  load(*own_, cell);
  Element& element = own_->element;
  mesh_.dof_slots(slots_, mask);
  for (int slot : slots_) {
    element.locator.move_to(mesh_.dof_coords(slot, cell));
    element.locator.side = side;
    for (const Condition& condition : site.conditions) {
      const BcKind kind = record(condition).kind;
      const int row = assembly_.master.unknown_map[condition.variable][element.COF[slot]];
      if (row > 0 && acts_in(condition, cell) &&
          (kind == BcKind::value || kind == BcKind::velocity))
        terms_.point(*own_, term_of(condition, assembly_.eq_scale[condition.variable]), row);
    }
  }
}

void BoundaryWalk::side_values(const ConditionSite& site) {
  for (int cell : mesh_.SIDECELLS[site.entity]) {
    if (cell < 1) continue;
    const int k = mesh_.side_position(cell, site.entity);
    values_at_slots(site, cell, mesh_.side_entity_mask(k), k);
  }
}

void BoundaryWalk::leg_values(const ConditionSite& site) {
  for (int cell : mesh_.LEGCELLS[site.entity])
    values_at_slots(site, cell, mesh_.leg_entity_mask(mesh_.LEGIX[cell].find(site.entity)), 0);
}

/// Lets a point condition see across a jump side of the cell that ends at its node.
void BoundaryWalk::link_node(int node, int cell) {
  for (int k = 1; k <= mesh_.corners(); ++k) {
    if (mesh_.NODIX[cell][k] == node || !is_jump(cell, k)) continue;
    load(*partner_, -mesh_.NABOR[cell][k]);
    Locator& across = partner_->element.locator;
    across.localize(mesh_.POS[node]);
    across.side = mesh_.facing_side(cell, k);
    own_->element.locator.side = k;
    own_->element.locator.neighbour = &across;
  }
}

void BoundaryWalk::point_conditions(const ConditionSite& site) {
  const int node = site.entity;
  if (mesh_.NODEKIND[node] != NodeKind::joint)
    Parse_Error_unlocated("Point BC Node is not a Joint");
  for (const Condition& condition : site.conditions) {
    const BcKind kind = record(condition).kind;
    const int cell = first_cell(condition, mesh_.NODECELLS[node]);
    if (cell == 0 || kind == BcKind::jump) continue;
    const int row = assembly_.master.unknown_map[condition.variable][mesh_.NODECOF[node]];
    const bool is_load = kind == BcKind::point_load;
    if (is_load && row > assembly_.master.nI) continue;
    mesh_.load_node_element(own_->element, node, cell);
    own_->load_element_values();
    const Unlink unlink{*own_};
    link_node(node, cell);
    const double factor =
        is_load ? 1.0 / joint_copies_[mesh_.NBDID[node]] : assembly_.eq_scale[condition.variable];
    terms_.point(*own_, term_of(condition, factor), row);
  }
}

}  // namespace

void walk_conditions(const Assembly& assembly, const SolutionSet& set, double time,
                     const char* pass, BoundaryTerms& terms) {
  const BcTables& tables = assembly.tables;
  const std::string suffix = pass;
  BoundaryWalk walk{assembly, set, time, terms};
  walk.walk("SIDENBC_" + suffix, tables.nbc_sides, &BoundaryWalk::side_fluxes);
  walk.walk("SIDEVBC_" + suffix, tables.vbc_sides, &BoundaryWalk::side_values);
  walk.walk("LEGNBC_" + suffix, tables.nbc_legs, &BoundaryWalk::leg_fluxes);
  walk.walk("LEGVBC_" + suffix, tables.vbc_legs, &BoundaryWalk::leg_values);
  walk.walk("POINTBC_" + suffix, tables.pbc_nodes, &BoundaryWalk::point_conditions);
}

}  // namespace quorvex
