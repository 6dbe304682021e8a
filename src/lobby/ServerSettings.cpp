// ServerSettings: the settings blocks' keys, their reading rules and the withdrawal controls.
#include "lobby/ServerSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <utility>
#include <vector>

#include "appstate/GameManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

namespace settings {
namespace {

using net::Json;

// Copies the server's settings answers into GameManager, the app state these functions share. Each
// Apply function first requires a "result" of "success". Game settings and support links then run
// as ordered steps that end at the first failure, while payment accounts are taken key by key and
// absent ones are passed over. Nothing is rolled back, so a false return can still leave some
// fields changed. ApplyWithdrawalVisibility reads withdrawalMethod back from the app state, so it
// shows a new value only when called after ApplyGameSettings.
bool IsSuccess(const Json& answer) {
  return answer.is_object() && answer.contains("result") && net::GetValueFromKey(answer, "result") == "success";
}

// One key of a block and what it does with the value.
using Step = std::pair<const char*, std::function<void(const Json&)>>;

// Runs the steps in order; the first that throws stops the rest, logged with its key.
bool RunSteps(std::string_view block, const std::vector<Step>& steps, const Json& data) {
  // Each step reads its value completely before assigning it, so the key that fails leaves its own
  // field as it was.
  for (const auto& [key, apply] : steps) {
    try {
      apply(data);
    } catch (const std::exception& e) {
      engine::LogError("[SETTINGS] " + std::string(block) + " stopped at \"" + key + "\": " + e.what());
      return false;
    }
  }
  return true;
}

// The step holds a reference to the field, not a copy, so a step list must not outlive the
// GameManager it was built for. The lists here live only for one Apply call.
Step Text(const char* key, std::string& field) {
  return {key, [key, &field](const Json& d) { field = SettingText(d, key); }};
}
Step Int(const char* key, int& field) {
  return {key, [key, &field](const Json& d) { field = SettingInt(d, key); }};
}
// The fallback covers a missing key only. A key that is present but does not read as a number
// still throws and ends the block.
Step IntOr(const char* key, int& field, int fallback) {
  return {key, [key, &field, fallback](const Json& d) { field = ParseSettingInt(d, key, fallback); }};
}

void VisitAll(engine::GameObject* o, const std::function<void(engine::GameObject*)>& visit) {
  visit(o);
  for (engine::GameObject* c : o->children()) VisitAll(c, visit);
}

}  // namespace

std::string SettingText(const Json& data, std::string_view key) {
  // A string is taken without its quotes and a bare value as its JSON text, so "50" and 50 both
  // give the text 50 and the server may send either.
  const Json& value = net::Field(data, key);
  if (value.is_string()) return value.get<std::string>();
  return net::JsonText(value);
}

int SettingInt(const Json& data, std::string_view key) {
  std::string text = SettingText(data, key);
  int value = 0;
  // The whole text must be consumed: "-5" reads as -5, but "12.5" stops at the point, leaves end
  // short of the text's end and is refused. So are a leading space, a plus sign and a number too
  // large for int.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw net::PayloadError("\"" + text + "\" is not a whole number");
  return value;
}

bool SettingFlag(const Json& data, std::string_view key) {
  std::string text = net::GetValueFromKey(data, key);
  // The unsigned char parameter matters: passing tolower a negative char, as bytes above 127 can
  // be, is undefined behaviour.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text == "true" || text == "on";
}

int ParseSettingInt(const Json& data, std::string_view key, int defaultValue) {
  if (!data.is_object() || !data.contains(std::string(key))) return defaultValue;
  return SettingInt(data, key);
}

bool ApplyGameSettings(GameManager& gm, const Json& answer) {
  if (!IsSuccess(answer)) return false;
  engine::Log("[SETTINGS] game settings: " + answer.dump());
  // The order decides what survives a bad answer. If "telegram" is missing, the fields from
  // commission to Whatsapp are new and all later ones, withdrawalMethod included, keep their old
  // values. A key that a server may omit therefore belongs in IntOr, not in Int or Text.
  const std::vector<Step> steps = {
      Int("commission", gm.Commission),
      Int("min_withdraw", gm.MinWithdraw),
      Int("max_withdraw", gm.MaxWithdraw),
      Int("refer_bonus", gm.ReferBonus),
      Int("signup_bonus", gm.SignupBonus),
      Text("whatsapp", gm.Whatsapp),
      Text("telegram", gm.Telegram),
      Text("instagram", gm.Instagram),
      Text("linkedin", gm.Linkedin),
      Text("pinterest", gm.Pinterest),
      Text("github", gm.Github),
      Text("primarycontact", gm.Phonenumber),
      Text("secondrycontact", gm.SecondPhonenumber),
      Text("primarymail", gm.Perimarymail),
      Text("support_mail", gm.Supportmail),
      Text("facebook", gm.FacebookLink),
      Text("youtube", gm.youtubeLink),
      Text("twitter", gm.Twitter),
      Int("bot_status", gm.EnableBot),
      Text("botmode", gm.Botmode),
      Int("killpoint", gm.KillPoint),
      Int("homepoint", gm.HomePoint),
      {"appversion", [&gm](const Json& d) { gm.AppVersion = static_cast<float>(ParseSettingInt(d, "appversion", 0)); }},
      Text("website_url", gm.WebsiteURL),
      IntOr("fivemingame", gm.fivemingame, 0),
      IntOr("classictime", gm.classictime, 0),
      IntOr("privatetime", gm.privatetime, 0),
      IntOr("maintainance_mode", gm.maintainanceMode, 0),
      IntOr("withdrawal_method", gm.withdrawalMethod, 1),
      Text("website_name", gm.Websitename),
  };
  return RunSteps("game settings", steps, answer);
}

bool ApplyBankDetails(GameManager& gm, const Json& answer) {
  if (!IsSuccess(answer)) {
    engine::LogWarning("Bank details fetch failed.");
    return false;
  }
  engine::Log("[SETTINGS] payment accounts: " + answer.dump());
  // An absent key leaves the field's earlier value standing, so a partial answer updates only what
  // it names and still counts as applied.
  auto text = [&answer](const char* key, std::string& field) {
    if (answer.contains(key)) field = SettingText(answer, key);
  };
  auto flag = [&answer](const char* key, bool& field) {
    if (answer.contains(key)) field = SettingFlag(answer, key);
  };
  flag("easypaisa_enabled", gm.EasypaisaEnabled);
  text("easypaisa_title", gm.EasypaisaTitle);
  text("easypaisa_mobile", gm.EasypaisaMobile);
  text("easypaisa_remarks", gm.EasypaisaRemarks);
  flag("jazzcash_enabled", gm.JazzcashEnabled);
  text("jazzcash_title", gm.JazzcashTitle);
  text("jazzcash_mobile", gm.JazzcashMobile);
  text("jazzcash_remarks", gm.JazzcashRemarks);
  flag("sadapay_enabled", gm.SadapayEnabled);
  text("sadapay_title", gm.SadapayTitle);
  text("sadapay_account_number", gm.SadapayAccountNumber);
  text("sadapay_remarks", gm.SadapayRemarks);
  flag("bank_enabled", gm.BankEnabled);
  text("bank_name", gm.AdminBankName);
  text("bank_account_title", gm.BankAccountTitle);
  text("bank_account_number", gm.BankAccountNumber);
  text("bank_iban", gm.BankIban);
  text("bank_remarks", gm.BankRemarks);
  engine::Log("Bank details loaded successfully.");
  return true;
}

bool ApplySupportLinks(GameManager& gm, const Json& answer) {
  if (!IsSuccess(answer)) return false;
  // Several keys have the same names as in the game settings but go to separate fields, so neither
  // block overwrites the other's links.
  const std::vector<Step> steps = {
      Text("facebook", gm.NewfacebookLink), Text("instagram", gm.NewinstagramLink),
      Text("whatsapp", gm.NewwhatsappLink), Text("youtube", gm.NewyoutubeLink),
      Text("website_url", gm.Maindomain),
  };
  return RunSteps("support links", steps, answer);
}

Event<>& PaymentAccountsChanged() {
  // Created on the first call and shared by every caller, so a listener can subscribe before any
  // answer has arrived.
  static Event<> changed;
  return changed;
}

std::string OfferText(int signupBonus) {
  return "Signup & Get PKR " + std::to_string(signupBonus) + " Free Bonus";
}

void ApplyWithdrawalVisibility() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // A successful game settings answer without "withdrawal_method" stores 1, so the controls are
  // then shown.
  const bool shown = gm->withdrawalMethod == 1;
  for (engine::GameObject* root : engine::GameObject::Roots())
    VisitAll(root, [shown](engine::GameObject* o) {
      if (o->name() == "Withdrawbtn") o->SetActive(shown);
    });
}

}  // namespace settings
