// The app state: the signed-in user, balances, server-provided settings and the current match's choices.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appstate/Enums.h"
#include "appstate/Event.h"
#include "appstate/Records.h"
#include "engine/Handle.h"
#include "engine/Image.h"
#include "engine/Routine.h"
#include "engine/Singleton.h"

namespace engine {
class GameObject;
}

// What the mode panel showed when the run's last local match started, so that the panel comes
// back as the player left it. Kept in memory for the run only.
struct ModePanelChoices {
  bool kept = false;
  GameMode mode = GameMode::classic;
  int seats = 2;
  std::array<int, 6> colours{1, 2, 3, 4, 5, 6};  // the panel's colour of each seat, in seat order
  std::array<std::string, 6> names;              // as typed; empty where the field was left empty
};

// The play time chosen for the match. Every write is logged as one line with the old and new value
// ("selectedPlayTime changed from {0} to {1}"), because several screens and the match clock write
// it and a wrong value is otherwise hard to trace.
class SelectedPlayTimeProperty {
 public:
  SelectedPlayTimeProperty& operator=(int value);
  SelectedPlayTimeProperty& operator=(const SelectedPlayTimeProperty& other) { return *this = other.value_; }
  operator int() const { return value_; }

 private:
  int value_ = 0;
};

// One object for the whole run, created with the first scene and kept across scene loads (a second
// one destroys itself at once). Fields are read and written directly by screens, on the main thread.
class GameManager : public engine::Singleton<GameManager> {
 public:
  // ---- Identity and account
  std::string UserID;
  std::string UserName;
  std::string UserPhone;
  // Typed at sign-in and kept in memory for this run; the lasting copy lives only in the credential
  // store (AppPrefs::SetStoredPassword), never in the plain stored settings.
  std::string UserPassword;
  std::string UserEmail;
  std::string GoogleID;
  LOGIN_MODE _Login_Mode = LOGIN_MODE::phone;
  std::string AvatarURL;
  std::shared_ptr<engine::Image> AvatarImage;
  std::shared_ptr<engine::Image> KYCImage;
  std::string KYCImageURL = "";
  // As the server sends it; may arrive wrapped in JSON quotes (see GetNormalizedKycStatus).
  std::string KYCStatus;
  // The raw KYC status text the sign-in answer also stores here.
  std::string Premium;
  int Level = 0;
  int banned = 0;
  std::string Referral_code;
  std::string usedReferCode;
  int Referral_count = 0;
  // The push token, or the device's unique id when no token could be had.
  std::string FCMToken = "";
  // The push service answered with a token.
  bool IsFirebaseReady = false;
  // Raised with the new token whenever the push service hands one out.
  Event<const std::string&> OnFcmTokenRefreshed;
  bool isLogin = false;
  bool isOnApp = false;
  bool GoogleLogined = false;

  // ---- Balances and statistics (the four records always exist and are never replaced)
  float Points = 0;
  float WinningAmount = 0;
  int Bonus = 0;
  int Added_Amount = 0;
  int Winnings = 0;
  int Score = 0;
  HistoryPlay Online_Multiplayer;
  HistoryPlay Friend_Multiplayer;
  HistoryToken TokensCaptued;
  HistoryWonStreaks WonStreaks;

  // ---- Server-provided settings
  int Commission = 0;
  int MinWithdraw = 0, MaxWithdraw = 0;
  int ReferBonus = 0, SignupBonus = 0;
  int KillPoint = 0;
  int HomePoint = 0;
  int EnableBot = 0;  // 1 when the client may fill empty seats with computer players
  std::string Botmode = "";
  std::string BotMode;
  // Seconds; 0 means the built-in value.
  int classictime = 0, fivemingame = 0, privatetime = 0;
  float AppVersion = 0;
  int maintainanceMode = 0;
  int withdrawalMethod = 1;
  bool EasypaisaEnabled = true, JazzcashEnabled = true, SadapayEnabled = true, BankEnabled = true;
  std::string EasypaisaTitle, EasypaisaMobile, JazzcashTitle, JazzcashMobile, SadapayTitle,
      SadapayAccountNumber, AdminBankName, BankAccountTitle, BankAccountNumber, BankIban;
  std::string EasypaisaRemarks, JazzcashRemarks, SadapayRemarks, BankRemarks;
  std::string Telegram = "", WebsiteURL = "", youtubeLink = "", FacebookLink = "", Supportmail = "",
              Whatsapp = "", Instagram = "", Linkedin = "", Pinterest = "", Github = "", Twitter = "",
              Phonenumber = "", SecondPhonenumber = "", Perimarymail = "", NewfacebookLink = "",
              NewinstagramLink = "", NewwhatsappLink = "", NewyoutubeLink = "", phonenumber = "",
              Websitename = "", Maindomain = "", PurchaseLink = "";

