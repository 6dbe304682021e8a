// ProfileManager: filled from the app state when shown and every frame after.
#include "profile/ProfileManager.h"

#include "appstate/GameManager.h"
#include "appstate/Global.h"
#include "appstate/UserDataUpdater.h"
#include "engine/Bind.h"
#include "engine/Time.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/WidgetSpecs.h"
#include "profile/ProfileText.h"

namespace {

using engine::GameObject;
using engine::Handle;

// Draw layer of the panel among the navigator's children: over home and its bars.
constexpr int kPanelLayer = 20;

// A caption over its value, on a rounded box.
Handle<engine::Label> Amount(GameObject* parent, const char* name, const char* caption, float y) {
  const kit::Theme& t = kit::theme();
  GameObject* box = kit::MakeSprite(parent, {.name = std::string(name) + "Box", .sprite = "rounded", .width = 900,
                                             .height = 130, .colour = {0.05f, 0.05f, 0.2f, 0.7f}, .y = y})
                        ->gameObject();
  kit::MakeLabel(box, {.name = "Caption", .text = caption, .style = kit::TextStyle::Caption, .colour = t.gold,
                       .width = 400, .x = -220, .align = engine::Label::Align::Left});
  // The value label is returned so that the caller can update it; the box and the caption are not
  // touched again.
  return kit::MakeLabel(box, {.name = name, .text = "PKR 0", .style = kit::TextStyle::Value, .fontSize = 44,
                              .width = 440, .x = 200, .align = engine::Label::Align::Right});
}

std::string Pkr(float amount) { return "PKR " + FormatN0(amount); }

}  // namespace

// Reuses the menu's existing panel: clears it, moves it under the menu, adds this screen and its
// widgets, and registers the screen. The panel is left hidden until the menu turns it on.
BuiltProfilePanel ProfileManager::Build(MenuManager* menu) {
  BuiltProfilePanel b;
  GameObject* panel = menu ? menu->ProfilePanel.get() : nullptr;
  if (!panel) return b;
  for (GameObject* child : panel->children()) {
    // Hidden before it is destroyed, so the old content cannot show even if the removal takes
    // effect later.
    child->SetActive(false);
    GameObject::Destroy(child);
  }
  // A panel over home, not a step of the sign-in.
  panel->SetParent(menu->gameObject());
  panel->transform().depth = kPanelLayer;
  panel->SetActive(false);
  b.panel = panel;
  auto* screen = panel->AddComponent<ProfileManager>();
  b.manager = screen;
  const kit::Theme& t = kit::theme();

  // Covers the whole screen and blocks input, so touches do not reach home underneath.
  kit::MakeSprite(panel, {.name = "Bg", .sprite = "screen_bg", .width = t.screenWidth, .height = t.screenHeight,
                          .blocksInput = true});
  kit::BuiltHeader header = kit::MakeHeader(panel, {.name = "Header", .title = "YOUR PROFILE",
                                                    .onBack = engine::Bind(screen, &ProfileManager::Close)});
  b.back = header.back;
  GameObject* card = kit::MakeSprite(header.root.get(), {.name = "panelBgr", .sprite = "rounded", .width = 960,
                                                         .height = 220, .colour = {0.05f, 0.05f, 0.2f, 0.7f},
                                                         .y = -t.headerHeight / 2 - 150})
                         ->gameObject();
  b.photo1 = MakeAvatar(card, "photo1", 170, 0);
  b.photo1->gameObject()->transform().localPosition.x = -360;
  b.username_lbl = kit::MakeLabel(card, {.name = "UserName", .text = "", .style = kit::TextStyle::Heading, .fontSize = 44,
                                         .width = 620, .x = 90, .y = 34, .align = engine::Label::Align::Left});
  b.MyPhone = kit::MakeLabel(card, {.name = "MyPhone", .text = "", .style = kit::TextStyle::Caption, .fontSize = 34,
                                    .width = 620, .x = 90, .y = -36, .align = engine::Label::Align::Left});

  b.Mypoints = Amount(panel, "Mypoints", "TOTAL BALANCE", t.Top(520));
  b.MyProfileMoney = Amount(panel, "MyProfileMoney", "DEPOSIT", t.Top(670));
  GameObject* effect = kit::MakeSprite(panel, {.name = "coin_effect", .sprite = "coin", .width = 110, .height = 110,
                                               .colour = t.gold, .x = t.Right(110), .y = t.Top(670)})
                           ->gameObject();
  // Stays hidden until CountUp shows it at the end of a count.
  effect->SetActive(false);
  b.coin_effect = effect;
  b.MyUPI = Amount(panel, "MyUPI", "UPI ID", t.Top(820));
  // Amount starts its labels at "PKR 0", which makes no sense for a UPI id, so the text is cleared
  // until Update fills it.
  b.MyUPI->text = "";

  kit::MakeLabel(panel, {.name = "NameCaption", .text = "YOUR NAME", .style = kit::TextStyle::Heading, .y = t.Top(980)});
  GameObject* nameRow = kit::MakeNode("NameRow", panel, 0, t.Top(1080));
  b.photo2 = MakeAvatar(nameRow, "photo2", 100, 0);
  b.photo2->gameObject()->transform().localPosition.x = -400;
  // The input takes 20 + 10 = 30 characters, more than a name may have. A name that is too long
  // can thus be typed and gets the message from NameProblem, and spaces around a name that will be
  // trimmed do not use up its length.
  b.MyProfileName = kit::MakeInput(nameRow, {.name = "MyProfileName", .placeholder = "Your name",
                                             .characterLimit = kMaxNameLength + 10, .width = 720, .x = 70,
                                             .onSubmit = engine::Bind(screen, &ProfileManager::ChangeProfileName)});
  b.save = kit::MakeButton(panel, {.name = "Save", .style = kit::Style::Primary, .text = "SAVE", .width = 420,
                                   .height = 100, .y = t.Top(1210),
                                   .onClick = engine::Bind(screen, &ProfileManager::ChangeProfileName)});
  // The other methods reach the widgets only through built, so it is set before the menu gets to
  // know the screen.
  screen->built = b;
  menu->AddScreen(screen);
  if (GameManager* gm = GameManager::Instance()) {
    // GameManager keeps this function and may outlast the menu, so it holds a handle and tests it
    // on each call.
    gm->openProfilePanel = [m = Handle<MenuManager>(menu)] {
      if (m && m->ProfilePanel) m->On_Panel(m->ProfilePanel.get());
    };
  }
  return b;
}

