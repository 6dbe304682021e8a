// E2eDriver: taps the die and a lit pawn of the local seat (or, impatient, taps anywhere at any
// moment through the input code), chats, closes the result panel, and reports every turn
// announcement compared with the board, the refusals, the chat shown and the end.
#include "E2eDriver.h"

#include <algorithm>

#include "appstate/GameManager.h"
#include "appstate/SocketManager.h"
#include "board/LudoChatPanelController.h"
#include "board/LudoDiceController.h"
#include "board/LudoPathController.h"
#include "board/LudoPawnController.h"
#include "board/LudoPlayerController.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "lobby/DebugEntry.h"
#include "net/SocketIOClient.h"
#include "round/FairDiceWitness.h"
#include "round/LudoRoundController.h"
#include "rules/OnlineIndex.h"

namespace e2e {

namespace {

// Delays in this driver are measured on the engine's unscaled clock, so they are game seconds and
// shrink on the wall clock as --speed grows.
double Now() { return engine::Time::unscaledTime(); }

// Empty text gives no items at all, not one empty item, so a seat with nothing home counts as 0.
// "3,7" gives two items, and a trailing comma adds an empty last one.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

// A missing key, a value that is not a string and an event that is not an object all read as "",
// so callers can compare without checking the shape first.
std::string Text(const net::Json& o, const char* key) {
  if (!o.is_object() || !o.contains(key) || !o[key].is_string()) return "";
  return o[key].get<std::string>();
}

// Does nothing for a null object or one without a Button. The caller isn't told, so a tap that
// missed shows up only as an absent effect in the report.
void Click(engine::GameObject* o) {
  if (!o) return;
  if (auto* b = o->GetComponent<engine::Button>()) b->Click();
}

}  // namespace

// Truncates the report, then hooks the socket. Both handlers capture this, so the driver has to
// stay alive for as long as the socket can deliver events; main resets the engine while the driver
// still exists.
Driver::Driver(DriverOptions options, DebugEntry* entry)
    : options_(std::move(options)), entry_(entry), report_(options_.reportPath, std::ios::trunc), random_(options_.seed) {
  auto socket = SocketManager::Instance()->GetSocketIOComponent();
  socket->On("GAME_END", [this](const net::Json& evt) {
    ++ends_;
    OnGameEnd(evt);
  });
  socket->On("TURN_SKIPPED", [this](const net::Json& evt) {
    // Only this user's own time-outs count. Skips of other seats, or for another reason, must not
    // make a later refusal look raced.
    if (Text(evt, "userid") != GameManager::Instance()->UserID || Text(evt, "reason") != "timeout") return;
    ++timeouts_;
    net::Json line = net::Json::object();
    line["ev"] = "missed";
    Write(line);
  });
}

// The flush after every line lets another process read an event while the client is still running,
// and keeps the lines already written if the client is killed.
void Driver::Write(net::Json line) {
  report_ << line.dump() << "\n";
  report_.flush();
}

// Only the first call writes, so "finish" appears once. It doesn't set exitCode_: AfterFrame does
// that beside its own calls, and main picks its own code on a time-out.
void Driver::Finish(const std::string& why) {
  if (done_) return;
  done_ = true;
  ReportTaps();
  net::Json line = net::Json::object();
  line["ev"] = "finish";
  line["why"] = why;
  Write(line);
}

// A seat's picture once a download put one on it: its size and the colour at its centre.
void Driver::WatchPhotos(LudoRoundController& round) {
  photos_.resize(round.PlayerControllers.size(), nullptr);
  for (size_t i = 0; i < round.PlayerControllers.size() && static_cast<int>(i) < round.playerCount; ++i) {
    LudoPlayerController* seat = round.PlayerControllers[i];
    // The picture's address serves as its identity: a seat is reported again only when it shows a
    // different image object. The stored pointer is compared and never followed, so it may outlive
    // the image.
    const engine::Image* image = seat && seat->Photo ? seat->Photo->image.get() : nullptr;
    // An image without a size yet is skipped without being remembered, so it is looked at again on
    // the next frame.
    if (!image || image == photos_[i] || image->width <= 0 || image->height <= 0) continue;
    photos_[i] = image;
    // Byte offset of the middle pixel in row order, four bytes a pixel. For a 5 by 4 image that is
    // row 2, column 2: (2 * 5 + 2) * 4 = 48.
    const size_t centre = (static_cast<size_t>(image->height / 2) * image->width + image->width / 2) * 4;
    net::Json rgba = net::Json::array();
    for (size_t k = 0; k < 4 && centre + k < image->rgba.size(); ++k) rgba.push_back(image->rgba[centre + k]);
    net::Json line = net::Json::object();
    line["ev"] = "photo";
    line["at"] = UserOfSeat(round, static_cast<int>(i));
    line["name"] = i < round.UserDetails.size() ? round.UserDetails[i].username : "";
    line["width"] = image->width;
    line["height"] = image->height;
    line["rgba"] = rgba;
    Write(line);
  }
}

std::string Driver::UserOfSeat(const LudoRoundController& round, int seat) const {
  // An index with no user details gives "" instead of reading past the end, so a report line can
  // hold an empty id.
  return seat >= 0 && seat < static_cast<int>(round.UserDetails.size()) ? round.UserDetails[seat].userid : "";
}

// One step of the run: -1 means keep going, 3 that the entry failed, 0 that the client came back
// to the menu. Once a code is set it is returned again without any further work.
int Driver::AfterFrame() {
  if (exitCode_ >= 0) return exitCode_;
  DebugEntry* entry = entry_.get();
  if (entry && entry->stage == DebugEntryStage::Failed) {
    net::Json line = net::Json::object();
    line["ev"] = "entry";
    line["failure"] = entry->failure;
    Write(line);
    Finish("entry failed");
    return exitCode_ = 3;
  }
  const std::string& scene = engine::SceneManager::ActiveSceneName();
  LudoRoundController* round = LudoRoundController::Instance();
  // The scene name alone isn't enough: everything below needs the round object too, so frames
  // before it exists fall through and return -1.
  if (scene == "GameScene" && round) {
    // Remembered so that a menu scene seen before the match isn't taken for the return from it.
    inGame_ = true;
    if (!started_) {
      started_ = true;
      net::Json line = net::Json::object();
      line["ev"] = "started";
      line["userid"] = GameManager::Instance()->UserID;
      net::Json seats = net::Json::array();
      for (size_t i = 0; i < round->UserDetails.size() && static_cast<int>(i) < round->playerCount; ++i)
        seats.push_back(round->UserDetails[i].userid);
      line["seats"] = seats;
      Write(line);
      // Starts every bubble as hidden, so one that is already showing when the round is first seen
      // still gets its line.
      shown_.assign(round->PlayerControllers.size(), {false, false});
      // Each answer is compared with the board when the round takes it up, before it is applied.
      round->onTurnAnswer = [this](const net::Json& evt, bool applied) { OnAnnouncement(evt, applied); };
      WatchRequests(*round);
    }
    // A board that was cut off has missed turns: its next comparison is a resynchronisation.
    if (round->socket) {
      const bool connected = round->socket->IsConnected();
      // Only a change from cut to connected sets the flag. wasConnected_ starts true, so a round
      // that is already connected when first seen isn't counted as a resynchronisation. The flag
      // then waits for the next announcement.
      if (connected && !wasConnected_) resyncNext_ = true;
      wasConnected_ = connected;
    }
    WatchChat(*round);
    WatchPhotos(*round);
    // Play and chat stop with the match, but the result is still polled below, since the panel has
    // to be reported and closed after that.
    if (!round->matchOver()) {
      if (options_.impatient) TapImpatiently(*round);
      else PlayLocalSeat(*round);
      Chat(*round);
      TryPoorEmoji(*round);
    }
    ReportResult(*round);
    return -1;
  }
  if (inGame_ && scene == "MenuScene") {
    if (menuSeen_ < 0) {
      menuSeen_ = Now();
      net::Json line = net::Json::object();
      line["ev"] = "menu";
      line["endGame"] = GameManager::Instance()->EndGame;
      Write(line);
    }
    // The client runs on in the menu for one more game second before the run counts as finished;
    // menuSeen_ is set once, so the wait isn't restarted each frame.
    if (Now() - menuSeen_ > 1.0) {
      Finish("menu");
      return exitCode_ = 0;
    }
  }
  return -1;
}

// ---- Playing

void Driver::WatchRequests(LudoRoundController& round) {
  round.onEmit = [this](std::string_view event, const net::Json&) {
    // Keeps the counts of time-outs and match ends at the moment of sending. A later request of
    // the same kind overwrites them, so a refusal is judged against the latest one.
    if (event == "REQ_ROLL_DICE" || event == "REQ_MOVE_TOKEN") sentAt_[std::string(event)] = {timeouts_, ends_};
    if (event == "REQ_TURNUSER" && ends_ > 0) {
      net::Json line = net::Json::object();
      line["ev"] = "asked_after_end";
      Write(line);
    }
  };
  round.onRefusal = [this](std::string_view event, const std::string& reason) {
    const auto at = sentAt_.find(std::string(event));
    // Raced means that a count grew between request and refusal. If a roll was sent at {2, 0} and
    // TURN_SKIPPED then raised timeouts_ to 3, its refusal is raced. A refusal with no recorded
    // request is not.
    const bool raced = at != sentAt_.end() && (timeouts_ > at->second.first || ends_ > at->second.second);
    net::Json line = net::Json::object();
    line["ev"] = "refused";
    line["event"] = std::string(event);
    line["reason"] = reason;
    line["raced"] = raced;
    Write(line);
  };
}

// A press at a random moment on the local seat's die or pawns, another seat's die or pawns, or a
// random point of the board; released a frame or three later; now and then pressed again at once.
void Driver::TapImpatiently(LudoRoundController& round) {
  if (!options_.pointer || round.PlayerControllers.empty()) return;
  // While a press is held, nothing else happens: the count drops by one a frame and the release
  // goes to the point of the press. This comes before the EndGame test so that a held press can
  // still be released once that turns true.
  if (releaseIn_ > 0) {
    if (--releaseIn_ == 0) options_.pointer(tapX_, tapY_, false);
    return;
  }
  if (GameManager::Instance()->EndGame) return;
  auto uniform = [this](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); };
  const double now = Now();
  if (nextTap_ < 0) nextTap_ = now + uniform(0.1, 0.8);
  if (now < nextTap_) return;
  // A double tap keeps tapX_ and tapY_ from the press before and counts only as "double", not
  // again under its target.
  if (repeat_) {
    ++taps_["double"];
  } else {
    auto at = [this](const engine::GameObject* o) {
      const engine::Vec3 p = o->transform().worldPosition();
      tapX_ = p.x;
      tapY_ = p.y;
    };
    auto pawnOf = [&](LudoPlayerController* seat) {
      // The seat must have at least one pawn, as size() - 1 would wrap round for an empty list.
      const auto pawns = seat->AllPawns();
      return pawns[std::uniform_int_distribution<size_t>(0, pawns.size() - 1)(random_)];
    };
    LudoPlayerController* me = round.PlayerControllers[0];
    // There may be more controllers than players, so the smaller number keeps the choice on seats
    // in use. Alone at the table, the local seat also stands in for the other.
    const int seats = std::min<int>(round.playerCount, static_cast<int>(round.PlayerControllers.size()));
    LudoPlayerController* other = seats > 1 ? round.PlayerControllers[std::uniform_int_distribution<int>(1, seats - 1)(random_)] : me;
    const double pick = uniform(0, 1);
    // The shares are 30% own die, 30% own pawn, 15% another seat and 25% board. With no die, a
    // pick below 0.3 falls through to the pawn branch.
    if (pick < 0.3 && me->DiceController) {
      at(me->DiceController->diceInit);
      ++taps_["die"];
    } else if (pick < 0.6) {
      at(pawnOf(me)->gameObject());
      ++taps_["pawn"];
    } else if (pick < 0.75) {
      if (uniform(0, 1) < 0.5 && other->DiceController) at(other->DiceController->diceInit);
      else at(pawnOf(other)->gameObject());
      ++taps_["other"];
    } else {
      // Anywhere on the board: inside the box of the local seat's route.
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      // The box starts inside out, so the first square sets all four edges. The route must hold at
      // least one square, or the ranges drawn from below would be reversed.
      for (const LudoPathController* square : me->AllPawns().front()->paths) {
        const engine::Vec3 p = square->Position();
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
      }
      tapX_ = static_cast<float>(uniform(x0, x1));
      tapY_ = static_cast<float>(uniform(y0, y1));
      ++taps_["board"];
    }
  }
  options_.pointer(tapX_, tapY_, true);
  releaseIn_ = std::uniform_int_distribution<int>(1, 3)(random_);
  // A repeat is never followed by another, so taps come at most in pairs. The shortest gap, 0.08
  // s, is nearly five frames at 1/60 s, while the release comes after three at the latest, so the
  // second press finds the button up.
  repeat_ = !repeat_ && uniform(0, 1) < 0.3;
  nextTap_ = now + (repeat_ ? uniform(0.08, 0.2) : uniform(0.15, 0.9));
}

