/*
 * Trims, recodes, escapes and measures text for the outputs, each function on its own and without
 * shared state.
 */
#include "dupreview/text_cells.h"

#include <cstdio>

#include "common/code_page_437.h"

namespace bbs {

std::string_view ShownBytes(std::string_view bytes) {
  size_t end = bytes.size();
  while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0')) --end;
  return bytes.substr(0, end);
}

std::string FieldText(std::string_view bytes) {
  return Cp437ToUtf8(ShownBytes(bytes));
}

std::string CsvCell(std::string_view text) {
  std::string cell;
  if (!text.empty() &&
      (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) {
    cell += '\'';
  }
  cell += text;
  // The "'" is already in the cell here, so it lands inside the quotes: -a,b becomes "'-a,b".
  if (cell.find_first_of(",\"\n\r") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += char(c);
    }
  }
  out += '"';
  return out;
}

size_t TextColumns(std::string_view text) {
  size_t columns = 0;
  for (unsigned char c : text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted.
    if ((c & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

std::string_view FirstColumns(std::string_view text, size_t columns) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Cuts only where the next character starts, so the last one kept has all its bytes.
      if (seen == columns) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

}  // namespace bbs
