// The witness of online dice and the result panel's dice line.
#include "round/FairDiceWitness.h"

#include <charconv>
#include <optional>

#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "round/OnlineTurnMessages.h"

namespace {

// A text value of the payload, "" when absent or not text.
std::string TextOf(const net::Json& evt, const char* key) {
  if (!evt.is_object() || !evt.contains(key)) return "";
  const net::Json& v = evt[key];
  if (v.is_string()) return v.get<std::string>();
  // An integer comes back as its digits, 42 as "42", so an id reads the same in either form.
  // Fractions, booleans and nested values give "".
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  return "";
}

// A whole number of the payload (text or JSON number), 0 when there is none.
std::int64_t WholeOf(const net::Json& evt, const char* key) {
  const std::string text = TextOf(evt, key);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number that fits: "42" gives 42, while "42a" stops early and gives 0,
  // as do empty text and an overflow.
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

FairDiceWitness& FairDiceWitness::Ensure() {
  if (FairDiceWitness* w = Instance()) return *w;
  return *engine::GameObject::Create("FairDiceWitness")->AddComponent<FairDiceWitness>();
}

std::string FairDiceWitness::SeedForJoin(int roomId) {
  std::string seed = fairdice::NewClientSeed();
  // The seed is noted before the caller gets it, so the check already knows it when the join is
  // sent.
  Ensure().check_.BeginJoin(roomId, seed);
  return seed;
}

void FairDiceWitness::Awake() {
  if (!ClaimSingleton()) return;
  Subscribe();
}

void FairDiceWitness::Subscribe() {
  // Update calls this again until a socket is found; once socket_ is set, the handlers are not
  // registered a second time.
  if (socket_) return;
  SocketManager* manager = SocketManager::Instance();
  socket_ = manager ? manager->GetSocketIOComponent() : nullptr;
  if (!socket_) return;
  auto on = [this](const char* event, void (FairDiceWitness::*handler)(const net::Json&)) {
    // The handle makes a message that arrives after the witness is destroyed do nothing; the id is
    // kept so that OnDestroy can remove the handler.
    auto id = socket_->On(event, [h = engine::Handle<FairDiceWitness>(this), handler](const net::Json& payload) {
      if (h) (h.get()->*handler)(payload);
    });
    handlers_.emplace_back(event, id);
  };
  on("REQ_USERLIST_ROOM_RESULT", &FairDiceWitness::OnRoomList);
  on("REQ_ENTER_ROOM_RESULT", &FairDiceWitness::OnRoomList);
  on("REQ_TURNUSER_RESULT", &FairDiceWitness::OnTurnUser);
  on("REQ_NEXT_TURN", &FairDiceWitness::OnNextTurn);
  on("REQ_ROLL_DICE_RESULT", &FairDiceWitness::OnRoll);
  on("GAME_END", &FairDiceWitness::OnReveal);
  on("EXIT_GAME", &FairDiceWitness::OnReveal);
  on("DICE_REVEAL", &FairDiceWitness::OnReveal);
  on("REQ_MATCH_RECORD_RESULT", &FairDiceWitness::OnRecord);
}

void FairDiceWitness::OnDestroy() {
  if (socket_)
    for (const auto& [event, id] : handlers_) socket_->Off(event, id);
  handlers_.clear();
  socket_.reset();
}

void FairDiceWitness::Update() {
  if (!socket_) Subscribe();
  // A negative recordAskedAt_ means no request is waiting, so the time limit applies only between
  // a reveal and its answer.
  if (check_.state() != MatchDiceCheck::State::Checking || recordAskedAt_ < 0) return;
  // With the default of 20, a request made at 100 s is given up at 120 s.
  if (engine::Time::unscaledTime() - recordAskedAt_ < recordWaitSeconds) return;
  recordAskedAt_ = -1;
  check_.NoteNoRecord("the match record did not come");
  engine::LogWarning("[DICE] match " + std::to_string(check_.matchId()) + ": no record came");
}

void FairDiceWitness::OnRoomList(const net::Json& evt) {
  const std::string commitment = TextOf(evt, "dice_commitment");
  // A room message without a commitment leaves what was noted before untouched.
  if (commitment.empty()) return;
  check_.NoteCommitment(static_cast<int>(WholeOf(evt, "roomid")), commitment);
}

namespace {

// The round reads the same messages and logs a malformed one; the witness passes over it (a die
// the board never showed is no die it was shown).
template <class Read>
auto ReadQuietly(Read read, const net::Json& evt) -> std::optional<decltype(read(evt))> {
  try {
    // Only a PayloadError is swallowed; any other exception still reaches the caller.
    return read(evt);
  } catch (const net::PayloadError&) {
    return std::nullopt;
  }
}

}  // namespace

void FairDiceWitness::OnTurnUser(const net::Json& evt) {
  // A message with no "result" at all is let through; only one that states something other than
  // success is dropped.
  if (evt.is_object() && evt.contains("result") && evt["result"] != "success") return;
  if (auto a = ReadQuietly(online::ReadTurnUserResult, evt)) check_.NoteAnnounced(a->turn, a->turnuser, a->dice);
}

void FairDiceWitness::OnNextTurn(const net::Json& evt) {
  if (auto n = ReadQuietly(online::ReadNextTurn, evt)) check_.NoteAnnounced(n->turn, n->turnuser, n->dice);
}

void FairDiceWitness::OnRoll(const net::Json& evt) {
  // A refused roll carries no die to note, so it is dropped before the reading.
  if (online::ReadRefusal(evt)) return;
  if (auto r = ReadQuietly(online::ReadRollDiceResult, evt)) check_.NoteRolled(r->roller, r->dice);
}

void FairDiceWitness::OnReveal(const net::Json& evt) {
  const std::string seed = TextOf(evt, "server_seed");
  const std::int64_t matchId = WholeOf(evt, "matchid");
  // Three different messages lead here; one without a seed or a positive match id reveals nothing
  // and is passed over.
  if (seed.empty() || matchId <= 0) return;
  // When the reveal is not accepted no record is requested, and a warning is logged only if the
  // check has failed.
  if (!check_.NoteReveal(matchId, TextOf(evt, "dice_commitment"), seed)) {
    if (check_.state() == MatchDiceCheck::State::Failed)
      engine::LogWarning("[DICE] match " + std::to_string(matchId) + ": " + check_.text());
    return;
  }
  JsonRequest request;
  request.Add("matchid", std::to_string(matchId));
  if (socket_) socket_->Emit("REQ_MATCH_RECORD", request.json());
  // Set even when there was no socket to send on, so the time limit in Update still ends the wait.
  recordAskedAt_ = engine::Time::unscaledTime();
}

void FairDiceWitness::OnRecord(const net::Json& evt) {
  // An answer for another match is dropped without touching recordAskedAt_, so the wait for the
  // right one goes on.
  if (check_.state() != MatchDiceCheck::State::Checking || WholeOf(evt, "matchid") != check_.matchId()) return;
  // The answer has come, good or bad, so the time limit is stopped before the content is judged.
  recordAskedAt_ = -1;
  if (TextOf(evt, "result") != "success" || !evt.contains("record") || !evt["record"].is_object()) {
    const std::string message = TextOf(evt, "message");
    check_.NoteNoRecord(message.empty() ? "the server sent no record" : message);
    return;
  }
  GameManager* gm = GameManager::Instance();
  // The check gets an empty user id when there is no game manager.
  check_.NoteRecord(evt["record"], gm ? gm->UserID : std::string());
  engine::Log("[DICE] match " + std::to_string(check_.matchId()) + ": " + check_.text());
}

// ---- The result panel's line

void DiceCheckLine::Update() {
  // Read anew on each update, so the line follows the check without being notified; with no
  // witness the text is empty and the line hides.
  FairDiceWitness* w = FairDiceWitness::Instance();
  const std::string text = w ? w->check().text() : "";
  if (label) {
    label->text = text;
    label->gameObject()->SetActive(!text.empty());
    const MatchDiceCheck::State s = w ? w->check().state() : MatchDiceCheck::State::Idle;
    // Green for Verified, light red for Failed, white for every other state.
    label->color = s == MatchDiceCheck::State::Verified ? engine::Color{0.45f, 0.9f, 0.45f, 1}
                   : s == MatchDiceCheck::State::Failed ? engine::Color{1, 0.45f, 0.4f, 1}
                                                        : engine::Color{1, 1, 1, 1};
  }
  // This depends on a record being held, not on the verdict.
  if (replay) replay->SetActive(w && !w->check().record().is_null());
}
