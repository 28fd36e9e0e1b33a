/*
 * Turns argv into a ReviewCommand, or into a UsageError at the first thing found wrong.
 * ParseCommandLine settles the action from the first argument, TakeOptions then writes options
 * into the command and sets the other arguments aside as operands, and a checker for the action
 * judges the operands and the combination of options. The order matters, because which options are
 * accepted depends on the action already set. Arguments and operands are views into argv, while
 * the command holds std::string copies and can outlive it.
 */
#include "dupreview/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "common/arguments.h"

namespace bbs {
namespace {

// The whole text must be one decimal number: from_chars skips no spaces and takes no plus sign, so
// "+5" and an empty text are refused, and a number too big for long comes back as an error. "12x"
// parses as 12 but leaves `end` at the x, which refuses it.
std::optional<long> WholeNumber(std::string_view text, long least) {
  long value = 0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() ||
      value < least) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> Probability(std::string_view text) {
  double value = 0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reads "nan" as a number, and both comparisons with a NaN are false, so the range
  // test alone would let it through.
  if (error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value) || value <= 0 || value >= 1) {
    return std::nullopt;
  }
  return value;
}

// Walks the arguments, handing out options and their values.
class Arguments {
 public:
  // Starts at 1 to pass over the program's name.
  Arguments(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) list_.emplace_back(argv[i]);
  }
  bool done() const { return next_ >= list_.size(); }
  // Peek and Take index the list without a check, so callers ask done() first.
  std::string_view Peek() const { return list_[next_]; }
  std::string_view Take() { return list_[next_++]; }
  // The value of option `name` just taken as `taken`: after '=' or the next
  // argument.
  std::optional<std::string_view> Value(std::string_view taken) {
    // Only the first '=' splits: "--model=a=b" gives "a=b", and "--model=" gives an empty value
    // rather than none. Without '=' the next argument is consumed whatever it looks like, so
    // "--threshold --all" tries "--all" as the probability.
    size_t equals = taken.find('=');
    if (equals != std::string_view::npos) return taken.substr(equals + 1);
    if (done()) return std::nullopt;
    return Take();
  }

 private:
  std::vector<std::string_view> list_;
  size_t next_ = 0;
};

// Without '=' find returns npos and substr keeps the whole argument, so a caller sees that a value
// was attached when the name differs from the argument.
std::string_view OptionName(std::string_view argument) {
  return argument.substr(0, argument.find('='));
}

UsageError Bad(std::string text) { return UsageError{std::move(text)}; }

// Serves the operands too, with NEW or OLD in the option's place.
UsageError BadValue(std::string_view option, std::string_view value,
                    std::string_view wanted) {
  return Bad("bad value '" + ShownArgument(value) + "' for " +
             std::string(option) + ": " + std::string(wanted));
}

// The value of option `name` (one that takes a value) into `command`.
std::optional<UsageError> TakeValue(std::string_view name,
                                    std::string_view value,
                                    ReviewCommand& command) {
  if (name == "--threshold") {
    auto p = Probability(value);
    if (!p) return BadValue(name, value, "a probability between 0 and 1");
    command.threshold = *p;
  } else if (name == "--threads") {
    auto n = WholeNumber(value, 1);
    if (!n || *n > 4096) {
      return BadValue(name, value, "a number of threads from 1 to 4096");
    }
    command.threads = int(*n);
  } else if (name == "--block-cap") {
    auto n = WholeNumber(value, 1);
    if (!n) return BadValue(name, value, "a whole number from 1");
    command.block_cap = *n;
  } else if (name == "--html-pairs") {
    auto n = WholeNumber(value, 0);
    if (!n) return BadValue(name, value, "a whole number from 0");
    command.html_pairs = *n;
  } else if (value.empty()) {
    // Comes after the numeric options, whose parsers refuse an empty text themselves, so only the
    // file options reach it.
    return Bad(std::string(name) + " needs a file name");
  } else if (name == "--model") {
    command.model_file = std::string(value);
  } else {
    // Reached by elimination: TakeOptions passes on six names and five are handled above. A name
    // added there without a branch here would end up in truth_file.
    command.truth_file = std::string(value);
  }
  return std::nullopt;
}

