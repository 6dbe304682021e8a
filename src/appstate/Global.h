// The shared helpers every screen uses: reading answer values, wiring buttons built at run time,
// image text forms, and plain HTTP calls.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Handle.h"
#include "engine/Image.h"
#include "engine/Singleton.h"
#include "engine/Widgets.h"
#include "net/HttpClient.h"
#include "net/Json.h"

// The readers throw net::PayloadError when a value lacks the expected form; that stops the handler
// that made the read (the socket client catches it per handler and logs the event's name).
// Reading a field of an answer: net::JsonToString(data, "result"), net::Field, net::Item, and the
// readers below.
//
// The HTTP operations run on the one Global instance (an app-wide object kept across loads); their
// completions arrive on the main thread in a later frame and are dropped if Global is gone.
class Global : public engine::Singleton<Global> {
 public:
  // ---- Answer readers
  // `target` (a value's JSON text) split at every `s` (always the one-character text holding a
  // double quote), second piece kept: "\"abc\"" gives "abc". Text without `s` throws PayloadError.
  static std::string JsonToString(std::string_view target, std::string_view s);
  // A JSON value is not its text: use net::JsonToString(object, key) or net::JsonText(value).
  template <class J>
    requires std::same_as<std::remove_cvref_t<J>, net::Json> ||
             std::same_as<std::remove_cvref_t<J>, nlohmann::json>
  static std::string JsonToString(J&&, std::string_view) = delete;

  // The named value's JSON text with every double quote removed: "7" and 7 both give "7".
  // A missing key (or a non-object) throws PayloadError.
  static std::string GetValueFromKey(const net::Json& data, std::string_view key);
  static std::string GetValueFromKey(const nlohmann::json& data, std::string_view key);

  // Bare values (unquoted numbers) as the client's 32-bit fields; a quoted value, text after the
  // number or an int out of range throws PayloadError.
  static int BareInt(const net::Json& data, std::string_view key);
  static float BareFloat(const net::Json& data, std::string_view key);
  // Value text (after JsonToString) read as a number: "12" -> 12. Anything else throws PayloadError.
  static int ParseInt(std::string_view text);
  static float ParseFloat(std::string_view text);

  // The object as JSON text, for logging. Values under keys that hold secrets or photos
  // (password, token, secret, photo_data) are shown as "***".
  static std::string PrintJsonObject(const net::Json& data);
  static std::string PrintJsonObject(const nlohmann::json& data);

  // ---- Buttons built at run time
  // Adds to btn's click list a call of target->method(value). The value's declared type is the
  // method's parameter type. The call is skipped once target is destroyed.
  template <class T, class Arg, class V>
    requires std::derived_from<T, engine::Tracked> && std::convertible_to<V, std::decay_t<Arg>>
  static void AddOnClickEvent(T* target, engine::Button* btn, void (T::*method)(Arg), V&& value) {
    if (!btn || !target || !method) return;
    btn->AddOnClick([handle = engine::Handle<T>(target), method,
                     stored = std::decay_t<Arg>(std::forward<V>(value))]() {
      if (T* t = handle.get()) (t->*method)(stored);
    });
  }
  // The same for any callable taking one value.
  template <class F, class V>
    requires std::invocable<F&, const std::decay_t<V>&>
  static void AddOnClickEvent(engine::Button* btn, F fn, V&& value) {
    if (!btn) return;
    btn->AddOnClick([fn = std::move(fn), stored = std::decay_t<V>(std::forward<V>(value))]() mutable {
      fn(stored);
    });
  }

  // ---- Images as text
  // JPEG at quality 25, as Base64 text ("" for an empty image).
  static std::string TextureToBase64String(const engine::Image& texture);
  // Base64 text -> PNG/JPEG bytes -> image shown on rawImage. Bytes that are no image (or text that
  // is no Base64) log "Failed to load texture from Base64 data." and leave rawImage as it was.
  static void DownloadAndSetImageFromBye(std::string_view base64String, engine::Texture* rawImage);

  // ---- HTTP (on the instance)
  // GET and decode an image; successCallback gets it. On failure (transport, status, or bytes that
  // do not decode) logs "Error downloading image: <error>" and does not call back.
  void DownloadImageFromURL(std::string url, std::function<void(std::shared_ptr<engine::Image>)> successCallback);
  // GET; onCompleted gets the body, or "" after logging "Error calling API: <error>".
  void CallGetAPI(std::string url, std::function<void(const std::string&)> onCompleted);
  // POST of form fields; on failure also logs, shows "Error <error>" through showMessage and passes "".
  void CallPostAPI(std::string url, net::HttpFields form, std::function<void(const std::string&)> onCompleted);

  // Hook for the menu's message line; the menu sets it when it starts (empty: the message is only
  // logged by the HTTP layer).
  std::function<void(const std::string&)> showMessage;

  // The client the three operations use (made in Awake, completions delivered on the main thread).
  net::HttpClient& http();

  void Awake() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<net::HttpClient> http_;
};
