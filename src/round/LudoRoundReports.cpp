// LudoRoundController: the places of an online match as the server's GAME_END gives them.
#include <algorithm>

#include "board/LudoPlayerController.h"
#include "engine/Log.h"
#include "round/LudoRoundController.h"

// Without the server's order every board would put its own user first: each board's seat 0 is
// its local user, and the seat-order ranking makes board position 0 the winner everywhere.
bool LudoRoundController::RankingFromServer(const net::Json& evt) {
  if (!evt.is_object() || !evt.contains("ranking") || !evt["ranking"].is_array()) return false;
  const int seats = std::min(playerCount, static_cast<int>(PlayerControllers.size()));
  std::vector<int> order;
  auto add = [&](int seat) {
    const int position = PlayerControllers[seat]->TurnId;
    if (std::find(order.begin(), order.end(), position) == order.end()) order.push_back(position);
  };
  for (const net::Json& row : evt["ranking"]) {
    if (!row.is_object() || !row.contains("userid") || !row["userid"].is_string()) continue;
    const std::string userid = row["userid"].get<std::string>();
    for (int i = 0; i < seats && i < static_cast<int>(UserDetails.size()); ++i)
      if (UserDetails[i].userid == userid) add(i);
  }
  if (order.empty()) return false;
  for (int i = 0; i < seats; ++i) add(i);
  Ranking = order;
  engine::Log("[RESULT] places from the server: " + std::to_string(order.size()) + " seats");
  return true;
}