void ProfileManager::Start() {
  if (GameManager* gm = GameManager::Instance()) gm->Online_Bot_Mode = false;
}

// Sets what has to change only once per showing; the balances and the UPI id are left to Update.
void ProfileManager::OnShow() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  if (built.username_lbl) built.username_lbl->text = gm->UserName;
  // Must not move to Update, where it would overwrite the player's typing on each frame.
  if (built.MyProfileName) built.MyProfileName->SetValue(gm->UserName);
  if (built.MyPhone) built.MyPhone->text = PhoneWithPrefix(gm->UserPhone);
  for (const Handle<engine::Texture>& photo : {built.photo1, built.photo2})
    if (photo && gm->AvatarImage) photo->image = gm->AvatarImage;
  if (isAddCoins) {
    // Cleared at once so that the next showing does not count again. Points must already include
    // the new coins: with Points 500 and spincoins 50 the label counts from 450 to 500.
    isAddCoins = false;
    Counting(gm->Points, gm->Points - static_cast<float>(spincoins));
  }
  if (!gm->AvatarURL.empty()) {
    if (Global* global = Global::Instance())
      for (const Handle<engine::Texture>& photo : {built.photo1, built.photo2})
        global->DownloadImageFromURL(gm->AvatarURL, [photo](std::shared_ptr<engine::Image> image) {
          if (photo) photo->image = std::move(image);
        });
    // Started after the downloads, since its wait is meant to give them time to finish.
    StartRoutine(TakeAvatar(Handle<ProfileManager>(this)));
  }
}

void ProfileManager::OnHide() {
  // Routines end with the panel: a count-up cut short leaves the labels to the frames again.
  counting_ = false;
  if (built.coin_effect) built.coin_effect->SetActive(false);
}

