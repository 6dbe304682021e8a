// The small records shared by screens and the server answers: players, profiles, statistics, settings.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// Online or private-room games played and won.
struct HistoryPlay {
  int played = 0;
  int won = 0;
};

// Pawns the user captured (`mine`) and the user's pawns captured by others (`opponents`).
struct HistoryToken {
  int mine = 0;
  int opponents = 0;
};

struct HistoryWonStreaks {
  int current = 0;
  int best = 0;
};

// One player of a match, as the server lists them.
struct UserInfo {
  std::string userid;
  std::string name;
  int points = 0;
  int level = 0;
};

// A seated player's public profile.
struct UserDetail {
  std::string username;
  std::string userid;
  std::string photoURL;
  int points = 0;
  int level = 0;
  int referral_count = 0;
  HistoryPlay online_multiplayer;
  HistoryPlay friend_multiplayer;
  HistoryToken tokens_captured;
  HistoryWonStreaks won_streaks;
};

// The user's choices of music, sound, vibration and notifications (in-memory copy).
struct Setting {
  bool music = false;
  bool sound = false;
  bool vibration = false;
  bool notification = false;
};

// JSON forms use the field names as keys, so that the records can go through JsonHelper.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(HistoryPlay, played, won)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(HistoryToken, mine, opponents)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(HistoryWonStreaks, current, best)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UserInfo, userid, name, points, level)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UserDetail, username, userid, photoURL, points, level,
                                                referral_count, online_multiplayer, friend_multiplayer,
                                                tokens_captured, won_streaks)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Setting, music, sound, vibration, notification)
