// dupreview: tonight's duplicate candidates ranked, explained and
// remembered. Each new record is paired with the old records it shares a
// candidate key with (blocking_keys.h), every pair is compared field by
// field (compare.h) and scored by a model learned from the board itself
// (model.h); the pairs likely to be one person are written best first to
// dupreview.txt, dupreview.csv and dupreview.html, and the reviewer's
// verdicts (dupreview.dec) take decided pairs out of the next night's
// review and teach the model.
//
// Every output is written to a temporary file and renamed into place only
// when all of them are complete, under one lock for the board directory,
// so a failed or broken run leaves last night's outputs whole; what can
// fail only after the first rename ends the run with its own status, 7,
// naming the files replaced (replaced_file.h).
#include <malloc.h>

#include <cstdio>
#include <optional>
#include <string>
#include <variant>

#include "common/arguments.h"
#include "common/clock.h"
#include "common/console.h"
#include "common/dos_path.h"
#include "common/failure.h"
#include "common/fnv1a.h"
#include "common/keyboard_watch.h"
#include "common/memory_budget.h"
#include "common/program.h"
#include "common/replaced_file.h"
#include "common/text_file.h"
#include "dupreview/candidate_space.h"
#include "dupreview/command_line.h"
#include "dupreview/decide.h"
#include "dupreview/explain_pair.h"
#include "dupreview/model_file.h"
#include "dupreview/review_board.h"
#include "dupreview/review_groups.h"
#include "dupreview/review_lock.h"
#include "dupreview/review_outputs.h"
#include "dupreview/review_page.h"
#include "dupreview/review_run.h"
#include "dupreview/truth_file.h"
#include "dupreview/verdict_file.h"
#include "dupreview/work_pool.h"

namespace bbs {
namespace {

constexpr std::string_view kHelp =
    "Usage: dupreview [--users | --within] [--threshold P] [--all]\n"
    "                 [--threads N] [--block-cap N] [--model FILE]\n"
    "                 [--html-pairs N] [--truth FILE]\n"
    "       dupreview explain [--users | --within] [--block-cap N] NEW OLD\n"
    "       dupreview decide [--users | --within] NEW OLD same|different\n"
    "       dupreview decide [--users | --within] --undo NEW OLD\n"
    "       dupreview decide --from FILE\n"
    "\n"
    "Ranks the pairs of records that are likely one person, in the current\n"
    "directory: each registration of bbssup.txt against the users of\n"
    "userid.dta (default), each user of userid.dup against userid.dta\n"
    "(--users), or the users of userid.dta among themselves (--within).\n"
    "Writes dupreview.txt, dupreview.csv, dupreview.html and dupreview.model,\n"
    "each replaced only when complete; reads the verdicts of dupreview.dec.\n"
    "\n"
    "  --threshold P   list pairs whose probability exceeds P (default 0.5)\n"
    "  --all           every candidate into dupreview.csv\n"
    "  --threads N     threads to use (default: one for each core)\n"
    "  --block-cap N   skip a key value held by more than N old records\n"
    "                  (default 1000)\n"
    "  --model FILE    score with the model in FILE; learn nothing\n"
    "  --html-pairs N  the most pairs dupreview.html holds (default 2000)\n"
    "  --truth FILE    the true pairs (CSV new_record,old_record): m counted\n"
    "                  from them and every pair scored, for measuring\n"
    "explain says why a pair was or was not a candidate and how it scores;\n"
    "decide records a verdict (or --undo removes it, --from merges a file of\n"
    "them, such as the one dupreview.html saves).\n"
    "\n"
    "Exit status: 0 done; 1 a failure (its message on standard output,\n"
    "no output replaced); 2 a bad command line; 130 broken by Ctrl+C;\n"
    "129 or 143 ended by SIGHUP or SIGTERM; 7 a failure after some output\n"
    "was replaced (its message names each one replaced).\n"
    "Manual: man dupreview\n";

constexpr char kModelFileName[] = "dupreview.model";
constexpr int kExitBreak = 130;
constexpr size_t kLargestCapped = 20;

ReviewCommand command;
bool broken = false;

// The board's files for decide, each pairing's opened when first asked.
class BoardFacts : public PairFacts {
 public:
  explicit BoardFacts(FileTable& files) : files_(files) {}

