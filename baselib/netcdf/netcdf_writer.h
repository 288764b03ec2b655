#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "baselib/runtime/bfilio.h"
#include "baselib/runtime/text_ref.h"

namespace quorvex {

/// netCDF classic-format type codes.
enum class CDFType : std::int32_t {
  none = 0,
  byte = 1,
  text = 2,
  short_ = 3,
  int_ = 4,
  float_ = 5,
  double_ = 6
};

/// Bytes of one value of a type.
int cdf_type_size(CDFType type);

/// One attribute: up to two numbers of its type, or a text.
struct CDFAttribute {
  CDFType type = CDFType::none;
  std::string name;
  int nelems = 0;
  double value[2] = {0, 0};  ///< Numbers, held as doubles; ints and shorts are exact in them.
  std::string text;          ///< For char attributes.
};

struct CDFVariable {
  CDFType type = CDFType::none;
  bool is_record = false;
  std::int32_t vsize = 0;  ///< Bytes of one instance, or of one record.
  std::int32_t begin = 0;  ///< File offset of its data, or of its part of the first record.
  std::string name;
  std::vector<int> dim_ids;  ///< 1-based ids, first dimension first.
  std::vector<CDFAttribute> atts;
};

/// A writer of netCDF classic files (version 1, 32-bit offsets). The caller defines dimensions,
/// variables and attributes, writes the header, streams the data in header order, and may rewrite
/// the header in place later to update the record count and attribute values. Every number is
/// written big-endian. Stream failures raise the system errors of the file.
class CDF {
 public:
  enum Mode : int { closed = 0, define = 1, data = 2, header_written = 3 };

  /// Creates or truncates the file. True when it is open for writing.
  bool open(TextRef name, int buffer_size = 65536);
  bool is_open() const { return open_; }
  Mode mode() const { return mode_; }
  std::int32_t header_size() const { return header_size_; }
  std::int32_t numrecs() const { return numrecs_; }

  /// Length 0 makes the record (unlimited) dimension. Returns the 1-based id.
  int define_dimension(TextRef name, std::int32_t length);
  /// Returns the 1-based id of a variable over the given 1-based dimension ids.
  int define_variable(TextRef name, CDFType type, const std::vector<int>& dims);

  // Attributes of variable `var`, or global ones when `var` <= 0. In define mode they are added;
  // in data mode the one of the same type, name and count takes the new values.
  void put_text_attribute(int var, TextRef name, TextRef text);
  void put_short_attribute(int var, TextRef name, int value);
  void put_int_attribute(int var, TextRef name, std::int32_t value);
  void put_float_attribute(int var, TextRef name, float value);
  void put_double_attribute(int var, TextRef name, double value);
  void put_int_pair_attribute(int var, TextRef name, std::int32_t a, std::int32_t b);
  void put_float_pair_attribute(int var, TextRef name, float a, float b);
  void put_double_pair_attribute(int var, TextRef name, double a, double b);

  /// Writes the header at offset 0; in define mode the data offsets are fixed first. False in any
  /// mode but define or data.
  bool write_header(std::int32_t numrecs);
  /// Before a rewrite of the header.
  void set_data_mode() { mode_ = data; }

  void put_short(std::int16_t v) { stream_.putshort(v); }
  void put_ushort(std::uint16_t v) { stream_.putushort(v); }
  void put_int(std::int32_t v) { stream_.putint(v); }
  void put_float(float v) { stream_.putfloat(v); }
  void put_double(double v) { stream_.putdouble(v); }
  void put_floats(const std::vector<float>& v) {
    for (float x : v) stream_.putfloat(x);
  }
  void put_doubles(const std::vector<double>& v) {
    for (double x : v) stream_.putdouble(x);
  }
  void put_ints(const std::vector<std::int32_t>& v) {
    for (auto x : v) stream_.putint(x);
  }

  void flush();
  /// Moves the write position, to write data again.
  void seek(std::int64_t offset) { stream_.seek(offset); }
  /// Closes the file (a failure raises) and forgets all definitions.
  void close();

  const std::vector<CDFVariable>& variables() const { return vars_; }
  const std::vector<std::string>& dimension_names() const { return dim_names_; }

  // Kept for the caller: per exported function its variable and running extremes.
  std::vector<int> var_ids;
  std::vector<double> var_min, var_max;

 private:
  void put_attribute(int var, CDFAttribute att, int value_bytes);
  void write_name(const std::string& name);
  void write_attributes(const std::vector<CDFAttribute>& atts);
  void assign_offsets();

  bool open_ = false;
  Mode mode_ = closed;
  std::int32_t header_size_ = 0;
  std::int32_t data_offset_ = 0;
  std::int32_t numrecs_ = 0;
  bfilio stream_;
  std::vector<std::string> dim_names_;
  std::vector<std::int32_t> dim_lengths_;
  std::vector<CDFAttribute> global_atts_;
  std::vector<CDFVariable> vars_;
};

}  // namespace quorvex
