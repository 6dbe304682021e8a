// Profile updates to the server.
#include "appstate/UserDataUpdater.h"

#include <memory>

#include "appstate/GameManager.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "engine/Base64.h"
#include "engine/Image.h"
#include "engine/Log.h"

namespace {

// The client when it exists; logs why not otherwise.
std::shared_ptr<net::SocketIOClient> Client(std::string_view event) {
  // Looked up anew for each send, so no client is cached here; the returned share keeps it alive
  // through the Emit.
  SocketManager* manager = SocketManager::Instance();
  auto client = manager ? manager->GetSocketIOComponent() : nullptr;
  if (!client) engine::LogWarning("[NET] " + std::string(event) + " not sent: no Socket.IO client");
  return client;
}

// Common path of both balance reports. The app state is tested first because the payload builder
// takes it by reference and has no null case.
void SendUserInfo(std::string_view winningAmount) {
  GameManager* gm = GameManager::Instance();
  if (!gm) {
    engine::LogWarning("[NET] REQ_UPDATE_USERINFO not sent: no app state");
    return;
  }
  if (auto client = Client("REQ_UPDATE_USERINFO"))
    client->Emit("REQ_UPDATE_USERINFO", UserDataUpdater::UserInfoPayload(*gm, winningAmount));
}

}  // namespace

void UserDataUpdater::Awake() { ClaimSingleton(); }

net::Json UserDataUpdater::UserInfoPayload(const GameManager& gm, std::string_view winningAmount) {
  JsonRequest request;
  request.Add("username", gm.UserName)
      .Add("userid", gm.UserID)
      .Add("points", gm.Points)
      .Add("winning_amount", winningAmount)
      .Add("level", gm.Level);
  // AddPlayStatistics returns the request it was given, so updatetype lands on the same request,
  // after the statistics.
  AddPlayStatistics(request, gm).Add("updatetype", "AfterPlay");
  return request.json();
}

JsonRequest& UserDataUpdater::AddPlayStatistics(JsonRequest& request, const GameManager& gm) {
  return request
      .Add("online_played", gm.Online_Multiplayer.played)
      .Add("online_won", gm.Online_Multiplayer.won)
      .Add("friend_played", gm.Friend_Multiplayer.played)
      .Add("friend_won", gm.Friend_Multiplayer.won)
      .Add("tokenscaptured_mine", gm.TokensCaptued.mine)
      .Add("tokenscaptured_opponents", gm.TokensCaptued.opponents)
      .Add("wonstreaks_current", gm.WonStreaks.current)
      .Add("wonstreaks_best", gm.WonStreaks.best);
}

void UserDataUpdater::UpdateUserData() {
  engine::Log("UpdateUserData");
  // Points still go out at their current value; "0" only says that no winnings changed.
  SendUserInfo("0");
}

void UserDataUpdater::UpdateWinningAmount(std::string_view amount) {
  engine::Log("Amount in Update Winning Amount is " + std::string(amount));
  // The text is forwarded unparsed, so "-150" goes out as "-150", and the app state's own balances
  // are not altered here.
  SendUserInfo(amount);
}

void UserDataUpdater::UpdateUserImage(std::span<const uint8_t> bytes) {
  GameManager* gm = GameManager::Instance();
  if (bytes.empty() || !gm || gm->UserName.empty()) return;
  // Tested before decoding, so an oversized photo costs no decoding work. The limit is inclusive:
  // exactly 5242880 bytes pass.
  if (bytes.size() > kMaxPhotoBytes) {
    engine::LogWarning("[NET] UPLOAD_USER_PHOTO refused: the photo is larger than 5 MiB");
    return;
  }
  // Decoding serves both as the format check and as the source of the local avatar; what is
  // uploaded is the caller's original bytes, not a re-encoded picture.
  auto image = engine::DecodeImage(bytes);
  if (!image) {
    engine::LogWarning("[NET] UPLOAD_USER_PHOTO refused: the bytes are not a PNG or JPEG image");
    return;
  }
  // Base64 turns each 3 bytes into 4 characters, so a photo at the limit becomes about 7 million
  // characters of payload.
  if (auto client = Client("UPLOAD_USER_PHOTO"))
    client->Emit("UPLOAD_USER_PHOTO",
                 JsonRequest().Add("userid", gm->UserID).Add("photo_data", engine::Base64Encode(bytes)).json());
  // Set without waiting for the server's answer, and also when no client was there to send. The
  // decoded image is moved from, so this has to stay its last use.
  gm->AvatarImage = std::make_shared<engine::Image>(std::move(*image));
}
