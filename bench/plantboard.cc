// plantboard: writes a made-up board with duplicates planted in it and the
// truth beside it, to measure how well duplicates are found and ranked.
//
//   plantboard DIR light|heavy [SEED [USERS [REGISTRATIONS]]]
//
// Defaults: seed 1, 30000 users, 1500 registrations (and as many records in
// userid.dup). The same arguments always give the same bytes, and the two
// levels of one seed hold the same people in the same places: only the
// changes differ (bench/plant_changes.h defines the levels).
//
// Writes into DIR, in the layouts of common/new_user_record.h and
// common/user_id_record.h:
//
//   userid.dta   USERS records: people (an eighth of them in a household
//                with another: the family name, telephone and street
//                shared), and one in 75 a second record of one of them,
//                changed, at a random place in the file
//   bbssup.txt   REGISTRATIONS records: 30% existing users registering
//                again, changed; 10% members of an existing user's
//                household; the rest new people
//   userid.dup   REGISTRATIONS records: 30% existing users, changed (and so
//                under another user ID); 20% existing users' records copied
//                whole (the same ID: no pair of the users pairing); 10%
//                members of an existing user's household; the rest new
//
// and the truth of each pairing, a header and then the true pairs sorted,
// record numbers counted from 1 in their own file:
//
//   truth_default.csv  new_record,old_record: bbssup.txt, userid.dta
//   truth_users.csv    new_record,old_record: userid.dup, userid.dta
//   truth_within.csv   new_record,old_record: userid.dta, new > old
//   changes_PAIRING.csv  new_record,old_record,changes: the same pairs with
//                the changes that were made ("name:nickname;phone:blank")
//
// The user ID is the name as typed, cut to 29 bytes; in a user-ID file a
// name already taken gets " 2", " 3", ... (as the board does), which is not
// counted as a change. The user-ID record's unnamed fields at offsets 29
// and 95 hold the city and state and the zip code, as a registration's
// mail lines 2 and 4 do; phone4 holds the last four digits of the phone. A
// registration's phone is typed in `phone`, again (or "SAME", or with a
// note such as " AFTER 6 PM", or not at all) in `voice_phone`, and for
// about half of the callers the caller ID's digits of that number are in
// `cid_phone`.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bench/board_files.h"
#include "bench/board_random.h"
#include "bench/plant_changes.h"
#include "bench/plant_people.h"
#include "common/new_user_record.h"
#include "common/user_id_record.h"

