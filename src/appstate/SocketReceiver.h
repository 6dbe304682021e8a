// The app-wide receiver of the jackpot score list, which the server may push at any time.
#pragma once

#include <memory>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Prefab.h"
#include "engine/Singleton.h"
#include "net/SocketIOClient.h"

// Half a second after it starts it registers for REQ_JACKPOT_SCORELIST. Each successful list adds
// one row per winner under the grid (earlier rows are kept) and shows the winners panel.
class SocketReceiver : public engine::Singleton<SocketReceiver> {
 public:
  static constexpr const char* kPanelPath = "UI Root/Camera/JackPotWin";
  static constexpr const char* kGridPath = "UI Root/Camera/JackPotWin/Scroll View/Grid";

  // Links the scene supplies; the panel and grid are looked up by path when not linked.
  // A row has the children "jackpotid", "name", "won/value" and "score/value", each with a Label.
  engine::Prefab winnerItem;
  engine::Handle<engine::GameObject> jackpotWinPanel;
  engine::Handle<engine::GameObject> jackpotwinTrans;

  // The handler of REQ_JACKPOT_SCORELIST (public for the scene's own wiring and for tests).
  void OnJackpotScoreList(const net::Json& data);
  // Bound to the panel's close control: hides the panel.
  void DelayCloseJackpotWin();
  // True once the handler is registered.
  bool subscribed() const { return socket_ != nullptr; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  static engine::Routine SubscribeLater(engine::Handle<SocketReceiver> self);
  void FindLinks();

  std::shared_ptr<net::SocketIOClient> socket_;
  net::HandlerId handler_ = 0;
};