// The options of the review run, or of a subcommand that allows only the
// pairing. Returns an error, or nothing with the options set in `command`.
std::optional<UsageError> TakeOptions(Arguments& args, ReviewCommand& command,
                                      bool review,
                                      std::vector<std::string_view>& operands) {
  // A flag of its own, so that a second pairing option is refused even when it repeats the first.
  bool pairing_given = false;
  bool decide = command.action == ReviewCommand::Action::kDecide;
  while (!args.done()) {
    std::string_view argument = args.Take();
    if (!argument.starts_with("--")) {
      // A single dash makes no option, so "-4" is an operand. Options may stand before, between or
      // after operands.
      operands.push_back(argument);
      continue;
    }
    // The exact match lets "--undo=x" fall through to the unknown option error below.
    if (decide && argument == "--undo") {
      command.undo = true;
      continue;
    }
    if (decide && OptionName(argument) == "--from") {
      auto value = args.Value(argument);
      if (!value || value->empty()) return Bad("--from needs a file name");
      command.from_file = std::string(*value);
      continue;
    }
    std::string_view name = OptionName(argument);
    if (name == "--users" || name == "--within") {
      if (name != argument) return Bad(std::string(name) + " takes no value");
      if (pairing_given) return Bad("give one of --users and --within");
      pairing_given = true;
      command.pairing = name == "--users" ? Pairing::kUsers : Pairing::kWithin;
      continue;
    }
    // explain takes the cap too, to say what a run with it skipped.
    bool explain_cap = command.action == ReviewCommand::Action::kExplain &&
                       name == "--block-cap";
    // The pairing options are dealt with above, so the only option a subcommand can still have
    // here is explain's cap.
    if (!review && !explain_cap) {
      return Bad("unknown option '" + ShownArgument(argument) + "'");
    }
    if (name == "--all") {
      if (name != argument) return Bad("--all takes no value");
      command.all = true;
      continue;
    }
    // Checked before Value, so that an unknown option is reported as such and not as one lacking a
    // value.
    if (name != "--threshold" && name != "--threads" && name != "--block-cap" &&
        name != "--html-pairs" && name != "--model" && name != "--truth") {
      return Bad("unknown option '" + ShownArgument(argument) + "'");
    }
    auto value = args.Value(argument);
    if (!value) return Bad(std::string(name) + " needs a value");
    // A repeated option overwrites the earlier value, so the last one counts.
    if (auto error = TakeValue(name, *value, command)) return error;
  }
  return std::nullopt;
}

std::optional<UsageError> TakePair(std::string_view new_text,
                                   std::string_view old_text,
                                   ReviewCommand& command) {
  auto n = WholeNumber(new_text, 1);
  if (!n) return BadValue("NEW", new_text, "a record number from 1");
  auto m = WholeNumber(old_text, 1);
  if (!m) return BadValue("OLD", old_text, "a record number from 1");
  command.new_record = *n;
  command.old_record = *m;
  return std::nullopt;
}

using Parsed = std::variant<ReviewCommand, UsageError>;
using Operands = std::vector<std::string_view>;

Parsed ReviewChecked(const ReviewCommand& command, const Operands& operands) {
  if (!operands.empty()) {
    return Bad("unexpected argument '" + ShownArgument(operands[0]) + "'");
  }
  // A non-empty name means the option was given, as TakeValue refuses empty file names.
  if (!command.truth_file.empty() && !command.model_file.empty()) {
    return Bad("--truth and --model exclude each other");
  }
  return command;
}

Parsed ExplainChecked(ReviewCommand command, const Operands& operands) {
  if (command.undo || !command.from_file.empty() || operands.size() != 2) {
    return Bad("explain takes two record numbers: NEW OLD");
  }
  if (auto error = TakePair(operands[0], operands[1], command)) return *error;
  return command;
}

Parsed DecideChecked(ReviewCommand command, const Operands& operands) {
  if (!command.from_file.empty()) {
    // kDefault doubles as "no pairing given", since the options can set only kUsers or kWithin.
    if (command.undo || !operands.empty() ||
        command.pairing != Pairing::kDefault) {
      return Bad(
          "decide --from FILE stands alone: the file names the "
          "pairing of each verdict");
    }
    return command;
  }
  // Undo takes the pair alone, so "--undo 3 4 same" fails with three operands.
  if (command.undo) {
    if (operands.size() != 2) {
      return Bad("decide --undo takes two record numbers: NEW OLD");
    }
  } else if (operands.size() != 3 ||
             (operands[2] != "same" && operands[2] != "different")) {
    return Bad("decide takes NEW OLD same|different");
  }
  if (auto error = TakePair(operands[0], operands[1], command)) return *error;
  if (!command.undo) command.verdict = std::string(operands[2]);
  return command;
}

}  // namespace

std::variant<ReviewCommand, UsageError> ParseCommandLine(
    int argc, const char* const* argv) {
  ReviewCommand command;
  Arguments args(argc, argv);
  // Recognised only in first place; as a later option, TakeOptions calls it unknown. argc counts
  // the program's name, so 2 means the option is alone.
  if (!args.done() && (args.Peek() == "--help" || args.Peek() == "--version")) {
    if (argc > 2) return Bad("--help and --version stand alone");
    command.action = args.Peek() == "--help" ? ReviewCommand::Action::kHelp
                                             : ReviewCommand::Action::kVersion;
    return command;
  }
  bool review = true;
  // The subcommand word counts only in first place: "--users explain 3 7" is a review run, refused
  // for its operand "explain".
  if (!args.done() && args.Peek() == "explain") {
    args.Take();
    command.action = ReviewCommand::Action::kExplain;
    review = false;
  } else if (!args.done() && args.Peek() == "decide") {
    args.Take();
    command.action = ReviewCommand::Action::kDecide;
    review = false;
  }
  std::vector<std::string_view> operands;
  if (auto error = TakeOptions(args, command, review, operands)) return *error;

  switch (command.action) {
    case ReviewCommand::Action::kReview:
      return ReviewChecked(command, operands);
    case ReviewCommand::Action::kExplain:
      return ExplainChecked(command, operands);
    case ReviewCommand::Action::kDecide:
      return DecideChecked(command, operands);
    // Help and version have already returned above, so this only gives the remaining enum values a
    // result.
    default:
      return command;
  }
}

}  // namespace bbs
