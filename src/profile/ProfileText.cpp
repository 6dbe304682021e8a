// ProfileText: profile labels from records.
#include "profile/ProfileText.h"

#include <cmath>

#include "appstate/GameManager.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Widgets.h"

#ifndef LUDO_PHONE_PREFIX
#define LUDO_PHONE_PREFIX "+92"
#endif

// Turns stored player data into the texts and rows that the profile screens show, and checks the
// names a player types. The functions keep no state, so they can be called in any order;
// StatisticsRows takes a UserDetail, such as the one OwnDetail copies from GameManager, and
// formats its numbers with FormatN0. Trimmed comes before NameProblem, which does not strip white
// space itself.
std::string PhonePrefix() { return LUDO_PHONE_PREFIX; }

std::string PhoneWithPrefix(const std::string& phone) {
  if (phone.empty()) return "";
  if (phone.front() == '+') return phone;  // already international
  // Drops just one leading 0; a number without it, such as "3001110001", gets the prefix as it
  // stands.
  return PhonePrefix() + (phone.front() == '0' ? phone.substr(1) : phone);
}

std::string FormatN0(double value) {
  // Infinity and NaN have no whole value to round to.
  if (!std::isfinite(value)) return "0";
  const long long whole = std::llround(value);
  std::string digits = std::to_string(whole < 0 ? -whole : whole), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in "1234567" before the 2
    // with six left and before the 5 with three left.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  // The sign comes from the rounded value, so -0.4 gives "0" and not "-0".
  return whole < 0 ? "-" + out : out;
}

UserDetail OwnDetail(const GameManager& gm) {
  UserDetail d;
  d.username = gm.UserName;
  d.userid = gm.UserID;
  d.photoURL = gm.AvatarURL;
  // The cast cuts off the fraction, so 99.9 becomes 99, where FormatN0 would round it to 100.
  d.points = static_cast<int>(gm.Points);
  d.level = gm.Level;
  d.referral_count = gm.Referral_count;
  d.online_multiplayer = gm.Online_Multiplayer;
  d.friend_multiplayer = gm.Friend_Multiplayer;
  d.tokens_captured = gm.TokensCaptued;
  d.won_streaks = gm.WonStreaks;
  return d;
}

std::vector<std::pair<std::string, std::string>> StatisticsRows(const UserDetail& d) {
  auto n = [](int v) { return FormatN0(v); };
  return {{"Level", n(d.level)},
          {"Games played", n(d.online_multiplayer.played + d.friend_multiplayer.played)},
          {"Games won", n(d.online_multiplayer.won + d.friend_multiplayer.won)},
          {"Online played / won", n(d.online_multiplayer.played) + " / " + n(d.online_multiplayer.won)},
          {"Friends played / won", n(d.friend_multiplayer.played) + " / " + n(d.friend_multiplayer.won)},
          {"Pawns captured / lost", n(d.tokens_captured.mine) + " / " + n(d.tokens_captured.opponents)},
          {"Win streak / best", n(d.won_streaks.current) + " / " + n(d.won_streaks.best)}};
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of only white space ends here; past this point a last character is sure to exist.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string NameProblem(const std::string& name) {
  if (name.empty()) return "Please enter a valid input.";
  int characters = 0;
  // Counts UTF-8 characters, not bytes, by skipping continuation bytes (binary 10xxxxxx): an
  // accented letter stored in two bytes counts once.
  for (unsigned char c : name) characters += (c & 0xC0) != 0x80;
  if (characters > kMaxNameLength) return "The name may have at most " + std::to_string(kMaxNameLength) + " letters.";
  return "";
}

engine::Handle<engine::Texture> MakeAvatar(engine::GameObject* parent, const std::string& name, float size, float y) {
  engine::GameObject* o = engine::GameObject::Create(name, parent);
  o->transform().localPosition.y = y;
  auto* picture = o->AddComponent<engine::Texture>();
  picture->width = picture->height = size;
  picture->placeholder = "avatar_default";
  return picture;
}
