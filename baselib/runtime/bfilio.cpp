#include "baselib/runtime/bfilio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/numeric.h"
#include "baselib/runtime/platform.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

static_assert(std::endian::native == std::endian::little);

constexpr int kEndOfText = 26;
constexpr int kEscapedBytes = 8;
constexpr std::size_t kMaxString = 65535;

[[noreturn]] void illegal_state(bfilio::State state) {
  uncle(format_text("Illegal file state (%d)", static_cast<int>(state)));
}

/// Calls write_some(done) until n bytes are out; returns how many are, with errno set when fewer.
template <class Write>
int write_fully(int n, Write write_some) {
  int done = 0;
  while (done < n) {
    const ssize_t written = write_some(done);
    if (written > 0) {
      done += static_cast<int>(written);
      continue;
    }
    if (written == 0) errno = EIO;
    if (errno != EINTR) break;
  }
  return done;
}

}  // namespace

void bfilio::require(State state) const {
  if (file_.state != state) illegal_state(file_.state);
}

void bfilio::fail(const char* operation) const {
  throw RTException(format_text("%s: %s", operation, file_.name.c_str()), sys_err);
}

void bfilio::attach(int fd, int buffer_size, State state) {
  file_ = {.state = state, .fd = fd, .name = std::move(file_.name)};
  file_.buffer.resize(std::max(buffer_size, 1));
  account(std::ssize(file_.buffer));
}

bool bfilio::detach() {
  const int fd = file_.fd;
  account(-std::ssize(file_.buffer));
  file_ = {.name = std::move(file_.name)};
  return close(fd) == 0 || errno == EINTR;
}

void bfilio::close_quietly() noexcept {
  try {
    state() == State::writing ? closeput() : closeget();
  } catch (const RTException& e) {
    e.report(debug_file(), "bfilio");
  }
}

void bfilio::take(bfilio& other) noexcept {
  if (&other == this) return;
  close_quietly();
  file_ = std::exchange(other.file_, {});
}

void bfilio::reset() {
  close_quietly();
  escape_ = 0;
  size_at_open_ = 0;
}

