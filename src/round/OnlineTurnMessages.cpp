// OnlineTurnMessages: readers of the server's turn, presence and reconnection messages.
#include "round/OnlineTurnMessages.h"

#include <charconv>

#include "appstate/Global.h"

namespace online {

namespace {

// Every evt["..."] lookup in these readers sits behind this check, because indexing a const JSON
// object by an absent key is undefined rather than null. A key holding null still counts as
// present.
bool Has(const net::Json& evt, const char* key) { return evt.is_object() && evt.contains(key); }

std::string Text(const net::Json& evt, const char* key) { return net::JsonToString(evt, key); }

int TextInt(const net::Json& evt, const char* key) { return Global::ParseInt(Text(evt, key)); }

// Both ends are allowed and the value comes back unchanged, so a reader can check and assign in
// one expression. The thrown text carries the field name, the value and the bounds.
int InRange(int value, int lo, int hi, const char* what) {
  if (value < lo || value > hi)
    throw net::PayloadError(std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(lo) +
                            ".." + std::to_string(hi));
  return value;
}

int Die(int value) { return InRange(value, 1, 6, "dice"); }

// Whole decimal text, or nullopt ("abc", "", "1.5").
std::optional<int> LenientInt(const std::string& text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse must use up the whole text: "1.5" stops at the point and "12a" at the letter, so
  // both give nullopt. A number too large for int sets ec. A minus sign is accepted, so callers
  // that need a lower bound check it themselves.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The optional turn count: whole, not negative; anything else reads as absent.
std::optional<int> TurnCount(const net::Json& evt) {
  if (!Has(evt, "turn")) return std::nullopt;
  const net::Json& v = evt["turn"];
  // The count may come quoted or bare: "7" and 7 both give 7. A bad count does not throw, so the
  // announcement around it is still taken up without one.
  std::optional<int> turn = LenientInt(v.is_string() ? v.get<std::string>() : net::JsonText(v));
  if (turn && *turn < 0) return std::nullopt;
  return turn;
}

std::vector<SeatReport> ReadSeats(const net::Json& evt) {
  // One bad seat throws out of the whole read, so a caller gets the complete list or nothing.
  const net::Json& list = net::Field(evt, "allusers");
  if (!list.is_array()) throw net::PayloadError("allusers is not a list");
  std::vector<SeatReport> seats;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const net::Json& item = net::Item(list, i);
    SeatReport seat;
    seat.userid = Text(item, "userid");
    seat.timechance = InRange(TextInt(item, "timechance"), 0, 3, "timechance");
    seat.moved = SplitPositions(Text(item, "moved"));
    seat.statics = SplitPositions(Text(item, "statics"));
    seat.completed = SplitPositions(Text(item, "completed"));
    // Inside this loop `list` is one of the seat's three position lists and hides the JSON array
    // of the same name. The limit of four applies to each list separately, not to their sum.
    for (const auto* list : {&seat.moved, &seat.statics, &seat.completed}) {
      if (list->size() > 4) throw net::PayloadError("more than four pawns in a position list");
      for (const std::string& p : *list)
        if (!LenientInt(p) || *LenientInt(p) < 0) throw net::PayloadError("bad pawn position \"" + p + "\"");
    }
    seats.push_back(std::move(seat));
  }
  return seats;
}

}  // namespace

std::vector<std::string> SplitPositions(const std::string& text) {
  std::vector<std::string> out;
  // Without this return the loop would give one empty piece for "", and ReadSeats would refuse a
  // seat that merely has no pawns in that list.
  if (text.empty()) return out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    // Empty pieces are kept, so "5," gives "5" and "". The last piece has no comma after it and
    // runs to the end of the text.
    out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

TurnAnnouncement ReadTurnUserResult(const net::Json& evt) {
  TurnAnnouncement a;
  a.turnuser = Text(evt, "turnuser");
  a.dice = Die(TextInt(evt, "dice"));
  a.allusers = ReadSeats(evt);
  a.turn = TurnCount(evt);
  return a;
}

NextTurn ReadNextTurn(const net::Json& evt) {
  NextTurn n;
  n.turnuser = Text(evt, "turnuserid");
  // The die is read as a bare number here, while ReadTurnUserResult and ReadRollDiceResult take it
  // as value text; the range check is the same.
  n.dice = Die(Global::BareInt(evt, "dicenumber"));
  n.turn = TurnCount(evt);
  return n;
}

RollResult ReadRollDiceResult(const net::Json& evt) {
  RollResult r;
  r.roller = Text(evt, "roller");
  r.dice = Die(TextInt(evt, "dice"));
  return r;
}

MoveResult ReadMoveTokenResult(const net::Json& evt) {
  MoveResult m;
  m.status = Text(evt, "status");
  m.mover = Text(evt, "mover");
  m.path = InRange(TextInt(evt, "path"), 0, 3, "path");
  return m;
}

AutoResult ReadAutoResult(const net::Json& evt) {
  AutoResult a;
  a.user = Text(evt, "user");
  // The match is exact, case included: "true" reads as off.
  a.on = Text(evt, "auto") == "True";
  return a;
}

TimerUpdate ReadTimerUpdate(const net::Json& evt) {
  TimerUpdate t;
  if (Has(evt, "turnuser")) t.turnuser = Text(evt, "turnuser");
  if (Has(evt, "remaining_sec")) {
    const net::Json& v = evt["remaining_sec"];
    std::string text = v.is_string() ? v.get<std::string>() : net::JsonText(v);
    // A negative number is kept as it is, unlike in TurnCount: "-3" gives -3.
    t.remainingSeconds = LenientInt(text).value_or(0);
  }
  return t;
}

SkipNotice ReadTurnSkipped(const net::Json& evt) {
  SkipNotice s;
  // Without a userid the reason is not read either, so the record keeps its defaults.
  if (!Has(evt, "userid")) return s;
  s.userid = Text(evt, "userid");
  if (Has(evt, "reason")) s.reason = Text(evt, "reason");
  return s;
}

std::optional<std::string> ReadRefusal(const net::Json& evt) {
  if (!Has(evt, "result")) return std::nullopt;
  const net::Json& result = evt["result"];
  // Only the string "success" passes; a result of another type, such as a bare true or 0, counts
  // as a refusal.
  if (result.is_string() && result.get<std::string>() == "success") return std::nullopt;
  const net::Json* message = Has(evt, "message") ? &evt["message"] : nullptr;
  // A message that is empty or not a string also falls through to "refused", so the returned
  // reason is never empty.
  if (message && message->is_string() && !message->get<std::string>().empty()) return message->get<std::string>();
  return std::string("refused");
}

std::optional<std::string> ReadUserId(const net::Json& evt) {
  if (!Has(evt, "userid")) return std::nullopt;
  return Text(evt, "userid");
}

StateReport ReadStateReport(const net::Json& evt) {
  StateReport r;
  r.roomid = Global::BareInt(evt, "roomid");
  r.reconnecter = Text(evt, "reconnecter");
  if (Has(evt, "status")) r.status = Text(evt, "status");
  if (Has(evt, "mover")) r.mover = Text(evt, "mover");
  if (Has(evt, "path")) {
    std::string path = Text(evt, "path");
    // Empty text must not reach ParseInt, so that path keeps kNoPendingMove.
    if (!path.empty()) r.path = Global::ParseInt(path);
  }
  if (Has(evt, "turnuser")) r.turnuser = Text(evt, "turnuser");
  if (Has(evt, "dice")) {
    const net::Json& v = evt["dice"];
    std::optional<int> dice = LenientInt(v.is_string() ? v.get<std::string>() : net::JsonText(v));
    // A die outside 1..6 is dropped here instead of thrown as Die does: with a dice of 7 the rest
    // of the state is still used.
    if (dice && *dice >= 1 && *dice <= 6) r.dice = dice;
  }
  return r;
}

PauseNotice ReadPauseResult(const net::Json& evt) {
  PauseNotice p;
  p.roomid = TextInt(evt, "roomid");
  p.outerid = Text(evt, "outerid");
  p.outerName = Text(evt, "outerName");
  return p;
}

ResumeNotice ReadResumeResult(const net::Json& evt) {
  ResumeNotice r;
  r.roomid = TextInt(evt, "roomid");
  r.outerID = Text(evt, "outerID");
  r.allusers = ReadSeats(evt);
  return r;
}

std::string ReadAlreadyEndedMessage(const net::Json& evt) {
  if (!Has(evt, "message")) return "Your previous game has finished";
  return Text(evt, "message");
}

}  // namespace online
