// plantboard: writes a made-up board with duplicates and look-alikes
// planted in it and the truth beside it, to measure how well duplicates are
// found, ranked and told apart from other people.
//
//   plantboard DIR MIX [SEED [USERS [REGISTRATIONS]]]
//
// MIX names the population and its events (bench/plant_mix.h: light,
// heavy, realistic, movers, lookalikes). Defaults: seed 1, 30000 users,
// 1500 registrations (and as many records in userid.dup). The same
// arguments always give the same bytes.
//
// Writes into DIR, in the layouts of common/new_user_record.h and
// common/user_id_record.h:
//
//   userid.dta   USERS records: people, some drawn beside an earlier one
//                as a household member, twin, father or son of one name, or
//                namesake; and the mix's share of later records of people
//                already there (one to three a person), at random places
//   bbssup.txt   REGISTRATIONS records: the mix's share of existing users
//                registering again (some of them users with several
//                records), look-alikes of existing users, the rest new
//   userid.dup   REGISTRATIONS records: existing users again (and so under
//                another user ID), 20% existing users' records copied whole
//                (the same ID: no pair of the users pairing), look-alikes,
//                the rest new
//
// and for each pairing, record numbers counted from 1 in their own file:
//
//   truth_PAIRING.csv  new_record,old_record: the true pairs, sorted
//                (default: bbssup.txt, userid.dta; users: userid.dup,
//                userid.dta; within: userid.dta with new > old)
//   pairs_PAIRING.csv  new_record,old_record,truth,kind,several,changes:
//                each true pair (truth "same", kind the life events of its
//                later records joined by '+', several "yes" where the
//                person has more than two records in the pairing's files)
//                and each pair of look-alikes (truth "different", kind
//                household, twin, junior-senior or namesake), with the
//                changes that were made ("name:nickname;phone:blank")
//
// The user ID is the name as typed, cut to 29 bytes; in a user-ID file a
// name already taken gets " 2", " 3", ... (as the board does), which is not
// counted as a change. The user-ID record's unnamed fields at offsets 29
// and 95 hold what a registration's mail lines 2 and 4 do: the city and
// state and the zip code, or the full name and the town with the zip code;
// phone4 holds the last four digits of the phone. A registration's phone
// is typed in `phone`, again (or "SAME", or with a note such as " AFTER 6
// PM", or not at all) in `voice_phone`, and for about half of the callers
// the caller ID's digits of that number are in `cid_phone`.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bench/board_files.h"
#include "bench/board_random.h"
#include "bench/plant_changes.h"
#include "bench/plant_mix.h"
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
  int person = -1;     // index into the people
  bool later = false;  // a later record of the person, after an event
  PlantedFields fields;
  std::string event;    // of a later record
  std::string changes;  // of a later record
};

// Who a person was drawn beside, and as what.
struct Link {
  int of = -1;
  LookAlike kind = LookAlike::kNone;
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
  bool referred = false;
};

Callback DrawCallback(Random& random) {
  Callback c;
  c.voice = random.Weighted({55, 20, 10, 15});
  c.note = random.Below(int(std::size(kVoiceNotes)));
  c.caller_id = random.Chance(0.45);
  c.sys_type = random.Below(int(std::size(kSysTypes)));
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
  Put(record, R::kSex, p.female ? "F" : "M");
  Put(record, R::kReferredBy, c.referred ? "A FRIEND" : "");
  return record;
}

// A pair of records of one pairing, labelled.
struct LabelledPair {
  long new_record = 0, old_record = 0;
  bool same = false;
  std::string kind, several, changes;
  bool operator<(const LabelledPair& o) const {
    return std::tie(new_record, old_record) <
           std::tie(o.new_record, o.old_record);
  }
};

// The life events of a pair's later records, joined by '+'.
std::string EventsOf(const Planted& a, const Planted& b) {
  std::set<std::string> events;
  for (const Planted* r : {&a, &b}) {
    if (!r->event.empty()) events.insert(r->event);
  }
  std::string text;
  for (const std::string& e : events) text += (text.empty() ? "" : "+") + e;
  return text;
}

std::string Joined(const std::string& a, const std::string& b) {
  return a.empty() ? b : b.empty() ? a : a + ";" + b;
}

