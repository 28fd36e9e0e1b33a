/*
 * Builds a Failure from message and place and throws it, so neither function returns.
 */
#include "common/failure.h"

namespace bbs {

void Fail(std::string_view message, std::string place) {
  throw Failure{std::string(message), std::move(place)};
}

void FailAfterReplacing(std::string_view message, std::string place) {
  throw Failure{std::string(message), std::move(place), true};
}

}  // namespace bbs
