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

#include <algorithm>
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
#include "dupreview/decide_board.h"
#include "dupreview/every_candidate.h"
#include "dupreview/explain_pair.h"
#include "dupreview/learn_pass.h"
#include "dupreview/model_file.h"
#include "dupreview/page_data.h"
#include "dupreview/review_board.h"
#include "dupreview/review_csv.h"
#include "dupreview/review_groups.h"
#include "dupreview/review_lock.h"
#include "dupreview/review_memory.h"
#include "dupreview/review_night.h"
#include "dupreview/review_page.h"
#include "dupreview/review_settings.h"
#include "dupreview/review_text.h"
#include "dupreview/score_pass.h"
#include "dupreview/truth_file.h"
#include "dupreview/verdict_file.h"
#include "dupreview/verdicts_tonight.h"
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
    "  --threads N     threads to use, 1 to 256 (default: one for each core;\n"
    "                  fewer when BBS_MEMORY_BUDGET is small)\n"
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
// The largest of the values the cap skipped that the head lists.
constexpr size_t kLargestCapped = 20;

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

// The keys of the board (its directory) and of this run (its time and the
// inputs' sizes), under which the page keeps the reviewer's marks.
RunStamp StampOf(const ReviewBoard& board) {
  RunStamp stamp;
  stamp.date = TodayIsoDate();
  stamp.board_key = FingerprintText(Fnv1a64(AbsolutePath(".")));
  ClockReading now = ReadClock();
  char moment[96];
  std::snprintf(moment, sizeof moment,
                "%04d-%02d-%02d %02d:%02d:%02d.%02d %lld %lld", now.year,
                now.month, now.day, now.hour, now.minute, now.second,
                now.hundredths, static_cast<long long>(board.new_bytes()),
                static_cast<long long>(board.old_bytes()));
  stamp.run_key = FingerprintText(Fnv1a64(moment));
  return stamp;
}

// The run's settings from its command line: the files it names are read
// here, before the work begins, so that a bad one refuses the run.
ReviewSettings SettingsOf(const ReviewCommand& command,
                          const ReviewMemory& memory) {
  ReviewSettings settings;
  settings.pairing = command.pairing;
  settings.threshold = command.threshold;
  settings.block_cap = command.block_cap;
  settings.threads = memory.ThreadsFor(ThreadsToUse(command.threads));
  settings.all = command.all;
  settings.html_pairs = command.html_pairs;
  settings.memory = memory;
  if (!command.model_file.empty()) {
    std::optional<std::string> text = ReadTextFile(command.model_file, false);
    settings.model = ModelFor(ReadModelFile(*text, command.model_file),
                              command.pairing, command.model_file);
  }
  if (!command.truth_file.empty()) {
    settings.truth = ReadTruthFile(command.truth_file);
  }
  return settings;
}

// What the night found before it is scored: the board, the cap's skipped
// values and tonight's verdicts.
ReviewNight NightBefore(const ReviewBoard& board, const CandidateSpace& space,
                        const VerdictsTonight& verdicts,
                        const ReviewSettings& settings) {
  ReviewNight night;
  night.board = BoardSummary::Of(board);
  night.blocking =
      BlockingSummary::Of(space, settings.block_cap, kLargestCapped);
  night.decided = verdicts.holding();
  night.changed = verdicts.changed();
  night.earlier = verdicts.earlier();
  night.threshold = settings.threshold;
  night.every_pair = settings.every_pair();
  return night;
}

// Learn, then score and rank: the first pass's comparisons are held for
// the second only. Returns the scorer both passes and the outputs use.
Scorer LearnAndScore(const CandidateSpace& space,
                     const VerdictsTonight& verdicts,
                     const ReviewSettings& settings, ReviewNight& night) {
  // What the space and the threads leave, with room for the lists' growth.
  ComparedCandidates compared(
      settings.memory.Left(space.held_bytes(), space.threads()) / 2 /
      sizeof(ComparedPair));
  night.model = ModelTonight(space, verdicts, settings, compared);
  Scorer scorer(night.model, space.size(), &space.terms());
  night.scores = ScorePass(space, verdicts, scorer, settings, compared);
  return scorer;
}

// The groups of records that are one person several times over (within).
ReviewGroups GroupsTonight(const ReviewNight& night,
                           const VerdictsTonight& verdicts) {
  if (night.board.pairing != Pairing::kWithin) return {};
  return GroupPairs(night.scores.kept.pairs, verdicts,
                    night.scores.threshold_score);
}

// The run's outputs, each written whole beside the file it replaces.
struct ReviewOutputs {
  ReplacedFile text{"dupreview.txt"};
  ReplacedFile csv{"dupreview.csv"};
  ReplacedFile html{"dupreview.html"};
  ReplacedFile model{"dupreview.model"};
};

