// dupreview.model: the learned model as a readable text file, one section a
// pairing, so that a night can be scored with a model kept from another
// (`--model FILE`) and a person can see what the board taught it.
//
//   # dupreview model
//   [default]
//   date 2026-12-24
//   matches_per_record 0.0123
//   candidates 912345
//   candidate_match_share 0.0021
//   iterations 37
//   name exact m 0.91234 u 0.000012
//   name close m 0.0412 u 0.00031
//   ...
//
// Lines of `#` and blank lines are comments. Within a section every field
// and level the model has is given once (blank levels are not), and m, u
// are probabilities above 0 and at most 1. The reader is strict: anything
// else is a Failure naming the file, the line and what is wrong. Each
// section read is kept in order (KeepInOrder in model.h): a file whose
// weights put a worse level above a better one, or give a disagreement
// weight, is clamped, and the model's `clamped` says how many weights.
#ifndef BBS_DUPREVIEW_MODEL_FILE_H_
#define BBS_DUPREVIEW_MODEL_FILE_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "dupreview/model.h"
#include "dupreview/pairing.h"

namespace bbs {

struct ModelSection {
  ModelParameters model;
  std::string date;  // YYYY-MM-DD
};

// The sections of a model file by Pairing.
struct ModelFile {
  std::array<std::optional<ModelSection>, 3> sections;

  std::optional<ModelSection>& operator[](Pairing pairing) {
    return sections[size_t(pairing)];
  }
  const std::optional<ModelSection>& operator[](Pairing pairing) const {
    return sections[size_t(pairing)];
  }
};

// The file's text: its sections in the order default, users, within.
std::string ModelFileText(const ModelFile& file);

// Reads a model file's text; `file_name` names it in a failure
// (msg::kAccessError, "reading FILE: line N: what is wrong").
ModelFile ReadModelFile(std::string_view text, std::string_view file_name);

// The section for `pairing`, its model's source set to kFile; a Failure
// naming the file when it has none.
ModelParameters ModelFor(const ModelFile& file, Pairing pairing,
                         std::string_view file_name);

}  // namespace bbs

#endif  // BBS_DUPREVIEW_MODEL_FILE_H_
