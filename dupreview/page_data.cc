/*
 * Writes a night's results as one JSON object, appending text from front to back. Small helpers
 * each return a finished piece of JSON and PageData joins them; each pair shown is read again from
 * the board through a PairView and turned into records, levels, a waterfall and the start of a
 * verdict line. One ReasonWords is shared by the pairs: it hands out indexes while they are
 * written, so its list can be written only after them. Brackets and commas are set by hand, while
 * record text goes through JsonString.
 */
#include "dupreview/page_data.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/code_page_437.h"
#include "dupreview/explain_words.h"
#include "dupreview/pair_view.h"
#include "dupreview/review_numbers.h"
#include "dupreview/score_histogram.h"
#include "dupreview/text_cells.h"
#include "dupreview/verdict_file.h"

namespace bbs {
namespace {

std::string JsonNumber(double value, int decimals) {
  // JSON cannot write NaN or infinity, and either would make the whole text unreadable, so they
  // become 0.
  if (!std::isfinite(value)) return "0";
  return Fixed(value, decimals);
}

std::string_view ModelName(ModelSource source) {
  switch (source) {
    case ModelSource::kLearned:
      return "learned";
    case ModelSource::kDefaults:
      return "defaults";
    case ModelSource::kFile:
      return "file";
  }
  return "";
}

// [a,b,...]: each item's JSON made by `json_of`.
template <typename Items, typename JsonOf>
std::string JsonList(const Items& items, const JsonOf& json_of) {
  std::string json = "[";
  for (const auto& item : items) {
    // Only the opening bracket is there before the first item, so a comma goes before each later
    // one: no items give [], two give [a,b].
    if (json.size() > 1) json += ",";
    json += json_of(item);
  }
  return json + "]";
}

std::string HeadJson(const ReviewNight& night) {
  const ScoreTally& tally = night.scores.tally;
  std::string json = "{";
  json += "\"new_records\":" + std::to_string(night.board.new_records);
  json += ",\"old_records\":" + std::to_string(night.board.old_records);
  json += ",\"candidates\":" + std::to_string(night.scores.candidates);
  json += ",\"scored\":" + std::to_string(night.scores.scored);
  json += ",\"decided\":" + std::to_string(night.decided);
  json += ",\"changed\":" + std::to_string(night.changed);
  json += ",\"capped_values\":" + std::to_string(night.blocking.capped_values);
  json += ",\"above\":" + std::to_string(night.scores.kept.above);
  json += ",\"expected_true\":" + JsonNumber(tally.ExpectedTrue(), 1);
  json +=
      ",\"fdr\":" + JsonNumber(tally.FalseDiscoveryRate(night.threshold), 4);
  const double unseen = night.scores.coverage.Unseen();
  json += ",\"unseen\":" + JsonNumber(unseen, 1);
  json += ",\"fnr\":" +
          JsonNumber(tally.FalseNegativeRate(night.threshold, unseen), 4);
  json += ",\"model\":" + JsonString(ModelName(night.model.source));
  return json + "}";
}

std::string CappedJson(const CappedValue& capped) {
  // The value is bytes in code page 437 and is turned into UTF-8 before quoting, as JSON text must
  // be.
  return "{\"key\":" + JsonString(KeyKindName(capped.kind)) +
         ",\"value\":" + JsonString(Cp437ToUtf8(capped.text)) +
         ",\"records\":" + std::to_string(capped.records) + "}";
}

std::string BinJson(const HistogramBin& bin) {
  return "{\"from\":" + Tenths(bin.from) + ",\"to\":" + Tenths(bin.to) +
         ",\"count\":" + std::to_string(bin.count) + "}";
}

// The fields of one record as the page shows them.
std::string FieldsJson(const RawFields& raw) {
  std::string json = "{";
  for (Field field : kFields) {
    if (json.size() > 1) json += ",";
    std::string value = ShownValue(field, raw);
    // The marker for a blank field is dropped here, so the page gets an empty string for it.
    if (value == "(blank)") value.clear();
    json += JsonString(FieldName(field)) + ":" + JsonString(value);
  }
  return json + "}";
}

std::string RecordJson(long record, const SideRecord& side,
                       const RawFields& raw) {
  return "{\"record\":" + std::to_string(record) +
         ",\"user_id\":" + JsonString(FieldText(side.user_id())) +
         ",\"fields\":" + FieldsJson(raw) + "}";
}

std::string LevelsJson(const Comparison& comparison) {
  std::string json = "{";
  for (Field field : kFields) {
    if (field != kFields[0]) json += ",";
    json += JsonString(FieldName(field)) + ":" +
            JsonString(LevelName(comparison[field]));
  }
  return json + "}";
}

// Each field's name and the label the page shows for it.
std::string FieldLabelsJson() {
  std::string json = "{";
  for (Field field : kFields) {
    if (field != kFields[0]) json += ",";
    json += JsonString(FieldName(field)) + ":" + JsonString(FieldLabel(field));
  }
  return json + "}";
}

// The reasons' words, each sentence once: most pairs share most of them
// (the start, a level's words wherever it is weighed alike, the odds of a
// score), so the steps and the results give the index of their words in
// this list.
class ReasonWords {
 public:
  // Gives the index of `words`, adding them if they are new. The index offered is the list's size
  // before the push, which is the place the new entry then takes: A, B, A gives 0, 1, 0. Known
  // words keep their first index.
  size_t Of(std::string words) {
    auto [it, added] = index_.try_emplace(std::move(words), list_.size());
    // Keys of an unordered_map stay where they are when it grows, so these pointers hold. A copy
    // of this object would still point into the first one's map, so pass it by reference.
    if (added) list_.push_back(&it->first);
    return it->second;
  }
  std::string Json() const {
    return JsonList(
        list_, [](const std::string* words) { return JsonString(*words); });
  }

