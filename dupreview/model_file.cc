/*
 * Writes a learned model out as text and reads such text back, refusing input that breaks the
 * format. Reading takes one pass: Read opens a section at each '[' line and hands the section's
 * other lines to Entry, while one shared set of members holds the section being read. A section
 * enters the result once Finish has filled in levels split out later, checked that nothing is
 * lacking and that the shares add up, and put the weights in order. Start must follow Finish,
 * since it wipes that shared state. Failures raised while reading carry the line number kept in
 * line_.
 */
#include "dupreview/model_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/failure.h"

namespace bbs {
namespace {

constexpr std::string_view kMagic = "# dupreview model";
constexpr std::array<Pairing, 3> kPairings = {
    Pairing::kDefault, Pairing::kUsers, Pairing::kWithin};

// Nine significant digits keep the relative error within 5e-9, far below the 1e-4 that Finish
// allows on a sum, and nine digits read back and written again come out the same. The longest
// result, such as -1.23456789e-308, has 16 characters, so 32 bytes hold it.
std::string Number(double value) {
  char out[32];
  std::snprintf(out, sizeof out, "%.9g", value);
  return out;
}

// The words of a line, split at blanks.
std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    size_t end = at;
    while (end < line.size() && line[end] != ' ') ++end;
    // Trailing blanks leave an empty word at the end, which is dropped: "a b " gives two words.
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// Reads one text: line_ is not set back, so each text needs a fresh Reader. file_name_ is a view,
// and what it points to must outlive the Reader.
class Reader {
 public:
  explicit Reader(std::string_view file_name) : file_name_(file_name) {}

  [[noreturn]] void Wrong(const std::string& what) const {
    Fail(msg::kAccessError, "reading " + std::string(file_name_) + ": line " +
                                std::to_string(line_) + ": " + what);
  }

  double Real(std::string_view word, std::string_view what) const {
    double value = 0;
    auto [end, error] =
        std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars stops at the first character it can't use, so the end is compared too: "0.5x"
    // parses as 0.5 and is refused here. It also accepts "inf" and "nan", hence isfinite.
    if (error != std::errc() || end != word.data() + word.size() ||
        !std::isfinite(value)) {
      Wrong(std::string(what) + " is not a number: " + std::string(word));
    }
    return value;
  }

  // To from_chars a minus sign is no part of an unsigned number, so "-1" fails, as does a value
  // past 64 bits.
  uint64_t Whole(std::string_view word, std::string_view what) const {
    uint64_t value = 0;
    auto [end, error] =
        std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) {
      Wrong(std::string(what) + " is not a whole number: " + std::string(word));
    }
    return value;
  }

  ModelFile Read(std::string_view text) {
    ModelFile file;
    std::optional<Pairing> section;
    size_t at = 0;
    bool magic = false;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(at, end - at);
      at = end + 1;
      ++line_;
      if (!magic) {
        if (line != kMagic) {
          Wrong("not a dupreview model (it begins \"" + std::string(kMagic) +
                "\")");
        }
        magic = true;
        continue;
      }
      // Must come before line[0] and front(), which need a character, and it ensures that Entry
      // gets at least one word.
      if (line.find_first_not_of(' ') == std::string_view::npos) continue;
      if (line[0] == '#') continue;
      for (char c : line) {
        // Tabs fail here too, so Split need know only blanks. Comment lines have been skipped by
        // now and may hold other bytes.
        if (static_cast<unsigned char>(c) < 0x20 ||
            static_cast<unsigned char>(c) > 0x7E) {
          Wrong("a byte that is not printable text");
        }
      }
      if (line.front() == '[') {
        // The section before is stored first, so that the test for a second section below also
        // catches two of the same name in a row.
        if (section) Finish(file, *section);
        // A line of just "[" fails here, so the size() - 2 below can't go below 0.
        if (line.back() != ']') Wrong("a section line ends with ']'");
        section = PairingNamed(line.substr(1, line.size() - 2));
        if (!section) {
          Wrong("no such pairing: " + std::string(line));
        }
        if (file[*section]) Wrong("a second " + std::string(line) + " section");
        Start();
        continue;
      }
      if (!section) Wrong("a line before the first section");
      Entry(Split(line));
    }
    if (!magic) {
      line_ = 1;
      Wrong("not a dupreview model (the file is empty)");
    }
    if (!section) Wrong("no section");
    Finish(file, *section);
    return file;
  }

