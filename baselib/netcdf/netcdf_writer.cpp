#include "baselib/netcdf/netcdf_writer.h"

#include "baselib/runtime/errors.h"

namespace quorvex {
namespace {

constexpr std::int32_t kDimensionTag = 10;
constexpr std::int32_t kVariableTag = 11;
constexpr std::int32_t kAttributeTag = 12;

std::int32_t padded(std::size_t n) { return static_cast<std::int32_t>((n + 3) / 4 * 4); }

}  // namespace

int cdf_type_size(CDFType type) {
  static constexpr int kSizes[] = {0, 1, 1, 2, 4, 4, 8};
  const auto code = static_cast<int>(type);
  return code >= 0 && code <= 6 ? kSizes[code] : 0;
}

bool CDF::open(TextRef name, int buffer_size) {
  bfilio stream;
  stream.openput(buffer_size, name);
  if (stream.state() != bfilio::State::writing) return false;
  *this = CDF();
  stream_ = std::move(stream);
  stream_.set_swap(1);
  header_size_ = 32;
  mode_ = define;
  open_ = true;
  return true;
}

int CDF::define_dimension(TextRef name, std::int32_t length) {
  dim_names_.push_back(name.str());
  dim_lengths_.push_back(length);
  header_size_ += 4 + padded(name.size()) + 4;
  return static_cast<int>(dim_names_.size());
}

int CDF::define_variable(TextRef name, CDFType type, const std::vector<int>& dims) {
  CDFVariable v;
  v.type = type;
  v.name = name.str();
  v.dim_ids = dims;
  for (int d : dims) {
    if (d < 1 || d > static_cast<int>(dim_lengths_.size())) index_error(d, dim_lengths_.size());
    if (dim_lengths_[d - 1] == 0) v.is_record = true;
  }
  vars_.push_back(std::move(v));
  header_size_ += padded(name.size()) + 4 + 4 * static_cast<std::int32_t>(dims.size()) + 24;
  return static_cast<int>(vars_.size());
}

void CDF::put_attribute(int var, CDFAttribute att, int value_bytes) {
  if (var > static_cast<int>(vars_.size())) index_error(var, vars_.size());
  std::vector<CDFAttribute>& list = var <= 0 ? global_atts_ : vars_[var - 1].atts;
  if (mode_ == define) {
    header_size_ += 4 + padded(att.name.size()) + 4 + value_bytes;
    list.push_back(std::move(att));
    return;
  }
  for (CDFAttribute& old : list) {
    if (old.type == att.type && old.name == att.name && old.nelems == att.nelems) {
      old = std::move(att);
      return;
    }
  }
}

void CDF::put_text_attribute(int var, TextRef name, TextRef text) {
  CDFAttribute a{.type = CDFType::text, .name = name.str(), .nelems = (int)text.size()};
  a.text = text.str();
  put_attribute(var, std::move(a), 4 + padded(text.size()));
}

void CDF::put_short_attribute(int var, TextRef name, int value) {
  put_attribute(var, {CDFType::short_, name.str(), 1, {double(value), 0}, {}}, 8);
}

void CDF::put_int_attribute(int var, TextRef name, std::int32_t value) {
  put_attribute(var, {CDFType::int_, name.str(), 1, {double(value), 0}, {}}, 8);
}

void CDF::put_float_attribute(int var, TextRef name, float value) {
  put_attribute(var, {CDFType::float_, name.str(), 1, {value, 0}, {}}, 8);
}

void CDF::put_double_attribute(int var, TextRef name, double value) {
  put_attribute(var, {CDFType::double_, name.str(), 1, {value, 0}, {}}, 12);
}

void CDF::put_int_pair_attribute(int var, TextRef name, std::int32_t a, std::int32_t b) {
  put_attribute(var, {CDFType::int_, name.str(), 2, {double(a), double(b)}, {}}, 12);
}

void CDF::put_float_pair_attribute(int var, TextRef name, float a, float b) {
  put_attribute(var, {CDFType::float_, name.str(), 2, {a, b}, {}}, 12);
}

void CDF::put_double_pair_attribute(int var, TextRef name, double a, double b) {
  put_attribute(var, {CDFType::double_, name.str(), 2, {a, b}, {}}, 20);
}

void CDF::write_name(const std::string& name) {
  stream_.putint(static_cast<std::int32_t>(name.size()));
  stream_.puttext(name);
  static constexpr char kZeros[4] = {0, 0, 0, 0};
  stream_.putbytes(kZeros, padded(name.size()) - static_cast<int>(name.size()));
}

void CDF::write_attributes(const std::vector<CDFAttribute>& atts) {
  if (atts.empty()) {
    stream_.putint(0);
    stream_.putint(0);
    return;
  }
  stream_.putint(kAttributeTag);
  stream_.putint(static_cast<std::int32_t>(atts.size()));
  for (const CDFAttribute& a : atts) {
    write_name(a.name);
    stream_.putint(static_cast<std::int32_t>(a.type));
    switch (a.type) {
      case CDFType::text: write_name(a.text); break;
      case CDFType::short_:
        // The value and its padding to 4 bytes.
        {
          // The low half is the value, the high half takes the place of the padding.
          const auto held = static_cast<std::int32_t>(a.value[0]);
          stream_.putint(1);
          stream_.putushort(static_cast<std::uint16_t>(held & 0xffff));
          stream_.putushort(static_cast<std::uint16_t>((held >> 16) & 0xffff));
        }
        break;
      case CDFType::int_:
      case CDFType::float_:
      case CDFType::double_:
        stream_.putint(a.nelems);
        for (int i = 0; i < a.nelems; ++i) {
          if (a.type == CDFType::int_) stream_.putint(static_cast<std::int32_t>(a.value[i]));
          if (a.type == CDFType::float_) stream_.putfloat(static_cast<float>(a.value[i]));
          if (a.type == CDFType::double_) stream_.putdouble(a.value[i]);
        }
        break;
      default: uncle("Unimplemented attribute type");
    }
  }
}

void CDF::assign_offsets() {
  data_offset_ = header_size_;
  for (bool record : {false, true}) {
    for (CDFVariable& v : vars_) {
      if (v.is_record != record) continue;
      std::int64_t size = cdf_type_size(v.type);
      for (int d : v.dim_ids)
        if (dim_lengths_[d - 1] > 0) size *= dim_lengths_[d - 1];
      v.vsize = static_cast<std::int32_t>(size);
      v.begin = data_offset_;
      data_offset_ += v.vsize;
    }
  }
}

bool CDF::write_header(std::int32_t numrecs) {
  if (mode_ != define && mode_ != data) return false;
  std::int64_t resume = 0;
  if (mode_ == data) {
    stream_.flush();
    resume = stream_.tell();
    stream_.seek(0);
  }
  stream_.puttext("CDF\x01");
  numrecs_ = numrecs;
  stream_.putint(numrecs);
  if (dim_names_.empty()) {
    stream_.putint(0);
    stream_.putint(0);
  } else {
    stream_.putint(kDimensionTag);
    stream_.putint(static_cast<std::int32_t>(dim_names_.size()));
    for (std::size_t i = 0; i < dim_names_.size(); ++i) {
      write_name(dim_names_[i]);
      stream_.putint(dim_lengths_[i]);
    }
  }
  write_attributes(global_atts_);
  if (vars_.empty()) {
    stream_.putint(0);
    stream_.putint(0);
  } else {
    if (mode_ == define) assign_offsets();
    stream_.putint(kVariableTag);
    stream_.putint(static_cast<std::int32_t>(vars_.size()));
    for (const CDFVariable& v : vars_) {
      write_name(v.name);
      stream_.putint(static_cast<std::int32_t>(v.dim_ids.size()));
      for (int d : v.dim_ids) stream_.putint(d - 1);
      write_attributes(v.atts);
      stream_.putint(static_cast<std::int32_t>(v.type));
      stream_.putint(v.vsize);
      stream_.putint(v.begin);
    }
  }
  if (mode_ == data) {
    stream_.seek(resume);
  } else if (stream_.tell() != header_size_) {
    uncle("CDF::write_header: header size mismatch");
  }
  mode_ = header_written;
  return true;
}

void CDF::flush() {
  if (stream_.state() == bfilio::State::writing) stream_.flush();
}

void CDF::close() {
  const bool writing = stream_.state() == bfilio::State::writing;
  dim_names_.clear();
  dim_lengths_.clear();
  global_atts_.clear();
  vars_.clear();
  open_ = false;
  mode_ = closed;
  if (writing) stream_.closeput();
}

}  // namespace quorvex
