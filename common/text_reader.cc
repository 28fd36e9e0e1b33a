/*
 * Delivers lines and items from a file through one buffer. Fill loads it and cuts it at a Ctrl-Z,
 * PeekRaw refills it when it is used up, and Peek drops NULs on top of that. Everything above
 * works by peeking at a byte and then taking it; Take checks nothing, so it may only follow a peek
 * that found a byte.
 */
#include "common/text_reader.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "common/failure.h"
#include "common/keyboard_watch.h"
#include "common/os.h"
#include "common/os_error.h"

namespace bbs {
namespace {

constexpr char kCtrlZ = 26;

// `read`'s text; a text that outgrows the memory ends the run with "Out of
// string space" rather than "Out of memory".
template <typename Read>
std::string OutOfStringSpaceAsFailure(Read read, const std::string& place) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  Fail(msg::kOutOfStringSpace, place);
}

}  // namespace

TextReader::TextReader(std::string name, int fd, FileIdentity identity)
    : OpenFile(Role::kReading, std::move(name), fd, std::move(identity)) {}

// Overwrites the buffer, so it may run only when every byte in it has been taken.
bool TextReader::Fill() {
  if (ended_) return false;
  ssize_t k = os().Pread(fd(), buffer_.data(), buffer_.size(), position_);
  if (k < 0) Fail(ErrorMessage(errno, Action::kRead), Place("reading"));
  at_ = 0;
  used_ = size_t(k);
  position_ += k;
  if (size_t(k) < buffer_.size()) ended_ = true;
  // Hiding the Ctrl-Z and what follows behind `used_` is enough, as `ended_` prevents another
  // read. A Ctrl-Z in first place leaves no bytes and gives false.
  if (const void* z = std::memchr(buffer_.data(), kCtrlZ, used_)) {
    used_ = size_t(static_cast<const char*>(z) - buffer_.data());
    ended_ = true;
  }
  return used_ > 0;
}

int TextReader::PeekRaw() {
  if (at_ == used_ && !Fill()) return kEnd;
  // Without the cast a byte 0xff could come out as -1 and be taken for kEnd.
  return static_cast<unsigned char>(buffer_[at_]);
}

int TextReader::Peek() {
  int c;
  while ((c = PeekRaw()) == '\0') Take();
  return c;
}

bool TextReader::MoreData() { return PeekRaw() != kEnd; }

void TextReader::SkipBlanks() {
  while (Peek() == ' ') Take();
}

bool TextReader::TakeLineEnd(bool after_line_feed) {
  if (after_line_feed || Peek() != '\r') return false;
  Take();
  // This peek may refill the buffer and drops NULs, so a line feed is found even in the next
  // buffer or behind a NUL.
  if (Peek() == '\n') Take();
  return true;
}

std::string TextReader::ReadLine() {
  WatchKeyboard();
  // Asks for raw bytes: a lone NUL left at the end still gives an empty line instead of a failure.
  if (!MoreData()) Fail(msg::kInputPastEnd, Place("reading"));
  return OutOfStringSpaceAsFailure(
      [&] {
        std::string line;
        bool after_line_feed = false;
        for (int c; (c = Peek()) != kEnd;) {
          if (TakeLineEnd(after_line_feed)) break;
          line += char(c);
          Take();
          after_line_feed = c == '\n';
        }
        return line;
      },
      Place("reading"));
}

std::string TextReader::ReadItem() {
  WatchKeyboard();
  // Skips blanks but not tabs, so a quote behind a tab starts an unquoted item and stays part of
  // it.
  SkipBlanks();
  int c = Peek();
  if (c == kEnd) Fail(msg::kInputPastEnd, Place("reading"));
  return OutOfStringSpaceAsFailure(
      [&] { return c == '"' ? QuotedItem() : UnquotedItem(); },
      Place("reading"));
}

std::string TextReader::QuotedItem() {
  Take();  // the opening quote
  std::string item;
  for (int c; (c = Peek()) != kEnd && c != '"';) {
    item += char(c);
    Take();
  }
  if (Peek() == '"') Take();
  SkipBlanks();
  if (Peek() == ',') {
    Take();
  } else {
    // The byte before is the quote or a blank, never a line feed, hence false. Any other text
    // stays and begins the next item.
    TakeLineEnd(false);
  }
  return item;
}

std::string TextReader::UnquotedItem() {
  std::string item;
  bool after_line_feed = false;
  for (int c; (c = Peek()) != kEnd;) {
    if (c == ',') {
      Take();
      break;
    }
    if (TakeLineEnd(after_line_feed)) break;
    Take();
    after_line_feed = c == '\n';
    // Line feeds, and the carriage returns that follow them, are left out.
    if (c != '\n' && c != '\r') item += char(c);
  }
  // Tabs are trimmed in front only: " \t a b \t  " becomes "a b \t". As one other byte was found,
  // the search from the back can't come up empty.
  size_t first = item.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = item.find_last_not_of(' ');
  return item.substr(first, last - first + 1);
}

}  // namespace bbs