 private:
  void Start() {
    model_ = ModelParameters{};
    date_.clear();
    seen_keys_ = 0;
    seen_levels_ = {};
    seen_states_ = {};
    section_line_ = line_;
  }

  // Takes one line of the open section: a setting, an address correction or a field's level.
  // `words` must not be empty. The position k in kKeys picks both the bit in seen_keys_ and the
  // case below, and Finish has the same list, so the order must agree in all three.
  void Entry(const std::vector<std::string_view>& words) {
    static constexpr std::string_view kKeys[] = {
        "date", "matches_per_record", "candidates", "candidate_match_share",
        "iterations"};
    for (size_t k = 0; k < std::size(kKeys); ++k) {
      if (words[0] != kKeys[k]) continue;
      if (words.size() != 2) Wrong(std::string(kKeys[k]) + " takes one value");
      if (seen_keys_ >> k & 1) Wrong("a second " + std::string(kKeys[k]));
      seen_keys_ |= 1u << k;
      std::string_view value = words[1];
      switch (k) {
        case 0:
          // The length and dashes are tested first, so the substr calls stay in range. Whole is
          // unsigned: month "00" less 1 wraps to a huge number and fails, "12" gives 11 and
          // passes.
          if (value.size() != 10 || value[4] != '-' || value[7] != '-' ||
              Whole(value.substr(0, 4), "the year") == 0 ||
              Whole(value.substr(5, 2), "the month") - 1 > 11 ||
              Whole(value.substr(8, 2), "the day") - 1 > 30) {
            Wrong("date is not YYYY-MM-DD: " + std::string(value));
          }
          date_ = std::string(value);
          break;
        case 1:
          model_.matches_per_record = Real(value, "matches_per_record");
          if (model_.matches_per_record < 0) {
            Wrong("matches_per_record is below 0");
          }
          break;
        case 2:
          model_.candidates = Whole(value, "candidates");
          break;
        case 3:
          model_.candidate_match_share = Real(value, "candidate_match_share");
          if (model_.candidate_match_share < 0 ||
              model_.candidate_match_share > 1) {
            Wrong("candidate_match_share is not between 0 and 1");
          }
          break;
        case 4:
          model_.iterations = int(Whole(value, "iterations"));
          break;
      }
      return;
    }
    if (words[0] == "address") {
      Address(words);
      return;
    }
    std::optional<Field> field = FieldNamed(words[0]);
    if (!field) Wrong("no such field or setting: " + std::string(words[0]));
    // u_same_street may be left out: it is then u.
    bool street = DependsOnStreet(*field) && words.size() == 8;
    if ((words.size() != 6 && !street) || words[2] != "m" || words[4] != "u" ||
        (street && words[6] != "u_same_street")) {
      Wrong(DependsOnStreet(*field)
                ? "a level line is FIELD LEVEL m M u U [u_same_street S]"
                : "a level line is FIELD LEVEL m M u U");
    }
    std::optional<Level> level = LevelNamed(words[1]);
    int index = level ? LevelIndex(*field, *level) : -1;
    // Index 0 is refused like an unknown level: the writer and Finish both start at 1.
    if (index <= 0) {
      Wrong(std::string(words[0]) + " has no level " + std::string(words[1]));
    }
    auto& seen = seen_levels_[size_t(*field)];
    if (seen >> index & 1) {
      Wrong("a second " + std::string(words[0]) + " " + std::string(words[1]));
    }
    seen |= uint16_t(1u << index);
    double m = Real(words[3], "m"), u = Real(words[5], "u");
    if (!(m > 0 && m <= 1)) Wrong("m is not above 0 and at most 1");
    // A u of 0 (a level never seen) is read, and raised to its floor.
    if (!(u >= 0 && u <= 1)) Wrong("u is not between 0 and 1");
    model_[*field].m[size_t(index)] = m;
    model_[*field].u[size_t(index)] = u;
    // Set for each field, even one that has no such column in the file, so that the sum of `same`
    // in Finish works out as that of u.
    model_[*field].u_same_street[size_t(index)] = u;
    if (street) {
      double same = Real(words[7], "u_same_street");
      if (!(same >= 0 && same <= 1)) {
        Wrong("u_same_street is not between 0 and 1");
      }
      model_[*field].u_same_street[size_t(index)] = same;
    }
  }

