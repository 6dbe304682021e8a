// The menu kit: widgets from specs and the theme, the screen interface, and the shared pieces,
// each built headless and tapped by handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "engine/Bind.h"
#include "lobby/kit/Pieces.h"
#include "lobby/kit/Screen.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

using engine::GameObject;

// Counts its lifecycle notices and taps.
class KitProbeScreen : public kit::Screen {
 public:
  int shows = 0, hides = 0, plays = 0;
  bool handlesBack = false;
  void OnShow() override { ++shows; }
  void OnHide() override { ++hides; }
  bool OnBack() override { return handlesBack; }
  void OnPlay() { ++plays; }
};

using KitTest = ScreenTest;

// PLAY gives a name and a text alone, so its sprite, size and font size must come from the theme.
// LEAVE sets its own size, font size and y, and these must win. Checking both together shows that
// a default does not overwrite a given value.
TEST_F(KitTest, WidgetsTakeTheThemeForWhatTheirSpecLeavesOut) {
  const kit::Theme& t = kit::theme();
  auto play = kit::MakeButton(camera, {.name = "Play", .text = "PLAY"});
  auto leave = kit::MakeButton(camera, {.name = "Leave", .style = kit::Style::Danger, .text = "LEAVE", .width = 300,
                                        .height = 90, .fontSize = 30, .y = -300});
  auto title = kit::MakeLabel(camera, {.name = "Heading", .text = "WALLET", .style = kit::TextStyle::Title});
  Frame();
  EXPECT_EQ(play->gameObject()->GetComponent<engine::Sprite>()->spriteName, "button_green");
  EXPECT_EQ(play->width, t.buttonWidth);
  EXPECT_EQ(play->height, t.buttonHeight);
  engine::Label* playText = play->gameObject()->child("Label")->GetComponent<engine::Label>();
  EXPECT_EQ(playText->text, "PLAY");
  EXPECT_EQ(playText->fontSize, t.buttonFontSize);
  EXPECT_EQ(leave->gameObject()->GetComponent<engine::Sprite>()->spriteName, "button_red");
  EXPECT_EQ(leave->width, 300);
  EXPECT_EQ(leave->gameObject()->child("Label")->GetComponent<engine::Label>()->fontSize, 30);
  EXPECT_EQ(leave->gameObject()->transform().localPosition.y, -300);
  EXPECT_EQ(title->fontSize, t.Text(kit::TextStyle::Title).fontSize);
  EXPECT_EQ(title->color, t.gold);
  EXPECT_TRUE(title->outline);
}

// Bind ties the click to the screen component, while the button is a child of the screen's object.
// Destroying just the component leaves a button that can still take taps, which is the state this
// test needs.
TEST_F(KitTest, ABoundClickReachesItsScreenAndGoesQuietWhenTheScreenIsGone) {
  auto* screen = GameObject::Create("Screen", camera)->AddComponent<KitProbeScreen>();
  auto play = kit::MakeButton(screen->gameObject(), {.name = "Play", .text = "PLAY",
                                                     .onClick = engine::Bind(screen, &KitProbeScreen::OnPlay)});
  Frame();
  EXPECT_TRUE(Tap(play));
  EXPECT_EQ(screen->plays, 1);
  // The button outlives the screen component: its click must not reach a deleted screen.
  engine::Component::Destroy(screen);
  // Destroy is given a frame to take effect before the next tap. `screen` must not be read from
  // here on, so the count is not checked again.
  Frame();
  EXPECT_TRUE(Tap(play));
}

TEST_F(KitTest, ChoicesOfAGroupAreExclusiveAndShowTheirState) {
  std::vector<int> changes;
  auto a = kit::MakeChoice(camera, {.name = "A", .text = "A", .style = kit::Style::Special, .group = 7, .value = true,
                                    .x = -250});
  auto b = kit::MakeChoice(camera, {.name = "B", .text = "B", .style = kit::Style::Special, .group = 7, .x = 250,
                                    .onChange = [&changes](bool on) { changes.push_back(on); }});
  Frame();
  auto look = [](const engine::Handle<engine::Toggle>& t) {
    return t->gameObject()->child("Bg")->GetComponent<engine::Sprite>()->spriteName;
  };
  EXPECT_EQ(look(a), "button_purple");
  EXPECT_EQ(look(b), "button_grey");
  EXPECT_TRUE(Tap(b));
  EXPECT_FALSE(a->value);
  EXPECT_TRUE(b->value);
  EXPECT_EQ(look(a), "button_grey");
  EXPECT_EQ(look(b), "button_purple");
  EXPECT_TRUE(Tap(b)) << "a grouped choice that is on stays on";
  EXPECT_TRUE(b->value);
  // The bools go into a vector of int, so on is 1. A single entry shows that B reported its change
  // once, and that the tap on an already chosen B did not call onChange.
  EXPECT_EQ(changes, std::vector<int>{1});
}