 private:
  std::unordered_map<std::string, size_t> index_;
  std::vector<const std::string*> list_;  // into index_, in order of first use
};

// A step of the waterfall: a reason's label and weight, the field it is
// of ("" for the start and the adjustments) and its words' index in
// ReasonWords.
std::string StepJson(const Reason& reason, ReasonWords& words) {
  return "{\"label\":" + JsonString(reason.label) +
         ",\"weight\":" + Tenths(reason.tenths) + ",\"field\":" +
         JsonString(reason.field ? FieldName(*reason.field) : "") +
         ",\"words\":" + std::to_string(words.Of(reason.words)) + "}";
}

// One pair of the list, ranked `rank`.
// What a changed pair's verdict was, its date and which fields changed
// since: empty strings for any other pair.
std::string EarlierJson(const EarlierVerdict* earlier) {
  // Each item starts with its comma, so the text fits only after an earlier key of an object. The
  // same three keys are written with or without an earlier verdict.
  auto item = [](std::string_view key, std::string_view value) {
    return ",\"" + std::string(key) + "\":" + JsonString(value);
  };
  if (earlier == nullptr) {
    return item("earlier_verdict", "") + item("earlier_date", "") +
           item("changed_fields", "");
  }
  return item("earlier_verdict", VerdictName(earlier->verdict)) +
         item("earlier_date", earlier->DateText()) +
         item("changed_fields", earlier->ChangedText());
}

// Score, probability and result come from the kept score, while the waterfall is worked out anew
// from the view and `scorer`. The two describe one result only if that scorer also gave the kept
// score.
std::string PairJson(const PairView& pair, const Scorer& scorer,
                     ReasonWords& words, const KeptPair& kept, size_t rank,
                     int group, Pairing pairing,
                     const EarlierVerdict* earlier) {
  std::string json = "{\"rank\":" + std::to_string(rank);
  json += ",\"score\":" + Tenths(kept.score);
  json += ",\"probability\":" + JsonNumber(ProbabilityOfScore(kept.score), 6);
  json += ",\"group\":" + std::to_string(group);
  json += std::string(",\"changed\":") + (kept.changed ? "true" : "false");
  json += EarlierJson(earlier);
  json += ",\"new\":" + RecordJson(pair.new_record, pair.fresh, pair.fresh_raw);
  json += ",\"old\":" + RecordJson(pair.old_record, pair.old, pair.old_raw);
  json += ",\"levels\":" + LevelsJson(pair.comparison);
  json += ",\"waterfall\":" +
          JsonList(Reasons(FactsOf(pair, scorer)), [&](const Reason& reason) {
            return StepJson(reason, words);
          });
  json += ",\"result\":" + std::to_string(words.Of(ResultWords(kept.score)));
  // The verdict line's start is made from the same view as the fields shown, so it names this pair
  // and its records as they are now. Pair 2 2 of the default pairing starts with default,2,2,.
  VerdictKey key{pairing, uint64_t(pair.new_record), uint64_t(pair.old_record)};
  json += ",\"dec\":" + JsonString(VerdictLinePrefix(
                            key, pair.fresh.user_id(), pair.old.user_id(),
                            pair.fingerprint(), pair.levels(), pair.prints()));
  return json + "}";
}

std::string PairsJson(const ReviewBoard& board, const Scorer& scorer,
                      ReasonWords& words, const std::vector<KeptPair>& kept,
                      const ReviewGroups& groups,
                      const EarlierVerdicts& earlier, Pairing pairing,
                      long most_pairs) {
  // A negative limit is raised to 0 before the cast; cast as it is, -5 would become a huge size
  // and let every kept pair through. With two kept pairs, a limit of 10 gives 2 and -5 gives 0.
  const size_t count = std::min(kept.size(), size_t(std::max(most_pairs, 0L)));
  std::string json = "[";
  for (size_t i = 0; i < count; ++i) {
    const PairView pair(board, &scorer, kept[i].new_record, kept[i].old_record);
    if (i > 0) json += ",";
    // The place i gives the rank, i + 1, and also finds the pair's group, so the kept pairs must
    // stay in the order the groups were made for. An earlier verdict is looked up only for a
    // changed pair.
    json += PairJson(
        pair, scorer, words, kept[i], i + 1, groups.GroupOfPair(i), pairing,
        kept[i].changed ? earlier.Of(kept[i].new_record, kept[i].old_record)
                        : nullptr);
  }
  return json + "]";
}

}  // namespace

std::string PageData(const ReviewNight& night, const ReviewBoard& board,
                     const Scorer& scorer, long most_pairs) {
  ReasonWords words;
  std::string json = "{\"version\":1";
  json += ",\"board\":" + JsonString(night.stamp.board_key);
  json += ",\"run\":" + JsonString(night.stamp.run_key);
  json += ",\"pairing\":" + JsonString(PairingName(night.board.pairing));
  json += ",\"date\":" + JsonString(night.stamp.date);
  json += ",\"threshold\":" + JsonNumber(night.threshold, 6);
  json += ",\"threshold_score\":" + Tenths(night.scores.threshold_score);
  json += ",\"head\":" + HeadJson(night);
  json += ",\"capped\":" + JsonList(night.blocking.capped, CappedJson);
  json += ",\"histogram\":" + JsonList(Histogram(night.scores.tally), BinJson);
  // An array keeps the order of kFields, which the keys of a JSON object do not promise.
  json += ",\"fields\":" + JsonList(kFields, [](Field field) {
            return JsonString(FieldName(field));
          });
  json += ",\"field_labels\":" + FieldLabelsJson();
  json += ",\"pairs\":" +
          PairsJson(board, scorer, words, night.scores.kept.pairs, night.groups,
                    night.earlier, night.board.pairing, most_pairs);
  // This must follow PairsJson, which fills `words` as it writes. Written sooner, the list would
  // be empty and the indexes in the pairs would point at nothing.
  json += ",\"reasons\":" + words.Json();
  json += ",\"weight_words\":" + JsonString(kWeightWords);
  return json + "}";
}

}  // namespace bbs
