// HomeManager: the home screen's requests, answers, popups and buttons.
#include "lobby/HomeManager.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "appstate/AppPrefs.h"
#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/JsonRequest.h"
#include "appstate/SocketManager.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "lobby/LoginManager.h"
#include "lobby/MenuManager.h"
#include "lobby/RoomManager.h"
#include "lobby/ServerSettings.h"
#include "lobby/UIPopup.h"

namespace {

bool NearlyEqual(float a, float b) {
  const float scale = std::max(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= std::max(scale * 1e-6f, 1e-30f);
}

std::vector<std::string> SplitBlanks(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> parts;
  for (std::string part; in >> part;) parts.push_back(part);
  return parts;
}

void EraseAll(std::string& text, const std::string& piece) {
  for (size_t at; (at = text.find(piece)) != std::string::npos;) text.erase(at, piece.size());
}

int ToInt(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return 0;
  }
}

void SetLabel(engine::GameObject* row, const char* path, const std::string& text) {
  if (engine::GameObject* o = row->child(path))
    if (auto* label = o->GetComponent<engine::Label>()) label->text = text;
}

// Gone at the end of the frame; hidden at once, so that a layout in this frame leaves them out.
void DestroyChildren(engine::GameObject* holder) {
  std::vector<engine::GameObject*> children = holder->children();
  for (engine::GameObject* c : children) {
    c->SetActive(false);
    engine::GameObject::Destroy(c);
  }
}

}  // namespace

// ---- Pure rules

RepairedBalances RepairBalances(float points, float winnings) {
  RepairedBalances r{points, winnings};
  if (r.winnings < 0) {
    r.points += r.winnings;
    r.winnings = 0;
  }
  if (r.points < 0) {
    if (r.winnings >= -r.points) {
      r.winnings += r.points;
      r.points = 0;
    } else {
      r.points = r.winnings = 0;
    }
  }
  r.changed = !NearlyEqual(r.points, points) || !NearlyEqual(r.winnings, winnings);
  return r;
}

CoinAnswer ReadCoinAnswer(kit::AnswerReader& r) {
  CoinAnswer a;
  a.result = r.Loose("result");
  if (a.result != "success") return a;
  a.points = r.Float("points");
  a.winnings = r.Float("winning_amount");
  a.bonus = r.Int("bonus");
  return a;
}

int MonthCode(const std::string& month) {
  static const char* names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i)
    if (month == names[i]) return (i + 1) * 100;
  return 0;
}

RowDate ParseRowDate(const std::string& text, bool game) {
  RowDate d;
  std::vector<std::string> parts = SplitBlanks(text);
  if (parts.size() < 5) return d;
  parts[1] = parts[1].substr(0, 3);
  for (const char* ending : {"rd", "nd", "st", "th"}) EraseAll(parts[2], ending);
  if (game) {
    d.day = parts[2];
    d.month = parts[1];
  } else {
    d.day = parts[1].substr(0, 2);
    d.month = parts[2].substr(0, 3);
  }
  d.time = parts[4];
  d.dayNumber = ToInt(d.day);
  const size_t colon = d.time.find(':');
  d.minutes = colon == std::string::npos ? 0 : ToInt(d.time.substr(0, colon)) * 60 + ToInt(d.time.substr(colon + 1));
  d.year = ToInt(parts[3]);
  const int yearCode = d.year == 2021 ? 80000 : d.year == 2022 ? 30000 : d.year;
  d.dates = yearCode - d.dayNumber - MonthCode(d.month);
  d.chronological = ((static_cast<long long>(d.year) * 100 + MonthCode(d.month) / 100) * 100 + d.dayNumber) * 10000 + d.minutes;
  return d;
}