  // ---- Payout accounts of the user
  std::string BankID, UPIID, UPIName, AccHolder, AccName, BankName, IFSC;

  // ---- Current match (written by the lobby before the game scene loads)
  WIFI _Wifi = WIFI::offline;
  GameMode _GameMode = GameMode::classic;
  GamePlayType _GamePlayType = GamePlayType::two;
  PlayerType _PlayerType = PlayerType::blue;
  std::array<int, 6> playerColors{1, 2, 3, 4, 5, 6};  // PlayerType value of each seat
  std::vector<std::string> playerNames;
  ModePanelChoices modePanelChoices;
  std::vector<UserInfo> Users;  // the players in the server's order
  int RoomID = 0;
  std::string PrivateRoomId;
  int RoomStakeMoney = 0;
  float RoomWinMoney = 0;
  std::string TournamentID;
  int JackpotID = -1;  // -1 for none
  int JackpotEntry = 0, CurrentRounds = 0, TotalRounds = 0;
  float WinAmt_2 = 0;
  float WinAmt_4_1 = 0, WinAmt_4_2 = 0, WinAmt_4_3 = 0;
  SelectedPlayTimeProperty selectedPlayTime;
  int joinedRoomPlayTime = 0;
  bool isCreateRoom = false;
  bool JoinedJackpot = false, JoinTM = false, selectedRoom = false, EnableStartGame = false;
  bool speedMode = false;
  bool isPracticeMode = false;
  bool Online_Bot_Mode = false;
  std::string refreshTime, refreshInterval;

  // ---- Flags of a running match
  bool EndGame = false;
  bool giveUp = false;
  bool timercheck = false;
  bool Pawnmoved = false;
  int Timer = 0;
  bool isBot = false;
  int BotMoves1 = 0, BotMoves2 = 0, BotMoves3 = 0;
  // Step counts a planned computer roll must avoid; 100 means none.
  int NotAllowedsteps1 = 100, NotAllowedsteps2 = 100, NotAllowedsteps3 = 100, NotAllowedsteps4 = 100;
  bool KYC = false;  // the image picker is picking a document photo, not an avatar
  bool wheelSpin = false;
  std::string deposit_amount = "";

  // ---- Other
  Setting settingData;
  // Scene links the scene supplies; they go null with their objects.
  engine::Handle<engine::GameObject> DailyWinnerPlayer;
  engine::Handle<engine::GameObject> Choosemodal;
  engine::Handle<engine::Component> photo1;

  // Hooks that later screens fill when they start (empty until then; an empty hook does nothing):
  // the image picker shows a new avatar on its avatar view; the menu opens the user's profile panel.
  std::function<void(std::shared_ptr<engine::Image>)> showAvatarOnPicker;
  std::function<void()> openProfilePanel;

  // ---- Operations
  // A real push token is held: not empty, not "StubToken", not the device's unique id.
  bool HasFcmToken() const;
  // FCMToken when it is neither empty nor "StubToken"; otherwise warns and gives the device id.
  std::string GetDeviceToken() const;
  // A routine to co_await before sign-in: waits (frame by frame, at most timeoutSeconds) for the
  // push-token start-up; without a token then, asks once more and waits up to timeoutSeconds again.
  engine::Routine WaitForFcmToken(float timeoutSeconds);
  // True once the push-token start-up has run to its end (with or without a token).
  bool fcmStartupComplete() const { return fcmStartupComplete_; }
  // Vibrates once when the stored setting "Vibrate" is "True".
  void Vibrating();
  // Writes settingData to setting.json in the data folder (indented JSON, replaced atomically).
  // Returns false, after one error line, when it cannot be written.
  bool WriteSettingData() const;
  // KYCStatus trimmed of white space, then of double quotes, at both ends.
  std::string GetNormalizedKycStatus() const;
  // False while the verification is under review ("0") or done ("1").
  bool CanOpenKycPanel() const;
  // Rounds to two decimals in 32-bit float arithmetic, exact halves to the even neighbour.
  static float ConvertToDecimal(float amount);
  // After the cropper made a new avatar: 2 s later shows AvatarImage on the picker, 5 s after that
  // opens the profile panel (both through the hooks above).
  void TurnOnProfilePanel();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static engine::Routine PushTokenStartup(engine::Handle<GameManager> self);
  static engine::Routine WaitForFcmTokenRoutine(engine::Handle<GameManager> self, float timeoutSeconds);
  static engine::Routine ProfilePanelRoutine(engine::Handle<GameManager> self);
  void OnTokenReceived(const std::string& token);
  void UseDeviceIdAsToken();

  bool fcmStartupComplete_ = false;
  bool claimed_ = false;
  int tokenSubscription_ = 0;
};