  // address STATE... bits B: one state's correction of the address block.
  // A file of before has none: every state is then 0.
  void Address(const std::vector<std::string_view>& words) {
    // The count is tested before words[5] is touched. Places 5 and 6 fit four block fields:
    // "address", four states, "bits" and the value make 7 words.
    if (words.size() != 3 + kBlockFields.size() || words[5] != "bits") {
      Wrong("an address line is address " + BlockStateName(0) + " bits B");
    }
    std::optional<int> state =
        BlockStateNamed(std::span(words).subspan(1, kBlockFields.size()));
    if (!state) Wrong("no such state of the address block");
    if (seen_states_[size_t(*state)]) Wrong("a second address state");
    seen_states_[size_t(*state)] = true;
    // Kept within bounds as the section is finished (KeepInOrder).
    model_.address[size_t(*state)] = Real(words[6], "bits");
  }

  // Completes the section and stores it in `file`. Meanwhile line_ points at the section's '['
  // line, since what is lacking has no line of its own; it is put back for the lines that follow.
  void Finish(ModelFile& file, Pairing pairing) {
    int line = line_;
    line_ = section_line_;
    static constexpr std::string_view kKeys[] = {
        "date", "matches_per_record", "candidates", "candidate_match_share",
        "iterations"};
    for (size_t k = 0; k < std::size(kKeys); ++k) {
      if (!(seen_keys_ >> k & 1)) {
        Wrong("the section has no " + std::string(kKeys[k]));
      }
    }
    for (Field field : kFields) {
      // Must run before the test of seen_levels_: it marks the levels it fills in, which would
      // otherwise count as missing.
      ShareOutSplitLevels(field);
      std::span<const Level> levels = LevelsOf(field);
      double m = 0, u = 0, same = 0;
      for (size_t i = 1; i < levels.size(); ++i) {
        if (!(seen_levels_[size_t(field)] >> i & 1)) {
          Wrong("the section has no " + std::string(FieldName(field)) + " " +
                std::string(LevelName(levels[i])));
        }
        m += model_[field].m[i];
        u += model_[field].u[i];
        same += model_[field].u_same_street[i];
      }
      if (std::abs(m - 1) > 1e-4 || std::abs(u - 1) > 1e-4 ||
          std::abs(same - 1) > 1e-4) {
        Wrong("m or u of " + std::string(FieldName(field)) +
              " do not add up to 1");
      }
    }
    model_.source = ModelSource::kFile;
    KeepInOrder(model_);
    file[pairing] = ModelSection{model_, date_};
    line_ = line;
  }

