// SettingController: the settings popup's rows, marks, panels and requests.
#include "profile/SettingController.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

#include "appstate/AppPrefs.h"
#include "appstate/GameManager.h"
#include "engine/Bind.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "lobby/LoginManager.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Ask.h"
#include "lobby/kit/WidgetSpecs.h"
#include "net/Json.h"
#include "profile/ResponsiblePlayScreen.h"
#include "lobby/kit/Pieces.h"

namespace {

using engine::GameObject;
using engine::Handle;

constexpr float kButtonWidth = 420, kButtonHeight = 96;
constexpr int kFont = 32;
// The jackpot scores are asked for this long after the screen shows.
constexpr float kJackpotDelaySeconds = 1;
// A popup's close animation, after which the menu goes on.
constexpr float kCloseSeconds = 0.4f;

Handle<engine::Button> Button(GameObject* row, const std::string& name, const std::string& text, kit::Style style,
                              std::function<void()> onClick) {
  return kit::MakeButton(row, {.name = name, .style = style, .text = text, .width = kButtonWidth,
                               .height = kButtonHeight, .fontSize = kFont, .onClick = std::move(onClick)});
}

GameObject* Row(GameObject* body, const std::string& name) {
  return kit::MakeRow(body, {.name = name, .spacing = 24})->gameObject();
}

// A settings row's two buttons at one place: the on mark and the off mark, one of them shown.
std::pair<Handle<engine::Button>, Handle<engine::Button>> Marks(GameObject* row, const std::string& what, const std::string& text,
                                                                 std::function<void()> turnOff,
                                                                 std::function<void()> turnOn) {
  // Both marks share this inner row, so swapping them leaves the other setting's place in the
  // outer row alone.
  GameObject* place = kit::MakeRow(row, {.name = what})->gameObject();  // the shown one gives its size
  // The ON mark shows the present state, so pressing it turns the setting off; the OFF mark does
  // the reverse. That is why the handlers look crossed.
  Handle<engine::Button> on = Button(place, "On" + what, text + ": ON", kit::Style::Primary, std::move(turnOff));
  Handle<engine::Button> off = Button(place, "Off" + what, text + ": OFF", kit::Style::Neutral, std::move(turnOn));
  // Only a starting state: ShowMarks picks the right mark from the saved preferences when the
  // popup shows.
  off->gameObject()->SetActive(false);
  return {on, off};
}

void ShowMark(const Handle<engine::Button>& b, bool on) {
  if (b) b->gameObject()->SetActive(on);
}

// A small popup of the settings (language, privacy) over the settings' place.
kit::BuiltModal SidePanel(GameObject* parent, const std::string& name, const std::string& title) {
  kit::BuiltModal m = kit::MakeModal(parent, {.name = name, .title = title, .width = 900, .spacing = 36, .depth = 25});
  // Built hidden; On_Language and On_PrivacyPolicy make the root active when needed.
  m.root->SetActive(false);
  return m;
}

}  // namespace

JackpotScores ReadJackpotScores(kit::AnswerReader& r) {
  JackpotScores s;
  s.result = r.Loose("result");
  // A refusal has no rows to read. The result is kept so that AskJackpots can tell it from a
  // successful but empty list.
  if (s.result != "success" || !r.ok()) return s;
  const int length = r.Int("length");
  const net::Json& list = r.List("myJackpot");
  if (!r.ok()) return s;
  // The stated length is held between 0 and the real size of the list: 5 with three entries reads
  // 3, 2 reads 2, and -1 reads none. Without the clamp the loop could index past the end.
  const int count = std::min<int>(std::max(length, 0), static_cast<int>(list.size()));
  for (int i = 0; i < count; ++i) {
    kit::AnswerReader entry(list[i]);
    JackpotScore row{entry.Loose("jackpotid"), entry.Float("score")};
    if (!entry.ok()) {
      // The entry has its own reader, so its error is handed to the outer one with the index, as
      // in "myJackpot[2]: ..." for the third entry.
      r.Fail("myJackpot[" + std::to_string(i) + "]: " + entry.error());
      return s;
    }
    s.rows.push_back(std::move(row));
  }
  return s;
}

// The bonus is written as a whole number of rupees, and the domain is appended as it stands, with
// no space after ":-".
std::string ReferralShareText(int referBonus, const std::string& code, const std::string& mainDomain) {
  return "Hi \xF0\x9F\x98\x83 ! Let's Tavu Ludo. For every friend sign up with your refer code, you both will get " +
         std::to_string(referBonus) + " Rupees, Your referral code is " + code + " Download App Now :-" + mainDomain;
}