// Follows the app state on each frame, so a balance that changes while the panel is open shows
// without a new OnShow.
void ProfileManager::Update() {
  const GameManager* gm = GameManager::Instance();
  if (!gm) return;
  // The total has three parts: Points 500, WinningAmount 200 and Bonus 50 show as "PKR 750".
  if (built.Mypoints) built.Mypoints->text = Pkr(gm->Points + gm->WinningAmount + static_cast<float>(gm->Bonus));
  // Left alone during a count-up, which writes the same label and would otherwise be overwritten
  // with the final amount on each frame.
  if (built.MyProfileMoney && !counting_) built.MyProfileMoney->text = Pkr(gm->Points);
  if (built.MyUPI) built.MyUPI->text = gm->UPIID;
}

bool ProfileManager::OnBack() {
  Close();
  return true;
}

void ProfileManager::Close() {
  if (MenuManager* menu = MenuManager::Instance(); menu && built.panel) menu->Off_Panel(built.panel.get());
}

void ProfileManager::Counting(float target, float current) {
  // Ends a count that is still running, so that two routines never write different amounts to the
  // same label.
  StopRoutine(countUp_);
  countUp_ = StartRoutine(CountUp(Handle<ProfileManager>(this), target, current));
}

void ProfileManager::ShowCoins(float amount) {
  if (built.MyProfileMoney) built.MyProfileMoney->text = Pkr(amount);
}

engine::Routine ProfileManager::CountUp(Handle<ProfileManager> self, float target, float current) {
  self->counting_ = true;
  // Amount per second: from 450 to 500 in 0.8 seconds is 62.5, so after 0.4 seconds the label
  // shows 475. Using elapsed time makes the count last equally long at any frame rate. A target
  // below current gives a negative rate and counts down.
  const float rate = (target - current) / kCountSeconds;
  float elapsed = 0;
  while (elapsed < kCountSeconds) {
    self->ShowCoins(current + rate * elapsed);
    co_await engine::NextFrame();
    // The screen may have been destroyed during the wait; self has to be tested after each
    // co_await before it is used.
    if (!self) co_return;
    elapsed += engine::Time::deltaTime();
  }
  // The loop ends once the time is up, usually without having shown the last step, so the exact
  // target is written here.
  self->ShowCoins(target);
  // From here on Update writes the label again, even while the coin effect is still showing.
  self->counting_ = false;
  if (GameManager* gm = GameManager::Instance()) gm->Vibrating();
  if (!self->built.coin_effect) co_return;
  self->built.coin_effect->SetActive(true);
  co_await engine::WaitSeconds(kEffectSeconds);
  if (self && self->built.coin_effect) self->built.coin_effect->SetActive(false);
}

// Waits a fixed time instead of for the download itself. A picture that comes later still shows on
// the panel, but this run does not store it in GameManager.
engine::Routine ProfileManager::TakeAvatar(Handle<ProfileManager> self) {
  co_await engine::WaitSeconds(kAvatarTakeSeconds);
  if (!self || !self->built.photo1) co_return;
  GameManager* gm = GameManager::Instance();
  // OnShow put the app's own picture here, so a different one means that the download has arrived;
  // an unchanged or missing picture is not stored.
  if (gm && self->built.photo1->image && self->built.photo1->image != gm->AvatarImage)
    gm->AvatarImage = self->built.photo1->image;
}

void ProfileManager::ChangeProfileName() {
  GameManager* gm = GameManager::Instance();
  MenuManager* menu = MenuManager::Instance();
  if (!gm || !built.MyProfileName) return;
  // Trimmed before the check, because NameProblem expects a trimmed name and counts its characters
  // as they are. A name of spaces thus counts as empty.
  const std::string name = Trimmed(built.MyProfileName->value);
  if (const std::string problem = NameProblem(name); !problem.empty()) {
    if (menu) menu->On_MessagePanel(problem);
    return;
  }
  // UpdateUserData takes no arguments, so the new name has to be in the app state before it is
  // called.
  gm->UserName = name;
  if (built.username_lbl) built.username_lbl->text = name;
  if (UserDataUpdater* updater = UserDataUpdater::Instance()) updater->UpdateUserData();
  if (menu) menu->On_MessagePanel("Profile updated.");
}
