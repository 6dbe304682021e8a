// RoundText: number texts of the game screen.
#include "round/RoundText.h"

#include <cmath>

#include "appstate/JsonRequest.h"

std::string ThousandsNoDecimals(float amount) {
  long long v = std::llround(static_cast<double>(amount));
  bool negative = v < 0;
  std::string digits = std::to_string(negative ? -v : v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string FloatText(float amount) { return JsonRequest::FloatText(amount); }

std::string RankWord(int place) {
  static const char* kWords[] = {"1st", "2nd", "3rd", "4th"};
  return kWords[place < 0 ? 0 : place > 3 ? 3 : place];
}

std::string RefusalWords(std::string_view event, std::string_view reason) {
  if (reason == "not your turn") return "Too late: your turn had already passed.";
  if (reason == "roll first") return "Roll the die first.";
  if (reason == "already rolled") return "You have already rolled this turn.";
  if (reason == "the match is over" || reason == "the match is not running") return "The match is over.";
  if (reason == "the match has not started") return "The match has not started yet.";
  const std::string what = event == "REQ_ROLL_DICE" ? "roll" : event == "REQ_MOVE_TOKEN" ? "move" : "request";
  return "The server refused the " + what + ": " + std::string(reason) + ".";
}
