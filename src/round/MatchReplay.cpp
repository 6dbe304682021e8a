// Match replay: opening it (the record at hand, or fetched after the sign-in) and the model that
// steps through the recorded events on the rules core.
#include "round/MatchReplay.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Singleton.h"
#include "engine/Time.h"
#include "round/FairDiceWitness.h"
#include "rules/MatchEnd.h"
#include "rules/MoveRules.h"

namespace {

// Takes a match record from the dice check, the server or a file and leaves it in one shared
// ReplaySource for the replay scene. Every route ends in ShowReplay, which stores the source and
// loads the scene; a match not at hand first goes through a ReplayFetch object that waits for the
// sign-in, asks once and then destroys itself. MatchReplayModel stands apart: Load turns a record
// into steps, and Next applies them one by one to a rules state.
constexpr const char* kReplayScene = "ReplayScene";

// The replay to show is kept by the app-wide witness of the dice, across the scene load.
ReplaySource& Current() { return FairDiceWitness::Ensure().replay; }

void ShowReplay(std::int64_t matchId, net::Json record, std::string failure) {
  // Stored before the scene load, so the scene finds this record or failure when it starts.
  // Without a registered scene the source is still replaced.
  Current() = ReplaySource{matchId, std::move(record), std::move(failure)};
  if (engine::SceneManager::IsRegistered(kReplayScene)) engine::SceneManager::Load(kReplayScene);
  else engine::LogWarning("[REPLAY] no replay scene to show match " + std::to_string(matchId));
}

// Fetches one match's record once the player is signed in, then shows it (or why it did not come).
class ReplayFetch : public engine::Singleton<ReplayFetch> {
 public:
  std::int64_t matchId = 0;
  float answerSeconds = 20;  // the longest wait for the answer once asked (the sign-in may take any time)

  void Awake() override { ClaimSingleton(); }
  void Update() override {
    // Counted from the moment of asking, in unscaled time, so a long sign-in does not use up the
    // wait and a changed time scale does not stretch it.
    if (askedAt_ >= 0 && engine::Time::unscaledTime() - askedAt_ > answerSeconds)
      return Done(net::Json(), "the match record did not come");
    SocketManager* sm = SocketManager::Instance();
    GameManager* gm = GameManager::Instance();
    auto socket = sm ? sm->GetSocketIOComponent() : nullptr;
    // askedAt_ stays negative until the request goes out. After that this line stops a second
    // request, even if the connection drops and returns; the timeout above then ends the wait.
    if (!socket || !socket->IsConnected() || !gm || !gm->isLogin || askedAt_ >= 0) return;
    askedAt_ = engine::Time::unscaledTime();
    socket_ = socket;
    // Registered before the request is emitted, so the answer cannot arrive unheard. The handle is
    // tested because the answer may come after this object is gone.
    handler_ = socket->On("REQ_MATCH_RECORD_RESULT", [h = engine::Handle<ReplayFetch>(this)](const net::Json& evt) {
      if (h) h->OnRecord(evt);
    });
    JsonRequest request;
    request.Add("matchid", std::to_string(matchId));
    socket->Emit("REQ_MATCH_RECORD", request.json());
  }
  void OnDestroy() override {
    // Uses the socket kept from the asking, since the handler id belongs to that one and
    // SocketManager may hold another by now.
    if (socket_ && handler_) socket_->Off("REQ_MATCH_RECORD_RESULT", handler_);
  }

 private:
  void OnRecord(const net::Json& evt) {
    // An answer about another match is ignored and the wait goes on. A success without a record
    // object falls through to the failure below.
    if (!evt.is_object() || evt.value("matchid", "") != std::to_string(matchId)) return;
    if (evt.value("result", "") == "success" && evt.contains("record") && evt["record"].is_object())
      return Done(evt["record"], "");
    Done(net::Json(), evt.value("message", "the server sent no record"));
  }
  void Done(net::Json record, std::string failure) {
    // The timeout and the answer can both lead here; the first one wins, so the scene is not
    // loaded twice.
    if (done_) return;
    done_ = true;
    ShowReplay(matchId, std::move(record), std::move(failure));
    engine::GameObject::Destroy(gameObject());
  }
  std::shared_ptr<net::SocketIOClient> socket_;
  net::HandlerId handler_ = 0;
  double askedAt_ = -1;
  bool done_ = false;
};

rules::GameMode ModeOf(const std::string& name) {
  if (name == "quick") return rules::GameMode::quick;
  if (name == "arrow") return rules::GameMode::arrow;
  return rules::GameMode::classic;
}

}  // namespace

void OpenMatchReplay(std::int64_t matchId) {
  if (const FairDiceWitness* w = FairDiceWitness::Instance();
      w && w->check().matchId() == matchId && w->check().record().is_object()) {
    return ShowReplay(matchId, w->check().record(), "");
  }
  // A fetch still under way for an earlier pick is dropped, or its late answer would replace the
  // match chosen now.
  if (ReplayFetch* pending = ReplayFetch::Instance()) engine::GameObject::Destroy(pending->gameObject());
  // A null record with an empty failure tells readers of CurrentReplay that the fetch is running,
  // and clears the previous replay.
  Current() = ReplaySource{matchId, net::Json(), ""};
  engine::GameObject::Create("ReplayFetch")->AddComponent<ReplayFetch>()->matchId = matchId;
}