void Driver::ReportTaps() {
  // Called both when the result panel shows and from Finish. The first call wins, so the counts
  // are reported even if the match never reaches its result.
  if (!options_.impatient || tapsReported_) return;
  tapsReported_ = true;
  net::Json line = net::Json::object();
  line["ev"] = "taps";
  // Indexing the map creates a zero for a target that was never tapped, so the line has all five
  // keys.
  for (const char* kind : {"die", "pawn", "other", "board", "double"}) line[kind] = taps_[kind];
  Write(line);
}

// Plays a turn over many frames: a pause, a tap on the die, a new pause, then a tap on a lit pawn.
// A negative thinkUntil_ means that no pause has been drawn yet.
void Driver::PlayLocalSeat(LudoRoundController& round) {
  if (options_.idle || round.PlayerControllers.empty()) return;
  GameManager& gm = *GameManager::Instance();
  LudoPlayerController* me = round.PlayerControllers[0];
  LudoDiceController* die = me->DiceController;
  // The board's turn and the announced user must both point to the local seat. Anything else drops
  // the pause, so the next turn starts with a fresh one.
  if (!die || gm.EndGame || round.TurnId != 0 || round.turnuser != gm.UserID) {
    thinkUntil_ = -1;
    return;
  }
  // A person takes a moment before each tap.
  if (thinkUntil_ < 0) {
    thinkUntil_ = Now() + std::uniform_real_distribution<double>(0.6, 1.2)(random_);
    return;
  }
  if (Now() < thinkUntil_) return;
  if (die->isTurn && !die->isRolled && !die->isRolling) {
    Click(die->diceInit);
    thinkUntil_ = -1;
    return;
  }
  // Waits out the rolling and the time after a move. The pause isn't drawn again here, so if the
  // roll outlasts it, the pawn is tapped as soon as one is lit.
  if (!die->isRolled || round.PawnMoved()) return;
  std::vector<LudoPawnController*> lit;
  for (LudoPawnController* p : me->AllPawns())
    if (p->Highlight() && p->Highlight()->activeSelf()) lit.push_back(p);
  if (lit.empty()) return;
  // A racing player takes the highest currentPath, and the first in the list on a tie: with lit
  // pawns at 5, 23 and 23 it is the earlier 23. Otherwise each lit pawn is equally likely.
  LudoPawnController* pawn =
      options_.race ? *std::max_element(lit.begin(), lit.end(),
                                        [](const auto* a, const auto* b) { return a->currentPath < b->currentPath; })
                    : lit[std::uniform_int_distribution<size_t>(0, lit.size() - 1)(random_)];
  // A pawn in the yard is started directly, while one on the track moves by a click on its square.
  // If it has no square nothing is clicked, and the seat tries again after a new pause.
  const bool inYard = std::find(me->PawnsStatic.begin(), me->PawnsStatic.end(), pawn) != me->PawnsStatic.end();
  if (inYard) pawn->StartMove();
  else if (LudoPathController* square = pawn->CurrentSquare()) Click(square->gameObject());
  thinkUntil_ = -1;
}