bool WritePairs(const std::string& dir, std::string_view pairing,
                std::vector<LabelledPair>& pairs) {
  std::sort(pairs.begin(), pairs.end());
  std::string truth = "new_record,old_record\n";
  std::string labels = "new_record,old_record,truth,kind,several,changes\n";
  for (const LabelledPair& p : pairs) {
    std::string row =
        std::to_string(p.new_record) + "," + std::to_string(p.old_record);
    if (p.same) truth += row + "\n";
    labels += row + "," + (p.same ? "same" : "different") + "," + p.kind + "," +
              p.several + "," + p.changes + "\n";
  }
  std::string name(pairing);
  return WriteFile(dir + "/truth_" + name + ".csv", truth) &&
         WriteFile(dir + "/pairs_" + name + ".csv", labels);
}

int WeightedIndex(const double* weights, int n, Random& random) {
  double total = 0;
  for (int i = 0; i < n; ++i) total += weights[i];
  double x = random.Unit() * total;
  for (int i = 0; i < n; ++i) {
    if (x < weights[i]) return i;
    x -= weights[i];
  }
  return n - 1;
}

// The people of one board, who each record is, and the records' bytes.
class PlantedBoard {
 public:
  PlantedBoard(const Mix& mix, long seed)
      : mix_(mix),
        random_(uint64_t(seed) * 0x2545f4914f6cdd1dULL + 1996),
        people_(random_, mix.full_name_lines) {}

  // Who every record is; false when there are too few users for the
  // registrations.
  bool Plan(long users, long registrations);
  // The records' fields, then the files' bytes.
  void Fill();
  bool Write(const std::string& dir) const;
  std::vector<LabelledPair> Pairs(std::string_view pairing) const;

 private:
  int LookAlikeOf(int base, LookAlike kind);
  LookAlike DrawLookAlike(bool any);
  int Take();
  void PlanNew(std::vector<Planted>& file, long count, bool with_whole);
  void FillRecord(Planted& planted);
  void TruePairs(std::string_view pairing,
                 std::vector<LabelledPair>& pairs) const;
  void LookAlikePairs(std::string_view pairing,
                      std::vector<LabelledPair>& pairs) const;
  std::vector<std::pair<int, LookAlike>> Related(int person) const;

  const Mix& mix_;
  Random random_;
  People people_;
  std::vector<PlantedPerson> persons_;
  std::vector<Link> links_;
  long originals_ = 0;
  std::vector<int> order_;  // the originals, those taken first
  size_t taken_ = 0;
  std::vector<int> several_;  // originals with later records
  std::vector<char> back_;    // of several_: registered again already
  std::vector<Planted> dta_, bbssup_, dup_;
  std::vector<bool> whole_;
  std::vector<Callback> callbacks_;
  // After Fill: the records of userid.dta of each person, the IDs, the
  // people of each household, and who was drawn beside each person.
  std::vector<std::vector<long>> records_of_;
  std::vector<std::string> dta_ids_, dup_ids_;
  std::unordered_map<int, std::vector<int>> households_;
  std::unordered_map<int, std::vector<int>> linked_by_;
  std::string userid_dta_, userid_dup_, bbssup_txt_;
};

LookAlike PlantedBoard::DrawLookAlike(bool any) {
  double weights[] = {mix_.household, mix_.twin, mix_.junior_senior,
                      mix_.namesake};
  double x = random_.Unit();
  if (any) x *= weights[0] + weights[1] + weights[2] + weights[3];
  for (int i = 0; i < 4; ++i) {
    if (x < weights[i]) return LookAlike(i + 1);
    x -= weights[i];
  }
  return LookAlike::kNone;
}

