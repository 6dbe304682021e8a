// MenuScenePanels: the navigator's panels: first start, sign-in holders, home, the bottom-tab
// screens with their header and footer, the popups over home, the links and the help desk.
#include "scenes/MenuScenePanels.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/Bind.h"
#include "lobby/MenuButtons.h"
#include "lobby/MenuLinks.h"
#include "lobby/UIPopup.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/WidgetSpecs.h"

namespace scenes {
namespace {

using engine::GameObject;
using engine::Handle;

// Draw layers among the navigator's children.
constexpr int kScreenLayer = 0, kBarLayer = 10, kPopupLayer = 20, kLoadingLayer = 40, kFirstStartLayer = 50;
// Where a screen's title sits: under the header.
constexpr float kTitleInset = 250;

const kit::Theme& T() { return kit::theme(); }

// The label is named "Title" whatever its text, and BuildSplash finds it by that name to restyle
// it. The inset is measured from the top edge of the design screen.
Handle<engine::Label> Title(GameObject* panel, const std::string& text, float inset = kTitleInset) {
  return kit::MakeLabel(panel, {.name = "Title", .text = text, .style = kit::TextStyle::Title, .width = 960,
                                .y = T().Top(inset)});
}

// A plain line of wrapped text.
Handle<engine::Label> Line(GameObject* parent, const std::string& name, const std::string& text, float y = 0,
                           int fontSize = 38) {
  Handle<engine::Label> l = kit::MakeLabel(parent, {.name = name, .text = text, .style = kit::TextStyle::Body,
                                                    .fontSize = fontSize, .colour = T().white, .y = y});
  // The height is worked out from the font size as four lines and not from the text. BuildPopups
  // replaces both limits for the long rules text.
  l->width = 880;
  l->maxLines = 6;
  l->height = kit::Theme::LineHeight(fontSize) * 4;
  return l;
}

// An empty panel for a later builder to fill: a name, a title, hidden.
GameObject* Holder(GameObject* parent, const std::string& name, const std::string& title) {
  GameObject* panel = kit::MakeNode(name, parent);
  Title(panel, title);
  // The panel starts hidden and stays so until something activates it; a builder can fill it in
  // the meantime.
  panel->SetActive(false);
  return panel;
}

// A screen over the whole design screen: its background takes every tap below it.
GameObject* FullScreen(GameObject* parent, const std::string& name, const std::string& title, int layer) {
  GameObject* panel = kit::MakeNode(name, parent);
  // The layer orders the navigator's children: a screen (0) lies under the header and footer (10),
  // a popup (20) covers those bars, the sign-in's loading veil (40) covers popups, and the
  // first-start panels (50) cover them all.
  panel->transform().depth = layer;
  kit::MakeSprite(panel, {.name = "Bg", .sprite = "screen_bg", .width = T().screenWidth,
                          .height = T().screenHeight, .blocksInput = true});
  Title(panel, title);
  panel->SetActive(false);
  return panel;
}

// A popup panel over home (a modal with UIPopup), its close button bound to close.
// Its box is fitted to its content once that is built.
kit::BuiltModal Popup(GameObject* parent, const std::string& name, const std::string& title,
                      std::function<void()> close) {
  kit::BuiltModal m = kit::MakeModal(parent, {.name = name, .title = title, .width = 960, .spacing = 36,
                                              .depth = kPopupLayer});
  // An empty close function is not attached, as calling an empty std::function throws. The caller
  // still has to run kit::FitModal after filling the body.
  if (m.close && close) m.close->AddOnClick(std::move(close));
  return m;
}

// The buttons of a stand-in that lead on, in a column under its line.
void Jumps(GameObject* parent, MenuManager* menu, const std::vector<JumpSpec>& jumps) {
  // Without jumps no column is made, so the parent gets no empty child.
  if (jumps.empty()) return;
  engine::Handle<engine::Layout> column = kit::MakeColumn(parent, {.name = "Jumps", .spacing = 24});
  for (const JumpSpec& jump : jumps) {
    // The handler keeps its own copy of the jump's function, so the list may be a temporary one,
    // as in BuildPopups. The menu is held by a handle and checked at the tap, which makes a tap
    // after the navigator is gone do nothing.
    kit::MakeButton(column->gameObject(), {.name = jump.name, .style = kit::Style::Secondary, .text = jump.text,
                                           .width = 640, .height = 100, .fontSize = 36,
                                           .onClick = [h = Handle<MenuManager>(menu), go = jump.go] {
                                             if (h) go(*h);
                                           }});
  }
  // The column is laid out once its buttons exist; a button added later needs another Reposition.
  column->Reposition();
}

// ---- First start

void BuildResponsibility(GameObject* root, MenuManager* menu, BuiltFirstStart& b) {
  // The four lines sit in a column and share the name "Line", so a lookup by name cannot tell them
  // apart. The agree button stays outside the column, placed from the bottom edge, and does not
  // move when the text changes.
  GameObject* panel = FullScreen(root, "ResponsibilityPanel", "PLAY RESPONSIBLY", kFirstStartLayer);
  menu->ResponsibilityPanel = panel;
  engine::Handle<engine::Layout> body = kit::MakeColumn(panel, {.name = "Body", .spacing = 40, .y = 80});
  for (const char* text : {"Matches in this game can be played for real money.",
                           "Play only with money you can afford to lose, and set yourself a limit.",
                           "You must be 18 or older to play for money.",
                           "Take a break whenever the game stops being fun."})
    Line(body->gameObject(), "Line", text);
  body->Reposition();
  b.agree = kit::MakeButton(panel, {.name = "Agree", .style = kit::Style::Primary, .text = "I AGREE",
                                    .width = 560, .height = 130, .y = T().Bottom(300),
                                    .onClick = engine::Bind(menu, &MenuManager::OnClick_Agree)});
}

struct TutorialPage {
  const char* sprite;
  const char* heading;
  const char* text;
};

// Builds three pages side by side in a horizontal scroll view, with dots and two buttons below.
// Indicator receives the scroll view, the page width, the dots and both buttons, so everything it
// needs to follow the current page is set here. The handles left in b let the caller reach the
// same pieces.
void BuildTutorial(GameObject* root, MenuManager* menu, BuiltFirstStart& b) {
  GameObject* panel = FullScreen(root, "tutorialScreen", "HOW TO PLAY", kFirstStartLayer);
  menu->tutorialScreen = panel;
  const float pageWidth = T().screenWidth, pageHeight = 1100;
  GameObject* view = kit::MakeNode("Pages", panel, 0, 120);
  auto* scroll = view->AddComponent<engine::ScrollView>();
  scroll->vertical = false;
  scroll->width = pageWidth;
  scroll->height = pageHeight;
  const TutorialPage pages[3] = {
      {"Dice6", "ROLL THE DIE", "Tap your die when it is your turn. A six lets a pawn leave its yard and rolls again."},
      {"pawn_blue", "MOVE YOUR PAWNS", "Tap a lit pawn to move it. Landing on a lone rival pawn sends it back to its yard."},
      {"crown", "REACH HOME", "Bring all four pawns round the board to the centre first to win the match."}};
  // The content is three pages long and page i starts at pageWidth * i. On a 1080 wide screen the
  // pages lie at 0, 1080 and 2160 in a content of 3240. A fourth page needs the array size, this
  // factor and both loops changed together.
  scroll->contentLength = pageWidth * 3;
  for (int i = 0; i < 3; ++i) {
    GameObject* page = kit::MakeNode("Page" + std::to_string(i), scroll->content(), pageWidth * i, 0);
    kit::MakeSprite(page, {.name = "Picture", .sprite = pages[i].sprite, .width = 300, .height = 300, .y = 260});
    kit::MakeLabel(page, {.name = "Heading", .text = pages[i].heading, .style = kit::TextStyle::Title, .y = 20});
    Line(page, "Text", pages[i].text, -180, 40);
  }
  auto* indicator = panel->AddComponent<Indicator>();
  indicator->scroll = scroll;
  indicator->pageWidth = pageWidth;
  indicator->onSprite = "circle";
  indicator->offSprite = "ring";
  // The dots are added in page order, so dots[i] belongs to page i. Each starts with the ring, the
  // same sprite as offSprite.
  GameObject* dots = kit::MakeRow(panel, {.name = "Dots", .spacing = 28, .y = T().Bottom(470)})->gameObject();
  for (int i = 0; i < 3; ++i)
    indicator->dots.push_back(kit::MakeSprite(dots, {.name = "Dot" + std::to_string(i), .sprite = "ring",
                                                     .width = 36, .height = 36, .colour = T().gold}));
  dots->GetComponent<engine::Layout>()->Reposition();
  // Forward and NextButton have the same size and place, so they are meant to be seen one at a
  // time; Indicator is given both objects below. A tap on Forward scrolls by exactly one page
  // width.
  b.forward = kit::MakeButton(panel, {.name = "Forward", .style = kit::Style::Secondary, .text = "NEXT PAGE",
                                      .width = 460, .height = 120, .y = T().Bottom(300),
                                      .onClick = [scroll = Handle<engine::ScrollView>(scroll), pageWidth] {
                                        if (scroll) scroll->ScrollBy(pageWidth);
                                      }});
  b.next = kit::MakeButton(panel, {.name = "NextButton", .style = kit::Style::Primary, .text = "LET'S PLAY",
                                   .width = 460, .height = 120, .y = T().Bottom(300)});
  b.next->gameObject()->AddComponent<NextButton>();
  indicator->NextButton = b.next->gameObject();
  indicator->forward = b.forward->gameObject();
  b.pages = scroll;
  b.indicator = indicator;
  b.pageWidth = pageWidth;
}

void BuildSplash(GameObject* root, MenuManager* menu) {
  GameObject* panel = FullScreen(root, "splashPanel", "", kFirstStartLayer);
  // FullScreen was given an empty title, and its label is reused here for the game's name: moved
  // from under the header to near the centre and enlarged to 170. The lookups are not checked, so
  // the label must keep the name "Title".
  panel->child("Title")->GetComponent<engine::Label>()->text = "LUDO";
  panel->child("Title")->transform().localPosition.y = 60;
  panel->child("Title")->GetComponent<engine::Label>()->fontSize = 170;
  kit::MakeSprite(panel, {.name = "Crown", .sprite = "crown", .width = 150, .height = 120, .y = 230});
  kit::MakeLabel(panel, {.name = "Tagline", .text = "Roll, race and reach home", .style = kit::TextStyle::Caption,
                         .fontSize = 36, .y = -90});
  kit::MakeLabel(panel, {.name = "Loading", .text = "Loading...", .style = kit::TextStyle::Caption,
                         .y = T().Bottom(260)});
  menu->splashPanel = panel;
}

// ---- Sign-in holders (their screens fill them)

void BuildSignIn(GameObject* root, MenuManager* menu) {
  // The sign-in panels are children of LoginPanel, so two switches decide whether one is seen: its
  // own and LoginPanel's. Both start off. MenuPanel relies on this nesting when it searches under
  // "LoginPanel/".
  GameObject* login = kit::MakeNode("LoginPanel", root);
  login->SetActive(false);
  menu->LoginPanel = login;
  menu->StartPanel = Holder(login, "StartPanel", "WELCOME");
  menu->PhoneLoginPanel = Holder(login, "PhoneLoginPanel", "SIGN IN");
  // The field names differ from what the player reads: OTP_Panel is titled PASSWORD and
  // InputNamePanel SIGN UP.
  menu->OTP_Panel = Holder(login, "OTP_Panel", "PASSWORD");
  menu->ForgotPassword = Holder(login, "ForgotPassword", "FORGOT PASSWORD");
  menu->InputNamePanel = Holder(login, "InputNamePanel", "SIGN UP");
  menu->ProfilePanel = Holder(login, "ProfilePanel", "YOUR PROFILE");
  menu->ReferralCodePanel = Holder(login, "ReferralCodePanel", "REFERRAL CODE");
  // Over everything of the sign-in while a request is under way.
  GameObject* loading = kit::MakeNode("LoginLoading", root);
  // The veil is a sibling of LoginPanel and not its child, so it is shown and hidden on its own.
  // Its full-screen sprite blocks input, which keeps the player from tapping a sign-in button
  // again while it is up.
  loading->transform().depth = kLoadingLayer;
  kit::MakeSprite(loading, {.name = "Blackbg", .sprite = "dim", .width = T().screenWidth,
                            .height = T().screenHeight, .colour = T().veil, .blocksInput = true});
  kit::MakeLabel(loading, {.name = "Title", .text = "Please wait...", .style = kit::TextStyle::Title});
  loading->SetActive(false);
  menu->LoginLoading = loading;
}

// ---- Screens, header and footer

// The stand-in of a later screen: title, line, the buttons that lead on, a back button.
GameObject* Placeholder(GameObject* root, MenuManager* menu, const PlaceholderSpec& spec) {
  GameObject* panel = FullScreen(root, spec.name, spec.title, kScreenLayer);
  Line(panel, "Line", spec.line, T().Top(420));
  GameObject* jumps = kit::MakeNode("Body", panel, 0, -60);
  Jumps(jumps, menu, spec.jumps);
  // A negative back makes no button, while 0 is a real target, the home screen. KycScreen, for
  // example, has 1 and returns to ProfileScreen.
  if (spec.back >= 0)
    kit::MakeButton(panel, {.name = "Back", .style = kit::Style::Neutral, .text = "BACK", .width = 320, .height = 100,
                            .y = T().Bottom(330), .onClick = engine::Bind(menu, &MenuManager::SwitchScreen, spec.back)});
  return panel;
}

void BuildHeader(GameObject* root, MenuManager* menu, BuiltMenu& b) {
  kit::BuiltHeader h = kit::MakeHeader(root, {.name = "header", .title = "LUDO"});
  // The bar's depth keeps it over the screens, and it starts hidden. The wallet button leads to
  // slot 2, the WalletScreen, so it depends on the order of PlaceholderScreens.
  h.root->transform().depth = kBarLayer;
  GameObject* one = kit::MakeNode("1", h.root.get());
  b.walletBalance = kit::MakeButton(one, {.name = "WalletBalance", .style = kit::Style::Accent, .text = "WALLET",
                                          .width = 220, .height = 90, .fontSize = 32, .x = T().Left(150),
                                          .onClick = engine::Bind(menu, &MenuManager::SwitchScreen, 2)});
  b.settings = kit::MakeButton(h.root.get(), {.name = "Settings", .style = kit::Style::Secondary,
                                              .icon = "icon_settings", .width = 96, .height = 96, .x = T().Right(80),
                                              .onClick = engine::Bind(menu, &MenuManager::On_Settings)});
  h.root->SetActive(false);
  menu->header = h.root;
}

void BuildFooter(GameObject* root, MenuManager* menu, BuiltMenu& b) {
  // A node is placed by its centre, so half the footer's height above the bottom edge puts the bar
  // flush with that edge. The bar blocks input, so a tap between two tabs does not reach the
  // screen behind it.
  GameObject* footer = kit::MakeNode("footer", root, 0, T().Bottom(T().footerHeight / 2));
  footer->transform().depth = kBarLayer;
  kit::MakeSprite(footer, {.name = "Bar", .sprite = "header", .width = T().screenWidth, .height = T().footerHeight,
                           .blocksInput = true});
  engine::Handle<engine::Layout> row = kit::MakeRow(footer, {.name = "Tabs", .spacing = 12});
  struct Tab {
    const char* name;
    const char* text;
    int index;
  };
  // The index is the tab's slot in allScreens, not its place in the row: LEADERS is fourth and
  // opens slot 6. Five tabs of 196 with four gaps of 12 take 1028, which leaves little room on a
  // 1080 wide screen for a sixth.
  for (const Tab& tab : {Tab{"Home", "HOME", 0}, Tab{"Profile", "PROFILE", 1}, Tab{"Wallet", "WALLET", 2},
                         Tab{"Leaderboard", "LEADERS", 6}, Tab{"Refer", "REFER", 10}}) {
    Handle<engine::Button> button = kit::MakeButton(row->gameObject(), {.name = tab.name, .style = kit::Style::Secondary,
                                                                        .text = tab.text, .width = 196, .height = 120,
                                                                        .fontSize = 30});
    // The tabs get no onClick here; BottomTabButton handles them by its index. The handles go into
    // b.tabs in the order of the row.
    button->gameObject()->AddComponent<BottomTabButton>()->index = tab.index;
    b.tabs.push_back(button);
  }
  row->Reposition();
  footer->SetActive(false);
  menu->footer = footer;
}

// The links of the operator: its information site's pages, mail and phone on the left, its social
// pages on the right.
void BuildLinks(GameObject* panel, MenuManager* menu) {
  engine::Handle<engine::Layout> columns = kit::MakeRow(panel, {.name = "Links", .spacing = 40, .y = 350});
  // Both columns start their content at the top, so the shorter social column lines up with the
  // longer site column.
  auto column = [&](const char* name) {
    return kit::MakeColumn(columns->gameObject(), {.name = name, .spacing = 18,
                                                   .justify = engine::Layout::Justify::Start})->gameObject();
  };
  GameObject* site = column("Site");
  GameObject* social = column("Social");
  // The click handler is optional: the last three social buttons are made without one and get an
  // OpenBrowserButton component instead.
  auto button = [](GameObject* parent, const char* name, const char* text, std::function<void()> onClick = {}) {
    return kit::MakeButton(parent, {.name = name, .style = kit::Style::Secondary, .text = text, .width = 440,
                                    .height = 92, .fontSize = 32, .onClick = std::move(onClick)});
  };
  button(site, "PrivacyPolicy", "PRIVACY POLICY", engine::Bind(menu, &MenuManager::OnClick_PP));
  button(site, "Terms", "TERMS OF SERVICE", engine::Bind(menu, &MenuManager::OnClickTC));
  button(site, "AboutUs", "ABOUT US", engine::Bind(menu, &MenuManager::OnClickAboutUs));
  button(site, "Faq", "FAQ", engine::Bind(menu, &MenuManager::OnClickFAQ));
  button(site, "SupportMail", "MAIL SUPPORT", engine::Bind(menu, &MenuManager::SendSupportEmail));
  button(site, "Call", "CALL US", engine::Bind(menu, &MenuManager::CallSupport));
  button(social, "Instagram", "INSTAGRAM", engine::Bind(menu, &MenuManager::NewinstagramLink));
  button(social, "Whatsapp", "WHATSAPP", engine::Bind(menu, &MenuManager::NewwhatsappLink));
  struct Social {
    const char* name;
    const char* text;
    int index;
  };
  // The index tells OpenBrowserButton which link to open. The numbers do not follow the order on
  // screen, so moving a button must not change its index.
  for (const Social& s : {Social{"Telegram", "TELEGRAM", 3}, Social{"Facebook", "FACEBOOK", 1},
                          Social{"Youtube", "YOUTUBE", 4}})
    button(social, s.name, s.text)->gameObject()->AddComponent<OpenBrowserButton>()->index = s.index;
  columns->Reposition();
}

struct Issue {
  const char* question;
  const char* answer;
};

// The help desk: questions that open their answer, and the ways to reach support.
Handle<TicketManager> BuildHelpDesk(GameObject* panel, MenuManager* menu) {
  // Each question passes its loop number to Tap, and the issue objects are pushed into
  // tickets->issues in the same order, so number i and issues[i] mean the same entry. The loop
  // bound of 4 must follow the length of the list.
  auto* tickets = panel->AddComponent<TicketManager>();
  engine::Handle<engine::Layout> column = kit::MakeColumn(panel, {.name = "Issues", .spacing = 16, .y = 60});
  const Issue issues[] = {
      {"My deposit is not in my wallet", "An operator checks each deposit. It shows in your wallet once approved."},
      {"How long does a withdrawal take?", "An operator pays each request. Your wallet's history shows its state."},
      {"Why is my KYC pending?", "Identity checks wait for an operator's review. You will see the result."},
      {"I lost my connection in a match", "Come back quickly: your seat waits for you for a short time."}};
  for (int i = 0; i < 4; ++i) {
    GameObject* issue = kit::MakeNode("Issue" + std::to_string(i), column->gameObject());
    // The widget gives each entry a fixed size in the column, with room for the answer kept free
    // even while it is closed. Its 150 units run from 75 down to -75; the question, 96 high at y
    // 27, covers 75 to -21, and the answer is centred at -48 in the strip left below.
    auto* area = issue->AddComponent<engine::Widget>();
    area->width = 960;
    area->height = 150;
    kit::MakeListRow(issue, {.name = "Question", .text = issues[i].question, .height = 96, .y = 27,
                             .onClick = [t = Handle<TicketManager>(tickets), i] {
                               if (t) t->Tap(i);
                             }});
    kit::MakeSprite(issue, {.name = "DownArrow", .sprite = "icon_right", .width = 48, .height = 48, .x = 430, .y = 27});
    GameObject* on = kit::MakeNode("On", issue, 0, -48);
    kit::MakeLabel(on, {.name = "Answer", .text = issues[i].answer, .style = kit::TextStyle::Caption, .fontSize = 28,
                        .colour = T().white, .width = 920});
    // The answer's node starts hidden, so each question is closed when the help desk is first
    // shown.
    on->SetActive(false);
    tickets->issues.push_back(issue);
  }
  column->Reposition();
  GameObject* contact = kit::MakeRow(panel, {.name = "Contact", .spacing = 30, .y = T().Bottom(500)})->gameObject();
  kit::MakeButton(contact, {.name = "SupportMail", .style = kit::Style::Primary, .text = "MAIL US", .width = 300,
                            .height = 100, .fontSize = 34, .onClick = engine::Bind(menu, &MenuManager::SendSupportEmail)});
  kit::MakeButton(contact, {.name = "Call", .style = kit::Style::Primary, .text = "CALL US", .width = 300,
                            .height = 100, .fontSize = 34, .onClick = engine::Bind(menu, &MenuManager::CallSupport)});
  contact->GetComponent<engine::Layout>()->Reposition();
  return tickets;
}

void BuildScreens(GameObject* root, MenuManager* menu, BuiltMenu& b) {
  // Home is built apart from the list, since its content comes from HomeManager; entry 0 of
  // PlaceholderScreens just holds its slot.
  GameObject* home = FullScreen(root, "HomePanel", "HOME", kScreenLayer);
  menu->HomePanel = home;
  menu->allScreens[0] = home;
  const std::vector<PlaceholderSpec>& screens = PlaceholderScreens();
  // A screen's place in the list is its slot in allScreens, and the loop stops at the shorter of
  // the two. Entry 15 has an empty name, so nothing is built for it and its slot is left
  // untouched. Code that walks allScreens must expect that gap.
  for (int i = 1; i < static_cast<int>(screens.size()) && i < MenuManager::kScreenCount; ++i) {
    if (screens[i].name.empty()) continue;
    GameObject* panel = Placeholder(root, menu, screens[i]);
    menu->allScreens[i] = panel;
    // Slots 11 and 12 are AboutUsScreen and CustomerSupportScreen. These numbers have to change
    // with the list if its order does.
    if (i == 11) BuildLinks(panel, menu);
    if (i == 12) b.helpDesk = BuildHelpDesk(panel, menu);
  }
}

// ---- Popups over home

using PanelField = Handle<GameObject> MenuManager::*;

// Which navigator field a popup fills and what its close button does.
struct PopupWiring {
  // The name joins an entry to its spec in PlaceholderPanels and must match it exactly. The field
  // is a pointer to a member, so one loop can fill a different handle of the navigator for each
  // popup.
  const char* name;
  PanelField field;
  std::function<void()> close;
};

void BuildPopups(GameObject* root, MenuManager* menu) {
  Handle<MenuManager> h(menu);
  // Makes a close handler that reads the navigator's field at the tap and not now. That matters
  // because the fields are still unfilled while this table is being made.
  auto toHome = [h](PanelField field) {
    return [h, field] {
      if (h) h->ClosePopupToHome(((*h).*field).get());
    };
  };
  // The rules open from the settings panel, which comes back when they close.
  auto rulesFromSettings = std::make_shared<bool>(false);
  const std::vector<PopupWiring> wiring = {
      {"SettingPanel", &MenuManager::SettingPanel, toHome(&MenuManager::SettingPanel)},
      {"PlayWithFriendsPanel", &MenuManager::PlayWithFriendsPanel,
       engine::Bind(menu, &MenuManager::Off_PlayWithFriends)},
      {"CreateRoomPanel", &MenuManager::CreateRoomPanel, toHome(&MenuManager::CreateRoomPanel)},
      {"JoinRoomPanel", &MenuManager::JoinRoomPanel, toHome(&MenuManager::JoinRoomPanel)},
      {"JoinRoomLobbyPanel", &MenuManager::JoinRoomLobbyPanel, toHome(&MenuManager::JoinRoomLobbyPanel)},
      {"NotifyPanel", &MenuManager::NotifyPanel, engine::Bind(menu, &MenuManager::Off_NotifyPanel)},
      {"HowToPlayPanel", &MenuManager::HowToPlayPanel,
       [h, rulesFromSettings] {
         if (!h) return;
         h->Off_HowToPlay();
         // std::exchange reads the flag and clears it in one step. Opened from settings, the rules
         // bring the settings back once; opened from elsewhere afterwards, the flag is false and
         // they just close.
         if (std::exchange(*rulesFromSettings, false)) h->Off_GameRules();
       }},
      {"KYCPanel", &MenuManager::KYCPanel, engine::Bind(menu, &MenuManager::Off_KYCPanel)},
      {"MYProfilePanel", &MenuManager::MYProfilePanel, engine::Bind(menu, &MenuManager::Off_MyProfile)},
      {"AddMoneyPanel", &MenuManager::AddMoneyPanel, toHome(&MenuManager::AddMoneyPanel)},
  };
  for (const PlaceholderSpec& spec : PlaceholderPanels()) {
    auto wired = std::find_if(wiring.begin(), wiring.end(), [&](const PopupWiring& w) { return spec.name == w.name; });
    // A spec without wiring is skipped silently and no popup is built for it, so a new popup needs
    // an entry in both lists.
    if (wired == wiring.end()) continue;
    kit::BuiltModal m = Popup(root, spec.name, spec.title, wired->close);
    menu->*wired->field = m.root;
    GameObject* body = m.body->gameObject();
    Handle<engine::Label> line = Line(body, "Line", spec.line);
    if (spec.name == "HowToPlayPanel") {  // the rules, with how the dice are made and checked, run longer
      // These values replace the defaults of Line, whose height is four lines of size 38. The room
      // is set by hand to eleven lines of size 30, so check it again when the rules text grows.
      line->fontSize = 30;
      line->maxLines = 0;
      line->height = kit::Theme::LineHeight(30) * 11;
    }
    // The shared list is const, so a copy takes the extra button. GAME RULES cannot stand in the
    // static list, because its handler needs the flag that belongs to this build of the menu.
    std::vector<JumpSpec> jumps = spec.jumps;
    if (spec.name == "SettingPanel")
      jumps.push_back({"GameRules", "GAME RULES", [rulesFromSettings](MenuManager& m) {
                         *rulesFromSettings = true;
                         m.On_GameRules();
                         m.On_HowToPlay();
                       }});
    Jumps(body, menu, jumps);
    // Fitting comes last: the box is sized to its content, so the line's height and the jump
    // buttons must be final by now.
    kit::FitModal(m);
  }
}

}  // namespace

// The position of an entry is its screen number, used by SwitchScreen, the footer's tabs, the back
// values and the scene's builders. Inserting or removing one shifts the numbers after it, which is
// why the empty entry 15 stays: it keeps WithdrawalHistoryScreen at 16. An entry gives name,
// title, line, back target and jumps, so IdCardScreen in slot 4 goes back to 3, KycScreen.
const std::vector<PlaceholderSpec>& PlaceholderScreens() {
  // The returned function holds the index by value, so it stays valid in the static list after
  // this call has ended.
  auto to = [](int index) { return [index](MenuManager& m) { m.SwitchScreen(index); }; };
  static const std::vector<PlaceholderSpec> screens = {
      {"HomePanel", "HOME", ""},
      {"ProfileScreen", "PROFILE", "Your name, picture, phone number and match statistics will be shown here.", -1,
       {{"EditProfile", "EDIT PROFILE", [](MenuManager& m) { m.ShowEditProfileScreen(); }},
        {"Kyc", "IDENTITY CHECK", to(3)}}},
      {"WalletScreen", "WALLET", "Your deposit, winnings and bonus balances will be shown here.", -1,
       {{"AddMoney", "ADD MONEY", to(8)}, {"Withdraw", "WITHDRAW", to(9)}, {"DepositHistory", "DEPOSIT HISTORY", to(17)},
        {"WithdrawalHistory", "WITHDRAWAL HISTORY", to(16)}, {"GameHistory", "GAME HISTORY", to(18)},
        {"Convert", "CONVERT TO POINTS", to(19)}}},
      {"KycScreen", "IDENTITY CHECK", "Your identity card or PAN card will be sent here for an operator's review.", 1,
       {{"IdCard", "IDENTITY CARD", to(4)}, {"PanCard", "PAN CARD", to(5)},
        {"StartKyc", "START VERIFICATION", [](MenuManager& m) { m.On_KYCPanel(); }}}},
      {"IdCardScreen", "IDENTITY CARD", "The photos of both sides of your national identity card will be taken here.", 3},
      {"PanCardScreen", "PAN CARD", "The photo of your PAN card will be taken here.", 3},
      {"LeaderboardScreen", "LEADERBOARD", "The best players of the day, the week and the month will be listed here."},
      {"LobbyScreen", "GAME LOBBY", "The rooms to join, with their entry fees, prizes and players, will be listed here.", 0},
      {"AddMoneyScreen", "ADD MONEY", "Deposits by the operator's payment accounts will be made here.", 2},
      {"WithdrawScreen", "WITHDRAW", "Withdrawal requests from your winnings will be made here.", 2},
      {"ReferScreen", "REFER AND EARN", "Your referral code and the friends who joined with it will be shown here."},
      {"AboutUsScreen", "ABOUT US", "The operator's pages, support and social links.", 0},
      {"CustomerSupportScreen", "CUSTOMER SUPPORT", "Tap a question to read its answer.", 0},
      {"SoundSettingsScreen", "SOUND", "Music, sound and vibration will be switched here.", 0},
      {"EditProfileScreen", "EDIT PROFILE", "Your name and picture will be changed here.", 1},
      {"", "", ""},
      {"WithdrawalHistoryScreen", "WITHDRAWAL HISTORY", "Your withdrawal requests and their state will be listed here.", 2},
      {"DepositHistoryScreen", "DEPOSIT HISTORY", "Your deposits and their state will be listed here.", 2},
      {"GameHistoryScreen", "GAME HISTORY", "Your matches, entry fees and prizes will be listed here.", 2},
      {"ConvertScreen", "CONVERT TO POINTS", "Winnings will be converted to points for play here.", 2},
  };
  return screens;
}

const std::vector<PlaceholderSpec>& PlaceholderPanels() {
  // Hides the settings popup before switching, since a popup's layer lies over the screens and
  // would cover the new one. Just the entries of SettingPanel use it.
  auto to = [](int index) {
    return [index](MenuManager& m) {
      m.Off_Panel(m.SettingPanel.get());
      m.SwitchScreen(index);
    };
  };
  // Entries are matched by name in BuildPopups, so their order carries no meaning, unlike that of
  // the screens. The handlers read panel fields such as CreateRoomPanel at the tap, which lets the
  // list be made before those panels exist.
  static const std::vector<PlaceholderSpec> panels = {
      {"SettingPanel", "SETTINGS", "Music, sound, language and your account will be set here.", -1,
       {{"Sound", "SOUND", to(13)},
        {"MyProfile", "MY PROFILE", [](MenuManager& m) { m.On_MyProfile_Setting(); }},
        {"Notifications", "NOTIFICATIONS", [](MenuManager& m) { m.On_NotifyPanel(); }},
        {"AboutUs", "ABOUT US", to(11)},
        {"CustomerSupport", "CUSTOMER SUPPORT", to(12)}}},
      {"PlayWithFriendsPanel", "PLAY WITH FRIENDS", "Private rooms with your friends will be made and joined here.", -1,
       {{"CreateRoom", "CREATE ROOM", [](MenuManager& m) { m.On_Panel(m.CreateRoomPanel.get()); }},
        {"JoinRoom", "JOIN ROOM", [](MenuManager& m) { m.On_Panel(m.JoinRoomPanel.get()); }}}},
      {"CreateRoomPanel", "CREATE ROOM", "A private room's code, entry fee and seats will be chosen here."},
      {"JoinRoomPanel", "JOIN ROOM", "A friend's room code will be typed here.", -1,
       {{"JoinRoomLobby", "ROOM LOBBY", [](MenuManager& m) { m.On_Panel(m.JoinRoomLobbyPanel.get()); }}}},
      {"JoinRoomLobbyPanel", "ROOM LOBBY", "The players of a private room will wait here for its start."},
      {"NotifyPanel", "NOTIFICATIONS", "The operator's messages to you will be listed here."},
      {"HowToPlayPanel", "GAME RULES", "Roll the die in turn; a six brings a pawn out. Capture lone rival pawns and "
                                       "bring all your pawns home first to win. Your rolls count in pairs: when the "
                                       "first of a pair was a six, a second six is replaced by a value from 1 to 4. "
                                       "In an online match the server shows a fingerprint of its secret seed before "
                                       "the first roll and your app adds a seed of its own; every die is computed "
                                       "from both. At the end the seed is revealed, your app recomputes every die and "
                                       "the result says \"Dice verified\" or names the first die that does not match."},
      {"KYCPanel", "IDENTITY CHECK", "The photos of your identity document will be sent from here."},
      {"MYProfilePanel", "MY PROFILE", "Your balances, statistics and account will be shown here."},
      {"AddMoneyPanel", "ADD MONEY", "A deposit by one of the operator's payment accounts will be made here."},
  };
  return panels;
}

BuiltMenu BuildMenu(GameObject* camera) {
  BuiltMenu b;
  // The exit panel comes first because the navigator's builder takes it, and it hangs under the
  // camera beside the navigator. The steps after that put their panels under the navigator's
  // object and store them in its fields, so they need b.menu() to be ready.
  b.exit = ExitPanelManager::Build(camera);
  b.navigator = MenuManager::Build(camera, b.exit);
  MenuManager* menu = b.menu();
  GameObject* root = menu->gameObject();
  kit::MakeNode("RoomManager", root);
  BuildSignIn(root, menu);
  BuildScreens(root, menu, b);
  BuildHeader(root, menu, b);
  BuildFooter(root, menu, b);
  BuildPopups(root, menu);
  BuildResponsibility(root, menu, b.firstStart);
  BuildTutorial(root, menu, b.firstStart);
  BuildSplash(root, menu);
  return b;
}

// Finds a panel by its bare name: first among the navigator's direct children, then inside
// LoginPanel. "HomePanel" is found at once, while "StartPanel" is found as
// "LoginPanel/StartPanel". If a name existed in both places the direct child would win. Without a
// navigator the result is null, so callers must check it.
GameObject* MenuPanel(const std::string& name) {
  MenuManager* menu = MenuManager::Instance();
  if (!menu) return nullptr;
  GameObject* root = menu->gameObject();
  if (GameObject* panel = root->child(name)) return panel;
  return root->child("LoginPanel/" + name);
}

}  // namespace scenes
