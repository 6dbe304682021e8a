// FairDiceWitness: the app-wide watcher of online dice. It hears what the server shows this board
// (the room's commitment, every turn's die, the reveal at the end), asks for the match's record
// and checks it; the result panel shows its verdict.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Singleton.h"
#include "engine/Widgets.h"
#include "net/SocketIOClient.h"
#include "round/MatchDiceCheck.h"
#include "round/MatchReplay.h"

class FairDiceWitness : public engine::Singleton<FairDiceWitness> {
 public:
  // The witness, made (and kept across scenes) when there is none yet.
  static FairDiceWitness& Ensure();
  // A fresh client seed for a REQ_JOIN_ROOM of room `roomId` ("client_seed"); the witness keeps it
  // and forgets the last match. Every join that sends a seed takes it from here.
  static std::string SeedForJoin(int roomId);

  const MatchDiceCheck& check() const { return check_; }
  // What the replay scene is to play (round/MatchReplay.h keeps it here across the scene load).
  ReplaySource replay;
  // Longest wait for the record after the reveal, in seconds of game time.
  float recordWaitSeconds = 20;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // The server's messages (public for tests that feed them without a socket).
  void OnRoomList(const net::Json& evt);
  void OnTurnUser(const net::Json& evt);
  void OnNextTurn(const net::Json& evt);
  void OnRoll(const net::Json& evt);
  void OnReveal(const net::Json& evt);
  void OnRecord(const net::Json& evt);

 private:
  void Subscribe();
  std::shared_ptr<net::SocketIOClient> socket_;
  std::vector<std::pair<std::string, net::HandlerId>> handlers_;
  MatchDiceCheck check_;
  double recordAskedAt_ = -1;
};

// On the result panel's dice line: shows the witness's verdict, or hides the line when the match
// had nothing to check. `replay` (optional) shows once the record has come.
class DiceCheckLine : public engine::Component {
 public:
  engine::Handle<engine::Label> label;
  engine::Handle<engine::GameObject> replay;
  void Update() override;
};