void Driver::Chat(LudoRoundController& round) {
  if ((!options_.chat || chatted_) && (!options_.emoji || emojied_)) return;
  if (round.turnuser.empty()) return;
  // Set once, one second after a turn holder is first known, whoever that is. With both options
  // on, the text goes first and the emoji follows in a later frame.
  if (chatAt_ < 0) chatAt_ = Now() + 1.0;
  if (Now() < chatAt_) return;
  engine::GameObject* camera = engine::GameObject::Find("UI Root/Camera");
  auto* chat = camera ? camera->child("ChatController")->GetComponent<ChatPanelController>() : nullptr;
  // Not being able to send yet is no failure: the done flags are still unset, so the attempt is
  // made again on the next frame.
  if (!chat || !chat->isSend) return;
  // Taps the seat's nickname before a message or emoji is picked: seat 0 for the text, seat 1 for
  // the emoji.
  auto aim = [&](int seat) { Click(round.PlayerControllers[seat]->gameObject()->child("Nickname")); };
  if (options_.chat && !chatted_) {
    chatted_ = true;
    aim(0);
    Click(chat->MessageGrid->children()[0]);
    return;
  }
  if (options_.emoji && !emojied_ && round.PlayerControllers.size() > 1) {
    emojied_ = true;
    aim(1);
    Click(chat->EmojiGrid->children()[0]);
  }
}