std::vector<HistoryRow> ReadHistoryRows(kit::AnswerReader& r) {
  std::vector<HistoryRow> rows;
  auto rowsOf = [&](const char* key, auto make) {
    const net::Json& list = r.List(key);
    for (auto it = list.rbegin(); it != list.rend() && r.ok(); ++it) {
      kit::AnswerReader item(*it);
      HistoryRow row = make(item);
      if (!item.ok()) return r.Fail(std::string(key) + ": " + item.error());
      rows.push_back(std::move(row));
    }
  };
  if (r.Int("withdraw_length") > 0)
    rowsOf("withdraws", [](kit::AnswerReader& i) {
      std::string amount = i.Raw("amount");
      return HistoryRow{"Withdraw", "- PKR " + amount, "", "transaction", amount, ParseRowDate(i.Loose("created_at"), false)};
    });
  rowsOf("deposits", [](kit::AnswerReader& i) {
    std::string amount = i.Raw("amount");
    return HistoryRow{"Deposit", "+ PKR " + amount, "+ PKR " + amount, "transaction", amount,
                      ParseRowDate(i.Loose("trans_date"), false)};
  });
  if (r.Int("gamehistory_length") > 0)
    rowsOf("gamehistory", [](kit::AnswerReader& i) {
      std::string stake = i.Raw("stake_money"), status = i.Raw("game_status");
      bool win = status.find("Win") != std::string::npos;
      std::string value = win ? "+ PKR " + i.Raw("win_money") : "- PKR " + stake;
      return HistoryRow{"Entry Fees", value, "- PKR " + stake, status, "", ParseRowDate(i.Loose("playing_time"), true)};
    });
  if (!r.ok()) return {};
  std::stable_sort(rows.begin(), rows.end(),
                   [](const HistoryRow& a, const HistoryRow& b) { return a.date.chronological > b.date.chronological; });
  return rows;
}

// ---- Lifecycle

HomeManager* HomeManager::Find() {
  engine::GameObject* o = engine::GameObject::Find("UI Root/HomeManager");
  return o ? o->GetComponent<HomeManager>() : nullptr;
}

void HomeManager::Start() {
  if (SocketManager* sm = SocketManager::Instance()) socket_ = sm->GetSocketIOComponent();
  if (!socket_) return;
  Listen("REQ_WALLET_HIS_RESULT", &HomeManager::OnHistory);
  Listen("REQ_CHECK_KYC_RESULT", &HomeManager::OnKyc);
  Listen("REQ_COIN_RESULT", &HomeManager::OnCoins);
  Listen("REQ_IMAGE_LINK_RESULT", &HomeManager::OnImages);
  Listen("REQ_OFFER_AMOUNT_RESULT", &HomeManager::OnOffers);
}

void HomeManager::OnDestroy() {
  if (socket_)
    for (const auto& [event, id] : handlers_) socket_->Off(event, id);
  handlers_.clear();
}

void HomeManager::Listen(const char* event, void (HomeManager::*handler)(const net::Json&)) {
  handlers_.emplace_back(event, socket_->On(event, engine::Bind(this, handler)));
}

void HomeManager::Update() {
  const bool shown = HomePanel && HomePanel->activeInHierarchy();
  if (shown && !created_) OnCreated();
  if (shown && !wasShown_) OnShown();
  wasShown_ = shown;
  RefreshLabels();
}

void HomeManager::OnCreated() {
  created_ = true;
  Invoke(engine::Bind(this, &HomeManager::StatusCheck), kStatusCheckDelay);
  StartRoutine(Poll(engine::Handle<HomeManager>(this)));
}

void HomeManager::OnShown() {
  if (GameManager* gm = GameManager::Instance()) {
    gm->RoomID = 0;
    engine::Log("[HOME] home shown" + (gm->isLogin ? " for account " + gm->UserID : std::string()));
  }
  if (lobbyScreen) lobbyScreen->SetActive(true);
  FetchAvatar();
  // The header (wallet, settings) and the bottom tabs lead on from home.
  if (MenuManager* m = MenuManager::Instance()) m->EnableHeaderAndFooter();
  settings::ApplyWithdrawalVisibility();
}

void HomeManager::FetchAvatar() {
  const GameManager* gm = GameManager::Instance();
  if (!gm || !avatarPicture || gm->AvatarImage || gm->AvatarURL.empty() || gm->AvatarURL == avatarAsked_) return;
  avatarAsked_ = gm->AvatarURL;
  if (Global* global = Global::Instance())
    global->DownloadImageFromURL(gm->AvatarURL, [picture = avatarPicture](std::shared_ptr<engine::Image> image) {
      if (picture) picture->image = std::move(image);
    });
}

engine::Routine HomeManager::Poll(engine::Handle<HomeManager> self) {
  co_await engine::WaitSeconds(kPollFirst);
  while (self) {
    self->PollBalances();
    co_await engine::WaitSeconds(kPollEvery);
  }
}