int PlantedBoard::LookAlikeOf(int base, LookAlike kind) {
  const PlantedPerson& b = persons_[size_t(base)];
  // A handle has no twin and no junior, a woman no junior, a junior no
  // second one.
  if ((kind == LookAlike::kTwin && b.family.empty()) ||
      (kind == LookAlike::kJuniorSenior &&
       (b.family.empty() || b.female || !b.generation.empty()))) {
    kind = LookAlike::kHousehold;
  }
  PlantedPerson r;
  switch (kind) {
    case LookAlike::kTwin:
      r = people_.Twin(persons_[size_t(base)]);
      break;
    case LookAlike::kJuniorSenior:
      r = people_.JuniorOrSenior(persons_[size_t(base)]);
      break;
    case LookAlike::kNamesake:
      // Mostly of a common name: a namesake of a rare one is rare.
      for (int i = 0; i < 8 && !persons_[size_t(base)].common_family; ++i) {
        base = random_.Below(int(originals_ ? originals_ : persons_.size()));
      }
      r = people_.Namesake(persons_[size_t(base)]);
      break;
    default:
      r = people_.Relative(persons_[size_t(base)]);
      break;
  }
  persons_.push_back(r);
  links_.push_back({base, kind});
  return int(persons_.size()) - 1;
}

int PlantedBoard::Take() {
  size_t j = taken_ + size_t(random_.Below(int(order_.size() - taken_)));
  std::swap(order_[taken_], order_[j]);
  return order_[taken_++];
}

bool PlantedBoard::Plan(long users, long registrations) {
  long later = long(double(users) * mix_.later_records + 0.5);
  originals_ = users - later;
  persons_.reserve(size_t(users + 2 * registrations));
  for (long i = 0; i < originals_; ++i) {
    LookAlike kind = i > 0 ? DrawLookAlike(false) : LookAlike::kNone;
    if (kind == LookAlike::kNone) {
      persons_.push_back(people_.NewPerson());
      links_.push_back({});
    } else {
      LookAlikeOf(random_.Below(int(i)), kind);
    }
  }
  originals_ = long(persons_.size());
  order_.resize(size_t(originals_));
  for (size_t i = 0; i < order_.size(); ++i) order_[i] = int(i);
  long returning = long(double(registrations) * mix_.returning);
  if (later + 2 * returning + registrations / 5 > originals_ / 2) return false;

  // userid.dta: the originals, then the later records, shuffled.
  dta_.resize(size_t(users));
  for (long i = 0; i < originals_; ++i) dta_[size_t(i)].person = int(i);
  for (long i = originals_; i < users;) {
    int person = Take();
    several_.push_back(person);
    int extra = 1 + WeightedIndex(mix_.extra_records, 3, random_);
    for (int e = 0; e < extra && i < users; ++e, ++i) {
      dta_[size_t(i)].person = person;
      dta_[size_t(i)].later = true;
    }
  }
  back_.assign(several_.size(), 0);
  for (size_t i = dta_.size() - 1; i > 0; --i) {
    std::swap(dta_[i], dta_[size_t(random_.Below(int(i + 1)))]);
  }
  PlanNew(bbssup_, registrations, false);
  for (long i = 0; i < registrations; ++i) {
    callbacks_.push_back(DrawCallback(random_));
  }
  PlanNew(dup_, registrations, true);
  return true;
}

// A file of new records: existing users back again (some of them among
// those with several records), with userid.dup's whole copies, look-alikes
// of existing users, new people; shuffled.
void PlantedBoard::PlanNew(std::vector<Planted>& file, long count,
                           bool with_whole) {
  long returning = long(double(count) * mix_.returning);
  long whole = with_whole ? count / 5 : 0;
  long look_alikes = long(double(count) * mix_.look_alikes);
  file.assign(size_t(count), Planted());
  std::vector<bool> whole_copy(size_t(count), false);
  for (long i = 0; i < count; ++i) {
    Planted& r = file[size_t(i)];
    if (i < returning) {
      r.later = true;
      r.person = -1;
      if (!several_.empty() && random_.Chance(mix_.returning_several)) {
        size_t k = size_t(random_.Below(int(several_.size())));
        if (!back_[k]) {
          back_[k] = 1;
          r.person = several_[k];
        }
      }
      if (r.person < 0) r.person = Take();
    } else if (i < returning + whole) {
      r.person = Take();
      whole_copy[size_t(i)] = true;
    } else if (i < returning + whole + look_alikes) {
      r.person =
          LookAlikeOf(random_.Below(int(originals_)), DrawLookAlike(true));
    } else {
      persons_.push_back(people_.NewPerson());
      links_.push_back({});
      r.person = int(persons_.size()) - 1;
    }
  }
  for (size_t i = file.size(); i > 1; --i) {
    size_t j = size_t(random_.Below(int(i)));
    std::swap(file[i - 1], file[j]);
    std::vector<bool>::swap(whole_copy[i - 1], whole_copy[j]);
  }
  if (with_whole) whole_ = whole_copy;
}

