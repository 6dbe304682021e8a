// HomeManager: the home screen after sign-in: balances kept fresh by a poll of the server, the
// update, maintenance and account-blocked popups, the identity-check status, the advertisement
// strip, the deposit offers, the wallet history and the ways into a match.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <functional>

#include "appstate/Enums.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Prefab.h"
#include "engine/Routine.h"
#include "engine/Widgets.h"
#include "lobby/kit/AnswerReader.h"
#include "lobby/kit/Pieces.h"
#include "net/Json.h"
#include "net/SocketIOClient.h"

class GameManager;
class HomeManager;

// ---- Pure rules (tested on their own)

// Negative balances repaired for display: winnings below zero come off the points; points below
// zero then come off the winnings when they cover the deficit, else both become zero.
struct RepairedBalances {
  float points = 0, winnings = 0;
  bool changed = false;  // either differs (beyond rounding noise) from what came in
};
RepairedBalances RepairBalances(float points, float winnings);

// "REQ_COIN_RESULT".
struct CoinAnswer {
  std::string result;
  float points = 0, winnings = 0;
  int bonus = 0;
};
CoinAnswer ReadCoinAnswer(kit::AnswerReader& r);

// A date of the wallet history as a row shows it. Withdrawals and deposits read
// "Wednesday 08 January 2025 12:00", games "Wednesday January 8th 2025 12:00".
struct RowDate {
  std::string day, month, time;  // as shown: "08", "Jan", "12:00"
  int dayNumber = 0, minutes = 0, year = 0;
  // The row's sort key as the transaction item computes it: year code − day − month code, the
  // year code being 80000 for 2021, 30000 for 2022 and the year itself otherwise.
  int dates = 0;
  // Newest first: year, month, day and time of day in one number.
  long long chronological = 0;
};
RowDate ParseRowDate(const std::string& text, bool game);
// "Jan" 100 ... "Dec" 1200, exact and case-sensitive; 0 for anything else.
int MonthCode(const std::string& month);

// One wallet history row's texts.
struct HistoryRow {
  std::string title, value, entryFees, playmode, detail;
  RowDate date;
};
// The rows of a "REQ_WALLET_HIS_RESULT" answer of success, newest first; empty after a problem
// (recorded on the reader).
std::vector<HistoryRow> ReadHistoryRows(kit::AnswerReader& r);

// The home screen as built.
struct BuiltHome {
  engine::Handle<engine::GameObject> panel, walletPanel, updateAppPopup, accountBlocked;
  engine::Handle<engine::Label> name, points, winnings, bonus;
  engine::Handle<engine::Button> vsComputer, passAndPlay, playOnline, playWithFriends, wallet, signOut, withdraw;
  engine::Handle<engine::Button> jackpots;
  engine::Handle<engine::Button> avatar;  // opens the profile panel
  engine::Handle<engine::GameObject> transImgAd, OfferTrans, TransactionTF;
  engine::Handle<engine::Button> walletBack, walletWithdraw;
  engine::Handle<engine::Label> walletPoints, walletWinnings, walletBonus;
  engine::Handle<HomeManager> manager;
};

// On an always-active object "HomeManager" under the scene root, looking after HomePanel: the
// screen counts as created when the panel is first shown.
class HomeManager : public engine::Component {
 public:
  static constexpr float kStatusCheckDelay = 1, kPollFirst = 0.5f, kPollEvery = 5;
  // This build's version, as the server's "appversion" is compared with it.
  static constexpr const char* kAppVersion = "1";
  static constexpr const char* kSoon = "This comes in a later version of the game.";

  engine::Handle<engine::GameObject> HomePanel, WalletPanel, TransactionTF, updateAppPopup, AccountBlocked,
      maintenancePopup, transImgAd, OfferTrans, lobbyScreen;
  // Shown when the wallet history came back empty.
  engine::Handle<engine::GameObject> emptyHistory;
  engine::Prefab TransItem, imageAdmobItem, OfferItem, updateAppPrefab;
  // Balance labels (home and wallet) refreshed from the app state each frame.
  std::vector<std::pair<engine::Handle<engine::Label>, int>> balanceLabels;  // 0 points, 1 winnings, 2 bonus
  engine::Handle<engine::Label> nameLabel;
  // The player's picture: AvatarImage, else the picture at AvatarURL (fetched once per address).
  engine::Handle<engine::Texture> avatarPicture;
  // Link buttons, each shown while the server gives its link: 0 web site, 1 Telegram, 2 YouTube,
  // 3 Instagram, 4 Facebook.
  std::vector<std::pair<engine::Handle<engine::GameObject>, int>> linkButtons;
  // Called with the way of play when a local mode button opens the mode panel (the scene sets it).
  std::function<void(WIFI)> chooseWayOfPlay;

  // Fills HomePanel (found by name under the scene root of `camera`, or made) and WalletPanel.
  static BuiltHome Build(engine::GameObject* camera);
  // The scene's home screen, or null.
  static HomeManager* Find();

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // ---- Button operations
  void OnClick_OfflineMode();
  void OnClick_VsComputerMode();
  void OnClick_OnlineMode();
  void OnClick_PrivateRoomMode();
  void OnClick_Wallet();
  void CloseWallet();
  void OnClick_Withdraw();
  void Delay_GetTransaction();
  void ShowMaintenancePopup();
  void OnClick_SignOut();
  // The server's links, in the external browser.
  void RedirectWebsite();
  void OpenTelegram();
  void OpenYoutube();
  void OpenInstagram();
  void OpenFacebookLink();
  void CloseAccountBlocked();
  void SendEmail();

  // The status check and one balance poll (their timers call them).
  void StatusCheck();
  void PollBalances();

  bool created() const { return created_; }

 private:
  void OnCreated();
  void OnShown();
  void OnCoins(const net::Json& payload);
  void OnKyc(const net::Json& payload);
  void OnImages(const net::Json& payload);
  void OnOffers(const net::Json& payload);
  void OnHistory(const net::Json& payload);
  void OnOfferTapped(std::string bidText);
  void Listen(const char* event, void (HomeManager::*handler)(const net::Json&));
  void RefreshLabels();
  void FetchAvatar();
  static const std::string* Link(const GameManager& gm, int which);
  void OpenLink(int which);
  static engine::Routine Poll(engine::Handle<HomeManager> self);

  std::shared_ptr<net::SocketIOClient> socket_;
  std::vector<std::pair<std::string, net::HandlerId>> handlers_;
  bool created_ = false, wasShown_ = false;
  std::string avatarAsked_;
};
