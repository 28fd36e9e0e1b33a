/*
 * Holds the names and files of the pairings and decides whether a pair of record numbers belongs
 * to one. WhyNoPair tests the numbers first, then the rule of the pairing, and returns the first
 * reason that applies; the files' names go into its messages.
 */
#include "dupreview/pairing.h"

#include "dupreview/verdict_file.h"

namespace bbs {
namespace {

std::string Records(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " record" : " records");
}

std::string NoRecord(uint64_t record, std::string_view file, uint64_t count) {
  return "no record " + std::to_string(record) + " in " + std::string(file) +
         ", which holds " + Records(count);
}

}  // namespace

std::string_view PairingName(Pairing pairing) {
  switch (pairing) {
    case Pairing::kDefault:
      return "default";
    case Pairing::kUsers:
      return "users";
    case Pairing::kWithin:
      return "within";
  }
  return "default";
}

std::optional<Pairing> PairingNamed(std::string_view name) {
  // Names are matched against PairingName, so reading and writing them agree. A new pairing must
  // be added to this list too, or its name is not found.
  for (Pairing pairing :
       {Pairing::kDefault, Pairing::kUsers, Pairing::kWithin}) {
    if (PairingName(pairing) == name) return pairing;
  }
  return std::nullopt;
}

std::string_view NewSideFile(Pairing pairing) {
  switch (pairing) {
    case Pairing::kDefault:
      return "bbssup.txt";
    case Pairing::kUsers:
      return "userid.dup";
    case Pairing::kWithin:
      // Both sides of within are the same file, so it shares the return below.
      break;
  }
  return "userid.dta";
}

std::string_view OldSideFile(Pairing) { return "userid.dta"; }

std::string WhyNoPair(Pairing pairing, uint64_t new_count, uint64_t old_count,
                      uint64_t new_record, uint64_t old_record,
                      const std::function<PairUserIds()>& user_ids) {
  if (new_record < 1 || old_record < 1) return "records count from 1";
  if (new_record > new_count) {
    return NoRecord(new_record, NewSideFile(pairing), new_count);
  }
  if (old_record > old_count) {
    return NoRecord(old_record, OldSideFile(pairing), old_count);
  }
  // The old record must come before the new one, so each couple counts once: 3 1 passes, while 1 3
  // is answered with 3 1.
  if (pairing == Pairing::kWithin && old_record >= new_record) {
    if (old_record == new_record) return "a record is not paired with itself";
    return "within pairs a record with an earlier one: the pair is " +
           std::to_string(old_record) + " " + std::to_string(new_record);
  }
  if (pairing == Pairing::kUsers) {
    // Asked only now, when both numbers are known to be within the counts.
    PairUserIds ids = user_ids();
    if (ids.new_user_id == ids.old_user_id) {
      return "both hold the user ID " + UserIdCell(ids.new_user_id) +
             ", a pair users leaves out";
    }
  }
  return {};
}

}  // namespace bbs