void HomeManager::RefreshLabels() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  for (auto& [label, kind] : balanceLabels) {
    if (!label) continue;
    if (kind == 0) label->text = net::FloatText(GameManager::ConvertToDecimal(gm->Points));
    else if (kind == 1) label->text = net::FloatText(GameManager::ConvertToDecimal(gm->WinningAmount));
    else label->text = std::to_string(gm->Bonus);
  }
  if (nameLabel) nameLabel->text = gm->UserName.empty() ? "Player" : gm->UserName;
  if (avatarPicture && gm->AvatarImage && avatarPicture->image != gm->AvatarImage) avatarPicture->image = gm->AvatarImage;
  for (auto& [button, which] : linkButtons)
    if (button && button->activeSelf() == Link(*gm, which)->empty()) button->SetActive(!Link(*gm, which)->empty());
}

const std::string* HomeManager::Link(const GameManager& gm, int which) {
  switch (which) {
    case 0: return &gm.WebsiteURL;
    case 1: return &gm.Telegram;
    case 2: return &gm.youtubeLink;
    case 3: return &gm.Instagram;
    default: return &gm.FacebookLink;
  }
}

void HomeManager::OpenLink(int which) {
  const GameManager* gm = GameManager::Instance();
  if (gm && !Link(*gm, which)->empty()) engine::Platform::Get().OpenURL(*Link(*gm, which));
}

void HomeManager::RedirectWebsite() { OpenLink(0); }
void HomeManager::OpenTelegram() { OpenLink(1); }
void HomeManager::OpenYoutube() { OpenLink(2); }
void HomeManager::OpenInstagram() { OpenLink(3); }
void HomeManager::OpenFacebookLink() { OpenLink(4); }

// ---- Status check and popups

void HomeManager::StatusCheck() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (socket_) {
    net::Json request = net::Request({{"userid", gm->UserID}});
    socket_->Emit("REQ_CHECK_KYC", request);
    socket_->Emit("REQ_GET_IMAGE_ADMOB");
    socket_->Emit("REQ_GET_OFFER_AMOUNT");
  }
  // Version 0 is the server's settings not read yet (a server that is slow or down): no claim of an
  // update until its own version is known.
  if (gm->AppVersion > 0 && std::to_string(static_cast<long long>(gm->AppVersion)) != kAppVersion && updateAppPopup)
    updateAppPopup->SetActive(true);
  if (gm->maintainanceMode == 1) ShowMaintenancePopup();
  // A blocked account is told so (banned is 1; 0 is an account in good standing).
  if (gm->banned == 1 && AccountBlocked) AccountBlocked->SetActive(true);
}

void HomeManager::ShowMaintenancePopup() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (!maintenancePopup && updateAppPopup && updateAppPrefab) {
    engine::GameObject* copy = engine::Instantiate(updateAppPrefab, updateAppPopup->parent());
    if (!copy) return;
    copy->SetName("MaintenancePanel");
    copy->SetActive(false);
    for (auto* label : copy->GetComponentsInChildren<engine::Label>())
      if (label->text.find("App Update") != std::string::npos) label->text = "Game Under Maintenance";
    for (auto* button : copy->GetComponentsInChildren<engine::Button>()) button->gameObject()->SetActive(false);
    maintenancePopup = copy;
  }
  if (maintenancePopup) maintenancePopup->SetActive(gm->maintainanceMode == 1);
}

void HomeManager::CloseAccountBlocked() {
  if (!AccountBlocked) return;
  if (auto* popup = AccountBlocked->GetComponent<UIPopup>()) popup->Close();
  else AccountBlocked->SetActive(false);
}

void HomeManager::SendEmail() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // "My Account Banned - Contact Us", escaped with spaces as %20.
  engine::Platform::Get().OpenURL("mailto:" + gm->Perimarymail + "?subject=My%20Account%20Banned%20-%20Contact%20Us&body=");
}

// ---- Balances

void HomeManager::PollBalances() {
  const GameManager* gm = GameManager::Instance();
  if (!gm || gm->UserID.empty() || !socket_ || !socket_->IsConnected()) return;
  net::Json request = net::Request({{"userid", gm->UserID}});
  socket_->Emit("REQ_GET_COINS", request);
}

