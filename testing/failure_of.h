// Test support: the message of the Failure an operation throws.
#ifndef BBS_TESTING_FAILURE_OF_H_
#define BBS_TESTING_FAILURE_OF_H_

#include <string>

#include "common/failure.h"

namespace bbs {

// Runs `operation` and returns the message of the Failure it throws, or
// "(no failure)".
std::string FailureOf(auto operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.message;
  }
  return "(no failure)";
}

// The same with its place: "Disk full in writing dupreview.dec".
std::string FailurePlace(auto operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.message + " in " + failure.place;
  }
  return "(no failure)";
}

}  // namespace bbs

#endif  // BBS_TESTING_FAILURE_OF_H_