// Fills the menu's existing SettingPanel instead of making a new popup. If the menu, the panel or
// its body is missing, the handles come back empty, so callers must test them before use.
BuiltSettings SettingController::Build(MenuManager* menu) {
  BuiltSettings b;
  if (!menu || !menu->SettingPanel) return b;
  const kit::BuiltModal modal = kit::RefillModal(menu->SettingPanel.get());
  if (!modal.body) return b;
  GameObject* body = modal.body->gameObject();
  // The component sits on the modal's root, so gameObject() in the methods below is the settings
  // popup itself, and hiding it hides the whole popup.
  auto* screen = modal.root->AddComponent<SettingController>();
  screen->menu = menu;
  b.screen = screen;
  // Two short helpers for handlers without arguments: bind calls this controller, nav calls the
  // menu.
  auto bind = [screen](void (SettingController::*fn)()) { return engine::Bind(screen, fn); };
  auto nav = [menu](void (MenuManager::*fn)()) { return engine::Bind(menu, fn); };

  GameObject* sound = Row(body, "SoundRow");
  // tie unpacks the pair in the order Marks returns it, on first and off second. Swapping them
  // would make ShowMarks show the opposite state.
  std::tie(b.OnMusic, b.OffMusic) = Marks(sound, "Music", "MUSIC", bind(&SettingController::TurnOFF_Music),
                                          bind(&SettingController::TurnON_Music));
  std::tie(b.OnSound, b.OffSound) = Marks(sound, "Sound", "SOUND", bind(&SettingController::TurnOFF_Sound),
                                          bind(&SettingController::TurnON_Sound));
  // The button callbacks below run long after Build returns, so they capture this handle and test
  // it rather than hold the bare pointer.
  Handle<MenuManager> m(menu);
  GameObject* own = Row(body, "OwnRow");
  b.soundSettings = Button(own, "SoundSettings", "SOUND & VIBRATION", kit::Style::Secondary, [m] {
    if (!m) return;
    // The popup is closed before the screen changes, so that it doesn't stay over the new one. The
    // other rows that lead to a screen do the same.
    m->Off_Panel(m->SettingPanel.get());
    m->SwitchScreen(13);
  });
  b.myProfile = Button(own, "MyProfile", "MY PROFILE", kit::Style::Secondary, nav(&MenuManager::On_MyProfile_Setting));
  GameObject* more = Row(body, "MoreRow");
  b.notifications = Button(more, "Notifications", "NOTIFICATIONS", kit::Style::Secondary,
                           nav(&MenuManager::On_NotifyPanel));
  b.language = Button(more, "Language", "LANGUAGE", kit::Style::Secondary, bind(&SettingController::On_Language));
  GameObject* help = Row(body, "HelpRow");
  b.aboutUs = Button(help, "AboutUs", "ABOUT US", kit::Style::Secondary, [m] {
    if (!m) return;
    m->Off_Panel(m->SettingPanel.get());
    m->SwitchScreen(11);
  });
  b.support = Button(help, "CustomerSupport", "CUSTOMER SUPPORT", kit::Style::Secondary, [m] {
    if (!m) return;
    m->Off_Panel(m->SettingPanel.get());
    m->SwitchScreen(12);
  });
  GameObject* play = Row(body, "PlayRow");
  b.responsiblePlay = Button(play, "ResponsiblePlay", "RESPONSIBLE PLAY", kit::Style::Accent, [m] {
    if (!m) return;
    m->Off_Panel(m->SettingPanel.get());
    // The panel is looked up by name at the press, so it doesn't have to exist yet when the
    // settings are built.
    ResponsiblePlayScreen::Open(m.get(), m->gameObject()->child("ResponsiblePlayScreen"));
  });
  GameObject* pages = Row(body, "PagesRow");
  b.terms = Button(pages, "Terms", "TERMS", kit::Style::Neutral, bind(&SettingController::On_Click_TermsCondition));
  b.privacy = Button(pages, "Privacy", "PRIVACY", kit::Style::Neutral, bind(&SettingController::On_PrivacyPolicy));
  GameObject* rules = Row(body, "RulesRow");
  b.faq = Button(rules, "Faq", "FAQ", kit::Style::Neutral, bind(&SettingController::On_Click_FAQ));
  b.gameRules = Button(rules, "GameRules", "GAME RULES", kit::Style::Neutral, [m, self = Handle<SettingController>(screen)] {
    if (!m || !self) return;
    // Notes that the rules were opened from here. The close handler added below reads this to know
    // whether it must also call Off_GameRules.
    self->rulesOpen_ = true;
    m->On_GameRules();
    m->On_HowToPlay();
  });
  // The How To Play panel belongs to the menu, so each step down to its close button is tested
  // before a handler is added to it.
  if (menu->HowToPlayPanel)
    if (GameObject* close = menu->HowToPlayPanel->child("Popup/Close"))
      if (auto* button = close->GetComponent<engine::Button>())
        button->AddOnClick([m, self = Handle<SettingController>(screen)] {
          // exchange reads and clears the flag together. Closing the panel calls Off_GameRules
          // once after it was opened from the settings, and not at all when it was opened from
          // elsewhere.
          if (m && self && std::exchange(self->rulesOpen_, false)) m->Off_GameRules();
        });
  GameObject* refer = Row(body, "ReferRow");
  b.lbRefer = kit::MakeLabel(refer, {.name = "lbRefer", .style = kit::TextStyle::Body, .fontSize = 34,
                                     .width = kButtonWidth});
  b.share = Button(refer, "Share", "SHARE CODE", kit::Style::Accent, bind(&SettingController::Share_Refferal));
  kit::MakeLabel(body, {.name = "JackpotTitle", .text = "MY JACKPOT SCORES", .style = kit::TextStyle::Heading,
                        .fontSize = 34});
  // Starts empty: AskJackpots fills this column after each showing of the popup.
  b.myJackpotTrans = kit::MakeColumn(body, {.name = "myJackpotTrans", .spacing = 8});
  b.logOut = kit::MakeButton(body, {.name = "LogOut", .style = kit::Style::Danger, .text = "LOG OUT",
                                    .width = 560, .height = kButtonHeight, .fontSize = kFont,
                                    .onClick = bind(&SettingController::LogOut)});
  for (GameObject* row : {sound, own, more, help, play, pages, rules, refer})
    row->GetComponent<engine::Layout>()->Reposition();
  // The two inner rows holding the marks are laid out here, and the sound row is then laid out
  // again because it contains them.
  if (auto* place = b.OnMusic->gameObject()->parent()->GetComponent<engine::Layout>()) place->Reposition();
  if (auto* place = b.OnSound->gameObject()->parent()->GetComponent<engine::Layout>()) place->Reposition();
  sound->GetComponent<engine::Layout>()->Reposition();
  modal.body->Reposition();
  kit::FitModal(modal);

  // The side panels are siblings of the settings popup, not children. On_Language and
  // On_PrivacyPolicy hide the popup as they open a panel, and a child would vanish along with it.
  GameObject* root = modal.root->parent();
  b.LanguagePanel = SidePanel(root, "LanguagePanel", "LANGUAGE");
  // English is the one choice so far. It starts marked and has no handler.
  kit::MakeChoice(b.LanguagePanel.body->gameObject(), {.name = "English", .text = "ENGLISH", .group = 1,
                                                       .value = true, .width = 480, .height = 96});
  kit::MakeLabel(b.LanguagePanel.body->gameObject(), {.name = "Line", .text = "More languages are coming.",
                                                      .style = kit::TextStyle::Caption});
  b.LanguagePanel.body->Reposition();
  kit::FitModal(b.LanguagePanel);
  b.LanguagePanel.close->AddOnClick([m, panel = b.LanguagePanel.popup] {
    if (panel) panel->Close();
    // The way back to the settings is timed on the menu, since the settings popup is inactive
    // while this panel is open. The handle is tested again when the delay ends.
    if (m) m->Invoke([m] { if (m) m->On_Settings(); }, kCloseSeconds);
  });
  b.PrivacyPolicyPanel = SidePanel(root, "PrivacyPolicyPanel", "PRIVACY");
  kit::MakeLabel(b.PrivacyPolicyPanel.body->gameObject(),
                 {.name = "Line", .text = "How your data is kept and used.", .style = kit::TextStyle::Body});
  b.privacyRead = kit::MakeButton(b.PrivacyPolicyPanel.body->gameObject(),
                                  {.name = "Read", .style = kit::Style::Primary, .text = "READ THE POLICY", .width = 560,
                                   .height = kButtonHeight, .fontSize = kFont,
                                   .onClick = bind(&SettingController::On_Click_Privacy)});
  b.PrivacyPolicyPanel.body->Reposition();
  kit::FitModal(b.PrivacyPolicyPanel);
  b.PrivacyPolicyPanel.close->AddOnClick(bind(&SettingController::Off_PrivacyPolicy));
  // Copied only now, after both side panels are made, because the methods reach every widget
  // through this copy.
  screen->built = b;
  if (menu) menu->AddScreen(screen);
  return b;
}