void Driver::TryPoorEmoji(LudoRoundController& round) {
  if (!options_.poorEmoji || poorTried_ || round.turnuser.empty() || round.PlayerControllers.size() < 2) return;
  if (poorAt_ < 0) {
    poorAt_ = Now() + 2.0;
    return;
  }
  if (Now() < poorAt_) return;
  poorTried_ = true;
  GameManager& gm = *GameManager::Instance();
  // What a balance report of a nearly empty wallet leaves the client with.
  gm.Points = 1;
  gm.WinningAmount = 0.5f;
  // Must exist before the clicks, because the refusal is recognised by its text in the log.
  engine::LogCapture capture;
  Click(round.PlayerControllers[1]->gameObject()->child("Nickname"));
  engine::GameObject* camera = engine::GameObject::Find("UI Root/Camera");
  if (auto* chat = camera->child("ChatController")->GetComponent<ChatPanelController>())
    Click(chat->EmojiGrid->children()[1]);
  net::Json line = net::Json::object();
  line["ev"] = "poor_emoji";
  line["refused"] = capture.Contains("not send emoji");
  // Read after the attempt, so a value other than the 1 set above shows that the balance was
  // changed.
  line["points"] = gm.Points;
  Write(line);
}

void Driver::WatchChat(LudoRoundController& round) {
  for (size_t i = 0; i < round.PlayerControllers.size() && i < shown_.size(); ++i) {
    engine::GameObject* chat = round.PlayerControllers[i]->Chat;
    // The first child is the text bubble and the second the emoji; a seat without both is passed
    // over.
    if (!chat || chat->children().size() < 2) continue;
    for (int k = 0; k < 2; ++k) {
      engine::GameObject* o = chat->children()[k];
      const bool on = o->activeSelf();
      // Reports only the change from hidden to shown, so a bubble that stays up for many frames
      // gives one line. A new text put into a bubble that is still up gives none.
      if (on && !shown_[i][k]) {
        net::Json line = net::Json::object();
        line["ev"] = "chat";
        line["at"] = UserOfSeat(round, static_cast<int>(i));
        line["kind"] = k == 0 ? "text" : "emoji";
        if (k == 0) {
          auto* label = o->GetComponentInChildren<engine::Label>();
          line["value"] = label ? label->text : "";
        } else {
          auto* sprite = o->GetComponent<engine::Sprite>();
          line["value"] = sprite ? sprite->spriteName : "";
        }
        Write(line);
      }
      shown_[i][k] = on;
    }
  }
}