void HomeManager::OnCoins(const net::Json& payload) {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  kit::AnswerReader reader(payload);
  CoinAnswer coins = ReadCoinAnswer(reader);
  if (!reader.ok()) return engine::LogError("Failed to parse coins data: " + reader.error());
  if (coins.result != "success") return;
  RepairedBalances fixed = RepairBalances(coins.points, coins.winnings);
  gm->Points = fixed.points;
  gm->WinningAmount = GameManager::ConvertToDecimal(fixed.winnings);
  gm->Bonus = coins.bonus;
  if (!fixed.changed || !socket_) return;
  JsonRequest repair;
  repair.Add("userId", gm->UserID).Add("points", fixed.points).Add("winningAmount", fixed.winnings);
  socket_->Emit("REQ_UPDATE_USERCOINS", repair.json());
  engine::Log("Balances normalized: Points=" + net::FloatText(fixed.points) + ", Winning=" + net::FloatText(fixed.winnings));
}

void HomeManager::OnKyc(const net::Json& payload) {
  GameManager* gm = GameManager::Instance();
  std::optional<kit::ResultAnswer> result = kit::ReadAnswer("REQ_CHECK_KYC_RESULT", payload, kit::ReadResultAnswer);
  if (!gm || !result || !result->success()) return;
  kit::AnswerReader reader(payload);
  const std::string status = reader.Optional("status");
  const char* stored = status == "0" ? "PENDING" : status == "1" ? "SUCCESS" : status == "2" ? "REJECTED" : nullptr;
  if (!stored) return;
  AppPrefs::Set(AppPrefs::KYC_VERFIY, stored);
  gm->KYCStatus = status;
}

// ---- Advertisements and offers

void HomeManager::OnImages(const net::Json& payload) {
  kit::AnswerReader r(payload);
  const std::string result = r.Loose("result");
  const int length = r.Int("length");
  const net::Json& items = r.List("imglinks");
  if (!r.ok()) return engine::LogWarning("[HOME] advertisement strip unreadable: " + r.error());
  if (result != "success" || !transImgAd || !imageAdmobItem) return;
  DestroyChildren(transImgAd.get());
  for (int i = 0; i < length && i < static_cast<int>(items.size()); ++i) {
    kit::AnswerReader item(items[i]);
    const std::string img = item.Loose("img"), link = item.Loose("imglinks");
    if (!item.ok()) continue;
    engine::GameObject* copy = engine::Instantiate(imageAdmobItem, transImgAd.get());
    if (!copy) return;
    copy->SetName(std::to_string(i));
    if (auto* button = copy->GetComponent<engine::Button>())
      button->AddOnClick([link] { engine::Platform::Get().OpenURL(link); });
    engine::Handle<engine::Texture> picture(copy->GetComponentInChildren<engine::Texture>());
    if (Global* global = Global::Instance(); global && picture && !img.empty())
      global->DownloadImageFromURL(img, [picture](std::shared_ptr<engine::Image> image) {
        if (picture) picture->image = std::move(image);
      });
  }
  if (auto* grid = transImgAd->GetComponent<engine::Grid>()) grid->repositionNow = true;
}

void HomeManager::OnOffers(const net::Json& payload) {
  kit::AnswerReader r(payload);
  const int length = r.Int("length");
  const net::Json& offers = r.List("OfferAmount");
  if (!r.ok()) return engine::LogWarning("[HOME] offer list unreadable: " + r.error());
  if (!OfferTrans || !OfferItem) return;
  DestroyChildren(OfferTrans.get());
  for (int i = 0; i < length && i < static_cast<int>(offers.size()); ++i) {
    kit::AnswerReader item(offers[i]);
    const std::string bid = item.Loose("bid_value") + " PKR", extra = item.Loose("extra_amount") + " PKR";
    if (!item.ok()) continue;
    engine::GameObject* copy = engine::Instantiate(OfferItem, OfferTrans.get());
    if (!copy) return;
    copy->SetName(std::to_string(i));
    SetLabel(copy, "bid_value", bid);
    SetLabel(copy, "extra_amount", "+" + extra);
    if (auto* button = copy->GetComponent<engine::Button>()) button->AddOnClick(engine::Bind(this, &HomeManager::OnOfferTapped, bid));
  }
  if (auto* grid = OfferTrans->GetComponent<engine::Grid>()) grid->repositionNow = true;
}

