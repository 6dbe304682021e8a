// ProfileText: the texts a profile shows, made from the records the server sent.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "appstate/Records.h"

class GameManager;

// The phone prefix shown before a phone number: the deployment's (the build's LUDO_PHONE_PREFIX).
std::string PhonePrefix();
// The number as shown with the prefix: "03001110001" -> "+923001110001" (a national number's leading
// 0 goes, as in the international form); "" for no number.
std::string PhoneWithPrefix(const std::string& phone);
// A whole amount with thousands separators: 1234567.8 -> "1,234,568".
std::string FormatN0(double value);
// The signed-in player's own record, as the server's sign-in answer filled the app state.
UserDetail OwnDetail(const GameManager& gm);
// The statistics of a profile, label and value, in the order shown; totals sum online and friend games.
std::vector<std::pair<std::string, std::string>> StatisticsRows(const UserDetail& d);
// A name the profile accepts: 1 to kMaxNameLength characters once trimmed; the refusal text, or "".
inline constexpr int kMaxNameLength = 20;
std::string NameProblem(const std::string& trimmedName);
std::string Trimmed(const std::string& text);

namespace engine {
class GameObject;
class Texture;
template <class T>
class Handle;
}  // namespace engine
// A square picture of a player, the default avatar until an image is set.
engine::Handle<engine::Texture> MakeAvatar(engine::GameObject* parent, const std::string& name, float size, float y);