  uint64_t NewRecordCount(Pairing pairing) override {
    return uint64_t(Board(pairing).new_records());
  }
  uint64_t OldRecordCount(Pairing pairing) override {
    return uint64_t(Board(pairing).old_records());
  }
  PairDescription Describe(Pairing pairing, uint64_t new_record,
                           uint64_t old_record) override {
    const ReviewBoard& board = Board(pairing);
    SideRecord fresh, old;
    board.ReadNew(long(new_record), fresh);
    board.ReadOld(long(old_record), old);
    RawFields fresh_raw = RawFieldsOf(fresh), old_raw = RawFieldsOf(old);
    Comparison comparison = Compare(PersonOf(fresh, long(new_record)),
                                    PersonOf(old, long(old_record)));
    PairDescription description;
    description.new_user_id = std::string(fresh.user_id());
    description.old_user_id = std::string(old.user_id());
    description.fingerprint = Fingerprint(fresh_raw, old_raw);
    for (Field field : kFields) {
      description.levels[size_t(field)] =
          std::string(LevelName(comparison[field]));
    }
    return description;
  }

 private:
  const ReviewBoard& Board(Pairing pairing) {
    auto& board = boards_[size_t(pairing)];
    if (board == nullptr)
      board = std::make_unique<ReviewBoard>(files_, pairing);
    return *board;
  }