void HomeManager::OnOfferTapped(std::string bidText) {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  gm->deposit_amount = bidText;
  if (gm->Choosemodal) return gm->Choosemodal->SetActive(true);
  // The add-money screen takes the offer's amount.
  if (MenuManager* m = MenuManager::Instance()) m->SwitchScreen(8);
}

// ---- Wallet

void HomeManager::OnClick_Wallet() {
  if (HomePanel) HomePanel->SetActive(false);
  if (WalletPanel) WalletPanel->SetActive(true);
  Delay_GetTransaction();
}

void HomeManager::CloseWallet() {
  if (WalletPanel) WalletPanel->SetActive(false);
  if (HomePanel) HomePanel->SetActive(true);
}

void HomeManager::OnClick_Withdraw() {
  if (WalletPanel) WalletPanel->SetActive(false);
  if (MenuManager* m = MenuManager::Instance()) m->SwitchScreen(9);
}

void HomeManager::Delay_GetTransaction() {
  const GameManager* gm = GameManager::Instance();
  if (!gm || !socket_) return;
  net::Json request = net::Request({{"userid", gm->UserID}});
  socket_->Emit("REQ_WALLET_HISTORIES", request);
}

void HomeManager::OnHistory(const net::Json& payload) {
  std::optional<kit::ResultAnswer> result = kit::ReadAnswer("REQ_WALLET_HIS_RESULT", payload, kit::ReadResultAnswer);
  if (!result || !result->success() || !TransactionTF || !TransItem) return;
  std::optional<std::vector<HistoryRow>> rows = kit::ReadAnswer("REQ_WALLET_HIS_RESULT", payload, ReadHistoryRows);
  if (!rows) return;
  DestroyChildren(TransactionTF.get());
  for (size_t i = 0; i < rows->size(); ++i) {
    const HistoryRow& row = (*rows)[i];
    engine::GameObject* copy = engine::Instantiate(TransItem, TransactionTF.get());
    if (!copy) return;
    // Named after the date, so that a layout by name keeps the newest first.
    char name[32];
    std::snprintf(name, sizeof name, "%04zu_%d", i, row.date.dates);
    copy->SetName(name);
    SetLabel(copy, "Items/title", row.title);
    SetLabel(copy, "Items/value", row.value);
    SetLabel(copy, "Items/EntryFees", row.entryFees);
    SetLabel(copy, "Items/playmode", row.playmode);
    SetLabel(copy, "Items/MonthDate/date", row.date.day);
    SetLabel(copy, "Items/MonthDate/month", row.date.month);
    SetLabel(copy, "Items/Time/time", row.date.time);
    SetLabel(copy, "on/DepTitle/value", row.detail);
  }
  if (emptyHistory) emptyHistory->SetActive(rows->empty());
  if (auto* grid = TransactionTF->GetComponent<engine::Grid>()) grid->repositionNow = true;
}

// ---- Ways into a match

void HomeManager::OnClick_OfflineMode() {
  if (GameManager* gm = GameManager::Instance()) gm->_Wifi = WIFI::offline;
  if (MenuManager* m = MenuManager::Instance()) m->On_MultiplayerModes();
  if (chooseWayOfPlay) chooseWayOfPlay(WIFI::offline);
}

void HomeManager::OnClick_VsComputerMode() {
  if (GameManager* gm = GameManager::Instance()) gm->_Wifi = WIFI::vsComputer;
  if (MenuManager* m = MenuManager::Instance()) m->On_MultiplayerModes();
  if (chooseWayOfPlay) chooseWayOfPlay(WIFI::vsComputer);
}

void HomeManager::OnClick_OnlineMode() {
  if (GameManager* gm = GameManager::Instance()) gm->_Wifi = WIFI::online;
  if (RoomManager* rooms = RoomManager::Instance()) rooms->PlayGameOnline();
}

void HomeManager::OnClick_PrivateRoomMode() {
  if (GameManager* gm = GameManager::Instance()) gm->_Wifi = WIFI::privateRoom;
  if (MenuManager* m = MenuManager::Instance()) m->On_PlayWithFriends();
}

void HomeManager::OnClick_SignOut() { SignOut(); }