void WriteOutputs(ReviewOutputs& out, const ReviewNight& night,
                  const CandidateSpace& space, const VerdictsTonight& verdicts,
                  const Scorer& scorer, const ReviewSettings& settings,
                  std::optional<ModelFile> models) {
  WriteReviewText(out.text, night, space.board(), scorer);
  out.csv.Write(CsvHeader());
  if (settings.all) {
    // A batch's pairs are held twice while they are gathered, with a group
    // each, beside the space, the threads and the pairs kept.
    const size_t kept_bytes =
        night.scores.kept.pairs.size() * (sizeof(KeptPair) + 2 * sizeof(int));
    const size_t batch_pairs =
        settings.memory.Left(space.held_bytes() + kept_bytes, space.threads()) /
        (2 * sizeof(KeptPair) + sizeof(int));
    WriteEveryCandidate(out.csv, space, verdicts, scorer, night,
                        std::max<size_t>(batch_pairs, 1));
  } else {
    WriteCsvRows(out.csv, space.board(), scorer, space.threads(),
                 night.scores.kept.pairs, night.groups.of_pair, 1,
                 night.earlier);
  }
  out.html.Write(
      ReviewPage(PageData(night, space.board(), scorer, settings.html_pairs)));
  ModelFile kept_models = models.value_or(ModelFile{});
  kept_models[settings.pairing] = ModelSection{night.model, night.stamp.date};
  out.model.Write(ModelFileText(kept_models));
}

// The night: board, candidates, tonight's verdicts, learn, score and rank,
// groups, outputs, commit.
void Review(FileTable& files, const ReviewCommand& command,
            const ReviewMemory& memory) {
  ReviewLock lock;
  // Everything that can be refused is read before the work begins.
  const HeldVerdicts book = ReadHeldVerdicts();
  std::optional<ModelFile> models = ReadOwnModelFile();
  const ReviewSettings settings = SettingsOf(command, memory);

  ReviewBoard board(files, settings.pairing);
  CandidateSpace space(board, settings.block_cap, settings.threads,
                       settings.memory);
  VerdictsTonight verdicts(book, board, FileVerdictLines());
  ReviewNight night = NightBefore(board, space, verdicts, settings);
  const Scorer scorer = LearnAndScore(space, verdicts, settings, night);
  night.groups = GroupsTonight(night, verdicts);
  night.stamp = StampOf(board);
  // Only --all looks for candidates again.
  if (!settings.all) space.ReleaseIndex();

  ReviewOutputs outputs;
  WriteOutputs(outputs, night, space, verdicts, scorer, settings,
               std::move(models));
  // Every input is read. Closing them looks at them once more through the
  // run's input watch: one that changed while the run read it ends the run
  // here, before any output replaces last night's, and is told once.
  files.CloseAll();
  CommitTogether({&outputs.text, &outputs.csv, &outputs.html, &outputs.model});
}

void Explain(FileTable& files, const ReviewCommand& command,
             const ReviewMemory& memory) {
  const HeldVerdicts book = ReadHeldVerdicts();
  std::optional<ModelFile> models = ReadOwnModelFile();
  ReviewBoard board(files, command.pairing);
  if (std::string why = board.WhyNoPair(command.new_record, command.old_record);
      !why.empty()) {
    Fail(msg::kBadRecordNumber,
         "explaining " + std::string(PairingName(command.pairing)) + " " +
             std::to_string(command.new_record) + " " +
             std::to_string(command.old_record) + ": " + why);
  }
  CandidateSpace space(board, command.block_cap,
                       memory.ThreadsFor(ThreadsToUse(0)), memory);
  VerdictsTonight verdicts(book, board, FileVerdictLines());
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

void DecideCommand(FileTable& files, const ReviewCommand& command) {
  DecideBoard facts(files);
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

void Dupreview(FileTable& files, const ReviewCommand& command,
               const ReviewMemory& memory) {
  switch (command.action) {
    case ReviewCommand::Action::kExplain:
      Explain(files, command, memory);
      break;
    case ReviewCommand::Action::kDecide:
      DecideCommand(files, command);
      break;
    default:
      Review(files, command, memory);
      break;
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
  // Large blocks (the index's lists, a batch of pairs) are mapped on their
  // own and given back whole when freed, rather than left in the heap
  // between smaller ones, where they would still count.
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
  auto parsed = bbs::ParseCommandLine(argc, argv);
  if (auto* error = std::get_if<bbs::UsageError>(&parsed)) {
    std::string message =
        "dupreview: " + error->message + " (try 'dupreview --help')\n";
    std::fputs(message.c_str(), stderr);
    return bbs::kExitUsage;
  }
  const ReviewCommand command = std::get<ReviewCommand>(parsed);
  if (command.action == ReviewCommand::Action::kHelp) {
    return bbs::ShowHelp("dupreview", bbs::kHelp);
  }
  if (command.action == ReviewCommand::Action::kVersion) {
    return bbs::ShowVersion("dupreview");
  }
  if (auto status = bbs::RefuseBadMemoryBudget("dupreview")) return *status;
  const bbs::ReviewMemory memory = bbs::ReviewMemory::OfThisRun();
  return bbs::RunProgram("dupreview", [&](bbs::FileTable& files) {
    bbs::Dupreview(files, command, memory);
  });
}
