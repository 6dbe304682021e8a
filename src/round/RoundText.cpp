// RoundText: number texts of the game screen.
#include "round/RoundText.h"

#include <cmath>

#include "appstate/JsonRequest.h"

// Turns amounts, places and server refusals into the words the player reads. The functions keep no
// state and build on one another: ResultLine joins RankWord with PrizeText, which puts the
// currency before FloatText.
std::string ThousandsNoDecimals(float amount) {
  long long v = std::llround(static_cast<double>(amount));
  bool negative = v < 0;
  std::string digits = std::to_string(negative ? -v : v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 12346 gets one at i
    // = 2, with three left. The i > 0 test keeps 123 from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string FloatText(float amount) { return JsonRequest::FloatText(amount); }

std::string PrizeText(float amount) { return "PKR " + FloatText(amount); }

std::string RankWord(int place) {
  const int n = place < 0 ? 1 : place + 1;
  const int tens = n % 100, ones = n % 10;
  // The last two digits are tested first, so place 10 (n = 11) gives 11th, while place 20 (n = 21)
  // gives 21st.
  const char* suffix = tens >= 11 && tens <= 13 ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

std::string ResultLine(int place, int playerCount, bool won, float prize) {
  const std::string winnings = prize > 0 ? PrizeText(prize) : "";
  // With two seats the place is not read; `won` alone picks the sentence.
  if (playerCount <= 2) {
    if (!won) return "You lost this match.";
    return winnings.empty() ? "You won!" : "You won " + winnings;
  }
  const std::string finished = "You finished " + RankWord(place);
  if (!won) return finished + ". You lost this match.";
  return winnings.empty() ? finished : finished + " and won " + winnings;
}

std::string RefusalWords(std::string_view event, std::string_view reason) {
  if (reason == "not your turn") return "Too late: your turn had already passed.";
  if (reason == "roll first") return "Roll the die first.";
  if (reason == "already rolled") return "You have already rolled this turn.";
  if (reason == "the match is over" || reason == "the match is not running") return "The match is over.";
  if (reason == "the match has not started") return "The match has not started yet.";
  // Reasons not matched word for word above are shown as the server sent them.
  const std::string what = event == "REQ_ROLL_DICE" ? "roll" : event == "REQ_MOVE_TOKEN" ? "move" : "request";
  return "The server refused the " + what + ": " + std::string(reason) + ".";
}
