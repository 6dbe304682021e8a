// The shared enumerations; their numbers are fixed because they travel to the server and into settings.
#pragma once

#include <string_view>

// How a match is played.
enum class WIFI { offline = 0, online = 1, vsComputer = 2, privateRoom = 3, jackpot = 4 };

enum class GameMode { classic = 0, quick = 1, arrow = 2 };

// The value is the number of seats.
enum class GamePlayType { two = 2, three = 3, four = 4, five = 5, six = 6 };

// Seat colours.
enum class PlayerType { blue = 1, red = 2, green = 3, yellow = 4, purple = 5, orange = 6 };

// How the user signed in; sent to the server by name (LoginModeName).
enum class LOGIN_MODE { none = 0, google = 1, phone = 2 };

// "none", "google" or "phone".
std::string_view LoginModeName(LOGIN_MODE mode);