// ---- What the board shows

void Driver::OnAnnouncement(const net::Json& evt, bool applied) {
  LudoRoundController* round = LudoRoundController::Instance();
  if (!round || !evt.is_object() || !evt.contains("allusers") || !evt["allusers"].is_array()) return;
  const auto& users = GameManager::Instance()->Users;
  bool same = true;
  std::string detail;
  for (const net::Json& u : evt["allusers"]) {
    const std::string id = Text(u, "userid");
    int seat = -1;
    for (size_t i = 0; i < users.size(); ++i)
      if (users[i].userid == id) seat = static_cast<int>(i);
    // A user who has no seat on this board is left out of the comparison and doesn't count as a
    // difference.
    if (seat < 0 || seat >= static_cast<int>(round->PlayerControllers.size())) continue;
    LudoPlayerController* s = round->PlayerControllers[seat];
    std::vector<int> moved;
    for (LudoPawnController* p : s->PawnsMoved) moved.push_back(p->currentPath);
    // Positions are compared as text, so their order matters too: pawns at 5 and 12 differ from a
    // server list that has 12 first. Pawns that are home are compared by number only.
    const std::string board = rules::JoinPositions(moved);
    const size_t home = Split(Text(u, "completed")).size();
    if (board != Text(u, "moved") || home != s->PawnsCompleted.size()) {
      same = false;
      detail += id + ": board " + board + " home " + std::to_string(s->PawnsCompleted.size()) + ", server " +
                Text(u, "moved") + " home " + std::to_string(home) + "; ";
    }
  }
  net::Json line = net::Json::object();
  line["ev"] = "turn";
  line["n"] = ++turns_;
  line["same"] = same;
  line["resync"] = resyncNext_ || round->resilience().justReconnected();
  // An answer the round found stale is dropped (it asks again when its turn ends).
  line["stale"] = !applied;
  line["holder"] = Text(evt, "turnuser");
  if (!same) line["detail"] = detail;
  // The mark covers one announcement only, even if that one was stale.
  resyncNext_ = false;
  Write(line);
}

