// Handlers of the settings blocks, the advertisement strip and the deposit offers: all answered
// from the settings file, before or after sign-in.
#include "server/Handlers.h"

namespace server {

namespace {

using net::Json;

// Numeric settings go out as JSON strings, so a commission of 10 is sent as "10".
std::string Num(long long v) { return std::to_string(v); }
// Gives the words "true" and "false" as text, not JSON booleans.
const char* Flag(bool on) { return on ? "true" : "false"; }

// Builds the block afresh from the settings on each request. Integer settings pass through Num and
// text settings are copied as they are, so an unset contact goes out as an empty string and its
// key is still present.
void OnGameSettings(const ServerContext& ctx, const Request& req) {
  const ServerConfig& c = ctx.config;
  Json out = ServerContext::Success();
  out["commission"] = Num(c.commission);
  out["min_withdraw"] = Num(c.minWithdraw);
  out["max_withdraw"] = Num(c.maxWithdraw);
  out["refer_bonus"] = Num(c.referBonus);
  out["signup_bonus"] = Num(c.signupBonus);
  out["whatsapp"] = c.whatsapp;
  out["telegram"] = c.telegram;
  out["instagram"] = c.instagram;
  out["linkedin"] = c.linkedin;
  out["pinterest"] = c.pinterest;
  out["github"] = c.github;
  out["primarycontact"] = c.primarycontact;
  out["secondrycontact"] = c.secondrycontact;
  out["primarymail"] = c.primarymail;
  out["support_mail"] = c.supportMail;
  out["facebook"] = c.facebook;
  out["youtube"] = c.youtube;
  out["twitter"] = c.twitter;
  out["bot_status"] = Num(c.botStatus);
  out["botmode"] = c.botmode;
  out["killpoint"] = Num(c.killpoint);
  out["homepoint"] = Num(c.homepoint);
  out["appversion"] = Num(c.appversion);
  out["website_url"] = c.websiteUrl;
  out["fivemingame"] = Num(c.fivemingame);
  out["classictime"] = Num(c.classictime);
  out["privatetime"] = Num(c.privatetime);
  out["maintainance_mode"] = Num(c.maintainanceMode);
  out["withdrawal_method"] = Num(c.withdrawalMethod);
  out["website_name"] = c.websiteName;
  ctx.Reply(req, out);
}

// A disabled method is still sent with all its details; only its `_enabled` flag tells the client.
// The shared `number` field goes out as `_mobile` for easypaisa and jazzcash, but as
// `_account_number` for sadapay and bank.
void OnBankDetails(const ServerContext& ctx, const Request& req) {
  const ServerConfig& c = ctx.config;
  Json out = ServerContext::Success();
  out["easypaisa_enabled"] = Flag(c.easypaisa.enabled);
  out["easypaisa_title"] = c.easypaisa.title;
  out["easypaisa_mobile"] = c.easypaisa.number;
  out["easypaisa_remarks"] = c.easypaisa.remarks;
  out["jazzcash_enabled"] = Flag(c.jazzcash.enabled);
  out["jazzcash_title"] = c.jazzcash.title;
  out["jazzcash_mobile"] = c.jazzcash.number;
  out["jazzcash_remarks"] = c.jazzcash.remarks;
  out["sadapay_enabled"] = Flag(c.sadapay.enabled);
  out["sadapay_title"] = c.sadapay.title;
  out["sadapay_account_number"] = c.sadapay.number;
  out["sadapay_remarks"] = c.sadapay.remarks;
  out["bank_enabled"] = Flag(c.bank.enabled);
  out["bank_name"] = c.bank.bankName;
  out["bank_account_title"] = c.bank.title;
  out["bank_account_number"] = c.bank.number;
  out["bank_iban"] = c.bank.iban;
  out["bank_remarks"] = c.bank.remarks;
  ctx.Reply(req, out);
}

// These five keys also occur in the game settings answer, but here they are filled from the
// separate `support` fields, so the two answers can carry different values under one key.
void OnSupportLinks(const ServerContext& ctx, const Request& req) {
  const ServerConfig& c = ctx.config;
  Json out = ServerContext::Success();
  out["facebook"] = c.supportFacebook;
  out["instagram"] = c.supportInstagram;
  out["whatsapp"] = c.supportWhatsapp;
  out["youtube"] = c.supportYoutube;
  out["website_url"] = c.supportWebsiteUrl;
  ctx.Reply(req, out);
}

void OnImageAdmob(const ServerContext& ctx, const Request& req) {
  Json out = ServerContext::Success();
  // Created as an array up front, so that with no pictures configured the client gets an empty
  // list and a length of 0 rather than null.
  Json items = Json::array();
  for (const AdPictureConfig& ad : ctx.config.adPictures) {
    Json item = Json::object();
    item["img"] = ad.img;
    // The same key has two meanings in this answer: inside an item it is the address opened on a
    // tap, at the top level it is the whole list.
    item["imglinks"] = ad.link;
    items.push_back(item);
  }
  // Unlike the settings numbers, the length is a JSON number: two pictures give 2, not "2".
  out["length"] = items.size();
  out["imglinks"] = items;
  ctx.Reply(req, out);
}

void OnOfferAmount(const ServerContext& ctx, const Request& req) {
  Json out = ServerContext::Success();
  Json items = Json::array();
  for (const OfferConfig& offer : ctx.config.offers) {
    Json item = Json::object();
    // Amounts are text again: an offer of 50 extra on a deposit of 500 becomes "500" and "50",
    // while the length below stays a number.
    item["bid_value"] = Num(offer.bidValue);
    item["extra_amount"] = Num(offer.extraAmount);
    items.push_back(item);
  }
  out["length"] = items.size();
  out["OfferAmount"] = items;
  ctx.Reply(req, out);
}

}  // namespace

void AddSettingsHandlers(Router& router, const ServerContext& ctx) {
  auto add = [&](const char* event, const char* answer, void (*fn)(const ServerContext&, const Request&)) {
    // `fn` is captured by value because it is a parameter that ends when `add` returns. `ctx` is
    // captured by reference, so the context must outlive the handlers held by the router.
    router.Add(event, answer, [&ctx, fn](const Request& req) { fn(ctx, req); });
  };
  // Request and answer names are given as pairs because one cannot be derived from the other:
  // GAME_SETTINGS is answered as GAMESETTINGS, GET_IMAGE_ADMOB as IMAGE_LINK. None of these
  // handlers calls Self, which is why they also answer connections that have not signed in.
  add("REQ_GAME_SETTINGS", "REQ_GAMESETTINGS_RESULT", OnGameSettings);
  add("REQ_BANKDETAILS", "REQ_BANKDETAILS_RESULT", OnBankDetails);
  add("REQ_GAME_SUPPORTLINK", "REQ_SUPPORTLINK_RESULT", OnSupportLinks);
  add("REQ_GET_IMAGE_ADMOB", "REQ_IMAGE_LINK_RESULT", OnImageAdmob);
  add("REQ_GET_OFFER_AMOUNT", "REQ_OFFER_AMOUNT_RESULT", OnOfferAmount);
}

}  // namespace server