TEST_F(KitTest, ACheckboxFlipsAndAFieldTakesTyping) {
  bool accepted = false;
  auto terms = kit::MakeCheckbox(camera, {.name = "Terms", .text = "I accept the terms",
                                          .onChange = [&accepted](bool on) { accepted = on; }});
  auto phone = kit::MakeInput(camera, {.name = "Phone", .placeholder = "Phone number", .characterLimit = 10,
                                       .validation = engine::Input::Validation::Integer, .y = 300});
  Frame();
  // The pointer is kept across both taps, so the test also relies on the box changing its sprite
  // name in place and not being built anew.
  engine::Sprite* box = terms->gameObject()->child("Box")->GetComponent<engine::Sprite>();
  EXPECT_EQ(box->spriteName, "check_off");
  EXPECT_TRUE(Tap(terms));
  EXPECT_TRUE(accepted);
  EXPECT_EQ(box->spriteName, "check_on");
  EXPECT_TRUE(Tap(terms));
  EXPECT_FALSE(accepted);
  // Eleven characters are typed. The letter is dropped, and the ten digits left just fill the
  // limit of 10. If the letter counted towards the limit, the last 0 would be missing.
  EXPECT_TRUE(Type(phone, "98a76543210"));
  EXPECT_EQ(phone->value, "9876543210") << "digits only, ten at most";
  EXPECT_EQ(phone->placeholder, "Phone number");
}

TEST_F(KitTest, AScreenHearsEveryShowingAndHidingInPairs) {
  GameObject* parent = GameObject::Create("Panels", camera);
  auto* screen = GameObject::Create("Screen", parent)->AddComponent<KitProbeScreen>();
  // OnShow has already run when AddComponent returns, with no frame in between. From here shows is
  // one ahead of hides.
  EXPECT_EQ(screen->shows, 1) << "built shown";
  struct Case {
    const char* how;
    std::function<void()> hide, show;
  };
  const std::vector<Case> cases = {
      {"its own Hide and Show", [screen] { screen->Hide(); }, [screen] { screen->Show(); }},
      {"its parent", [parent] { parent->SetActive(false); }, [parent] { parent->SetActive(true); }},
      {"its component", [screen] { screen->SetEnabled(false); }, [screen] { screen->SetEnabled(true); }},
  };
  // One number serves both counters because shows is one ahead. In the first case hide brings
  // hides to 1, then expected becomes 2 and show brings shows to 2. After the three cases hides is
  // 3 and shows is 4.
  int expected = 1;
  for (const Case& c : cases) {
    c.hide();
    EXPECT_EQ(screen->hides, expected) << c.how;
    EXPECT_FALSE(screen->shown() && screen->enabled()) << c.how;
    c.show();
    ++expected;
    EXPECT_EQ(screen->shows, expected) << c.how;
  }
  EXPECT_FALSE(screen->OnBack()) << "by default the navigator decides";
  GameObject::Destroy(screen->gameObject());
  Frame();
  SUCCEED();
}

TEST_F(KitTest, AModalOpensHiddenTakesEveryTapAndClosesWithItsAnimation) {
  auto under = kit::MakeButton(camera, {.name = "Under", .text = "UNDER"});
  kit::BuiltModal m = Build([](GameObject* parent) {
    return kit::MakeModal(parent, {.name = "Notice", .title = "NOTICE"});
  });
  EXPECT_FALSE(m.root->activeSelf());
  EXPECT_TRUE(Tap(under));
  Show(m.root);
  EXPECT_TRUE(m.veil->activeInHierarchy());
  EXPECT_FALSE(Tap(under)) << "the veil takes the tap";
  EXPECT_EQ(m.title->text, "NOTICE");
  EXPECT_EQ(m.title->gameObject()->parent(), m.body->gameObject());
  EXPECT_GT(m.title->gameObject()->transform().worldPosition().y, 100) << "the title sits at the top of the box";
  ASSERT_TRUE(m.close);
  // The handler holds its own copy of the popup reference and tests it before the call, so a tap
  // after the popup is gone does nothing.
  m.close->AddOnClick([p = m.popup] { if (p) p->Close(); });
  EXPECT_TRUE(Tap(m.close));
  EXPECT_EQ(m.animator->currentState(), "PopupClose");
  // The two steps bracket the closing time: 0.1 s before its end the root must still be active,
  // and 0.2 s later, 0.1 s past the end, it must be off.
  Step(UIPopup::kCloseSeconds - 0.1f);
  EXPECT_TRUE(m.root->activeSelf());
  Step(0.2f);
  EXPECT_FALSE(m.root->activeSelf());
  EXPECT_TRUE(Tap(under));
}

