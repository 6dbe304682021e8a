// Request payload building and the text forms of numbers and flags.
#include "appstate/JsonRequest.h"

#include "net/Json.h"

// Collects request fields in an ordered JSON object; the typed Add overloads convert to text and
// end in the string_view overload, which does the only write. Starting from an explicit object
// makes an empty request dump as {} instead of null.
JsonRequest::JsonRequest() : json_(nlohmann::ordered_json::object()) {}

JsonRequest& JsonRequest::Add(std::string_view key, std::string_view text) {
  json_[std::string(key)] = std::string(text);
  return *this;
}

// Without this overload a string literal would pick the bool one, as pointer-to-bool outranks a
// class conversion.
JsonRequest& JsonRequest::Add(std::string_view key, const char* text) {
  return Add(key, std::string_view(text ? text : ""));
}

JsonRequest& JsonRequest::Add(std::string_view key, const std::string& text) {
  return Add(key, std::string_view(text));
}

JsonRequest& JsonRequest::Add(std::string_view key, int value) { return Add(key, IntText(value)); }

JsonRequest& JsonRequest::Add(std::string_view key, float value) { return Add(key, FloatText(value)); }

JsonRequest& JsonRequest::Add(std::string_view key, bool value) { return Add(key, BoolText(value)); }

std::string JsonRequest::IntText(int value) { return net::IntText(value); }

std::string JsonRequest::FloatText(float value) { return net::FloatText(value); }

std::string JsonRequest::BoolText(bool value) { return net::BoolText(value); }
