#include "engine/exchange/obj_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "baselib/runtime/file_draft.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/trace.h"
#include "engine/exchange/script_quote.h"
#include "engine/host/job_view.h"

namespace quorvex {
namespace {

constexpr const char* kUnnamed = "Unnamed_Group_";

/// Items of a line, split at any white space.
std::vector<std::string> items_of(const std::string& line) {
  std::vector<std::string> items;
  std::istringstream in(line);
  std::string item;
  while (in >> item) items.push_back(item);
  return items;
}

/// The vertex number of "v", "v/t" or "v/t/n"; 0 when it does not start with digits.
long vertex_number(const std::string& item) {
  long n = 0;
  const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), n);
  if (error != std::errc() || item.empty() || !std::isdigit(static_cast<unsigned char>(item[0])))
    return 0;
  (void)end;
  return n;
}

std::vector<std::string> distinct(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& name : names)
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  return out;
}

/// The running state of groups while a file is read.
struct GroupCloser {
  std::string object, group;
  int unnamed = 0;

  /// Records a run with faces; the object name stays in force until the next "o".
  template <class Record>
  void close(bool has_faces, Record record) {
    if (has_faces) {
      record(object, group.empty() ? kUnnamed + std::to_string(++unnamed) : group);
    }
    group.clear();
  }
};

bool takes_name(const std::vector<std::string>& items, std::string& name) {
  if (items.size() < 2 || items[1].size() > kMaxOBJName) return false;
  name = items[1];
  return true;
}

}  // namespace

bool read_OBJ(OBJData& record, const std::string& path, JobView* progress) {
  TraceScope trace{"ReadOBJ::read_OBJ"};
  record.clear();
  if (!platform::is_plain_file(path)) return false;
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    const auto items = items_of(line);
    if (items.empty() || items[0] != "v") continue;
    if (items.size() < 4) return record.clear(), false;
    DPoint3 p;
    char* stop = nullptr;
    for (int axis = 1; axis <= 3; ++axis) {
      p[axis] = std::strtod(items[axis].c_str(), &stop);
      if (*stop != 0 || !std::isfinite(p[axis])) return record.clear(), false;
    }
    record.vertices.push_back(p);
  }
  if (progress) progress->start_progress("Read OBJ", lines);
  in.clear();
  in.seekg(0);

  const long file_vertices = static_cast<long>(record.vertices.size());
  GroupCloser groups;
  std::vector<OBJData::Triangle> triangles;
  const auto close = [&] {
    groups.close(!triangles.empty(), [&](const std::string& object, const std::string& group) {
      record.faces.push_back(std::move(triangles));
      record.object_names.push_back(object);
      record.group_names.push_back(group);
    });
    triangles.clear();
  };
  while (std::getline(in, line)) {
    if (progress) progress->increment_progress();
    const auto items = items_of(line);
    if (items.empty()) continue;
    if (items[0] == "o" || items[0] == "g") {
      close();
      std::string name;
      if (!takes_name(items, name)) return record.clear(), false;
      (items[0] == "o" ? groups.object : groups.group) = name;
      continue;
    }
    if (items[0] != "f") continue;
    // A polygon of more than four corners would leave a hole.
    if (items.size() < 4 || items.size() > 5) return record.clear(), false;
    std::array<int, 4> v{};
    const int corners = static_cast<int>(items.size()) - 1;
    for (int k = 0; k < corners; ++k) {
      const long n = vertex_number(items[k + 1]);
      if (n < 1 || n > file_vertices) return record.clear(), false;
      v[k] = static_cast<int>(n);
    }
    if (corners == 3) {
      triangles.push_back({v[0], v[1], v[2]});
      continue;
    }
    DPoint3 centre;
    for (int k = 0; k < 4; ++k) centre += record.vertices[v[k] - 1] * 0.25;
    record.vertices.push_back(centre);
    const int n = static_cast<int>(record.vertices.size());
    for (int k = 0; k < 4; ++k) triangles.push_back({v[k], v[(k + 1) % 4], n});
  }
  close();
  record.distinct_objects = distinct(record.object_names);
  record.distinct_groups = distinct(record.group_names);
  return true;
}