void PlantedBoard::FillRecord(Planted& planted) {
  const PlantedPerson& p = persons_[size_t(planted.person)];
  if (!planted.later) {
    planted.fields = FieldsOf(p);
    return;
  }
  CopyNoise noise{mix_.extra_blank, mix_.extra_slips};
  ChangedCopy copy;
  Event event;
  do {
    event = Event(WeightedIndex(mix_.events, kEventCount, random_));
  } while (!ChangedCopyOf(p, event, noise, people_, random_, copy));
  planted.fields = copy.fields;
  planted.event = EventName(event);
  planted.changes = copy.changes;
}

void PlantedBoard::Fill() {
  UserIds ids;
  records_of_.assign(persons_.size(), {});
  for (size_t i = 0; i < dta_.size(); ++i) {
    FillRecord(dta_[i]);
    dta_ids_.push_back(ids.Unique(dta_[i].fields.name));
    userid_dta_ += UserIdBytes(dta_ids_.back(), dta_[i].fields);
    records_of_[size_t(dta_[i].person)].push_back(long(i + 1));
  }
  for (size_t i = 0; i < dup_.size(); ++i) {
    if (whole_[i]) {
      long record = records_of_[size_t(dup_[i].person)].front();
      userid_dup_ +=
          userid_dta_.substr(size_t(record - 1) * UserIdRecord::kRecordLength,
                             UserIdRecord::kRecordLength);
      dup_ids_.push_back(dta_ids_[size_t(record - 1)]);
      continue;
    }
    FillRecord(dup_[i]);
    dup_ids_.push_back(ids.Unique(dup_[i].fields.name));
    userid_dup_ += UserIdBytes(dup_ids_.back(), dup_[i].fields);
  }
  for (size_t i = 0; i < bbssup_.size(); ++i) {
    FillRecord(bbssup_[i]);
    bbssup_txt_ +=
        NewUserBytes(bbssup_[i].fields, persons_[size_t(bbssup_[i].person)],
                     callbacks_[i], int(i + 1));
  }
  for (size_t a = 0; a < persons_.size(); ++a) {
    if (records_of_[a].empty()) continue;
    households_[persons_[a].household].push_back(int(a));
    if (links_[a].of >= 0) linked_by_[links_[a].of].push_back(int(a));
  }
}

bool PlantedBoard::Write(const std::string& dir) const {
  return WriteFile(dir + "/bbssup.txt", bbssup_txt_) &&
         WriteFile(dir + "/userid.dta", userid_dta_) &&
         WriteFile(dir + "/userid.dup", userid_dup_);
}

// The people with records in userid.dta that `person` may be taken for,
// and as what.
std::vector<std::pair<int, LookAlike>> PlantedBoard::Related(int person) const {
  std::set<int> others;
  auto household = households_.find(persons_[size_t(person)].household);
  if (household != households_.end()) {
    others.insert(household->second.begin(), household->second.end());
  }
  int of = links_[size_t(person)].of;
  if (of >= 0 && !records_of_[size_t(of)].empty()) others.insert(of);
  auto linked = linked_by_.find(person);
  if (linked != linked_by_.end()) {
    others.insert(linked->second.begin(), linked->second.end());
  }
  others.erase(person);
  std::vector<std::pair<int, LookAlike>> related;
  for (int b : others) {
    LookAlike kind = LookAlike::kNone;
    if (links_[size_t(person)].of == b) {
      kind = links_[size_t(person)].kind;
    } else if (links_[size_t(b)].of == person) {
      kind = links_[size_t(b)].kind;
    } else if (persons_[size_t(b)].household ==
               persons_[size_t(person)].household) {
      kind = LookAlike::kHousehold;
    }
    if (kind != LookAlike::kNone) related.emplace_back(b, kind);
  }
  return related;
}