TEST_F(KitTest, ATabBarSelectsOneTabAndCollapsesAHiddenOne) {
  std::vector<int> selected;
  kit::BuiltTabBar bar = Build([&selected](GameObject* parent) {
    return kit::MakeTabBar(parent, {.name = "Tabs", .tabs = {"HOME", "WALLET", "REFER"}, .group = 9, .selected = 0,
                                    .tabWidth = 300, .onSelect = [&selected](int i) { selected.push_back(i); }});
  });
  ASSERT_EQ(bar.tabs.size(), 3u);
  EXPECT_EQ(bar.selected(), 0);
  EXPECT_EQ(bar.tabs[1]->gameObject()->name(), "Tab1");
  EXPECT_TRUE(Tap(bar.tabs[2]));
  EXPECT_EQ(bar.selected(), 2);
  EXPECT_FALSE(bar.tabs[0]->value);
  bar.Select(1);
  EXPECT_EQ(bar.selected(), 1);
  // The 0 comes from building the bar with selected = 0, the 2 from the tap and the 1 from Select.
  // So onSelect hears the first choice and choices made in code as well as taps.
  EXPECT_EQ(selected, (std::vector<int>{0, 2, 1}));
  // The tabs stand 324 apart, their width of 300 plus a gap of 24, and are centred on 0: -324, 0
  // and 324.
  EXPECT_FLOAT_EQ(bar.tabs[0]->gameObject()->transform().localPosition.x, -324);
  bar.tabs[1]->gameObject()->SetActive(false);
  Frame();
  // With two tabs shown the step is still 324, so their centres lie half a step to each side of 0.
  EXPECT_FLOAT_EQ(bar.tabs[0]->gameObject()->transform().localPosition.x, -162);
  EXPECT_FLOAT_EQ(bar.tabs[2]->gameObject()->transform().localPosition.x, 162)
      << "the two shown tabs close up";
}

TEST_F(KitTest, AListRowShowsItsTextAndValueAndTapsAsAWhole) {
  int taps = 0;
  kit::BuiltListRow row = Build([&taps](GameObject* parent) {
    return kit::MakeListRow(parent, {.name = "Deposit", .text = "Deposit", .value = "\u20B9 500", .icon = "icon_plus",
                                     .onClick = [&taps] { ++taps; }});
  });
  EXPECT_EQ(row.text->text, "Deposit");
  EXPECT_EQ(row.value->text, "\u20B9 500");
  EXPECT_EQ(row.icon->spriteName, "icon_plus");
  EXPECT_LT(row.icon->gameObject()->transform().localPosition.x, row.text->gameObject()->transform().localPosition.x);
  EXPECT_LT(row.text->gameObject()->transform().localPosition.x, row.value->gameObject()->transform().localPosition.x);
  EXPECT_TRUE(Tap(row.button));
  EXPECT_EQ(taps, 1);
  kit::BuiltListRow plain = kit::MakeListRow(camera, {.name = "Plain", .text = "Level", .value = "3", .y = -400});
  EXPECT_FALSE(plain.button) << "a row without an action is no button";
}

TEST_F(KitTest, PiecesAndWidgetsStackInAColumnByTheirSize) {
  auto column = kit::MakeColumn(camera, {.name = "List", .spacing = 10, .justify = engine::Layout::Justify::Start});
  GameObject* list = column->gameObject();
  kit::BuiltListRow plain = kit::MakeListRow(list, {.name = "Plain", .text = "Level", .value = "3"});
  kit::BuiltListRow tapped = kit::MakeListRow(list, {.name = "Tapped", .text = "Wallet", .onClick = [] {}});
  auto terms = kit::MakeCheckbox(list, {.name = "Terms", .text = "I accept"});
  auto choice = kit::MakeChoice(list, {.name = "Choice", .text = "ONE"});
  column->Reposition();
  const kit::Theme& t = kit::theme();
  auto y = [](GameObject* o) { return o->transform().localPosition.y; };
  // Positions are centres, measured down from 0, so the first row sits at half its own height. A
  // later centre adds the full heights above it, the spacings of 10 and half its own height. The
  // checkbox is 72 high, hence the 36. The choice has two rows, 30 of spacing and those 72 above
  // it.
  EXPECT_FLOAT_EQ(y(plain.root.get()), -t.rowHeight / 2) << "a row without a button has its size too";
  EXPECT_FLOAT_EQ(y(tapped.root.get()), -t.rowHeight * 1.5f - 10);
  EXPECT_FLOAT_EQ(y(terms->gameObject()), -t.rowHeight * 2 - 20 - 36);
  EXPECT_FLOAT_EQ(y(choice->gameObject()), -t.rowHeight * 2 - 30 - 72 - t.buttonHeight / 2);
}

TEST_F(KitTest, AHeaderSitsAtTheTopAndItsBackButtonGoesBack) {
  int backs = 0;
  kit::BuiltHeader h = Build([&backs](GameObject* parent) {
    return kit::MakeHeader(parent, {.title = "WALLET", .onBack = [&backs] { ++backs; }});
  });
  EXPECT_EQ(h.root->name(), "Header");
  EXPECT_EQ(h.title->text, "WALLET");
  EXPECT_FLOAT_EQ(h.root->transform().localPosition.y, kit::theme().screenHeight / 2 - kit::theme().headerHeight / 2);
  EXPECT_TRUE(Tap(h.back));
  EXPECT_EQ(backs, 1);
  kit::BuiltHeader bare = kit::MakeHeader(camera, {.name = "Bare", .title = "ABOUT US"});
  // The back button is built even without an onBack and is switched off, whereas a list row
  // without an onClick has an empty button handle.
  EXPECT_FALSE(bare.back->gameObject()->activeSelf()) << "no back button without a way back";
}

}  // namespace
