/*
 * Turns readable text into the bytes of a binary file, either as free-running bytes or as
 * fixed-length records. Both decoders share Escape for backslash sequences. The record decoder
 * splits the source into lines, starts a filled record at each "record" line and lets the lines
 * after it overwrite parts of the latest one; the output is joined only once every line has been
 * accepted. Bad input raises SourceError, so a caller gets no partial result.
 */
#include "tools/source_text.h"

#include <cstdlib>
#include <vector>

namespace bbs {
namespace {

// Gives -1 for a character that is no hex digit, which Escape also uses for a digit past the end
// of the text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the escape that starts after the backslash at text[i]; advances i
// past it.
char Escape(std::string_view text, size_t& i) {
  if (i >= text.size()) throw SourceError("backslash at the end");
  char c = text[i++];
  switch (c) {
    case '0':
      return '\0';
    case 'r':
      return '\r';
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'z':
      return '\x1a';
    case 's':
      return ' ';
    case '\\':
    case '"':
      return c;
    case 'x': {
      // The x is already consumed, so i is at the first digit. Exactly two digits are taken: \x1a
      // gives 1 * 16 + 10 = 26.
      int hi = i < text.size() ? HexValue(text[i]) : -1;
      int lo = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
      if (hi < 0 || lo < 0) throw SourceError("bad \\x escape");
      i += 2;
      return char(hi * 16 + lo);
    }
    default:
      throw SourceError(std::string("unknown escape \\") + c);
  }
}

std::string Unescape(std::string_view text) {
  std::string out;
  // The loop header has no increment because Escape moves i past its own characters.
  for (size_t i = 0; i < text.size();) {
    char c = text[i++];
    out += c == '\\' ? Escape(text, i) : c;
  }
  return out;
}

// Also drops a trailing carriage return, so record sources with CR LF line ends read the same.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// A field value: quoted exactly, or the trimmed rest of the line.
std::string Value(std::string_view raw) {
  raw = Trim(raw);
  // Quotes are stripped before unescaping, so a value starting with \" keeps that quote as data.
  // The size check keeps a lone quote from counting as a pair.
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    raw = raw.substr(1, raw.size() - 2);
  }
  return Unescape(raw);
}

// The views point into text, which must outlive them. A final line feed adds no empty line after
// it.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end < text.size() ? end + 1 : end);
  }
  return lines;
}

// The bytes stay at full record length while fields are placed; length applies only on output.
struct Record {
  std::string bytes;
  size_t length;
  char fill;
};

Record NewRecord(std::string_view options, size_t record_length) {
  Record record{std::string(), record_length, ' '};
  std::string fill_text;
  for (std::string_view rest = Trim(options); !rest.empty();) {
    size_t end = rest.find(' ');
    std::string_view option = rest.substr(0, end);
    // Trimming keeps rest from starting with a blank, so runs of blanks yield no empty option.
    rest = end == std::string_view::npos ? "" : Trim(rest.substr(end));
    if (option.starts_with("fill=")) {
      std::string fill = Unescape(option.substr(5));
      if (fill.size() != 1) throw SourceError("fill takes one byte");
      record.fill = fill[0];
    } else if (option.starts_with("length=")) {
      record.length =
          std::strtoul(std::string(option.substr(7)).c_str(), nullptr, 10);
      if (record.length > record_length) throw SourceError("length too big");
    } else {
      throw SourceError("unknown record option " + std::string(option));
    }
  }
  // Filled after all options are read, so fill= and length= may come in either order.
  record.bytes.assign(record_length, record.fill);
  return record;
}

void Place(Record& record, size_t offset, size_t width,
           const std::string& value) {
  // Checked before the replacement, so a value can neither spill into the next field nor lengthen
  // the record.
  if (value.size() > width || offset + width > record.bytes.size()) {
    throw SourceError("value too long: " + value);
  }
  std::string padded = value;
  // With a width of 5 and a blank fill, "AB" becomes "AB" and three blanks, overwriting whatever
  // the field held.
  padded.resize(width, record.fill);
  record.bytes.replace(offset, width, padded);
}

}  // namespace

std::string DecodeBytes(std::string_view source) {
  std::string out;
  for (size_t i = 0; i < source.size();) {
    char c = source[i++];
    if (c == '\n') {
      out += "\r\n";
    } else if (c == '\\' && i < source.size() && source[i] == '\n') {
      ++i;  // joined to the next line
    } else if (c == '\\') {
      out += Escape(source, i);
    } else {
      out += c;
    }
  }
  return out;
}

std::string DecodeRecords(std::string_view source, size_t record_length,
                          std::span<const FieldLayout> fields) {
  std::string out;
  std::vector<Record> records;
  int line_number = 0;
  for (std::string_view line : Lines(source)) {
    ++line_number;
    try {
      std::string_view trimmed = Trim(line);
      if (trimmed.empty() || trimmed.front() == '#') continue;
      // The blank is required so that a field whose name merely begins with "record" is not taken
      // for a new record.
      if (trimmed == "record" || trimmed.starts_with("record ")) {
        records.push_back(NewRecord(trimmed.substr(6), record_length));
        continue;
      }
      if (records.empty()) throw SourceError("field before any record");
      // The first colon ends the name, so the value may contain more of them.
      size_t colon = line.find(':');
      if (colon == std::string_view::npos) throw SourceError("no colon");
      std::string_view name = Trim(line.substr(0, colon));
      std::string value = Value(line.substr(colon + 1));
      if (name.starts_with("@")) {
        size_t offset =
            std::strtoul(std::string(name.substr(1)).c_str(), nullptr, 10);
        // The width is the value's own size, so nothing is padded and neighbouring bytes stay.
        Place(records.back(), offset, value.size(), value);
        continue;
      }
      const FieldLayout* field = nullptr;
      for (const FieldLayout& f : fields) {
        if (f.name == name) field = &f;
      }
      if (field == nullptr) {
        throw SourceError("unknown field " + std::string(name));
      }
      Place(records.back(), field->offset, field->width, value);
    } catch (const SourceError& e) {
      // The helpers do not know their position; the number added here counts blank and comment
      // lines too.
      throw SourceError("line " + std::to_string(line_number) + ": " +
                        e.what());
    }
  }
  // Each record is cut to its own length, so a short one in the middle moves up those after it.
  for (const Record& record : records)
    out += record.bytes.substr(0, record.length);
  return out;
}

}  // namespace bbs