void PlantedBoard::TruePairs(std::string_view pairing,
                             std::vector<LabelledPair>& pairs) const {
  if (pairing == "within") {
    for (const std::vector<long>& records : records_of_) {
      for (size_t a = 0; a < records.size(); ++a) {
        for (size_t b = 0; b < a; ++b) {
          const Planted& n = dta_[size_t(std::max(records[a], records[b]) - 1)];
          const Planted& o = dta_[size_t(std::min(records[a], records[b]) - 1)];
          pairs.push_back({std::max(records[a], records[b]),
                           std::min(records[a], records[b]), true,
                           EventsOf(n, o), records.size() > 2 ? "yes" : "no",
                           Joined(n.changes, o.changes)});
        }
      }
    }
    return;
  }
  bool users = pairing == "users";
  const std::vector<Planted>& file = users ? dup_ : bbssup_;
  for (size_t i = 0; i < file.size(); ++i) {
    const std::vector<long>& records = records_of_[size_t(file[i].person)];
    for (long o : records) {
      // The users pairing leaves out a pair with the same user ID.
      if (users && dup_ids_[i] == dta_ids_[size_t(o - 1)]) continue;
      const Planted& old = dta_[size_t(o - 1)];
      pairs.push_back({long(i + 1), o, true, EventsOf(file[i], old),
                       records.size() > 1 ? "yes" : "no",
                       Joined(file[i].changes, old.changes)});
    }
  }
}

void PlantedBoard::LookAlikePairs(std::string_view pairing,
                                  std::vector<LabelledPair>& pairs) const {
  bool within = pairing == "within";
  const std::vector<Planted>& file = within               ? dta_
                                     : pairing == "users" ? dup_
                                                          : bbssup_;
  for (size_t i = 0; i < file.size(); ++i) {
    long n = long(i + 1);
    for (auto [b, kind] : Related(file[i].person)) {
      for (long o : records_of_[size_t(b)]) {
        if (within && o >= n) continue;
        pairs.push_back({n, o, false, LookAlikeName(kind), "-", ""});
      }
    }
  }
}

std::vector<LabelledPair> PlantedBoard::Pairs(std::string_view pairing) const {
  std::vector<LabelledPair> pairs;
  TruePairs(pairing, pairs);
  LookAlikePairs(pairing, pairs);
  return pairs;
}

}  // namespace
}  // namespace bbs

int main(int argc, char** argv) {
  using namespace bbs;
  const Mix* mix = argc >= 3 ? MixNamed(argv[2]) : nullptr;
  if (argc < 3 || argc > 6 || !mix) {
    std::cerr << "usage: plantboard DIR " << MixNames()
              << " [SEED [USERS [REGISTRATIONS]]]\n";
    return 2;
  }
  std::string dir = argv[1];
  long seed = CountArgument("plantboard", argc, argv, 3, 1);
  long users = CountArgument("plantboard", argc, argv, 4, 30000);
  long registrations = CountArgument("plantboard", argc, argv, 5, 1500);
  if (users < 100) {
    std::cerr << "plantboard: at least 100 users\n";
    return 2;
  }
  PlantedBoard board(*mix, seed);
  if (!board.Plan(users, registrations)) {
    std::cerr << "plantboard: too many registrations for the users\n";
    return 2;
  }
  board.Fill();
  if (!board.Write(dir)) {
    std::cerr << "plantboard: cannot write into " << dir << ": "
              << WhyNotWritten() << "\n";
    return 1;
  }
  std::cout << "plantboard " << mix->name << " seed " << seed << ": " << users
            << " users, " << registrations << " registrations; true pairs /"
            << " look-alike pairs:";
  for (std::string_view pairing : {"default", "users", "within"}) {
    std::vector<LabelledPair> pairs = board.Pairs(pairing);
    long same = 0;
    for (const LabelledPair& p : pairs) same += p.same;
    if (!WritePairs(dir, pairing, pairs)) {
      std::cerr << "plantboard: cannot write into " << dir << ": "
                << WhyNotWritten() << "\n";
      return 1;
    }
    std::cout << " " << pairing << " " << same << " / "
              << long(pairs.size()) - same;
  }
  std::cout << "\n";
  return 0;
}
