// Widgets: geometry and hit testing, inputs, layout, tweens and animator states.
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Audio.h"
#include "engine/Widgets.h"

using namespace engine;

namespace {

// Builds small object trees by hand, puts one or two UI components on them and checks the values
// they work out. Geometry, hit tests, text input, toggles and popups answer directly to calls.
// Grids, tweens and animator states also need engine time, so those tests step the engine by
// frames or by a stretch of seconds. Positions are relative to the parent with y up, and a
// widget's rectangle is centred on its object. Handlers are lambdas that count or record calls, so
// a test sees how often and in what order something was reported, not just the final state.
class WidgetTest : public EngineTest {
 protected:
  static Button* MakeButton(const char* name, GameObject* parent, float x, float y, float w, float h, int depth = 0) {
    auto* go = GameObject::Create(name, parent);
    go->transform().localPosition = {x, y, 0};
    go->transform().depth = depth;
    auto* b = go->AddComponent<Button>();
    b->width = w;
    b->height = h;
    return b;
  }
};

TEST_F(WidgetTest, ScreenRectUsesCentrePivotAndWorldScale) {
  auto* panel = GameObject::Create("Panel");
  panel->transform().localPosition = {100, 200, 0};
  panel->transform().localScale = {2, 2, 1};
  auto* w = GameObject::Create("W", panel)->AddComponent<Sprite>();
  w->gameObject()->transform().localPosition = {10, 0, 0};
  w->width = 50;
  w->height = 20;
  Rect r = w->screenRect();
  // The centre lies at 100 + 2 * 10 = 120 across and 200 up, because the parent's scale stretches
  // the child's offset too. The size doubles to 100 by 40, so the rectangle starts at 120 - 50 =
  // 70 and 200 - 20 = 180. Its right edge is 170, which is why 171 below is a miss.
  EXPECT_FLOAT_EQ(r.x, 70);
  EXPECT_FLOAT_EQ(r.y, 180);
  EXPECT_FLOAT_EQ(r.width, 100);
  EXPECT_FLOAT_EQ(r.height, 40);
  EXPECT_TRUE(w->Contains(120, 200));
  EXPECT_FALSE(w->Contains(171, 200));
}

TEST_F(WidgetTest, HitTestFindsTopmostActiveEnabledButton) {
  auto* root = GameObject::Create("UI Root");
  // Back covers -200 to 200 both ways and lies under the other two. Each point tested on Front or
  // Later is therefore also inside Back, and only the order of drawing decides who gets it.
  Button* back = MakeButton("Back", root, 0, 0, 400, 400, 0);
  Button* front = MakeButton("Front", root, 0, 0, 100, 100, 5);
  Button* later = MakeButton("Later", root, 150, 0, 100, 100, 0);
  EXPECT_EQ(HitTest(0, 0), front);     // higher depth is on top
  EXPECT_EQ(HitTest(150, 0), later);   // same depth: the later sibling draws on top
  EXPECT_EQ(HitTest(-150, -150), back);
  // A disabled button does not swallow the tap: it falls through to Back. Front is enabled again
  // before its object is switched off, so the second check rests on the inactive object alone.
  front->isEnabled = false;
  EXPECT_EQ(HitTest(0, 0), back);
  front->isEnabled = true;
  front->gameObject()->SetActive(false);
  EXPECT_EQ(HitTest(0, 0), back);
  EXPECT_EQ(HitTest(1000, 1000), nullptr);

  // A modal panel above swallows clicks that miss its own buttons.
  auto* modal = GameObject::Create("Modal", root);
  modal->transform().depth = 10;
  auto* shade = modal->AddComponent<Sprite>();
  shade->width = 1080;
  shade->height = 1920;
  // The shade has no button, so a tap that reaches it gives nullptr. Without this flag the point
  // (-150, -150) would still find Back, which lies under it.
  shade->blocksInput = true;
  // Ok keeps the default depth 0 and is still found above the shade on its parent, whose depth is
  // 10, so a child is not ranked by its own depth alone.
  Button* ok = MakeButton("Ok", modal, 0, -100, 200, 80);
  EXPECT_EQ(HitTest(0, -100), ok);
  EXPECT_EQ(HitTest(-150, -150), nullptr);
}

TEST_F(WidgetTest, ButtonTakesSizeOfItsSpriteAndClickRunsHandlersOnlyWhenUsable) {
  auto* go = GameObject::Create("Btn");
  auto* sprite = go->AddComponent<Sprite>();
  sprite->width = 300;
  sprite->height = 100;
  // The button gets no width or height of its own. The hit at (140, 40) works because the 300 by
  // 100 sprite on the same object reaches 150 across and 50 up from the centre.
  auto* b = go->AddComponent<Button>();
  int clicks = 0;
  b->AddOnClick([&] { ++clicks; });
  b->AddOnClick([&] { b->onClick.clear(); });  // editing the list mid-click is safe
  EXPECT_EQ(HitTest(140, 40), b);
  // The first click counts one and then empties the handler list while that list is being run. The
  // second click finds no handlers, so the count stays at 1.
  b->Click();
  b->Click();
  EXPECT_EQ(clicks, 1);
  // A fresh handler goes in because the list is empty by now. Without it the last count would stay
  // at 1 even if clicks on a disabled or inactive button got through.
  b->AddOnClick([&] { ++clicks; });
  b->isEnabled = false;
  b->Click();
  b->isEnabled = true;
  go->SetActive(false);
  b->Click();
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, InputLimitsValidatesAndMasks) {
  auto* in = GameObject::Create("Phone")->AddComponent<Input>();
  int changes = 0;
  in->onChange.push_back([&] { ++changes; });
  in->characterLimit = 4;
  in->validation = Input::Validation::Integer;
  // The letter is dropped and does not use up the limit: 0, 3, 0, 0 fill the four places, and 1
  // and 2 no longer fit. The value is text, so the leading zero stays.
  in->Insert("03a0012");
  EXPECT_EQ(in->value, "0300");
  in->Insert("9");
  EXPECT_EQ(in->value, "0300");
  in->Backspace();
  EXPECT_EQ(in->value, "030");
  // One notice for each call that changed the value, not for each character: the first insert and
  // the backspace. Inserting 9 into a full field changes nothing and reports nothing.
  EXPECT_EQ(changes, 2);

  auto* name = GameObject::Create("Name")->AddComponent<Input>();
  name->characterLimit = 3;
  name->SetValue("héllo");  // counted in characters, not bytes
  // The kept text is three characters but four bytes, as é takes two in UTF-8. A limit in bytes
  // would stop one letter earlier, and a bytewise Backspace could leave half a character behind.
  EXPECT_EQ(name->value, "hél");
  name->Backspace();
  EXPECT_EQ(name->value, "hé");
  name->password = true;
  EXPECT_EQ(name->displayText(), "**");
  name->SetValue("");
  name->placeholder = "Enter name";
  // The field is still a password field here. An empty value shows the placeholder in plain text,
  // not masked.
  EXPECT_EQ(name->displayText(), "Enter name");
}

TEST_F(WidgetTest, ToggleGroupsActAsRadioButtons) {
  auto* root = GameObject::Create("Tabs");
  std::vector<Toggle*> tabs;
  for (int i = 0; i < 3; ++i) {
    auto* t = GameObject::Create("T" + std::to_string(i), root)->AddComponent<Toggle>();
    // Toggles of one group turn each other off. The toggle made at the end of the test sets no
    // group, so its second click simply switches it off again.
    t->group = 1;
    tabs.push_back(t);
  }
  std::vector<bool> seen;
  tabs[0]->onChange.push_back([&](bool v) { seen.push_back(v); });
  tabs[0]->Click();
  tabs[2]->Click();
  tabs[2]->Click();  // a grouped toggle stays on
  EXPECT_FALSE(tabs[0]->value);
  EXPECT_TRUE(tabs[2]->value);
  // The first tab hears of its own click and then of being turned off by the third tab's click.
  // The repeated click on the third tab adds nothing.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));

  auto* loose = GameObject::Create("Sound")->AddComponent<Toggle>();
  loose->Click();
  loose->Click();
  EXPECT_FALSE(loose->value);
}

TEST_F(WidgetTest, GridLaysOutActiveChildrenInRows) {
  auto* g = GameObject::Create("Grid")->AddComponent<Grid>();
  g->columns = 2;
  g->cellWidth = 100;
  g->cellHeight = 50;
  std::vector<GameObject*> items;
  for (int i = 0; i < 5; ++i) items.push_back(GameObject::Create("I" + std::to_string(i), g->gameObject()));
  // An inactive child takes no cell, so the items after it move up by one: item 2 lands in the
  // second column. Four active items in two columns make the two rows checked below.
  items[1]->SetActive(false);
  g->Reposition();
  EXPECT_EQ(items[0]->transform().localPosition, (Vec3{0, 0, 0}));
  EXPECT_EQ(items[2]->transform().localPosition, (Vec3{100, 0, 0}));
  // Item 3 is the third active child, so it opens the second row. Rows grow downwards, and with y
  // up that means -50.
  EXPECT_EQ(items[3]->transform().localPosition, (Vec3{0, -50, 0}));
  EXPECT_EQ(items[4]->transform().localPosition, (Vec3{100, -50, 0}));
  EXPECT_EQ(g->rows(), 2);

  // With no column limit the four active items stand side by side, and item 4 in the last cell is
  // at 3 * 100 = 300. The flag asks for the layout on the next tick, which also clears it.
  g->columns = 0;  // one row
  g->repositionNow = true;
  Tick();
  EXPECT_EQ(items[4]->transform().localPosition, (Vec3{300, 0, 0}));
  EXPECT_FALSE(g->repositionNow);
}

TEST_F(WidgetTest, ScrollViewClampsToItsContent) {
  auto* view = GameObject::Create("List")->AddComponent<ScrollView>();
  view->height = 300;
  auto* grid = view->content()->AddComponent<Grid>();
  grid->cellHeight = 100;
  for (int i = 0; i < 10; ++i) GameObject::Create("Row", grid->gameObject());
  grid->Reposition();
  EXPECT_EQ(view->content(), view->gameObject()->child("Content"));
  view->ScrollBy(250);
  EXPECT_FLOAT_EQ(view->scroll, 250);
  EXPECT_FLOAT_EQ(view->content()->transform().localPosition.y, 250);
  // Ten rows of 100 make 1000 units of content in a view of 300, so the scroll stops at 700. The
  // content's y equals the scroll: scrolling down the list moves the content up.
  view->ScrollBy(10000);
  EXPECT_FLOAT_EQ(view->scroll, 700);
  view->ScrollBy(-10000);
  EXPECT_FLOAT_EQ(view->scroll, 0);
}

TEST_F(WidgetTest, ScrollViewMeasuresTheTextUnderItsContent) {
  auto* view = GameObject::Create("Rules")->AddComponent<ScrollView>();
  view->height = 300;
  GameObject* textObject = GameObject::Create("Text", view->content());
  textObject->transform().localPosition.y = 150;  // the view's top edge
  auto* text = textObject->AddComponent<Label>();
  text->pivot = Label::Pivot::Top;
  EXPECT_FLOAT_EQ(view->maxScroll(), 0) << "not laid out yet";
  // The test writes the text height itself in place of a text layout. Hanging from 150, the text
  // ends at 150 - 1000 = -850, and the view's lower edge is -150, which leaves 700 to scroll.
  text->textHeight = 1000;
  view->ScrollBy(10000);
  EXPECT_FLOAT_EQ(view->scroll, 700);
  EXPECT_FLOAT_EQ(view->content()->transform().localPosition.y, 700);
  text->textHeight = 200;  // shorter than the view: no scrolling
  // The shorter text does not move the scroll by itself here. The next ScrollBy works the limit
  // out again and pulls the old 700 back to 0.
  view->ScrollBy(1);
  EXPECT_FLOAT_EQ(view->scroll, 0);

  // A centred block reaches half its height below its position; an inactive one does not count.
  GameObject* note = GameObject::Create("Note", view->content());
  note->transform().localPosition.y = -100;
  auto* centred = note->AddComponent<Label>();
  centred->textHeight = 400;
  // The note reaches down to -100 - 200 = -300, lower than the first text's end at -50. The
  // content is thus 450 tall from the top edge, and 150 of it does not fit the view.
  EXPECT_FLOAT_EQ(view->maxScroll(), 150 + 100 + 200 - 300);
  note->SetActive(false);
  EXPECT_FLOAT_EQ(view->maxScroll(), 0);
}

TEST_F(WidgetTest, PopupSelectsKnownItemsOnly) {
  auto* p = GameObject::Create("Bank")->AddComponent<Popup>();
  p->items = {"EasyPaisa", "JazzCash"};
  std::vector<std::string> chosen;
  p->onChange.push_back([&](const std::string& v) { chosen.push_back(v); });
  p->Click();
  EXPECT_TRUE(p->isOpen);
  p->SelectIndex(1);
  EXPECT_FALSE(p->isOpen);
  // An unknown name leaves the choice as it was, and choosing the current item again is no change.
  // Only SelectIndex above therefore shows up in the recorded list.
  p->Select("Nope");
  p->Select("JazzCash");
  EXPECT_EQ(chosen, (std::vector<std::string>{"JazzCash"}));
  EXPECT_EQ(p->selectedIndex(), 1);
}

TEST_F(WidgetTest, TweensFollowScaledTimeAndReportTheirEnd) {
  auto* go = GameObject::Create("Coin");
  auto* sprite = go->AddComponent<Sprite>();
  auto* move = go->AddComponent<TweenPosition>();
  move->from = {0, 0, 0};
  move->to = {100, 0, 0};
  move->duration = 1;
  auto* fade = go->AddComponent<TweenAlpha>();
  fade->from = 1;
  fade->to = 0;
  fade->duration = 1;
  fade->ignoreTimeScale = true;
  int finished = 0;
  move->onFinished.push_back([&] { ++finished; });
  // At half speed one second of ticks moves the position tween by 0.5 s, to x = 50. The fade
  // ignores the scale and is already complete by then.
  Time::timeScale = 0.5f;
  move->PlayForward();
  fade->PlayForward();
  Engine::Get().TickFor(1.0f, 0.25f);
  EXPECT_NEAR(go->transform().localPosition.x, 50, 1e-3);
  EXPECT_NEAR(sprite->alpha(), 0, 1e-3);
  EXPECT_EQ(finished, 0);
  Engine::Get().TickFor(1.0f, 0.25f);
  EXPECT_NEAR(go->transform().localPosition.x, 100, 1e-3);
  EXPECT_EQ(finished, 1);
  // Further frames after the end must not report it again. The reverse run does report its own
  // end, and needs two seconds of ticks for its one second of scaled time.
  Frames(3);
  EXPECT_EQ(finished, 1);
  move->PlayReverse();
  Engine::Get().TickFor(2.0f, 0.25f);
  EXPECT_NEAR(go->transform().localPosition.x, 0, 1e-3);
  EXPECT_EQ(finished, 2);
}

TEST_F(WidgetTest, AnimatorEndsStatesAndChains) {
  auto* a = GameObject::Create("Dice")->AddComponent<Animator>();
  // A state is given as name, length in seconds, whether it loops, and the state that follows.
  // Roll runs once for 0.5 s and hands over to Idle, which loops with no successor.
  a->AddState({"Roll", 0.5f, false, "Idle"});
  a->AddState({"Idle", 1.0f, true, ""});
  std::vector<std::string> ended;
  a->onStateEnd.push_back([&](const std::string& s) { ended.push_back(s); });
  a->Play("Roll");
  Engine::Get().TickFor(0.25f, 0.05f);
  EXPECT_EQ(a->currentState(), "Roll");
  EXPECT_NEAR(a->normalizedTime(), 0.5f, 1e-3);
  Engine::Get().TickFor(0.3f, 0.05f);
  EXPECT_EQ(ended, (std::vector<std::string>{"Roll"}));
  EXPECT_EQ(a->currentState(), "Idle");
  Engine::Get().TickFor(2.05f, 0.05f);
  // A looping state reports the end of each round and stays current. The extra 0.05 s takes Idle
  // clearly past its second round, so rounding in the step sums cannot hide it.
  EXPECT_EQ(ended, (std::vector<std::string>{"Roll", "Idle", "Idle"}));
  a->SetTrigger("hit");
  // Reading a trigger uses it up, so the second read finds nothing.
  EXPECT_TRUE(a->ConsumeTrigger("hit"));
  EXPECT_FALSE(a->ConsumeTrigger("hit"));
}

TEST_F(WidgetTest, AudioSourceCountsEveryPlayRequest) {
  auto* s = GameObject::Create("Sfx")->AddComponent<AudioSource>();
  s->clip = "dice";
  s->Play();
  s->PlayOneShot("coin");
  // Play and PlayOneShot share one counter, so two requests are told apart even when they come
  // within the same frame.
  EXPECT_EQ(s->playSerial(), 2);
  EXPECT_EQ(s->lastClip(), "coin");
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(WidgetTest, AlphaMultipliesDownTheTree) {
  auto* panel = GameObject::Create("Panel")->AddComponent<Widget>();
  panel->SetAlpha(0.5f);
  auto* label = GameObject::Create("Text", panel->gameObject())->AddComponent<Label>();
  label->SetAlpha(0.5f);
  // 0.5 of the panel times 0.5 of the label. The draw order below also puts the parent before its
  // child, so the label lies on the panel.
  EXPECT_FLOAT_EQ(label->worldAlpha(), 0.25f);
  EXPECT_EQ(WidgetsInDrawOrder(), (std::vector<Widget*>{panel, label}));
}

}  // namespace
