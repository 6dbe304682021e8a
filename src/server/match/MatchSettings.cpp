// Defaults, parsing and checks of the match settings.
#include "server/match/MatchSettings.h"

#include <cmath>
#include <functional>
#include <map>
#include <numeric>

namespace server::match {

namespace {

// Builds the match settings in two ways: from built-in defaults, or from JSON laid over a base the
// caller passes in. Parsing is driven by tables of key and reader, where a reader checks one
// value, converts it (seconds to milliseconds, rupees to paisa) and stores it in its field. The
// first refusal ends the parse, with a message that carries the path of the key. Readers see one
// value at a time, so rules that span several fields, such as prizes against entry fees, are
// checked afterwards on the complete settings.
constexpr std::int64_t kDefaultOrigin = 1'704'067'200;  // 2024-01-01 00:00 UTC

Paisa Rupees(std::int64_t rupees) { return rupees * kPaisaPerRupee; }

// The entry is given in rupees and converted here, while the prizes must already be in paisa;
// callers wrap them in Rupees themselves.
TableConfig Table(std::int64_t id, std::string title, int seats, int winners, std::int64_t entry,
                  std::vector<Paisa> prizes, std::int64_t interval) {
  TableConfig t;
  t.id = id;
  t.title = std::move(title);
  t.seats = seats;
  t.winnersCode = winners;
  t.entry = Rupees(entry);
  t.prizes = std::move(prizes);
  t.intervalSeconds = interval;
  t.originSeconds = kDefaultOrigin;
  return t;
}

// Reads one JSON value into a setting; a refusal names the key.
using Reader = std::function<Status(const net::Json& value, const std::string& key)>;

// Hides Status::Refuse behind a form that puts the key first, giving messages such as
// "tables[0].seats: a whole number from 2 to 4".
Status Refuse(const std::string& key, const std::string& why) { return Status::Refuse(key + ": " + why); }

// Takes seconds, fractions allowed, and stores milliseconds: 1.5 becomes 1500. The cap of one year
// is checked before the conversion, so the rounded value fits easily.
Status ReadMs(const net::Json& v, const std::string& key, std::int64_t& out) {
  if (!v.is_number() || v.get<double>() <= 0 || v.get<double>() > 86400.0 * 365)
    return Refuse(key, "a positive number of seconds");
  out = static_cast<std::int64_t>(std::llround(v.get<double>() * 1000.0));
  // A tiny positive number can still round to nothing: 0.0004 seconds gives 0 ms and is refused,
  // since later checks need every duration above 0.
  return out > 0 ? Status::Ok() : Refuse(key, "too short");
}

// Both bounds are inclusive. The range is checked on the 64-bit value before it is narrowed to
// int, and out is left alone on refusal.
Status ReadInt(const net::Json& v, const std::string& key, int lo, int hi, int& out) {
  if (!v.is_number_integer() || v.get<std::int64_t>() < lo || v.get<std::int64_t>() > hi)
    return Refuse(key, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  out = static_cast<int>(v.get<std::int64_t>());
  return Status::Ok();
}

// The same check as ReadInt without the narrowing, for ids and spans of seconds.
Status ReadInt64(const net::Json& v, const std::string& key, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
  if (!v.is_number_integer() || v.get<std::int64_t>() < lo || v.get<std::int64_t>() > hi)
    return Refuse(key, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
  out = v.get<std::int64_t>();
  return Status::Ok();
}

// Rupees as a JSON number (at most two decimals) or as decimal text.
Status ReadAmount(const net::Json& v, const std::string& key, Paisa& out) {
  // Stays empty when the value has the wrong type, is negative, is too large or has too many
  // decimals, so one refusal below covers all these cases.
  std::optional<Paisa> amount;
  if (v.is_string()) {
    amount = ParseRupees(v.get<std::string>());
  } else if (v.is_number() && v.get<double>() >= 0) {
    double paisa = v.get<double>() * kPaisaPerRupee;
    // Binary fractions are seldom exact, so the product may miss a whole paisa by a hair: 0.29
    // times 100 gives just under 29 and is accepted as 29. A third decimal leaves a far larger
    // gap: 1.005 gives about 100.5 and is refused.
    if (std::fabs(paisa - std::round(paisa)) < 1e-6 && paisa <= static_cast<double>(kMaxAmount))
      amount = static_cast<Paisa>(std::llround(paisa));
  }
  if (!amount) return Refuse(key, "an amount in rupees with at most two decimals");
  out = *amount;
  return Status::Ok();
}

// The limit counts bytes of the string, so text outside ASCII reaches it with fewer visible
// characters.
Status ReadText(const net::Json& v, const std::string& key, std::string& out) {
  if (!v.is_string() || v.get<std::string>().size() > 100) return Refuse(key, "text of at most 100 characters");
  out = v.get<std::string>();
  return Status::Ok();
}

Status ReadMode(const net::Json& v, const std::string& key, rules::GameMode& out) {
  // A value that is not a string becomes empty text, matches no mode and ends in the same refusal
  // as an unknown name.
  std::string text = v.is_string() ? v.get<std::string>() : "";
  if (text == "classic") out = rules::GameMode::classic;
  else if (text == "quick") out = rules::GameMode::quick;
  else if (text == "arrow") out = rules::GameMode::arrow;
  else return Refuse(key, "\"classic\", \"quick\" or \"arrow\"");
  return Status::Ok();
}

Status ReadAmounts(const net::Json& v, const std::string& key, std::vector<Paisa>& out) {
  if (!v.is_array() || v.size() > 64) return Refuse(key, "an array of amounts");
  // The configured list replaces the old one instead of adding to it. If a later element is
  // refused, out is left partly filled, so callers must discard it on failure.
  out.clear();
  for (std::size_t i = 0; i < v.size(); ++i) {
    Paisa amount = 0;
    // The index goes into the key, so a bad second prize of the first table is reported as
    // tables[0].prizes[1].
    if (Status s = ReadAmount(v[i], key + "[" + std::to_string(i) + "]", amount); !s) return s;
    out.push_back(amount);
  }
  return Status::Ok();
}

// Applies every key of `object` through `readers`; an unknown key is refused.
Status ReadObject(const net::Json& object, const std::string& where, const std::map<std::string, Reader>& readers) {
  if (!object.is_object()) return Status::Refuse(where + ": an object");
  for (const auto& [key, value] : object.items()) {
    auto it = readers.find(key);
    // The top level passes an empty where, which keeps its keys free of a leading dot.
    std::string name = where.empty() ? key : where + "." + key;
    if (it == readers.end()) return Status::Refuse("unknown key " + name);
    // Stops at the first refusal; keys handled before it have already been written to their
    // fields.
    if (Status s = it->second(value, name); !s) return s;
  }
  return Status::Ok();
}

// Sets the origin first, so a table that leaves out origin_seconds gets the default one. The
// ranges here are only a first sieve: three seats pass the reader and are refused later by
// ValidateTable.
Status ReadTable(const net::Json& v, const std::string& where, TableConfig& t) {
  t.originSeconds = kDefaultOrigin;
  return ReadObject(v, where, {
      {"id", [&](const net::Json& x, const std::string& k) { return ReadInt64(x, k, 1, 1'000'000'000, t.id); }},
      {"title", [&](const net::Json& x, const std::string& k) { return ReadText(x, k, t.title); }},
      {"seats", [&](const net::Json& x, const std::string& k) { return ReadInt(x, k, 2, 4, t.seats); }},
      {"winners", [&](const net::Json& x, const std::string& k) { return ReadInt(x, k, 0, 3, t.winnersCode); }},
      {"entry", [&](const net::Json& x, const std::string& k) { return ReadAmount(x, k, t.entry); }},
      {"prizes", [&](const net::Json& x, const std::string& k) { return ReadAmounts(x, k, t.prizes); }},
      {"interval_seconds", [&](const net::Json& x, const std::string& k) { return ReadInt64(x, k, 10, 86400 * 7, t.intervalSeconds); }},
      {"origin_seconds", [&](const net::Json& x, const std::string& k) { return ReadInt64(x, k, 0, 4'102'444'800, t.originSeconds); }},
      {"mode", [&](const net::Json& x, const std::string& k) { return ReadMode(x, k, t.mode); }},
  });
}

// Each reader writes straight into j, so a key that is absent leaves that field as the caller
// constructed it.
Status ReadJackpot(const net::Json& v, const std::string& where, JackpotConfig& j) {
  return ReadObject(v, where, {
      {"id", [&](const net::Json& x, const std::string& k) { return ReadInt64(x, k, 1, 1'000'000'000, j.id); }},
      {"entry", [&](const net::Json& x, const std::string& k) { return ReadAmount(x, k, j.entry); }},
      {"games", [&](const net::Json& x, const std::string& k) { return ReadInt(x, k, 1, 100, j.games); }},
      {"members", [&](const net::Json& x, const std::string& k) { return ReadInt(x, k, 2, 1000, j.maxMembers); }},
      {"duration_seconds", [&](const net::Json& x, const std::string& k) { return ReadInt64(x, k, 60, 86400 * 365, j.durationSeconds); }},
  });
}

// Reads an array of objects through a plain function, so ReadTable and ReadJackpot both fit. As
// with ReadAmounts, the array replaces the whole list: naming one table in the settings removes
// all the default ones.
template <class T>
Status ReadList(const net::Json& v, const std::string& key, std::vector<T>& out,
                Status (*one)(const net::Json&, const std::string&, T&)) {
  if (!v.is_array() || v.size() > 1000) return Refuse(key, "an array");
  out.clear();
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A fresh item for each element, so nothing carries over from the element before it.
    T item;
    if (Status s = one(v[i], key + "[" + std::to_string(i) + "]", item); !s) return s;
    out.push_back(std::move(item));
  }
  return Status::Ok();
}

// Holds the rules that tie a table's fields together, and names the table by id in each refusal.
Status ValidateTable(const TableConfig& t) {
  std::string name = "table " + std::to_string(t.id);
  if (t.seats != 2 && t.seats != 4) return Status::Refuse(name + ": seats must be 2 or 4");
  if (t.entry <= 0 || t.entry % kPaisaPerRupee != 0) return Status::Refuse(name + ": entry must be whole rupees above 0");
  // One prize for a two-seat table, three for a four-seat one. Places that win nothing are still
  // listed as 0, as in the default table with prizes 72, 0, 0.
  std::size_t places = t.seats == 2 ? 1 : 3;
  if (t.prizes.size() != places)
    return Status::Refuse(name + ": " + std::to_string(places) + " prizes expected");
  Paisa total = std::accumulate(t.prizes.begin(), t.prizes.end(), Paisa{0});
  // Prizes may at most equal the fees of a full table. Four seats at 20 rupees pay in 80, so
  // prizes of 72 pass and 81 would be refused.
  if (total > t.entry * t.seats) return Status::Refuse(name + ": prizes exceed what the seats pay in");
  if (t.seats == 2 && t.winnersCode != 0) return Status::Refuse(name + ": a two-seat table has winners 0");
  if (t.seats == 4 && t.winnersCode == 0) return Status::Refuse(name + ": a four-seat table has winners 1 to 3");
  if (t.intervalSeconds <= 0) return Status::Refuse(name + ": interval must be positive");
  return Status::Ok();
}

}  // namespace

MatchSettings DefaultMatchSettings() {
  MatchSettings s;
  // Sixteen prices in paisa, not rupees: 150 is one and a half rupees.
  s.emojiPrices.assign(16, 150);
  s.tables = {
      Table(1, "Classic 1 vs 1", 2, 0, 10, {Rupees(18)}, 120),
      Table(2, "Classic 1 vs 1 Pro", 2, 0, 50, {Rupees(90)}, 300),
      Table(3, "Four Players, One Winner", 4, 1, 20, {Rupees(72), 0, 0}, 300),
      Table(4, "Four Players, Two Winners", 4, 2, 50, {Rupees(110), Rupees(70), 0}, 300),
      Table(5, "Four Players, Three Winners", 4, 3, 100, {Rupees(200), Rupees(100), Rupees(60)}, 600),
  };
  JackpotConfig jackpot;
  jackpot.id = 1;
  jackpot.entry = Rupees(20);
  jackpot.games = 5;
  jackpot.maxMembers = 5;
  // Fields not set above, such as the duration, keep the defaults of JackpotConfig.
  s.jackpots = {jackpot};
  return s;
}

// The base is taken by value and edited in place, so keys missing from the JSON keep the base's
// values and a refused parse leaves the caller's settings untouched.
Result<MatchSettings> ParseMatchSettings(const net::Json& json, MatchSettings base) {
  MatchSettings& s = base;
  MatchTimings& t = s.timings;
  // Makes a reader for one duration field. The inner lambda refers to the setting itself, not to a
  // local of the outer one, so it stays usable after ms returns.
  auto ms = [](std::int64_t& field) {
    return [&field](const net::Json& x, const std::string& k) { return ReadMs(x, k, field); };
  };
  Status status = ReadObject(json, "", {
      {"turn_seconds", ms(t.turnMs)},
      {"turn_grace_seconds", ms(t.turnGraceMs)},
      {"timer_update_seconds", ms(t.timerUpdateMs)},
      {"reconnect_seconds", ms(t.reconnectMs)},
      {"start_grace_seconds", ms(t.startGraceMs)},
      {"join_cutoff_seconds", ms(t.joinCutoffMs)},
      {"empty_room_seconds", ms(t.emptyRoomMs)},
      {"classic_play_seconds", ms(t.classicPlayMs)},
      {"quick_play_seconds", ms(t.quickPlayMs)},
      {"private_play_seconds", ms(t.privatePlayMs)},
      {"jackpot_play_seconds", ms(t.jackpotPlayMs)},
      {"commission", [&](const net::Json& x, const std::string& k) { return ReadInt(x, k, 0, 100, s.commission); }},
      {"killpoint", [&](const net::Json& x, const std::string& k) { return ReadInt(x, k, 0, 1000, s.killPoint); }},
      {"homepoint", [&](const net::Json& x, const std::string& k) { return ReadInt(x, k, 0, 1000, s.homePoint); }},
      {"private_entry_min", [&](const net::Json& x, const std::string& k) { return ReadAmount(x, k, s.minPrivateEntry); }},
      {"private_entry_max", [&](const net::Json& x, const std::string& k) { return ReadAmount(x, k, s.maxPrivateEntry); }},
      {"emoji_prices", [&](const net::Json& x, const std::string& k) { return ReadAmounts(x, k, s.emojiPrices); }},
      {"tables", [&](const net::Json& x, const std::string& k) { return ReadList(x, k, s.tables, &ReadTable); }},
      {"jackpots", [&](const net::Json& x, const std::string& k) { return ReadList(x, k, s.jackpots, &ReadJackpot); }},
      {"events_per_second", [&](const net::Json& x, const std::string& k) { return ReadInt(x, k, 1, 10000, s.eventsPerSecond); }},
      {"event_burst", [&](const net::Json& x, const std::string& k) { return ReadInt(x, k, 1, 100000, s.eventBurst); }},
      {"chat_gap_seconds", ms(s.chatGapMs)},
  });
  if (!status) return status;
  // Runs on the merged result, because a single key can break a rule together with a value from
  // the base: a new private_entry_min may exceed the maximum already there.
  if (Status valid = ValidateMatchSettings(s); !valid) return valid;
  return s;
}

// Takes finished settings, so it can also check ones that were built in code and never went
// through the readers. It reports the first broken rule only.
Status ValidateMatchSettings(const MatchSettings& s) {
  const MatchTimings& t = s.timings;
  for (std::int64_t v : {t.turnMs, t.turnGraceMs, t.timerUpdateMs, t.reconnectMs, t.startGraceMs, t.joinCutoffMs,
                         t.emptyRoomMs, t.classicPlayMs, t.quickPlayMs, t.privatePlayMs, t.jackpotPlayMs}) {
    if (v <= 0) return Status::Refuse("every duration must be positive");
  }
  if (s.minPrivateEntry <= 0 || s.minPrivateEntry > s.maxPrivateEntry)
    return Status::Refuse("private_entry_min must be above 0 and not above private_entry_max");
  // Counts how often each id occurs; tables and jackpots are counted apart, so a table and a
  // jackpot may share an id.
  std::map<std::int64_t, int> tableIds, jackpotIds;
  for (const TableConfig& table : s.tables) {
    if (Status v = ValidateTable(table); !v) return v;
    if (++tableIds[table.id] > 1) return Status::Refuse("table id " + std::to_string(table.id) + " used twice");
  }
  for (const JackpotConfig& j : s.jackpots) {
    if (j.entry <= 0 || j.entry % kPaisaPerRupee != 0)
      return Status::Refuse("jackpot " + std::to_string(j.id) + ": entry must be whole rupees above 0");
    if (++jackpotIds[j.id] > 1) return Status::Refuse("jackpot id " + std::to_string(j.id) + " used twice");
  }
  return Status::Ok();
}

}  // namespace server::match