void SettingController::Start() {
  GameManager* gm = GameManager::Instance();
  engine::Log("GameManager.Instance.settingData.music : " + std::string(gm && gm->settingData.music ? "True" : "False"));
  // Gives the label a first value; OnShow writes it again at each showing, so a code that arrives
  // later still appears.
  if (built.lbRefer) built.lbRefer->text = gm ? gm->Referral_code : "";
}

void SettingController::OnShow() {
  engine::Log("Music: " + AppPrefs::Get(AppPrefs::Music).value_or("") +
              " Sound: " + AppPrefs::Get(AppPrefs::Sound).value_or(""));
  ShowMarks();
  if (GameManager* gm = GameManager::Instance(); gm && built.lbRefer) built.lbRefer->text = gm->Referral_code;
  // An earlier routine may still be waiting, for the delay or for its answer. Stopping it first
  // keeps two of them from filling the same list.
  StopRoutine(jackpots_);
  jackpots_ = StartRoutine(AskJackpots(engine::Handle<SettingController>(this)));
}

// Hiding the popup within the first second means the jackpot request isn't sent at all; later than
// that, its answer is no longer put into the list.
void SettingController::OnHide() { StopRoutine(jackpots_); }

// Draws the marks from the saved preferences, not from which button was pressed. A preference that
// was never saved counts as on.
void SettingController::ShowMarks() {
  const bool music = AppPrefs::GetFlag(AppPrefs::Music, true), sound = AppPrefs::GetFlag(AppPrefs::Sound, true);
  ShowMark(built.OnMusic, music);
  ShowMark(built.OffMusic, !music);
  ShowMark(built.OnSound, sound);
  ShowMark(built.OffSound, !sound);
}