bool bfilio::openget(int buffer_size, TextRef name) {
  TraceScope trace{"bfilio::openget"};
  require(State::closed);
  file_.name.assign(name);
  // Opened without waiting, so that a pipe no program writes is refused rather than waited on.
  const int fd = open(file_.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error_text_ = platform::error_text();
    return false;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error_text_ = "not a plain file";
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  attach(fd, buffer_size, State::reading);
  size_at_open_ = filesize();
  has_byte("Open");
  return true;
}

void bfilio::closeget() {
  if (!is_open()) return;
  TraceScope trace{"bfilio::closeget"};
  if (state() == State::writing) illegal_state(state());
  detach();
}

bool bfilio::openput(int buffer_size, TextRef name) {
  TraceScope trace{"bfilio::openput"};
  require(State::closed);
  file_.name.assign(name);
  const int fd = open(file_.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("Create");
  attach(fd, buffer_size, State::writing);
  return true;
}

void bfilio::closeput() {
  if (!is_open()) return;
  TraceScope trace{"bfilio::closeput"};
  require(State::writing);
  const bool written = write_buffer();
  const int write_error = errno;
  const bool closed = detach();
  if (!written) errno = write_error;
  if (!written || !closed) fail("Close");
}

/// What could not be written stays in the buffer.
bool bfilio::write_buffer() {
  char* bytes = file_.buffer.data();
  const int done = write_fully(file_.position, [&](int from) {
    return write(file_.fd, bytes + from, file_.position - from);
  });
  file_.offset += done;
  file_.position -= done;
  std::memmove(bytes, bytes + done, file_.position);
  return file_.position == 0;
}

void bfilio::flush() {
  if (!is_open()) return;
  require(State::writing);
  if (!write_buffer()) fail("Write");
}

/// Refills an exhausted buffer; false at the end of the file.
bool bfilio::has_byte(const char* operation) {
  if (file_.position < file_.valid) return true;
  ssize_t count;
  do {
    count = read(file_.fd, file_.buffer.data(), file_.buffer.size());
  } while (count < 0 && errno == EINTR);
  if (count < 0) fail(operation);
  file_.valid = static_cast<int>(count);
  file_.position = 0;
  file_.offset += count;
  return count > 0;
}

int bfilio::getbytes(void* destination, int n) {
  if (!is_eof()) require(State::reading);
  char* bytes = static_cast<char*>(destination);
  int done = 0;
  while (done < n && !is_eof() && has_byte()) {
    const int piece = std::min(n - done, file_.valid - file_.position);
    std::memcpy(bytes + done, file_.buffer.data() + file_.position, piece);
    file_.position += piece;
    done += piece;
  }
  if (done < n) {
    file_.state = State::end_of_file;
    std::memset(bytes + done, 0, n - done);
  }
  return done;
}

int bfilio::getbyte() {
  if (is_eof()) return kEndOfText;
  require(State::reading);
  if (has_byte()) return static_cast<unsigned char>(file_.buffer[file_.position++]);
  file_.state = State::end_of_file;
  return 0;
}

void bfilio::get_number(void* value, int size) {
  getbytes(value, size);
  if (file_.swap) reverse_bytes(value, size);
}

void bfilio::getstring(BString& text) {
  text.resize(getushort());
  getbytes(text.data(), text.length());
}

int bfilio::get_cstring(char* array, int size) {
  BString text;
  getstring(text);
  text.view().copy(array, std::max(size, 0));
  return text.length();
}

void bfilio::read_line(std::string& line, unsigned char escape) {
  line.clear();
  for (;;) {
    const int c = getbyte();
    if (escape != 0 && c == escape && !is_eof()) {
      char escaped[kEscapedBytes];
      getbytes(escaped, kEscapedBytes);
      line.append(1, static_cast<char>(c)).append(escaped, kEscapedBytes);
    } else if (c == '\n' || c == '\r' || c == '\0' || c == kEndOfText) {
      if (c == kEndOfText) file_.state = State::end_of_file;
      if (c == '\r' && has_byte() && file_.buffer[file_.position] == '\n') ++file_.position;
      return;
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
}

int bfilio::getline_text(char* array, int size) {
  std::string line;
  read_line(line, 0);
  const int kept = static_cast<int>(line.copy(array, std::max(size, 0)));
  if (kept > 0) array[kept - 1] = line.back();
  return kept;
}

std::int64_t bfilio::filesize() const {
  require(State::reading);
  struct stat status;
  if (fstat(file_.fd, &status) != 0) fail("Read");
  return status.st_size;
}

std::int64_t bfilio::drop_read_buffer() {
  require(State::reading);
  const int change = file_.position - file_.valid;
  file_.offset += change;
  file_.position = file_.valid = 0;
  return change;
}

int bfilio::putbytes(const void* source, int n) {
  require(State::writing);
  const int capacity = static_cast<int>(file_.buffer.size());
  for (int done = 0; done < n;) {
    if (file_.position == capacity) flush();
    const int piece = std::min(n - done, capacity - file_.position);
    std::memcpy(file_.buffer.data() + file_.position, static_cast<const char*>(source) + done,
                piece);
    file_.position += piece;
    done += piece;
  }
  return n;
}

void bfilio::put_number(void* value, int size) {
  if (file_.swap) reverse_bytes(value, size);
  putbytes(value, size);
}

void bfilio::putstring(TextRef text) {
  const std::string_view kept = text.substr(0, kMaxString);
  putushort(static_cast<std::uint16_t>(kept.size()));
  puttext(kept);
}

void bfilio::putline(TextRef text) {
  puttext(text);
  putbyte('\n');
}

void bfilio::putat(std::int64_t offset, const void* data, int n) {
  require(State::writing);
  // Buffered bytes of the same place would later undo the change.
  if (offset + n > file_.offset) flush();
  const auto write_some = [&](int from) {
    return pwrite(file_.fd, static_cast<const char*>(data) + from, n - from, offset + from);
  };
  if (write_fully(n, write_some) < n) fail("Write");
}

std::int64_t bfilio::tell() const {
  if (!is_open()) illegal_state(state());
  return file_.offset + file_.position - file_.valid;
}

void bfilio::seek(std::int64_t offset) {
  if (!is_open()) illegal_state(state());
  if (state() == State::writing && !write_buffer()) fail("Seek");
  if (lseek(file_.fd, offset, SEEK_SET) < 0) fail("Seek");
  if (is_eof() && offset < file_.offset) file_.state = State::reading;
  file_.position = file_.valid = 0;
  file_.offset = offset;
}

}  // namespace quorvex