  // A file written before some of the field's levels were added has none
  // of their lines: each such level takes its share of the level it was
  // split from, in the proportion of their built-in values; the levels not
  // split weigh as written. A file that
  // gives some of the levels split from one level and not the others, or
  // one without the level it was split from, still lacks them.
  void ShareOutSplitLevels(Field field) {
    const ModelParameters defaults = DefaultParameters();
    const FieldParameters& builtin = defaults[field];
    FieldParameters& f = model_[field];
    uint16_t& seen = seen_levels_[size_t(field)];
    std::span<const LevelRule> rules = RuleOf(field).levels;
    for (size_t from = 1; from <= rules.size(); ++from) {
      if (!(seen >> from & 1)) continue;
      // The levels split from `from` that the file leaves out, and the
      // built-in weight of the whole group.
      uint16_t group = 0;
      bool some_given = false;
      // The sums start from the older level's own built-in value, as it keeps a share too. If the
      // built-in u were 0.03 for it and 0.01 for the one split off, a u of 0.02 in the file would
      // become 0.015 and 0.005.
      double m = builtin.m[from], u = builtin.u[from],
             same = builtin.u_same_street[from];
      for (size_t i = 1; i <= rules.size(); ++i) {
        if (rules[i - 1].split_from != LevelsOf(field)[from]) continue;
        some_given = some_given || (seen >> i & 1) != 0;
        group |= uint16_t(1u << i);
        m += builtin.m[i];
        u += builtin.u[i];
        same += builtin.u_same_street[i];
      }
      // With some siblings given, the others stay unmarked, and Finish reports the first that is
      // missing.
      if (group == 0 || some_given) continue;
      group |= uint16_t(1u << from);
      // Copied first, because the loop overwrites f at `from` as well and later shares still need
      // the old values.
      const double old_m = f.m[from], old_u = f.u[from],
                   old_same = f.u_same_street[from];
      for (size_t i = 1; i <= rules.size(); ++i) {
        if (!(group >> i & 1)) continue;
        f.m[i] = old_m * builtin.m[i] / m;
        f.u[i] = old_u * builtin.u[i] / u;
        f.u_same_street[i] = old_same * builtin.u_same_street[i] / same;
      }
      seen |= group;
    }
  }

  std::string_view file_name_;
  int line_ = 0;
  int section_line_ = 0;
  ModelParameters model_;
  std::string date_;
  unsigned seen_keys_ = 0;
  // Bit i stands for level index i, so an index can be at most 15.
  std::array<uint16_t, kFieldCount> seen_levels_{};
  std::array<bool, kBlockStates> seen_states_{};
};

}  // namespace

std::string ModelFileText(const ModelFile& file) {
  std::string text(kMagic);
  text +=
      "\n# m: how often a true pair shows the level; u: how often two"
      " random records do.\n";
  for (Pairing pairing : kPairings) {
    const std::optional<ModelSection>& section = file[pairing];
    if (!section) continue;
    const ModelParameters& model = section->model;
    text += "\n[" + std::string(PairingName(pairing)) + "]\n";
    text += "date " + section->date + "\n";
    text += "matches_per_record " + Number(model.matches_per_record) + "\n";
    text += "candidates " + std::to_string(model.candidates) + "\n";
    text +=
        "candidate_match_share " + Number(model.candidate_match_share) + "\n";
    text += "iterations " + std::to_string(model.iterations) + "\n";
    for (Field field : kFields) {
      std::span<const Level> levels = LevelsOf(field);
      for (size_t i = 1; i < levels.size(); ++i) {
        text += std::string(FieldName(field)) + " " +
                std::string(LevelName(levels[i])) + " m " +
                Number(model[field].m[i]) + " u " + Number(model[field].u[i]);
        if (DependsOnStreet(field)) {
          text += " u_same_street " + Number(model[field].u_same_street[i]);
        }
        text += "\n";
      }
    }
    for (int state = 0; state < kBlockStates; ++state) {
      double bits = model.address[size_t(state)];
      // A state left out reads as 0, so nothing is lost by skipping it.
      if (bits != 0) {
        text +=
            "address " + BlockStateName(state) + " bits " + Number(bits) + "\n";
      }
    }
  }
  return text;
}

ModelFile ReadModelFile(std::string_view text, std::string_view file_name) {
  return Reader(file_name).Read(text);
}

ModelParameters ModelFor(const ModelFile& file, Pairing pairing,
                         std::string_view file_name) {
  const std::optional<ModelSection>& section = file[pairing];
  if (!section) {
    Fail(msg::kAccessError, "reading " + std::string(file_name) + ": no [" +
                                std::string(PairingName(pairing)) +
                                "] section");
  }
  ModelParameters model = section->model;
  // Set on the copy: a file built in memory reports kFile as well.
  model.source = ModelSource::kFile;
  return model;
}

}  // namespace bbs