namespace {
// Music is recorded in two places: the preference, which ShowMarks reads, and the GameManager's
// settings. Without a GameManager the preference is still saved.
void SetMusic(bool on) {
  AppPrefs::SetFlag(AppPrefs::Music, on);
  if (GameManager* gm = GameManager::Instance()) {
    gm->settingData.music = on;  // the music player follows this flag
    gm->WriteSettingData();
  }
}
// The same two records for sound. Both must change together, or the mark shown would disagree with
// the settings data.
void SetSound(bool on) {
  AppPrefs::SetFlag(AppPrefs::Sound, on);
  if (GameManager* gm = GameManager::Instance()) {
    gm->settingData.sound = on;
    gm->WriteSettingData();
  }
}
}  // namespace

void SettingController::TurnON_Music() {
  SetMusic(true);
  // Must come after SetMusic, since the marks are read back from the preference it has just
  // written. The other three switches keep this order.
  ShowMarks();
}
void SettingController::TurnOFF_Music() {
  SetMusic(false);
  ShowMarks();
}
void SettingController::TurnON_Sound() {
  SetSound(true);
  ShowMarks();
}
void SettingController::TurnOFF_Sound() {
  SetSound(false);
  ShowMarks();
}

// Waits 0.4 seconds so the close animation can finish before the popup is hidden and the menu goes
// home. The callback tests its handle because the popup may be destroyed in the meantime.
void SettingController::OnExit() {
  Invoke([self = engine::Handle<SettingController>(this)] {
    if (!self) return;
    self->gameObject()->SetActive(false);
    if (self->menu) self->menu->On_Home();
  }, kCloseSeconds);
}

// The language panel opens as the settings popup is hidden. The panel's close button brings the
// settings back through the menu.
void SettingController::On_Language() {
  if (built.LanguagePanel.root) built.LanguagePanel.root->SetActive(true);
  gameObject()->SetActive(false);
}

void SettingController::On_PrivacyPolicy() {
  if (built.PrivacyPolicyPanel.root) built.PrivacyPolicyPanel.root->SetActive(true);
  gameObject()->SetActive(false);
}

