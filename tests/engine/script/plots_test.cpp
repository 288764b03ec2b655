// PLOTS, MONITORS and HISTORIES: the records that the statements make.
#include "tests/engine/script/parsed_script.h"

namespace quorvex {
namespace {

std::vector<int> listed(const NVector& list) { return {list.begin(), list.end()}; }

std::vector<std::string> texts(const BStringVector& list) {
  std::vector<std::string> result;
  for (const BString& text : list) result.push_back(text.str());
  return result;
}

TEST(Plots, SummaryExportsItsReports) {
  ParsedScript parsed{R"(VARIABLES u
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5) AS 'centre'
    REPORT (u, 2*u, 3)
    REPORT ((u + 1))
    REPORT 'a line'
    REPORT(u, 1) AS 'pair')"};
  ASSERT_EQ(parsed.error, "");
  const PDEData& problem = parsed.problem;
  ASSERT_EQ(problem.plots.size(), 1);
  const Plot& summary = problem.plots[1];
  EXPECT_EQ(summary.kind, PlotKind::summaryplot);
  EXPECT_EQ(listed(problem.plot_list), (std::vector{1}));
  EXPECT_TRUE(summary.exported && summary.namedfile);
  EXPECT_EQ(summary.filename, "result.txt");
  EXPECT_EQ(summary.title(), "SUMMARY");
  EXPECT_EQ(texts(summary.reportlabels),
            (std::vector<std::string>{"centre", "u, 2*u, 3", "(u + 1)", "a line", "pair"}));
  std::vector<int> counts;
  for (const TreeVector& trees : summary.reporttrees) counts.push_back(trees.size());
  EXPECT_EQ(counts, (std::vector{1, 3, 1, 0, 2}));
  EXPECT_EQ(summary.meshnum, 1);
  EXPECT_EQ(problem.plot_grids[1].npointx, 0);
}

}  // namespace
}  // namespace quorvex
