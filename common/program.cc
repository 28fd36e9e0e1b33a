#include "common/program.h"

#include <csignal>
#include <new>
#include <string>

#include "common/arguments.h"
#include "common/console.h"
#include "common/failure.h"
#include "common/replaced_file.h"

namespace bbs {
namespace {

// What every program's --help ends with: how a run ends, as the exit
// status tells, and where the manual is.
std::string FullHelp(std::string_view program, std::string_view help,
                     Keys keys) {
  std::string text(help);
  text += R"(
Exit status: 0 when the run ends normally; 1 when a failure ends it (its
message is on standard output; every file is closed first); 2 for an
argument on the command line; )";
  if (keys == Keys::kWatched) {
    text += R"(130 when Ctrl+C breaks it, 129 or 143 when
SIGHUP or SIGTERM ends it, each on a whole line.
)";
  } else {
    text += R"(129 or 143 when SIGHUP or SIGTERM ends
it, on a whole line.
)";
  }
  text += "Manual: man ";
  text += program;
  text += "\n";
  return text;
}

void ShowFailure(std::string_view program, const Failure& failure) {
  std::string text = "\r\n" + failure.message + " in " + std::string(program);
  if (!failure.place.empty()) text += " " + failure.place;
  text += "\r\n";
  ShowOnScreen(text);
}

// Closes every file; each failure on the way is shown and the closing goes
// on with the next file. Returns whether all closed cleanly.
bool CloseAllShowingFailures(std::string_view program, FileTable& files) {
  bool clean = true;
  while (!files.empty()) {
    try {
      files.CloseAll();
    } catch (const Failure& failure) {
      ShowFailure(program, failure);
      clean = false;
    }
  }
  return clean;
}

int StopOnError(std::string_view program, const Failure& failure,
                FileTable& files) {
  ShowFailure(program, failure);
  CloseAllShowingFailures(program, files);
  ShowClosingPrompt();
  return failure.after_replacing ? kExitAfterReplacing : kExitStopOnError;
}

int KeyboardBreakEnd(std::string_view program, FileTable& files) {
  DiscardTypedKeys();
  ShowOnScreen("*Break*");
  bool clean = CloseAllShowingFailures(program, files);
  ShowClosingPrompt();
  return clean ? kExitBreak : kExitStopOnError;
}

int KillSignalEnd(std::string_view program, int signal, FileTable& files) {
  bool clean = CloseAllShowingFailures(program, files);
  return clean ? 128 + signal : kExitStopOnError;
}

int Run(std::string_view program, const Procedure& procedure) {
  FileTable files;
  SetBeforeHalt(
      [](void* table) { static_cast<FileTable*>(table)->WriteOutAll(); },
      &files);
  // A set of outputs replaces its old files only from inputs that held
  // still until then.
  SetInputCheckBeforeRenames(
      [](void* table) { static_cast<FileTable*>(table)->CheckInputs(); },
      &files);
  struct Unset {
    ~Unset() { SetInputCheckBeforeRenames(nullptr, nullptr); }
  } unset;
  try {
    procedure(files);
  } catch (const Failure& failure) {
    return StopOnError(program, failure, files);
  } catch (const std::bad_alloc&) {
    return StopOnError(program, Failure{std::string(msg::kOutOfMemory), ""},
                       files);
  } catch (const KeyboardBreak&) {
    return KeyboardBreakEnd(program, files);
  } catch (const KillSignal& kill) {
    return KillSignalEnd(program, kill.signal, files);
  }
  if (!CloseAllShowingFailures(program, files)) {
    ShowClosingPrompt();
    return kExitStopOnError;
  }
  return kExitNormal;
}

}  // namespace

int RunProgram(std::string_view program_name, const Procedure& procedure,
               Keys keys) {
  SecureStandardDescriptors();
  // A file-size limit makes a write fail ("Disk full") instead of killing
  // the run; a screen that went away makes a message go nowhere.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  DecideInteractiveConsole();
  StartBreakChecking(keys);
  int status = Run(program_name, procedure);
  RestoreBreakChecking();
  return status;
}

int RunProgram(int argc, char** argv, std::string_view program_name,
               std::string_view help, const Procedure& procedure, Keys keys) {
  if (auto status = AnswerArguments(argc, argv, program_name,
                                    FullHelp(program_name, help, keys))) {
    return *status;
  }
  return RunProgram(program_name, procedure, keys);
}

}  // namespace bbs
