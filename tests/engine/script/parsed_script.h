// Parses script text for a test and answers questions about the result.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/thread_context.h"
#include "engine/analysis/problem_context.h"
#include "engine/host/launch_options.h"
#include "engine/script/parse_script.h"

namespace quorvex {

/// The text may stop short of BOUNDARIES and END: that is no `error` here.
struct ParsedScript {
  /// `prepare` may preset the controls or the domain of the problem before the parse.
  explicit ParsedScript(const std::string& text, const std::string& path = "test.pde",
                        const std::function<void(PDEData&)>& prepare = {}) {
    if (prepare) prepare(problem);
    static const bool quiet = [] {
      set_debug_file(nullptr, false);
      thread_context().out = std::tmpfile();
      return launch_options().no_dialogs = true;
    }();
    try {
      EXPECT_TRUE(quiet && parse_script(problem, {.path = path, .text = text + "\nEND"}));
    } catch (const RTException& fault) {
      EXPECT_EQ(fault.category, stop_parse) << fault.message << " in\n" << text;
      if (fault.message == "No BOUNDARIES Specified") return;
      error = fault.message;
      if (fault.location) where = fault.location;
    }
  }

  /// Of a global name, in upper case.
  const IDRecord& symbol(const std::string& name) const {
    const IDRecord* record = problem.symbols.find(name);
    if (!record) uncle(name + " is not defined: " + error);
    return *record;
  }
  ParameterRecord& parameter(const std::string& name) {
    return problem.formulas.parameters[symbol(name).index];
  }
  /// NaN unless the tree is constant.
  double value(TreeRef tree, int region = 0) {
    return ProblemContext{problem, region}.if_constant(tree).value_or(NAN);
  }
  double value_of(const std::string& name, int region = 0) {
    return value(trees::new_node(Op::param, symbol(name).index), region);
  }

  /// What the jobs of the scripts parsed from now on show; nothing when null.
  static inline JobView* shown_by = nullptr;
  static inline JobView unshown;

  JobState job{shown_by ? *shown_by : unshown};
  PDEData problem{job};
  std::string error;
  std::shared_ptr<const TextLoc> where = std::make_shared<TextLoc>();
};

/// A script with "`" in front of the place where it must be refused, and how the message starts.
struct Refusal {
  std::string script;
  std::string message;
};

inline void expect_refusals(std::initializer_list<Refusal> cases) {
  for (auto [script, message] : cases) {
    SCOPED_TRACE(script);
    const std::size_t mark = script.find('`');
    if (mark != script.npos) script.erase(mark, 1);
    const ParsedScript parsed{script};
    EXPECT_EQ(parsed.error.substr(0, message.size()), message) << parsed.error;
    if (mark == script.npos) continue;
    const std::string before = script.substr(0, mark);
    EXPECT_EQ(parsed.where->start_line, 1 + std::count(before.begin(), before.end(), '\n'));
    EXPECT_EQ(parsed.where->start_column, static_cast<int>(mark - before.rfind('\n')));
  }
}

}  // namespace quorvex
