// Request payload building and the text forms of numbers and flags.
#include "appstate/JsonRequest.h"

#include <charconv>
#include <cmath>

JsonRequest::JsonRequest() : json_(nlohmann::ordered_json::object()) {}

JsonRequest& JsonRequest::Add(std::string_view key, std::string_view text) {
  json_[std::string(key)] = std::string(text);
  return *this;
}

JsonRequest& JsonRequest::Add(std::string_view key, const char* text) {
  return Add(key, std::string_view(text ? text : ""));
}

JsonRequest& JsonRequest::Add(std::string_view key, const std::string& text) {
  return Add(key, std::string_view(text));
}

JsonRequest& JsonRequest::Add(std::string_view key, int value) { return Add(key, IntText(value)); }

JsonRequest& JsonRequest::Add(std::string_view key, float value) { return Add(key, FloatText(value)); }

JsonRequest& JsonRequest::Add(std::string_view key, bool value) { return Add(key, BoolText(value)); }

std::string JsonRequest::IntText(int value) { return std::to_string(value); }

std::string JsonRequest::FloatText(float value) {
  // Fixed notation keeps large amounts readable as plain decimals (1000000, not 1e+06) while
  // still giving the shortest digits that round-trip.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return std::isnan(value) ? "NaN" : "0";
  std::string text(buffer, result.ptr);
  if (text == "-0") text = "0";
  return text;
}

std::string JsonRequest::BoolText(bool value) { return value ? "True" : "False"; }
