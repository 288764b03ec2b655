#include "engine/domain/bcs.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/thread_context.h"

namespace quorvex {

const char* bc_kind_name(BcKind kind) {
  static constexpr const char* kNames[] = {"NOBC", "NAT", "VAL", "?",   "NRM", "TAN",
                                           "VPT",  "LPT", "JMP", "FIX", "VEL", "VELPT"};
  return kNames[static_cast<int>(kind)];
}

bool is_value_type(BcKind kind) {
  return kind != BcKind::none && kind != BcKind::natural && kind != BcKind::point_load &&
         kind != BcKind::jump;
}

int BcRecord::region_column(int region) const {
  if (const int column = regions.find(region)) return column;
  if (std::FILE* out = thread_context().out) {
    std::fprintf(out, "UNLISTED REGION %d OF %d:", region, regions.size());
    for (int listed : regions) std::fprintf(out, " %d", listed);
    std::fputc('\n', out);
  }
  Exec_Error("Look Up BC in Unlisted Region");
}

int bcs::new_bc() {
  records_.emplace_back();
  return size();
}

namespace {

/// The value of a tree that is one constant; NaN, which equals nothing, for any other.
double constant_of(const TreeNode* tree) {
  return tree && tree->is_constant() ? tree->value : std::nan("");
}

}  // namespace

void bcs::set_bc(int n, Tree tree, BcKind kind, int variable, int level) {
  BcRecord& record = (*this)[n];
  record.tree = std::move(tree);
  record.kind = kind;
  record.variable = variable;
  record.level = level;
  index_record(n);
}

void bcs::index_record(int n) {
  const BcRecord& record = (*this)[n];
  RecordBucket& bucket = record_index_[{record.kind, record.variable, record.level}];
  if (const double value = constant_of(record.tree.get()); !std::isnan(value)) {
    const auto [at, added] = bucket.constants.try_emplace({record.tree->op, value}, n);
    if (!added) at->second = std::min(at->second, n);
    return;
  }
  const auto at = std::ranges::lower_bound(bucket.others, n);
  if (at == bucket.others.end() || *at != n) bucket.others.insert(at, n);
}

int bcs::find_or_add_bc(Tree tree, BcKind kind, int variable, int level) {
  if (kind == BcKind::none) return 0;
  const auto matches = [&](int n) {
    const BcRecord& record = (*this)[n];
    return record.kind == kind && record.variable == variable && record.level == level &&
           trees::equal_trees(record.tree, tree);
  };
  if (const auto bucket = record_index_.find({kind, variable, level});
      bucket != record_index_.end()) {
    const double value = constant_of(tree.get());
    if (!std::isnan(value)) {
      const auto found = bucket->second.constants.find({tree->op, value});
      if (found != bucket->second.constants.end() && matches(found->second)) return found->second;
    } else {
      for (const int n : bucket->second.others)
        if (matches(n)) return n;
    }
  }
  set_bc(new_bc(), std::move(tree), kind, variable, level);
  return size();
}

int bcs::find_or_add_tag(const LVector& list) {
  std::vector<int> trimmed(list.begin(), list.end());
  while (!trimmed.empty() && trimmed.back() == 0) trimmed.pop_back();
  if (trimmed.empty()) return 0;
  if (const auto found = tag_index_.find(trimmed); found != tag_index_.end()) return found->second;
  LVector stored;
  for (const int n : trimmed) stored.push(n);
  const int tag = tags_.push(std::move(stored));
  tag_index_.emplace(std::move(trimmed), tag);
  return tag;
}

bool bcs::tag_holds(int tag, BcKind kind) const {
  return tag > 0 &&
         std::ranges::any_of(tags_[tag], [&](int n) { return n && (*this)[n].kind == kind; });
}

int bcs::merge_bc_lists(LVector& existing, const LVector& incoming) const {
  while (existing.size() < incoming.size()) existing.push(0);
  int clashes = 0;
  for (int variable = 1; variable <= incoming.size(); ++variable) {
    int& held = existing[variable];
    const int offered = incoming[variable];
    if (!offered || offered == held) continue;
    if (held) {
      const BcRecord &a = (*this)[held], &b = (*this)[offered];
      if (a.level > b.level) continue;
      if (a.level == b.level && is_value_type(a.kind)) {
        // Point conditions get a record each, so equal ones can have different numbers.
        clashes +=
            is_value_type(b.kind) && !(a.kind == b.kind && trees::equal_trees(a.tree, b.tree));
        continue;
      }
    }
    held = offered;
  }
  return clashes;
}

int bcs::merge_tags(int existing, int incoming, const TextLoc& where) {
  if (!existing || !incoming || existing == incoming) return existing ? existing : incoming;
  LVector list = tags_[existing];
  if (merge_bc_lists(list, tags_[incoming]) > 0)
    Parse_Error(where,
                "Boundary Condition Conflict!\nMore than one definition of the BC\n"
                "for a variable at a point or on a boundary.");
  return find_or_add_tag(list);
}

void bcs::print_tags(std::FILE* file, const Vector<std::string>& variable_names) const {
  if (!file) return;
  std::fputs("BOUNDARY CONDITION TAGS with associated BC INDEX\n   TAG", file);
  for (const std::string& name : variable_names) std::fprintf(file, " %10.10s", name.c_str());
  for (int tag = 1; tag <= tag_count(); ++tag) {
    std::fprintf(file, "\n%6d", tag);
    for (int variable = 1; variable <= variable_names.size(); ++variable)
      std::fprintf(file, " %10d", bc_of(tag, variable));
  }
  std::fputc('\n', file);
}

void bcs::release() {
  records_.clear();
  tags_.release();
  record_index_.clear();
  tag_index_.clear();
}

}  // namespace quorvex