int scan_groups(const std::string& path, std::vector<std::string>& objects,
                std::vector<std::string>& groups) {
  if (!platform::is_plain_file(path)) return 1;
  std::ifstream in(path);
  if (!in) return 1;
  std::vector<std::string> object_names, group_names;
  GroupCloser closer;
  int faces = 0;
  const auto close = [&] {
    closer.close(faces > 0, [&](const std::string& object, const std::string& group) {
      object_names.push_back(object);
      group_names.push_back(group);
    });
    faces = 0;
  };
  std::string line;
  while (std::getline(in, line)) {
    const auto items = items_of(line);
    if (items.empty()) continue;
    if (items[0] == "o" || items[0] == "g") {
      close();
      std::string name;
      if (!takes_name(items, name)) return 1;
      (items[0] == "o" ? closer.object : closer.group) = name;
    } else if (items[0] == "f") {
      ++faces;
    }
  }
  close();
  objects = distinct(object_names);
  groups = distinct(group_names);
  return 0;
}

bool validate_import(const OBJData& record, FILE* out) {
  static constexpr const char* kEdgeNames[] = {"XY", "YZ", "ZX"};
  for (const auto& group : record.faces) {
    // Triangles by edge, for the one group.
    std::map<std::pair<int, int>, std::vector<int>> by_edge;
    const auto key = [](int a, int b) { return std::pair{std::min(a, b), std::max(a, b)}; };
    for (int t = 0; t < static_cast<int>(group.size()); ++t)
      for (int e = 0; e < 3; ++e) {
        auto& list = by_edge[key(group[t][e], group[t][(e + 1) % 3])];
        if (list.empty() || list.back() != t) list.push_back(t);
      }
    for (const auto& triangle : group)
      for (int e = 0; e < 3; ++e) {
        const auto& sharing = by_edge[key(triangle[e], triangle[(e + 1) % 3])];
        if (sharing.size() <= 2) continue;
        std::fprintf(out, "OBJ file error - %scells found %d faces sharing a leg :\n",
                     kEdgeNames[e], static_cast<int>(sharing.size()));
        for (int t : sharing) {
          const auto& f = group[t];
          std::fprintf(out, "    f %d (%d,%d,%d)\n", t + 1, f[0], f[1], f[2]);
          for (int v : f) {
            const DPoint3& p = record.vertices[v - 1];
            std::fprintf(out, "          v %d (%g,%g,%g)\n", v, p.x, p.y, p.z);
          }
        }
      }
  }
  return true;
}

int write_OBJ_script(const std::string& script_path, const std::string& obj_name,
                     const std::vector<std::string>& objects,
                     const std::vector<std::string>& groups) {
  // The name goes between single quotes inside the title's double ones.
  if (obj_name.find_first_of("'\"\r\n") != std::string::npos) return 1;
  const std::string file = "'" + obj_name + "'";
  std::ostringstream s;
  s << "Title \"Import OBJ mesh " << file << "\"\n\n";
  s << "Coordinates Cartesian3\n\nVariables U\n\nMaterials\n";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const std::string name = quoted_name(objects[i]);
    if (name.empty()) return 1;
    s << "  " << name << " : k = " << i + 1 << "\n";
  }
  s << "  'Default' : k = 0.1\n\nBoundary Conditions\n";
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::string name = quoted_name(groups[i]);
    if (name.empty()) return 1;
    if (groups[i].find(kUnnamed) != std::string::npos) {
      s << "  " << name << " : nobc(u) ! this group was not named explicitly in the OBJ file\n";
    } else {
      s << "  " << name << " : value(u) = " << i + 1 << "\n";
    }
  }
  s << "  'Default' : nobc(u)\n\nEquations\n  u: div(k*grad(u))=0\n\n";
  s << "Boundaries\n  Import OBJ " << file << "\n\n";
  s << "Plots\n  grid(x,y,z)\n  contour(u) on x=0\n\nEnd\n";
  // The script is opened next: half of one must never stand under its name.
  // The script is read back only from a plain file: a pipe without a reader is not waited on.
  const std::string written_as = writing_name(script_path);
  std::FILE* out = open_output(written_as, "w");
  if (!out) return 1;
  const std::string text = s.str();
  bool whole = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  whole = std::fclose(out) == 0 && whole;
  return finish_writing(written_as, script_path, whole) ? 0 : 1;
}

}  // namespace quorvex