void OpenRecordReplay(net::Json record) {
  const std::int64_t id = record.is_object() && record.contains("match") && record["match"].is_number_integer()
                              ? record["match"].get<std::int64_t>()
                              : 0;
  ShowReplay(id, std::move(record), "");
}

const ReplaySource& CurrentReplay() { return Current(); }

bool TakeReplayArgs(std::vector<std::string>& args, std::string& error) {
  error.clear();
  auto it = std::find(args.begin(), args.end(), "--replay");
  if (it == args.end()) return true;
  if (it + 1 == args.end()) {
    error = "--replay needs a match id or a record file";
    return false;
  }
  // Copied before the erase, which invalidates the iterator. Both words go: "a --replay 42 b"
  // leaves "a b".
  const std::string value = *(it + 1);
  args.erase(it, it + 2);
  std::int64_t id = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), id);
  // The whole value must be a positive number: "42" is a match id, while "42.json" stops at the
  // dot and is tried as a file, as are "0" and numbers too big for 64 bits.
  if (ec == std::errc() && end == value.data() + value.size() && id > 0) {
    engine::Engine::Get().Post([id] { OpenMatchReplay(id); });
    return true;
  }
  std::ifstream in(value, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  net::Json record;
  if (!in || !net::TryParse(text.str(), record) || !record.is_object()) {
    error = "--replay: " + value + " is neither a match id nor a readable record (JSON)";
    return false;
  }
  engine::Engine::Get().Post([record] { OpenRecordReplay(record); });
  return true;
}

// ---- The model

bool MatchReplayModel::Load(const net::Json& record, std::string& error) {
  *this = MatchReplayModel{};
  if (!record.is_object() || !record.contains("seats") || !record["seats"].is_array() || !record.contains("events") ||
      !record["events"].is_array()) {
    error = "the record has no seats or events";
    return false;
  }
  const int players = static_cast<int>(record["seats"].size());
  if (players < 2 || players > rules::kMaxSeats) {
    error = "the record has " + std::to_string(players) + " seats";
    return false;
  }
  const net::Json rulesJson = record.value("rules", net::Json::object());
  rules::MatchSetup setup;
  setup.players = players;
  if (rulesJson.is_object()) {
    setup.mode = ModeOf(rulesJson.value("mode", "classic"));
    setup.yardStart = rulesJson.value("yardStart", false);
    setup.killPoint = rulesJson.value("killPoint", 10);
    setup.homePoint = rulesJson.value("homePoint", 20);
  }
  state_ = rules::NewMatch(setup);
  // A malformed seat still adds an empty name, so that the index stays equal to the seat number.
  for (const net::Json& s : record["seats"]) seatNames.push_back(s.is_object() ? s.value("name", "") : "");
  for (const net::Json& e : record["events"]) {
    if (!e.is_object()) continue;
    Step step;
    step.kind = e.value("kind", "");
    step.seat = e.value("seat", -1);
    step.value = e.value("value", 0);
    step.timeMs = e.value("time_ms", std::int64_t{0});
    steps_.push_back(std::move(step));
  }
  return true;
}

bool MatchReplayModel::Next() {
  if (AtEnd()) return false;
  const Step& e = steps_[next_];
  const bool seatOk = e.seat >= 0 && e.seat < state_.seatCount;
  // The recorded holder and die are taken as they are, and the die stays for the moves that
  // follow. Kinds not handled here, or a bad seat, only advance the step.
  if (e.kind == "turn" && seatOk) {
    state_.turnSeat = static_cast<std::int8_t>(e.seat);
    die_ = e.value;
    dieSeat_ = e.seat;
    ++dice_;
  } else if (e.kind == "move" && seatOk) {
    rules::Move move{static_cast<std::int8_t>(e.seat), static_cast<std::int8_t>(e.value)};
    // A refused move leaves next_ where it is and sets failure_, which makes AtEnd true, so later
    // calls also return false. With next_ at 4 the text says "step 5".
    if (rules::MoveRefusal refusal = rules::ValidateMove(state_, move, die_); refusal != rules::MoveRefusal::None) {
      failure_ = "step " + std::to_string(next_ + 1) + ": " + std::string(rules::RefusalText(refusal));
      return false;
    }
    rules::ApplyMove(state_, move, die_);
  } else if (e.kind == "miss" && seatOk) {
    rules::RecordMissedTurn(state_, e.seat);
  } else if (e.kind == "out" && seatOk) {
    rules::MarkOut(state_, e.seat);
  } else if (e.kind == "end" && !state_.Over()) {
    // A match the moves have already decided keeps its result.
    rules::EndByClock(state_);
  }
  ++next_;
  return true;
}

std::optional<MatchReplayModel::Step> MatchReplayModel::last() const {
  if (next_ == 0) return std::nullopt;
  return steps_[next_ - 1];
}

double MatchReplayModel::GapBeforeNext() const {
  if (next_ == 0 || next_ >= steps_.size()) return 0.5;
  const double gap = (steps_[next_].timeMs - steps_[next_ - 1].timeMs) / 1000.0;
  // Events at 4000 and 4100 ms give 0.1 s, raised to 0.25; a 5 s gap is cut to 2. Times running
  // backwards also give 0.25.
  return std::clamp(gap, 0.25, 2.0);
}