  FileTable& files_;
  std::array<std::unique_ptr<ReviewBoard>, 3> boards_;
};

void Print(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The models of dupreview.model, or none when there is no such file. The
// file is this program's own output, made again by every run: one it
// cannot read (written by another version, or damaged) is as good as none,
// and is replaced, rather than a reason to hold up the review.
std::optional<ModelFile> ReadOwnModelFile() {
  try {
    std::optional<std::string> text = ReadTextFile(kModelFileName, true);
    if (!text) return std::nullopt;
    return ReadModelFile(*text, kModelFileName);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

// A key of the board (its directory) and one of this run (its time and the
// inputs' sizes), under which the page keeps the reviewer's marks.
void RunKeys(const ReviewBoard& board, ReviewFacts& facts) {
  facts.board_key = FingerprintText(Fnv1a64(AbsolutePath(".")));
  ClockReading now = ReadClock();
  char moment[96];
  std::snprintf(moment, sizeof moment,
                "%04d-%02d-%02d %02d:%02d:%02d.%02d %lld %lld", now.year,
                now.month, now.day, now.hour, now.minute, now.second,
                now.hundredths, static_cast<long long>(board.new_bytes()),
                static_cast<long long>(board.old_bytes()));
  facts.run_key = FingerprintText(Fnv1a64(moment));
}

// Groups of tenths, best first, each holding at most `most` of the scores
// tallied: the batches in which --all writes every candidate in order.
std::vector<std::pair<int32_t, int32_t>> ScoreBatches(const ScoreTally& tally,
                                                      uint64_t most) {
  std::vector<std::pair<int32_t, int32_t>> batches;
  int32_t high = INT32_MAX;
  uint64_t held = 0;
  for (int32_t tenths = ScoreTally::kHighest; tenths > ScoreTally::kLowest;
       --tenths) {
    uint64_t here = tally.Between(tenths, tenths + 1);
    if (held > 0 && held + here > most) {
      batches.push_back({tenths + 1, high});
      high = tenths;
      held = 0;
    }
    held += here;
  }
  batches.push_back({INT32_MIN, high});
  return batches;
}

// Every undecided candidate into dupreview.csv, best first, in batches of
// scores that fit the memory budget: each batch is one more pass over the
// candidates.
void WriteEveryCandidate(ReplacedFile& csv, const CandidateSpace& space,
                         const VerdictsTonight& verdicts, const Scorer& scorer,
                         const ReviewResult& result, const ReviewGroups& groups,
                         bool every_pair) {
  const uint64_t most =
      std::max<uint64_t>(1, MemoryBudget() / 4 / sizeof(KeptPair));
  std::unordered_map<uint64_t, int> group_of;
  for (size_t i = 0; i < result.kept.size(); ++i) {
    if (int group = groups.GroupOfPair(i)) {
      group_of[uint64_t(result.kept[i].new_record) << 32 |
               result.kept[i].old_record] = group;
    }
  }
  uint64_t rank = 1;
  for (auto [low, high] : ScoreBatches(result.tally, most)) {
    std::vector<PerWorker<std::vector<KeptPair>>> found(
        size_t(space.threads()));
    ForEachScored(space, verdicts, scorer, every_pair, low, high,
                  [&](int worker, const KeptPair& pair) {
                    found[size_t(worker)].value.push_back(pair);
                  });
    std::vector<KeptPair> batch;
    for (auto& pairs : found) {
      batch.insert(batch.end(), pairs.value.begin(), pairs.value.end());
      std::vector<KeptPair>().swap(pairs.value);
    }
    std::sort(batch.begin(), batch.end());
    std::vector<int> group_of_pair(batch.size(), 0);
    for (size_t i = 0; i < batch.size(); ++i) {
      auto it = group_of.find(uint64_t(batch[i].new_record) << 32 |
                              batch[i].old_record);
      if (it != group_of.end()) group_of_pair[i] = it->second;
    }
    WriteCsvRows(csv, space, scorer, batch, group_of_pair, rank);
    rank += batch.size();
  }
}

void Review(FileTable& files) {
  ReviewLock lock;
  // Everything that can be refused is read before the work begins.
  VerdictBook book = ReadVerdictBook();
  std::optional<ModelFile> models = ReadOwnModelFile();
  ReviewSettings settings;
  settings.threshold = command.threshold;
  if (!command.model_file.empty()) {
    std::optional<std::string> text = ReadTextFile(command.model_file, false);
    settings.model = ModelFor(ReadModelFile(*text, command.model_file),
                              command.pairing, command.model_file);
  }
  if (!command.truth_file.empty()) {
    settings.truth = ReadTruthFile(command.truth_file);
  }

  ReviewBoard board(files, command.pairing);
  CandidateSpace space(board, command.block_cap, ThreadsToUse(command.threads));
  VerdictsTonight verdicts(book, space);
  ReviewResult result = RunReview(space, verdicts, settings);
  Scorer scorer(result.model, space.size(), &space.terms());
  ReviewGroups groups;
  if (command.pairing == Pairing::kWithin) {
    groups = GroupPairs(result.kept, verdicts, result.threshold_score);
  }

  ReviewFacts facts;
  facts.date = TodayIsoDate();
  RunKeys(board, facts);
  facts.pairing = command.pairing;
  facts.new_file = std::string(board.new_file());
  facts.old_file = std::string(board.old_file());
  facts.new_records = board.new_records();
  facts.old_records = board.old_records();
  facts.candidates = result.candidates;
  facts.scored = result.scored;
  facts.every_pair = settings.truth.has_value();
  facts.decided = result.decided;
  facts.changed = result.changed;
  facts.block_cap = command.block_cap;
  facts.capped_values = space.capped_values();
  facts.capped = space.LargestCapped(kLargestCapped);
  // Only --all looks for candidates again.
  if (!command.all) space.ReleaseIndex();
  facts.model = result.model;
  facts.threshold = command.threshold;
  facts.threshold_score = result.threshold_score;
  facts.tally = &result.tally;
  facts.tally_sample_every = result.tally_sample_every;
  std::vector<uint32_t> with_pair;
  for (const KeptPair& pair : result.kept) {
    if (pair.score >= result.threshold_score)
      with_pair.push_back(pair.new_record);
  }
  std::sort(with_pair.begin(), with_pair.end());
  facts.new_with_pair =
      long(std::unique(with_pair.begin(), with_pair.end()) - with_pair.begin());
  facts.above = result.above;
  facts.listed_from = result.listed_from;
  facts.listed = result.kept.size();
  facts.groups = long(groups.groups.size());
  facts.contradictory_groups = groups.contradictory();

  ReplacedFile text("dupreview.txt");
  ReplacedFile csv("dupreview.csv");
  ReplacedFile html("dupreview.html");
  ReplacedFile model("dupreview.model");
  WriteReviewText(text, facts, space, scorer, result.kept, groups);
  csv.Write(CsvHeader());
  if (command.all) {
    WriteEveryCandidate(csv, space, verdicts, scorer, result, groups,
                        facts.every_pair);
  } else {
    WriteCsvRows(csv, space, scorer, result.kept, groups.of_pair, 1);
  }
  html.Write(ReviewPage(
      PageData(facts, space, scorer, result.kept, groups, command.html_pairs)));
  ModelFile kept_models = models.value_or(ModelFile{});
  kept_models[command.pairing] = ModelSection{result.model, facts.date};
  model.Write(ModelFileText(kept_models));
  // Every input is read. Closing them looks at them once more through the
  // run's input watch: one that changed while the run read it ends the run
  // here, before any output replaces last night's, and is told once.
  files.CloseAll();
  CommitTogether({&text, &csv, &html, &model});
}

void Explain(FileTable& files) {
  VerdictBook book = ReadVerdictBook();
  std::optional<ModelFile> models = ReadOwnModelFile();
  BoardFacts facts(files);
  std::string why =
      WhyNoPair(facts, command.pairing, uint64_t(command.new_record),
                uint64_t(command.old_record));
  ReviewBoard board(files, command.pairing);
  if (!why.empty()) {
    Fail(msg::kBadRecordNumber,
         "explaining " + std::string(PairingName(command.pairing)) + " " +
             std::to_string(command.new_record) + " " +
             std::to_string(command.old_record) + ": " + why);
  }
  CandidateSpace space(board, command.block_cap, ThreadsToUse(0));
  VerdictsTonight verdicts(book, space);
  // The model the last run wrote for this pairing, else tonight's.
  ModelParameters model;
  if (models && (*models)[command.pairing]) {
    model = (*models)[command.pairing]->model;
  } else {
    model = LearnTonight(space, verdicts);
  }
  Scorer scorer(model, space.size(), &space.terms());
  Print(ExplainPair(space, scorer, verdicts, command.block_cap,
                    command.new_record, command.old_record));
}

void DecideCommand(FileTable& files) {
  BoardFacts facts(files);
  if (!command.from_file.empty()) {
    Print(DecideFrom(facts, command.from_file));
  } else if (command.undo) {
    Print(Undo(command.pairing, uint64_t(command.new_record),
               uint64_t(command.old_record)));
  } else {
    Print(Decide(facts, command.pairing, uint64_t(command.new_record),
                 uint64_t(command.old_record), *VerdictNamed(command.verdict),
                 TodayIsoDate()));
  }
}

void Dupreview(FileTable& files) {
  try {
    switch (command.action) {
      case ReviewCommand::Action::kExplain:
        Explain(files);
        break;
      case ReviewCommand::Action::kDecide:
        DecideCommand(files);
        break;
      default:
        Review(files);
        break;
    }
  } catch (const KeyboardBreak&) {
    broken = true;
    throw;
  }
}

}  // namespace
}  // namespace bbs

int main(int argc, char** argv) {
  using bbs::ReviewCommand;
  // One heap for every thread: the threads allocate seldom, and heaps of
  // their own would each keep what their thread freed, counting against
  // the memory budget.
  mallopt(M_ARENA_MAX, 1);
  auto parsed = bbs::ParseCommandLine(argc, argv);
  if (auto* error = std::get_if<bbs::UsageError>(&parsed)) {
    std::string message =
        "dupreview: " + error->message + " (try 'dupreview --help')\n";
    std::fputs(message.c_str(), stderr);
    return bbs::kExitUsage;
  }
  bbs::command = std::get<ReviewCommand>(parsed);
  if (bbs::command.action == ReviewCommand::Action::kHelp ||
      bbs::command.action == ReviewCommand::Action::kVersion) {
    const char* answer[] = {"dupreview",
                            bbs::command.action == ReviewCommand::Action::kHelp
                                ? "--help"
                                : "--version"};
    return *bbs::AnswerArguments(2, answer, "dupreview", bbs::kHelp);
  }
  int status = bbs::RunProgram("dupreview", bbs::Dupreview);
  if (bbs::broken && status == bbs::kExitNormal) return bbs::kExitBreak;
  return status;
}