void Driver::OnGameEnd(const net::Json& evt) {
  net::Json line = net::Json::object();
  line["ev"] = "game_end";
  net::Json ranking = net::Json::array();
  if (evt.is_object() && evt.contains("ranking") && evt["ranking"].is_array())
    for (const net::Json& r : evt["ranking"]) ranking.push_back(Text(r, "userid"));
  line["ranking"] = ranking;
  line["outerid"] = Text(evt, "outerid");
  Write(line);
}

// Runs every frame and goes through three steps, each done once: the result line, the dice line,
// then the tap that closes the panel.
void Driver::ReportResult(LudoRoundController& round) {
  if (!round.GameEndPopup || !round.GameEndPopup->activeSelf()) return;
  if (!resultReported_) {
    resultReported_ = true;
    ReportTaps();
    resultSeen_ = Now();
    net::Json line = net::Json::object();
    line["ev"] = "result";
    net::Json ranking = net::Json::array();
    // Ranking holds TurnId values, not indexes into PlayerControllers, so each place is looked up:
    // if it begins with 2, the first id is that of the controller whose TurnId is 2.
    for (int position : round.Ranking)
      for (size_t i = 0; i < round.PlayerControllers.size(); ++i)
        if (round.PlayerControllers[i]->TurnId == position) ranking.push_back(UserOfSeat(round, static_cast<int>(i)));
    line["ranking"] = ranking;
    line["winText"] = round.winText ? round.winText->text : "";
    net::Json out = net::Json::array();
    net::Json chances = net::Json::object();
    for (int i = 0; i < round.playerCount && i < static_cast<int>(round.PlayerControllers.size()); ++i) {
      LudoPlayerController* s = round.PlayerControllers[i];
      if (s->isIgnored) out.push_back(UserOfSeat(round, i));
      chances[UserOfSeat(round, i)] = s->timeChance;
    }
    line["out"] = out;
    line["chances"] = chances;
    // Where every seat's pawns stand at the end: on the track (positions in the order they came
    // out) and home.
    net::Json board = net::Json::object();
    for (int i = 0; i < round.playerCount && i < static_cast<int>(round.PlayerControllers.size()); ++i) {
      LudoPlayerController* s = round.PlayerControllers[i];
      std::vector<int> moved;
      for (LudoPawnController* pawn : s->PawnsMoved) moved.push_back(pawn->currentPath);
      board[UserOfSeat(round, i)] = {{"moved", rules::JoinPositions(moved)}, {"home", s->PawnsCompleted.size()}};
    }
    line["board"] = board;
    Write(line);
  }
  // The dice line under the places, once the check is over (or after a while without it).
  const FairDiceWitness* witness = FairDiceWitness::Instance();
  const MatchDiceCheck::State dice = witness ? witness->check().state() : MatchDiceCheck::State::Idle;
  // Idle counts as done too, so a match without a witness doesn't wait for a check that won't
  // come.
  const bool diceDone = dice != MatchDiceCheck::State::Watching && dice != MatchDiceCheck::State::Checking;
  engine::GameObject* text = round.GameEndPopup->child("PopupAnimation/DiceCheck/Text");
  const bool lineShown = text && text->activeInHierarchy();
  const bool nothingToCheck = dice == MatchDiceCheck::State::Idle;
  // A finished check still waits for its line to be visible, unless there was nothing to check.
  // After 10 game seconds the report is written anyway, with an empty text if no line is shown.
  if (!diceReported_ && resultSeen_ >= 0 &&
      ((diceDone && (lineShown || nothingToCheck)) || Now() - resultSeen_ > 10.0)) {
    diceReported_ = true;
    net::Json line = net::Json::object();
    line["ev"] = "dice";
    line["text"] = lineShown ? text->GetComponent<engine::Label>()->text : "";
    line["match"] = witness ? witness->check().matchId() : 0;
    line["replay"] = round.GameEndPopup->child("PopupAnimation/ReplayButton")->activeSelf();
    Write(line);
  }
  // A person reads the result and its dice line, then taps CONTINUE.
  if (resultSeen_ >= 0 && diceReported_ && Now() - resultSeen_ > 1.0) {
    resultSeen_ = -1;
    if (engine::GameObject* close = round.GameEndPopup->child("PopupAnimation/CloseButton")) Click(close);
  }
}

}  // namespace e2e