// Closes the panel and reopens the settings 0.4 seconds later, when its animation is over. The
// menu runs the timer because the settings popup is inactive meanwhile.
void SettingController::Off_PrivacyPolicy() {
  if (built.PrivacyPolicyPanel.popup) built.PrivacyPolicyPanel.popup->Close();
  if (menu) menu->Invoke([m = menu] { if (m) m->On_Settings(); }, kCloseSeconds);
}

void SettingController::LogOut() {
  gameObject()->SetActive(false);
  SignOut();
}

void SettingController::Share_Refferal() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // The text is built at the press, so it uses the bonus, code and domain the GameManager holds at
  // that moment.
  engine::Platform::Get().Share(ReferralShareText(gm->ReferBonus, gm->Referral_code, gm->Maindomain), "Referral Code",
                                "Share Via");
}

// Does nothing if the profile panel is already open.
void SettingController::OnClick_MyBalance() {
  if (menu && menu->MYProfilePanel && !menu->MYProfilePanel->activeSelf()) menu->MYProfilePanel->SetActive(true);
}

void SettingController::On_Click_TermsCondition() {
  if (menu) menu->OnClickTC();
}
void SettingController::On_Click_Privacy() {
  if (menu) menu->OnClick_PP();
}
void SettingController::On_Click_FAQ() {
  if (menu) menu->OnClickFAQ();
}

// Despite its name this closes nothing: it removes the jackpot rows, to make room for a new list.
void SettingController::closeSettingScreen() {
  if (!built.myJackpotTrans) return;
  for (GameObject* row : built.myJackpotTrans->gameObject()->children()) GameObject::Destroy(row);
}

// Counts only the active rows, so hidden ones are left out, and gives 0 when the list was never
// built.
int SettingController::jackpotRows() const {
  if (!built.myJackpotTrans) return 0;
  int n = 0;
  for (GameObject* row : built.myJackpotTrans->gameObject()->children()) n += row->activeSelf() ? 1 : 0;
  return n;
}

// Appends to whatever the column holds; AskJackpots clears the old rows first, otherwise the
// scores would pile up with each showing.
void SettingController::AddJackpotRows(const JackpotScores& scores) {
  if (!built.myJackpotTrans) return;
  GameObject* grid = built.myJackpotTrans->gameObject();
  for (const JackpotScore& s : scores.rows) {
    GameObject* row = kit::MakeRow(grid, {.name = "Row", .spacing = 40})->gameObject();
    kit::MakeLabel(row, {.name = "id", .text = "Jackpot - " + s.jackpotid, .style = kit::TextStyle::Body,
                         .fontSize = 32, .width = 400});
    char score[32];
    // %g drops trailing zeros: 12.50 becomes "12.5" and 100.0 becomes "100". With its six
    // significant digits the text fits easily in 32 characters.
    std::snprintf(score, sizeof score, "%g", s.score);
    kit::MakeLabel(row, {.name = "score", .text = score, .style = kit::TextStyle::Value, .fontSize = 32, .width = 200});
    row->GetComponent<engine::Layout>()->Reposition();
  }
  // The column is laid out once, after the rows have been added and laid out themselves.
  built.myJackpotTrans->Reposition();
}

// A static routine that works through a handle, because the popup can be destroyed during either
// wait. The handle is tested after each of them.
engine::Routine SettingController::AskJackpots(engine::Handle<SettingController> self) {
  co_await engine::WaitSeconds(kJackpotDelaySeconds);
  if (!self) co_return;
  GameManager* gm = GameManager::Instance();
  // Without a signed-in user there is no one to ask for, so the routine ends and the list stays as
  // it was.
  if (!gm || gm->UserID.empty()) co_return;
  net::Json request = {{"userid", gm->UserID}};
  std::optional<JackpotScores> answer = co_await kit::Ask(self, "REQ_CHECK_JACKPOTINFO", request,
                                                          "REQ_JACKPOT_MYINFO_RESULT", kit::kAnswerSeconds,
                                                          ReadJackpotScores);
  if (!self) co_return;
  // The old rows stay visible during the wait and are removed only now. If the answer is missing
  // or refused, the list is left empty rather than showing old scores.
  self->closeSettingScreen();
  if (answer && answer->result == "success") self->AddJackpotRows(*answer);
  // Also covers the case where nothing was added, so the column is laid out again after its rows
  // were cleared.
  if (self->built.myJackpotTrans) self->built.myJackpotTrans->Reposition();
}
