#pragma once

#include <cstdint>
#include <vector>

#include "baselib/runtime/bstring.h"

namespace quorvex {

/// A buffered file, open either for reading or for writing. Numbers are little-endian unless
/// swapped; a string is a 16-bit length and that many bytes. A failed system call raises `sys_err`
/// and a call in the wrong state an internal error.
class bfilio {
 public:
  enum class State { closed = 0, reading = 1, writing = 2, end_of_file = 3 };
  static constexpr int kUsualBufferSize = 32768;

  bfilio() = default;
  /// Closes the file, but can only log a failure: a writer calls `closeput` itself.
  ~bfilio() { close_quietly(); }
  bfilio(bfilio&& other) noexcept { take(other); }
  bfilio& operator=(bfilio&& other) noexcept { return take(other), *this; }
  /// Moves the other's file here and leaves it closed.
  void take(bfilio& other) noexcept;
  /// Back to a closed file with no escape byte.
  void reset();

  /// False, with `error_text` set, when the file cannot be opened or is not a plain file (a
  /// device or a pipe, which might never end or never begin).
  bool openget(int buffer_size, TextRef name);
  void closeget();
  /// Creates or truncates the file; a failure raises.
  bool openput(int buffer_size, TextRef name);
  void closeput();
  void flush();

  State state() const { return file_.state; }
  bool is_open() const { return state() != State::closed; }
  bool is_eof() const { return state() == State::end_of_file; }
  const BString& name() const { return file_.name; }
  const BString& error_text() const { return error_text_; }
  std::int64_t size_at_open() const { return size_at_open_; }
  bool swapped() const { return file_.swap; }
  /// Any code but 0 makes numbers big-endian, until the next opening.
  void set_swap(int code) { file_.swap = code != 0; }
  /// `getline` copies this byte and the 8 after it unexamined; 0 means none.
  void set_escape(unsigned char byte) { escape_ = byte; }

  /// Returns the count read; what the file could not supply is zero.
  int getbytes(void* destination, int n);
  /// 0 when the file ends now, 26 when it had ended before.
  int getbyte();
  std::int16_t getshort() { return get_number<std::int16_t>(); }
  std::uint16_t getushort() { return get_number<std::uint16_t>(); }
  std::int32_t getint() { return get_number<std::int32_t>(); }
  float getfloat() { return get_number<float>(); }
  double getdouble() { return get_number<double>(); }
  void getstring(BString& text);
  /// Stores up to `size` bytes of a string, unterminated; returns its whole length.
  int get_cstring(char* array, int size);
  /// A line ends at LF, CR, CR LF or NUL; the byte 26 ends the file as well.
  void getline(BString& line) { read_line(line.str(), escape_); }
  /// A line, unterminated; the last place of a full array holds the line's last character.
  int getline_text(char* array, int size);
  std::int64_t filesize() const;
  /// Forgets the unread bytes of the buffer; returns minus their count.
  std::int64_t drop_read_buffer();

  int putbytes(const void* source, int n);
  void putbyte(unsigned char byte) { putbytes(&byte, 1); }
  void putshort(std::int16_t value) { put_number(&value, sizeof value); }
  void putushort(std::uint16_t value) { put_number(&value, sizeof value); }
  void putint(std::int32_t value) { put_number(&value, sizeof value); }
  void putfloat(float value) { put_number(&value, sizeof value); }
  void putdouble(double value) { put_number(&value, sizeof value); }
  /// Cut at 65535 bytes.
  void putstring(TextRef text);
  void putcstring(const char* text) { putstring(text); }
  void puttext(TextRef text) { putbytes(text.data(), static_cast<int>(text.size())); }
  void putline(TextRef text);
  void putcline(const char* text) { putline(text); }
  /// Overwrites bytes written earlier; the position stays where it is.
  void putat(std::int64_t offset, const void* data, int n);

  std::int64_t tell() const;
  void seek(std::int64_t offset);

 private:
  struct OpenFile {
    State state = State::closed;
    bool swap = false;
    int fd = -1;
    std::vector<char> buffer;
    int valid = 0;     ///< Bytes held when reading.
    int position = 0;  ///< Of the next byte in the buffer.
    /// The file offset of the buffer's end when reading, of its start when writing.
    std::int64_t offset = 0;
    BString name;
  };

  template <class T>
  T get_number() {
    T value;
    get_number(&value, sizeof value);
    return value;
  }
  void get_number(void* value, int size);
  void put_number(void* value, int size);
  void read_line(std::string& line, unsigned char escape);
  bool has_byte(const char* operation = "Read");
  bool write_buffer();
  void attach(int fd, int buffer_size, State state);
  bool detach();
  void close_quietly() noexcept;
  void require(State state) const;
  [[noreturn]] void fail(const char* operation) const;

  OpenFile file_;
  unsigned char escape_ = 0;
  std::int64_t size_at_open_ = 0;
  BString error_text_;
};

}  // namespace quorvex
