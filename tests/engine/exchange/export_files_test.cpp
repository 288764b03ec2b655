#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "engine/exchange/export_files.h"
#include "engine/exchange/reports.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

struct NamingCase {
  const char* what;
  PlotKind kind;
  int plotnum;
  const char* file;  ///< FILE, or empty
  int stages, stage;
  bool time_dependent;
  bool merge;
  int frame;
  int number_place;
  const char* extension;
  const char* expected;
};

TEST(ExportNames, FollowTheScriptTheNumberAndTheRun) {
  const NamingCase cases[] = {
      {"PRINT table", PlotKind::contourplot, 3, "", 1, 1, false, false, 1, 1, ".p", "/d/heat.p03"},
      {"TABLE, steady", PlotKind::tblexport, 3, "", 1, 1, false, false, 1, 2, ".tbl",
       "/d/heat_03.tbl"},
      {"TABLE, fourth output in time", PlotKind::tblexport, 3, "", 1, 1, true, false, 4, 2, ".tbl",
       "/d/heat_03_4.tbl"},
      {"FILE in stage 2", PlotKind::tblexport, 3, "out.txt", 2, 2, false, false, 1, 2, ".tbl",
       "/d/out_2.txt"},
      {"FILE without extension", PlotKind::vtkexport, 3, "plain", 1, 1, false, false, 1, 2, ".vtk",
       "/d/plain"},
      {"FILE with a relative folder", PlotKind::tblexport, 7, "sub/a.dat", 1, 1, false, false, 1, 2,
       ".tbl", "/d/sub/a.dat"},
      {"FILE with an absolute folder", PlotKind::tblexport, 7, "/abs/a.dat", 1, 1, false, false, 1,
       2, ".tbl", "/abs/a.dat"},
      {"three digits", PlotKind::tblexport, 123, "", 1, 1, false, false, 1, 2, ".tbl",
       "/d/heat_123.tbl"},
  };
  for (const NamingCase& c : cases) {
    JobState job;
    job.files.folder = "/d/";
    job.files.name = "heat";
    PDEData problem{job};
    problem.controls.stages = c.stages;
    problem.stage = c.stage;
    problem.time_dependent = c.time_dependent;
    Plot plot;
    plot.kind = c.kind;
    plot.plotnum = c.plotnum;
    plot.namedfile = *c.file != 0;
    plot.filename = c.file;
    plot.merge = c.merge;
    exporter::print_file_name(problem, plot, c.extension, false, c.number_place, c.frame);
    EXPECT_EQ(plot.exportname, c.expected) << c.what;
  }
}

// A request of one mode carries the mode; the SUMMARY of all modes carries the stage when there
// are stages, so that one stage does not overwrite the file of another.
TEST(ExportNames, EigenvalueRequestsNameTheModeAndTheSummaryTheStage) {
  struct Case {
    int plotnum, stages, stage, mode;
    const char* expected;
  };
  const Case cases[] = {{4, 1, 1, 2, "/d/heat_2.p04"},
                        {4, 3, 2, 1, "/d/heat_1.p04"},
                        {kEigenSummaryNumber, 1, 1, 0, "/d/heat_0.p999"},
                        {kEigenSummaryNumber, 3, 2, 0, "/d/heat_2.p999"},
                        {kEigenSummaryNumber, 3, 3, 0, "/d/heat_3.p999"}};
  for (const Case& c : cases) {
    JobState job;
    job.files.folder = "/d/";
    job.files.name = "heat";
    PDEData problem{job};
    problem.controls.modes = 4;
    problem.controls.stages = c.stages;
    problem.stage = c.stage;
    problem.current_mode = c.mode;
    Plot plot;
    plot.kind = PlotKind::summaryplot;
    plot.plotnum = c.plotnum;
    exporter::print_file_name(problem, plot, ".p", false, 1, 1);
    EXPECT_EQ(plot.exportname, c.expected) << c.plotnum << " in stage " << c.stage;
  }
}

