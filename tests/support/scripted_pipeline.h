// A pipeline that solves nothing, for tests of what a job does around the solution.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/job/pipeline.h"

namespace quorvex {

/// What happens at each step, by the step's name, and the steps that were taken.
struct PipelineScript {
  std::map<std::string, std::function<void(PDEData&)>> at;
  std::string steps;  ///< each name followed by a blank
  int trials = 3;     ///< of an optimisation, which tries the sets 1, 2, ... trials
  double best = 3;    ///< the set that the optimisation ends on
  int closings = 0;
};

class ScriptedPipeline : public Pipeline {
 public:
  explicit ScriptedPipeline(PipelineScript& script) : script_(script) {}

  bool parse(PDEData& p) override {
    p.nvars = p.variables.new_variable("U", {}, VariableKind::field);
    return step("parse", p);
  }
  void release_problem() override {}
  double value_of(PDEData&, const TreeNode& definition) override { return definition.value; }
  void build_mesh(PDEData& p, const std::string&) override { step("mesh", p); }
  void analyze(PDEData& p) override { step("analyse", p); }
  void initial_values(PDEData&) override {}
  void solve_steady(PDEData& p, const NVector&) override { step("solve", p); }
  bool evolve(PDEData& p) override { return step("evolve", p) && p.job.stop_level == 0; }
  void solve_eigen(PDEData& p) override { step("modes", p); }
  void start_search(PDEData& p, double) override { p.optimization.current_set = {1.0}; }
  bool continue_search(PDEData& p) override {
    double& set = p.optimization.current_set[1];
    if (set < script_.trials) return ++set, true;
    set = script_.best;
    return false;
  }
  void bind_plots(PDEData&) override {}
  void history_point(PDEData& p) override {
    if (script_.at.contains("history")) script_.at["history"](p);
  }
  void show_monitors(PDEData&) override {}
  void show_plots(PDEData& p) override { step("plot", p); }
  void do_exports(PDEData&) override {}
  void show_group(PDEData&, const NVector&, bool) override {}
  void export_group(PDEData&, const NVector&) override {}
  void close_exports() override { ++script_.closings; }
  void mesh_dump(PDEData& p) override {
    if (script_.at.contains("mesh_dump")) script_.at["mesh_dump"](p);
  }
  void restart_dump(PDEData& p) override { step("restart", p); }

 private:
  bool step(const std::string& name, PDEData& problem) {
    script_.steps += name + " ";
    if (script_.at.contains(name)) script_.at[name](problem);
    return true;
  }

  PipelineScript& script_;
};

}  // namespace quorvex
