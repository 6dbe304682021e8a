// JournalText: seats and jackpot editions as the journals store them.
#include "server/match/JournalText.h"

#include "net/Json.h"

namespace server::match {

// Turns seats and jackpot editions into JSON text and back. Each writer and its reader share the
// same key names, so a key renamed in one alone would read back as its default. Text that isn't
// the expected list or object yields no seats, or leaves the edition untouched.
std::string SeatsJson(const std::vector<SeatRecord>& seats) {
  net::Json list = net::Json::array();
  for (const SeatRecord& s : seats)
    list.push_back({{"account", s.account}, {"userid", s.userid}, {"name", s.name}, {"client_seed", s.clientSeed}});
  return list.dump();
}

std::vector<SeatRecord> SeatsFrom(const std::string& text) {
  std::vector<SeatRecord> seats;
  net::Json list;
  if (!net::TryParse(text, list) || !list.is_array()) return seats;
  for (const net::Json& s : list) {
    // A missing key falls back to account 0 or empty text, so the seat keeps its place in the
    // list.
    seats.push_back({s.value("account", AccountId{0}), s.value("userid", ""), s.value("name", ""), s.value("client_seed", "")});
  }
  return seats;
}

std::string EditionJson(const JackpotEditionRecord& e) {
  net::Json members = net::Json::array();
  for (const JackpotMemberRecord& m : e.members)
    members.push_back({{"account", m.account}, {"userid", m.userid}, {"name", m.name}, {"scores", m.scores}});
  net::Json data = {{"entry", e.entry},       {"games", e.games},       {"maxMembers", e.maxMembers},
                    {"openedMs", e.openedMs}, {"closesMs", e.closesMs}, {"members", members}};
  return data.dump();
}

void ReadEditionData(const std::string& text, JackpotEditionRecord& e) {
  net::Json data;
  if (!net::TryParse(text, data) || !data.is_object()) return;
  // Missing fields become zero here, replacing whatever `e` held before.
  e.entry = data.value("entry", Paisa{0});
  e.games = data.value("games", 0);
  e.maxMembers = data.value("maxMembers", 0);
  e.openedMs = data.value("openedMs", std::int64_t{0});
  e.closesMs = data.value("closesMs", std::int64_t{0});
  for (const net::Json& m : data.value("members", net::Json::array())) {
    JackpotMemberRecord member{m.value("account", AccountId{0}), m.value("userid", ""), m.value("name", ""), {}};
    for (const net::Json& s : m.value("scores", net::Json::array())) member.scores.push_back(s.get<int>());
    // Members are appended, not replaced, so `e` should arrive with an empty list or they would
    // appear twice.
    e.members.push_back(std::move(member));
  }
}

}  // namespace server::match