TEST(ExportNames, ConsolidatedOutputAndSuffixesThatMergeAndHistoriesDrop) {
  JobState job;
  job.files.folder = "/d/";
  job.files.name = "heat";
  job.files.output_subfolder = "heat_output/";
  PDEData problem{job};
  problem.time_dependent = true;
  Plot plot;
  plot.kind = PlotKind::historyplot;
  plot.plotnum = 2;
  plot.namedfile = true;
  plot.filename = "h.txt";
  plot.framecount = 5;
  // The name is built; opening fails for want of the folder, which is reported as a failure.
  EXPECT_EQ(exporter::get_print_file(problem, plot, 1, plot.framecount), nullptr);
  EXPECT_EQ(plot.exportname, "/d/heat_output/h.txt");
  EXPECT_TRUE(job.failed());
}

TEST(ExportFiles, MergedExportsAppendAndOthersStartAfresh) {
  testing_support::ScratchFolder folder;
  JobState job;
  job.files.folder = folder.path() + "/";
  job.files.name = "run";
  PDEData problem{job};
  problem.time_dependent = true;
  Plot plot;
  plot.kind = PlotKind::tblexport;
  plot.plotnum = 1;
  for (bool merge : {true, false}) {
    plot.merge = merge;
    for (int frame = 1; frame <= 2; ++frame) {
      plot.framecount = frame;
      std::FILE* file = exporter::get_print_file(problem, plot, 2, frame);
      ASSERT_NE(file, nullptr);
      std::fprintf(file, "line %d\n", frame);
      EXPECT_TRUE(exporter::close_export(problem, plot, file));
    }
  }
  EXPECT_EQ(folder.read("run_01.tbl"), "line 1\nline 2\n");
  EXPECT_EQ(folder.read("run_01_2.tbl"), "line 2\n");
  EXPECT_FALSE(job.failed());
}

// In a staged run through time each stage has one file for each request. A report gathers the
// stage's times in it; a table that a TABLE definition reads back stays one table (the last time)
// unless MERGE asks for them all; a history is written whole each time.
TEST(ExportFiles, AStagedTimeRunGathersReportsButKeepsTablesReadable) {
  struct Case {
    const char* what;
    PlotKind kind;
    bool formatted, merge;
    const char* expected;
  };
  const Case cases[] = {
      {"summary", PlotKind::summaryplot, false, false, "time 1\ntime 2\n"},
      {"formatted elevation", PlotKind::lineout, true, false, "time 1\ntime 2\n"},
      {"TABLE", PlotKind::tblexport, false, false, "time 2\n"},
      {"grid of a contour", PlotKind::contourplot, false, false, "time 2\n"},
      {"elevation", PlotKind::lineout, false, false, "time 2\n"},
      {"merged TABLE", PlotKind::tblexport, false, true, "time 1\ntime 2\n"},
      {"history", PlotKind::historyplot, false, false, "time 2\n"},
  };
  for (const Case& c : cases) {
    testing_support::ScratchFolder folder;
    JobState job;
    job.files.folder = folder.path() + "/";
    job.files.name = "run";
    PDEData problem{job};
    problem.time_dependent = problem.staged_time = true;
    problem.controls.stages = 2;
    problem.stage = 1;
    Plot plot;
    plot.kind = c.kind;
    plot.plotnum = 1;
    plot.namedfile = true;
    plot.filename = "out.txt";
    plot.formatted = c.formatted;
    plot.merge = c.merge;
    for (int frame = 1; frame <= 2; ++frame) {
      plot.framecount = frame;
      std::FILE* file = exporter::get_print_file(problem, plot, 2, frame);
      ASSERT_NE(file, nullptr) << c.what;
      std::fprintf(file, "time %d\n", frame);
      EXPECT_TRUE(exporter::close_export(problem, plot, file)) << c.what;
    }
    EXPECT_EQ(folder.read(c.merge ? "out.txt" : "out_1.txt"), c.expected) << c.what;
  }
}

