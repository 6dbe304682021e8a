// SignOut: stored settings, flags, the server's sign-out and the menu again.
#include "profile/SignOut.h"

#include "appstate/AppPrefs.h"
#include "appstate/GameManager.h"
#include "appstate/SocketManager.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "net/Json.h"

// Signs the player out locally and on the server: the stored preferences go first, then the
// sign-in state in memory, and the menu scene loads last, so it starts from the cleared state.
void SignOutPlayer() {
  AppPrefs::ClearAll();
  if (GameManager* gm = GameManager::Instance()) {
    // REQ_LOGOUT needs a live connection and a user id; without them the clearing below still
    // runs.
    if (SocketManager* sockets = SocketManager::Instance())
      if (auto client = sockets->GetSocketIOComponent(); client && client->IsConnected() && !gm->UserID.empty())
        client->Emit("REQ_LOGOUT", net::Json{{"userid", gm->UserID}});
    gm->GoogleLogined = false;
    gm->EndGame = false;
    gm->isLogin = false;
    gm->AvatarURL.clear();
    gm->UserPassword.clear();
  }
  engine::Log("Signed out");
  engine::SceneManager::Load("MenuScene");
}
