// A field of a fixed-length record: a run of bytes at a fixed offset, taken
// exactly as stored, trailing blanks and control bytes included.
#ifndef BBS_COMMON_FIELD_H_
#define BBS_COMMON_FIELD_H_

#include <cstddef>
#include <span>
#include <string_view>

namespace bbs {

struct FieldLayout {
  std::string_view name;
  size_t offset;
  size_t width;
};

// Whether `fields` follow one another without a gap from the record's first
// byte and end with its last: a record layout checks this of itself.
constexpr bool FieldsTile(std::span<const FieldLayout> fields,
                          size_t record_length) {
  size_t end = 0;
  for (const FieldLayout& field : fields) {
    if (field.offset != end) return false;
    end += field.width;
  }
  return end == record_length;
}

// A field's value: its bytes without the blanks that fill it out to its
// width. What a sheet or a verdict file writes of a field, and what a value
// given to be stored is filled out from.
constexpr std::string_view FieldValue(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == ' ') bytes.remove_suffix(1);
  return bytes;
}

// The field's bytes within a record image.
inline std::string_view FieldOf(const char* image, const FieldLayout& field) {
  return {image + field.offset, field.width};
}

}  // namespace bbs

#endif  // BBS_COMMON_FIELD_H_