TEST(ExportFiles, AnExportThatIsNotWrittenWholeLeavesTheFileBeforeItUntouched) {
  testing_support::ScratchFolder folder;
  JobState job;
  job.files.folder = folder.path() + "/";
  job.files.name = "run";
  PDEData problem{job};
  Plot plot;
  plot.kind = PlotKind::tblexport;
  plot.plotnum = 1;
  plot.framecount = 1;
  std::FILE* file = exporter::get_print_file(problem, plot, 2, 1);
  ASSERT_NE(file, nullptr);
  std::fputs("whole\n", file);
  ASSERT_TRUE(exporter::close_export(problem, plot, file));

  file = exporter::get_print_file(problem, plot, 2, 1);
  ASSERT_NE(file, nullptr);
  std::fputs("half", file);
  EXPECT_EQ(folder.read("run_01.tbl"), "whole\n") << "nothing reaches the name while writing";
  close(fileno(file));  // as a disk that fills: the buffered text cannot be written
  EXPECT_FALSE(exporter::close_export(problem, plot, file));
  EXPECT_TRUE(job.failed());
  EXPECT_EQ(folder.read("run_01.tbl"), "whole\n");
  const auto files = std::filesystem::directory_iterator(folder.path());
  EXPECT_EQ(std::distance(begin(files), end(files)), 1) << "no draft is left";
}

TEST(ExportNames, QuoteWhatIsNotAPlainWord) {
  EXPECT_EQ(exporter::quote_name("u"), "u");
  EXPECT_EQ(exporter::quote_name("u_2"), "u_2");
  EXPECT_EQ(exporter::quote_name("u*v"), "\"u*v\"");
  EXPECT_EQ(exporter::quote_name("a[1]"), "\"a[1]\"");
  EXPECT_EQ(exporter::quote_name("say \"hi\""), "'say \"hi\"'");
}

std::string formatted(const std::string& format, const DVector& values, bool exterior = false) {
  Plot plot;
  plot.formatted = true;
  plot.format = format;
  std::FILE* file = std::tmpfile();
  exporter::print_point(plot, file, {1, 2}, {1, 2, 3}, values, 0.5, 7, exterior);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

TEST(FormatLines, CodesRepeatGroupsAndExteriorPoints) {
  const std::string one = exporter::point_text(1);
  const std::string two = exporter::point_text(2);
  const std::string three = exporter::point_text(3);
  EXPECT_EQ(one, "  1.");  // a blank, then the sign column
  // A group without #E repeats to the end of the prototype.
  EXPECT_EQ(formatted("#b#R#b#i", {1.0, 2.0, 3.0}),
            "\t\t" + one + "\t" + two + "\t" + three + "\n");
  // Each repetition restarts at the group's first character; #N is a newline of its own.
  EXPECT_EQ(formatted("#R#i,#E#N", {1.0, 2.0}), one + "," + two + ",\n\n");
  EXPECT_EQ(formatted("#2 #1", {1.0, 2.0}), two + " " + one + "\n");
  EXPECT_EQ(formatted("#1", {1.0}, true), "{ exterior: " + one + " }\n");
  // Coordinates and times take fifteen columns.
  const std::string x = formatted("#x", {});
  EXPECT_EQ(x.size(), 16u);
  EXPECT_EQ(std::stod(x), 1);
  EXPECT_EQ(std::stod(formatted("#t", {})), 7);
  EXPECT_THROW(formatted("#3", {1.0, 2.0}), RTException);
}

TEST(Reports, HeaderNamesTheFunctionsAndTheRunState) {
  JobState job;
  job.files.name = "heat";
  job.files.extension = ".pde";
  PDEData problem{job};
  problem.title = "Plate";
  problem.time_dependent = true;
  problem.set_current_time(0.5);
  Plot plot;
  plot.functionlabels.append_text("u*v");
  plot.functionlabels.append_text("w");
  std::FILE* file = std::tmpfile();
  exporter::print_header(problem, plot, file, 0);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  EXPECT_EQ(text.front(), '{');
  EXPECT_NE(text.find("\nFile: heat.pde\nTitle: Plate\nOutput: \"u*v\", w\n Time 0.5\n}\n"),
            std::string::npos)
      << text;
  plot.noheader = true;
  file = std::tmpfile();
  exporter::print_header(problem, plot, file, 0);
  EXPECT_EQ(std::ftell(file), 0);
  std::fclose(file);
}

}  // namespace
}  // namespace quorvex