namespace bbs {
namespace {

const char* const kSysTypes[] = {"IBM", "IBM", "IBM", "AMI", "MAC",
                                 "C64", "ATR", "ST ", "CPM"};
const char* const kVoiceNotes[] = {" AFTER 6 PM", " EVENINGS", " WORK", " DAYS",
                                   " ASK FOR MOM"};

std::string Cut(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  return s;
}

std::string Digits(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

// One record to be written: whose it is, and its fields.
struct Planted {
  int person = -1;  // index into the people; -1 for no one else's
  PlantedFields fields;
  std::string changes;  // of a changed copy
  int copy = -1;        // a changed copy to take the fields from, or -1
};

class UserIds {
 public:
  // The name cut to the field, or else with the lowest number " 2", " 3",
  // ... that makes it unique.
  std::string Unique(const std::string& name) {
    std::string id = Cut(name, 29);
    if (ids_.insert(id).second) return id;
    int& n = next_[id];
    for (n = std::max(n, 2);; ++n) {
      std::string suffix = " " + std::to_string(n);
      std::string numbered = Cut(name, 29 - suffix.size()) + suffix;
      if (ids_.insert(numbered).second) return numbered;
    }
  }

 private:
  std::unordered_set<std::string> ids_;
  std::unordered_map<std::string, int> next_;
};

std::string UserIdBytes(const std::string& id, const PlantedFields& f) {
  std::string record(UserIdRecord::kRecordLength, ' ');
  Put(record, UserIdRecord::kUserId, id);
  Put(record, UserIdRecord::kUnread29, f.line2);
  Put(record, UserIdRecord::kBirthday, f.birthday);
  Put(record, UserIdRecord::kStreetAddress, f.street);
  Put(record, UserIdRecord::kUnread95, f.line4);
  Put(record, UserIdRecord::kPhone, f.phone);
  std::string digits = Digits(f.phone);
  if (digits.size() >= 4) {
    Put(record, UserIdRecord::kPhone4, digits.substr(digits.size() - 4));
  }
  return record;
}

// How a caller fills the registration's other telephone fields.
struct Callback {
  int voice = 0;  // 0 the phone again, 1 blank, 2 "SAME", 3 with a note
  int note = 0;
  bool caller_id = false;
  int sys_type = 0;
  bool female = false;
  bool referred = false;
};

Callback DrawCallback(Random& random) {
  Callback c;
  c.voice = random.Weighted({55, 20, 10, 15});
  c.note = random.Below(int(std::size(kVoiceNotes)));
  c.caller_id = random.Chance(0.45);
  c.sys_type = random.Below(int(std::size(kSysTypes)));
  c.female = random.Chance(0.2);
  c.referred = random.Chance(0.5);
  return c;
}

std::string NewUserBytes(const PlantedFields& f, const PlantedPerson& p,
                         const Callback& c, int serial) {
  using R = NewUserRecord;
  std::string record(R::kRecordLength, ' ');
  Put(record, R::kLeadA, std::to_string(10000 + serial));
  Put(record, R::kLeadB, "NEW");
  Put(record, R::kUserId, f.name);
  Put(record, R::kMailLine2, f.line2);
  Put(record, R::kStreetAddress, f.street);
  Put(record, R::kMailLine4, f.line4);
  Put(record, R::kPhone, f.phone);
  if (!f.phone.empty()) {
    std::string digits = Digits(f.phone);
    if (digits.size() == 11 && digits[0] == '1') digits.erase(0, 1);
    if (digits.size() == 7) digits = std::to_string(p.area) + digits;
    if (c.caller_id) Put(record, R::kCidPhone, digits);
    switch (c.voice) {
      case 0:
        Put(record, R::kVoicePhone, f.phone);
        break;
      case 2:
        Put(record, R::kVoicePhone, "SAME");
        break;
      case 3:
        Put(record, R::kVoicePhone, f.phone + kVoiceNotes[c.note]);
        break;
      default:
        break;
    }
  }
  Put(record, R::kSysType, kSysTypes[c.sys_type]);
  Put(record, R::kBirthday, f.birthday);
  Put(record, R::kSex, c.female ? "F" : "M");
  Put(record, R::kReferredBy, c.referred ? "A FRIEND" : "");
  return record;
}

using Pairs = std::vector<std::pair<long, long>>;

bool WriteTruth(const std::string& dir, std::string_view pairing,
                const Pairs& pairs,
                const std::map<std::pair<long, long>, std::string>& changes) {
  std::string truth = "new_record,old_record\n";
  std::string log = "new_record,old_record,changes\n";
  for (auto [n, o] : pairs) {
    std::string row = std::to_string(n) + "," + std::to_string(o);
    truth += row + "\n";
    auto found = changes.find({n, o});
    log += row + "," + (found == changes.end() ? "" : found->second) + "\n";
  }
  std::string name(pairing);
  return WriteFile(dir + "/truth_" + name + ".csv", truth) &&
         WriteFile(dir + "/changes_" + name + ".csv", log);
}

}  // namespace
}  // namespace bbs

int main(int argc, char** argv) {
  using namespace bbs;
  if (argc < 3 || argc > 6 ||
      (std::string_view(argv[2]) != "light" &&
       std::string_view(argv[2]) != "heavy")) {
    std::cerr << "usage: plantboard DIR light|heavy [SEED [USERS "
                 "[REGISTRATIONS]]]\n";
    return 2;
  }
  std::string dir = argv[1];
  Level level =
      std::string_view(argv[2]) == "light" ? Level::kLight : Level::kHeavy;
  long seed = CountArgument("plantboard", argc, argv, 3, 1);
  long users = CountArgument("plantboard", argc, argv, 4, 30000);
  long registrations = CountArgument("plantboard", argc, argv, 5, 1500);
  if (users < 100) {
    std::cerr << "plantboard: at least 100 users\n";
    return 2;
  }

  // First everything that does not depend on the level, so that both
  // levels of a seed hold the same people in the same places.
  Random random(uint64_t(seed) * 0x2545f4914f6cdd1dULL + 1996);
  People people(random);

  long copies = users / 75;
  long originals = users - copies;
  std::vector<PlantedPerson> persons;
  persons.reserve(size_t(users + 2 * registrations));
  for (long i = 0; i < originals; ++i) {
    if (i > 0 && random.Chance(0.125)) {
      persons.push_back(people.Relative(persons[size_t(random.Below(int(i)))]));
    } else {
      persons.push_back(people.NewPerson());
    }
  }
  // Distinct existing users for each role.
  std::vector<int> order(static_cast<size_t>(originals));
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  size_t taken = 0;
  auto take = [&]() {
    size_t j = taken + size_t(random.Below(int(order.size() - taken)));
    std::swap(order[taken], order[j]);
    return order[taken++];
  };
  long returning = registrations * 3 / 10,
       registering_relatives = registrations / 10;
  long dup_changed = registrations * 3 / 10, dup_whole = registrations / 5,
       dup_relatives = registrations / 10;
  if (copies + returning + dup_changed + dup_whole > originals / 2) {
    std::cerr << "plantboard: too many registrations for the users\n";
    return 2;
  }

  // userid.dta: the originals and the second records, shuffled.
  std::vector<Planted> dta(static_cast<size_t>(users));
  for (long i = 0; i < originals; ++i) dta[size_t(i)].person = int(i);
  for (long i = originals; i < users; ++i) {
    dta[size_t(i)].person = take();
    dta[size_t(i)].copy = 0;
  }
  for (size_t i = dta.size() - 1; i > 0; --i) {
    std::swap(dta[i], dta[size_t(random.Below(int(i + 1)))]);
  }

  // bbssup.txt and userid.dup: who each record is.
  auto relative = [&]() {
    int of = order[taken + size_t(random.Below(int(order.size() - taken)))];
    persons.push_back(people.Relative(persons[size_t(of)]));
    return int(persons.size()) - 1;
  };
  std::vector<Planted> bbssup(static_cast<size_t>(registrations));
  std::vector<Callback> callbacks;
  for (long i = 0; i < registrations; ++i) {
    Planted& r = bbssup[size_t(i)];
    if (i < returning) {
      r.person = take();
      r.copy = 0;
    } else if (i < returning + registering_relatives) {
      r.person = relative();
    } else {
      persons.push_back(people.NewPerson());
      r.person = int(persons.size()) - 1;
    }
    callbacks.push_back(DrawCallback(random));
  }
  std::vector<Planted> dup(static_cast<size_t>(registrations));
  std::vector<bool> whole(dup.size(), false);
  for (long i = 0; i < registrations; ++i) {
    Planted& d = dup[size_t(i)];
    if (i < dup_changed) {
      d.person = take();
      d.copy = 0;
    } else if (i < dup_changed + dup_whole) {
      d.person = take();
      whole[size_t(i)] = true;
    } else if (i < dup_changed + dup_whole + dup_relatives) {
      d.person = relative();
    } else {
      persons.push_back(people.NewPerson());
      d.person = int(persons.size()) - 1;
    }
  }
  for (size_t i = bbssup.size(); i > 1; --i) {
    size_t j = size_t(random.Below(int(i)));
    std::swap(bbssup[i - 1], bbssup[j]);
    std::swap(callbacks[i - 1], callbacks[j]);
  }
  for (size_t i = dup.size(); i > 1; --i) {
    size_t j = size_t(random.Below(int(i)));
    std::swap(dup[i - 1], dup[j]);
    std::vector<bool>::swap(whole[i - 1], whole[j]);
  }

  // Then the changes, in the order of the files.
  auto fill = [&](Planted& planted) {
    const PlantedPerson& p = persons[size_t(planted.person)];
    if (planted.copy < 0) {
      planted.fields = FieldsOf(p);
      return p;
    }
    ChangedCopy copy = ChangedCopyOf(p, level, people, random);
    planted.fields = copy.fields;
    planted.changes = copy.changes;
    return copy.person;
  };
  std::string userid_dta, userid_dup, bbssup_txt;
  UserIds ids;
  std::vector<std::string> dta_ids;
  std::unordered_map<int, std::vector<long>> records_of;  // person -> dta
  for (size_t i = 0; i < dta.size(); ++i) {
    fill(dta[i]);
    dta_ids.push_back(ids.Unique(dta[i].fields.name));
    userid_dta += UserIdBytes(dta_ids.back(), dta[i].fields);
    records_of[dta[i].person].push_back(long(i + 1));
  }
  std::vector<std::string> dup_ids;
  for (size_t i = 0; i < dup.size(); ++i) {
    if (whole[i]) {
      long record = records_of[dup[i].person].front();
      userid_dup +=
          userid_dta.substr(size_t(record - 1) * UserIdRecord::kRecordLength,
                            UserIdRecord::kRecordLength);
      dup_ids.push_back(dta_ids[size_t(record - 1)]);
      continue;
    }
    fill(dup[i]);
    dup_ids.push_back(ids.Unique(dup[i].fields.name));
    userid_dup += UserIdBytes(dup_ids.back(), dup[i].fields);
  }
  for (size_t i = 0; i < bbssup.size(); ++i) {
    PlantedPerson p = fill(bbssup[i]);
    bbssup_txt += NewUserBytes(bbssup[i].fields, p, callbacks[i], int(i + 1));
  }

  // The truth: every pair of records of one person the pairing holds.
  Pairs within, defaults, users_pairs;
  std::map<std::pair<long, long>, std::string> changes;
  for (auto& [person, records] : records_of) {
    for (size_t a = 0; a < records.size(); ++a) {
      for (size_t b = 0; b < a; ++b) {
        long n = std::max(records[a], records[b]);
        long o = std::min(records[a], records[b]);
        within.emplace_back(n, o);
        std::string log;
        for (long r : {n, o}) {
          const std::string& c = dta[size_t(r - 1)].changes;
          if (!c.empty()) log += (log.empty() ? "" : ";") + c;
        }
        changes[{n, o}] = log;
      }
    }
  }
  auto truth_of = [&](const std::vector<Planted>& file,
                      const std::vector<std::string>* file_ids, Pairs& pairs) {
    for (size_t i = 0; i < file.size(); ++i) {
      auto found = records_of.find(file[i].person);
      if (found == records_of.end()) continue;
      for (long o : found->second) {
        // The users pairing leaves out a pair with the same user ID.
        if (file_ids && (*file_ids)[i] == dta_ids[size_t(o - 1)]) continue;
        pairs.emplace_back(long(i + 1), o);
        changes[{long(i + 1), o}] = file[i].changes;
      }
    }
  };
  std::map<std::pair<long, long>, std::string> within_changes = changes;
  changes.clear();
  truth_of(bbssup, nullptr, defaults);
  std::map<std::pair<long, long>, std::string> default_changes = changes;
  changes.clear();
  truth_of(dup, &dup_ids, users_pairs);
  for (Pairs* pairs : {&within, &defaults, &users_pairs}) {
    std::sort(pairs->begin(), pairs->end());
  }

  if (!WriteFile(dir + "/bbssup.txt", bbssup_txt) ||
      !WriteFile(dir + "/userid.dta", userid_dta) ||
      !WriteFile(dir + "/userid.dup", userid_dup) ||
      !WriteTruth(dir, "default", defaults, default_changes) ||
      !WriteTruth(dir, "users", users_pairs, changes) ||
      !WriteTruth(dir, "within", within, within_changes)) {
    std::cerr << "plantboard: cannot write into " << dir << ": "
              << WhyNotWritten() << "\n";
    return 1;
  }
  std::cout << "plantboard " << argv[2] << " seed " << seed << ": " << users
            << " users, " << registrations
            << " registrations; true pairs: " << defaults.size() << " default, "
            << users_pairs.size() << " users, " << within.size() << " within\n";
  return 0;
}
