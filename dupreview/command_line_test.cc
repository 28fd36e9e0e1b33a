/*
 * Runs ParseCommandLine on argument lists and checks the command or the error it returns, without
 * touching any file. Parse supplies the program's name, so the lists hold only what a user would
 * type after it. Accepted lines are checked field by field, refused ones mostly by the kind of
 * result alone.
 */
#include "dupreview/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bbs {
namespace {

// The pointers in argv lead into `arguments`, which lives until the return; the result holds its
// own strings and stays valid after that.
std::variant<ReviewCommand, UsageError> Parse(
    std::vector<std::string> arguments) {
  std::vector<const char*> argv = {"dupreview"};
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  return ParseCommandLine(int(argv.size()), argv.data());
}

TEST(CommandLineTest, ReviewOptionsInBothSpellings) {
  // Mixes values after '=' with values as the next argument, and gives --html-pairs its lowest
  // value, 0, where --block-cap starts at 1.
  auto parsed =
      Parse({"--within", "--threshold", "0.9", "--threads=3", "--block-cap",
             "50", "--all", "--html-pairs=0", "--model", "m.txt"});
  ASSERT_TRUE(std::holds_alternative<ReviewCommand>(parsed));
  const ReviewCommand& command = std::get<ReviewCommand>(parsed);
  EXPECT_EQ(command.action, ReviewCommand::Action::kReview);
  EXPECT_EQ(command.pairing, Pairing::kWithin);
  EXPECT_DOUBLE_EQ(command.threshold, 0.9);
  EXPECT_EQ(command.threads, 3);
  EXPECT_EQ(command.block_cap, 50);
  EXPECT_TRUE(command.all);
  EXPECT_EQ(command.html_pairs, 0);
  EXPECT_EQ(command.model_file, "m.txt");
}

TEST(CommandLineTest, Subcommands) {
  // std::get throws if the line was refused, so the test fails here instead of reading a command
  // that is not there.
  auto explain =
      std::get<ReviewCommand>(Parse({"explain", "--users", "3", "7"}));
  EXPECT_EQ(explain.action, ReviewCommand::Action::kExplain);
  EXPECT_EQ(explain.pairing, Pairing::kUsers);
  EXPECT_EQ(explain.new_record, 3);
  EXPECT_EQ(explain.old_record, 7);

  auto decide = std::get<ReviewCommand>(Parse({"decide", "12", "40", "same"}));
  EXPECT_EQ(decide.action, ReviewCommand::Action::kDecide);
  EXPECT_EQ(decide.verdict, "same");
  EXPECT_FALSE(decide.undo);

  // The options stand between the subcommand and its operands, and no verdict follows the pair.
  auto undo = std::get<ReviewCommand>(
      Parse({"decide", "--within", "--undo", "12", "4"}));
  EXPECT_TRUE(undo.undo);
  EXPECT_EQ(undo.pairing, Pairing::kWithin);

  auto from = std::get<ReviewCommand>(Parse({"decide", "--from", "saved.dec"}));
  EXPECT_EQ(from.from_file, "saved.dec");

  EXPECT_EQ(std::get<ReviewCommand>(Parse({"--help"})).action,
            ReviewCommand::Action::kHelp);
  EXPECT_EQ(std::get<ReviewCommand>(Parse({"--version"})).action,
            ReviewCommand::Action::kVersion);
}

TEST(CommandLineTest, RefusedLines) {
  const std::vector<std::vector<std::string>> refused = {
      {"--threshold", "1"},
      {"--threshold", "0"},
      {"--threshold", "nan"},
      {"--threshold"},
      {"--threads", "0"},
      {"--threads", "257"},
      {"--block-cap", "-4"},
      {"--block-cap", "12x"},
      {"--users", "--within"},
      {"--all=yes"},
      {"--frobnicate"},
      {"stray"},
      {"--model", "a", "--truth", "b"},
      {"--help", "--all"},
      {"explain", "3"},
      {"explain", "3", "0"},
      {"explain", "--all", "3", "4"},
      {"decide", "3", "4"},
      {"decide", "3", "4", "maybe"},
      {"decide", "--undo", "3", "4", "same"},
      {"decide", "--from", "f", "3", "4", "same"},
      {"decide", "--within", "--from", "f"},
      {"decide", "--from"},
  };
  for (const auto& arguments : refused) {
    // The joined arguments identify the line in a failure message, since EXPECT_TRUE lets the loop
    // go on to the next one.
    std::string line;
    for (const std::string& argument : arguments) line += argument + " ";
    auto parsed = Parse(arguments);
    EXPECT_TRUE(std::holds_alternative<UsageError>(parsed)) << line;
  }
}

TEST(CommandLineTest, ControlBytesOfABadArgumentAreShownEscaped) {
  // The leading dashes send the text to the unknown option error, which quotes it. The message
  // must hold the four visible characters \x1B and no raw escape byte.
  auto parsed = Parse({"--\x1b[2Jx"});
  ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
  const std::string& message = std::get<UsageError>(parsed).message;
  EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
  EXPECT_NE(message.find("\\x1B"), std::string::npos) << message;
}

}  // namespace
}  // namespace bbs
