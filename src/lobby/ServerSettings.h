// ServerSettings: the three settings blocks the game server sends when the menu starts (game
// settings, payment accounts, support links), each read into the app state, and the withdrawal
// controls shown or hidden by them.
#pragma once

#include <string>
#include <string_view>

#include "appstate/Event.h"
#include "net/Json.h"

class GameManager;

namespace settings {

// Reading rules of the blocks. Text: a JSON string's value, or the JSON text of a bare value. Int:
// the text read as a whole number. Flag: the JSON text without its double quotes, in lower case,
// is "true" or "on". A missing key or a number that does not read throws net::PayloadError.
std::string SettingText(const net::Json& data, std::string_view key);
int SettingInt(const net::Json& data, std::string_view key);
bool SettingFlag(const net::Json& data, std::string_view key);
// The Int of the key when present, else defaultValue.
int ParseSettingInt(const net::Json& data, std::string_view key, int defaultValue);

// "REQ_GAMESETTINGS_RESULT": nothing unless "result" is "success"; then every key in its order.
// A key without a default that is missing, or a number that does not read, stops there with an
// error line: the keys before it keep their new values. True when every key was applied.
bool ApplyGameSettings(GameManager& gm, const net::Json& answer);
// "REQ_BANKDETAILS_RESULT": on "success" each key that is present; false (with a warning) else.
bool ApplyBankDetails(GameManager& gm, const net::Json& answer);
// Raised after the payment accounts of "REQ_BANKDETAILS_RESULT" were applied.
Event<>& PaymentAccountsChanged();
// "REQ_SUPPORTLINK_RESULT": on "success" the five links; a missing one stops there with an error.
bool ApplySupportLinks(GameManager& gm, const net::Json& answer);

// The sign-up offer line: "Signup & Get PKR 50 Free Bonus".
std::string OfferText(int signupBonus);

// Every withdrawal control of the loaded scenes, inactive ones included (objects named
// "Withdrawbtn"), is made active exactly when the app state's withdrawalMethod is 1. Nothing
// without an app state.
void ApplyWithdrawalVisibility();

}  // namespace settings
