// The app-wide sender of profile updates: statistics and balances after play, and the avatar photo.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "appstate/JsonRequest.h"
#include "engine/Singleton.h"
#include "net/Json.h"

class GameManager;

// Sends through SocketManager's client; the answers are handled by whichever screen is open.
// Nothing is sent (a warning is logged) while there is no app state or client.
class UserDataUpdater : public engine::Singleton<UserDataUpdater> {
 public:
  // Largest photo sent; larger ones are refused before upload.
  static constexpr std::size_t kMaxPhotoBytes = 5u * 1024 * 1024;

  // REQ_UPDATE_USERINFO with winning_amount "0".
  void UpdateUserData();
  // The same request with winning_amount = amount, a signed change in text form ("-150").
  void UpdateWinningAmount(std::string_view amount);
  // UPLOAD_USER_PHOTO with userid and the bytes as Base64, then the picture becomes AvatarImage.
  // Does nothing for empty bytes or when no user name is known; bytes that are not a PNG or JPEG
  // image, or are larger than kMaxPhotoBytes, are refused with a warning.
  void UpdateUserImage(std::span<const uint8_t> bytes);

  // The REQ_UPDATE_USERINFO payload, keys in the order the server reads them.
  static net::Json UserInfoPayload(const GameManager& gm, std::string_view winningAmount);
  // Appends the eight play statistics every profile report carries, in their fixed order.
  static JsonRequest& AddPlayStatistics(JsonRequest& request, const GameManager& gm);

  void Awake() override;
};
