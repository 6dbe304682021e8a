// Arrays to JSON and back, wrapped as an object whose single key "Items" holds the array.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/Json.h"

struct JsonHelper {
  // Reads {"Items": [...]}. Text that does not parse, a missing "Items", or an element of the wrong
  // form throws net::PayloadError (a handler reading an answer stops there).
  template <class T>
  static std::vector<T> FromJson(std::string_view json) {
    nlohmann::json wrapper = nlohmann::json::parse(json, nullptr, false);
    if (wrapper.is_discarded()) throw net::PayloadError("text is not JSON");
    auto items = wrapper.is_object() ? wrapper.find("Items") : wrapper.end();
    if (!wrapper.is_object() || items == wrapper.end() || !items->is_array())
      throw net::PayloadError("no \"Items\" array");
    try {
      return items->template get<std::vector<T>>();
    } catch (const nlohmann::json::exception& e) {
      throw net::PayloadError(std::string("bad item: ") + e.what());
    }
  }

  // {"Items": [...]}; prettyPrint indents by four spaces.
  template <class T>
  static std::string ToJson(const std::vector<T>& array, bool prettyPrint = false) {
    nlohmann::json wrapper = nlohmann::json::object();
    wrapper["Items"] = array;
    return prettyPrint ? wrapper.dump(4) : wrapper.dump();
  }
};
