// Clicks, drags, typing and the back key on a small scene; what the renderer draws for it.
#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "engine/Widgets.h"
#include "scenes/MenuSceneWidgets.h"

namespace {

using engine::GameObject;
namespace ui = scenes::ui;

// The scene is built in world units with the origin at the centre of the screen and y pointing up,
// and positions are given as centres. Most tests call the input router directly in those units; a
// test that sends SDL events has to convert to window pixels first.
class InputRenderTest : public FrontendTest {
 protected:
  // Made on first use, so a test that needs no scene objects creates none, and later calls share
  // the one parent.
  GameObject* root() {
    if (!root_) root_ = GameObject::Create("UI Root");
    return root_;
  }
  // The listener keeps a reference to the caller's counter, so that int must outlive every click
  // on the button.
  engine::Button* Counter(const std::string& name, float x, float y, float w, float h, int& clicks) {
    engine::Button* b = ui::MakeButton(root(), name, "button_green", name, x, y, w, h, 30);
    b->AddOnClick([&clicks] { ++clicks; });
    return b;
  }
  // Press and release fall on the same point with no frame between them, so the click's effects
  // can be checked at once.
  void Click(float x, float y) {
    Fe().input().PointerDown(x, y);
    Fe().input().PointerUp(x, y);
  }
  GameObject* root_ = nullptr;
};

TEST_F(InputRenderTest, ClickGoesToTopmostActiveEnabledButton) {
  int below = 0, above = 0;
  Counter("Below", 0, 0, 400, 200, below);
  // Both buttons are centred on the origin, so the order in which they are made decides which lies
  // on top: the later one.
  engine::Button* top = Counter("Above", 0, 0, 200, 100, above);
  Fe();
  Click(10, 10);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  // A disabled button must let the click through to what lies beneath it, not swallow it; the
  // inactive one below is held to the same rule.
  top->isEnabled = false;
  Click(10, 10);
  EXPECT_EQ(below, 1);
  top->isEnabled = true;
  top->gameObject()->SetActive(false);
  Click(10, 10);
  EXPECT_EQ(below, 2);
  Click(150, 0);  // outside the small one, inside the large one
  EXPECT_EQ(below, 3);
  EXPECT_EQ(above, 1);
}

// A double click whose first click opens the next screen: its second press does not press the
// button that took the first one's place; a press of its own does, and so does a double click
// on a button that stays.
TEST_F(InputRenderTest, TheSecondPressOfADoubleClickDoesNotPressTheNextScreensButton) {
  int first = 0, next = 0;
  engine::Button* continueButton = Counter("Continue", 0, 0, 300, 120, first);
  engine::Button* nextButton = Counter("Next", 0, 0, 300, 120, next);
  nextButton->gameObject()->SetActive(false);
  // The swap happens inside the click itself, so the very next press already finds the other
  // button at the same place.
  continueButton->AddOnClick([continueButton, nextButton] {
    continueButton->gameObject()->SetActive(false);
    nextButton->gameObject()->SetActive(true);
  });
  frontend::InputRouter& input = Fe().input();
  // SDL mouse events carry window pixels, not world units, so the buttons' shared centre is
  // converted before it goes into the events.
  const SDL_FPoint at = Fe().renderer().viewport().ToScreen(0, 0);
  // The clicks field is SDL's running count: 1 for a press of its own, 2 for the second press of a
  // double click. It is what tells the two kinds of press apart here, as the position stays the
  // same.
  auto mouse = [&](Uint32 type, Uint8 clicks) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = 0;
    e.button.clicks = clicks;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
    input.Handle(e);
  };
  mouse(SDL_MOUSEBUTTONDOWN, 1);
  mouse(SDL_MOUSEBUTTONUP, 1);
  ASSERT_EQ(first, 1);
  ASSERT_TRUE(nextButton->gameObject()->activeInHierarchy());
  mouse(SDL_MOUSEBUTTONDOWN, 2);
  mouse(SDL_MOUSEBUTTONUP, 2);
  EXPECT_EQ(next, 0) << "the double click's second press was meant for CONTINUE";
  mouse(SDL_MOUSEBUTTONDOWN, 1);
  mouse(SDL_MOUSEBUTTONUP, 1);
  EXPECT_EQ(next, 1);
  // This second press lands on the button that also took the first one, so it counts and next goes
  // from 1 to 2.
  mouse(SDL_MOUSEBUTTONDOWN, 2);
  mouse(SDL_MOUSEBUTTONUP, 2);
  EXPECT_EQ(next, 2) << "a double click on a button that stays presses it twice";
}

TEST_F(InputRenderTest, ReleaseAwayFromTheButtonDoesNotClick) {
  int clicks = 0;
  Counter("B", 0, 0, 200, 100, clicks);
  Fe().input().PointerDown(0, 0);
  EXPECT_TRUE(Fe().input().look().pressed);
  // The button spans 100 units to each side and 50 up and down, so (300, 300) is well outside it.
  Fe().input().PointerMove(300, 300);
  EXPECT_FALSE(Fe().input().look().pressed);  // the pressed look goes with the pointer
  Fe().input().PointerUp(300, 300);
  EXPECT_EQ(clicks, 0);
}

TEST_F(InputRenderTest, DragScrollsTheViewWithoutClickingItsRow) {
  GameObject* view = ui::Node("List", root());
  auto* sv = view->AddComponent<engine::ScrollView>();
  sv->width = 600;
  sv->height = 400;
  // Content of 2000 in a view of 400 leaves 1600 to scroll, so neither offset checked below is cut
  // off at an end.
  sv->contentLength = 2000;
  int clicks = 0;
  engine::Button* row = ui::MakeButton(sv->content(), "Row", "button_blue", "Row", 0, 100, 500, 120, 30);
  row->AddOnClick([&clicks] { ++clicks; });
  Fe();
  Fe().input().PointerDown(0, 100);
  Fe().input().PointerMove(0, 160);
  // The finger has travelled 60 and then 100 units, 160 in all. The row moved along with it from y
  // 100 to 260, so the release is still over the row's centre, and only the drag keeps it from
  // being a click.
  Fe().input().PointerMove(0, 260);
  Fe().input().PointerUp(0, 260);
  EXPECT_EQ(clicks, 0);
  EXPECT_NEAR(sv->scroll, 160, 0.01f);  // the content follows the finger up
  Fe().input().Wheel(0, 0, 1);          // a notch away from the user scrolls back up
  // One wheel notch is 80 units: 160 - 80 = 80.
  EXPECT_NEAR(sv->scroll, 80, 0.01f);
}

TEST_F(InputRenderTest, LongTextWrapsFromTheTopOfItsViewAndScrolls) {
  GameObject* viewObject = ui::Node("Rules", root());
  auto* view = viewObject->AddComponent<engine::ScrollView>();
  view->width = 600;
  view->height = 400;
  std::string words;
  for (int i = 0; i < 40; ++i) words += "A pawn alone on a square is sent back home. ";
  // The view is 400 high around the origin, so y 200 is its top edge. With the pivot at the top
  // the text grows downwards from there, and 600 is the width it wraps at.
  engine::Label* text = ui::AddLabel(ui::Node("Text", view->content(), 0, 200), words, 30, ui::kWhite, false, false, 600);
  text->maxLines = 0;
  text->pivot = engine::Label::Pivot::Top;
  text->align = engine::Label::Align::Left;
  engine::Image before = Shot();
  // Wrapped at its own size, not shrunk to one line: many lines of about the font's height.
  EXPECT_GT(text->textHeight, 30 * 30);
  // The bounds are 900 and 3600 units: thirty lines of the font's bare height, and sixty lines at
  // twice that height.
  EXPECT_LT(text->textHeight, 30 * 2 * 60);
  EXPECT_NEAR(view->maxScroll(), text->textHeight - 400, 0.5f);
  const frontend::Viewport& v = Fe().renderer().viewport();
  EXPECT_GT(Measure(before, v, -300, 150, 300, 200).lumaSpread, 5) << "the first line sits at the top";
  // A spread of zero means one flat colour. The area starts 10 units below the view's lower edge
  // at -200, so text drawn past the clip would show up here.
  EXPECT_EQ(Measure(before, v, -300, -600, 300, -210).lumaSpread, 0) << "nothing below the view";
  Fe().input().Wheel(0, 0, -3);  // towards the user: further down the text
  // Three notches of 80 make 240, below the end of the scroll range, which is at least 900 - 400 =
  // 500.
  EXPECT_NEAR(view->scroll, 240, 0.01f);
  // A thousand notches would be 80000 units, so the scroll must stop at its maximum.
  Fe().input().Wheel(0, 0, -1000);
  EXPECT_NEAR(view->scroll, view->maxScroll(), 0.01f);
  engine::Image after = Shot();
  EXPECT_GT(Measure(after, v, -300, -200, 300, 200).lumaSpread, 5) << "the end of the text fills the view";
  EXPECT_EQ(Measure(after, v, -300, 210, 300, 600).lumaSpread, 0) << "nothing above the view";
}

TEST_F(InputRenderTest, TypingGoesToTheFocusedFieldOnly) {
  // The last argument limits the characters: 5 for this field, while 0 on the next one sets no
  // limit.
  engine::Input* a = ui::MakeField(root(), "A", 0, 200, 400, 80, "first", 5);
  engine::Input* b = ui::MakeField(root(), "B", 0, -200, 400, 80, "second", 0);
  int submitted = 0;
  b->onSubmit.push_back([&submitted] { ++submitted; });
  Fe();
  Fe().input().TypeText("lost");  // nothing focused yet
  Click(0, 200);
  EXPECT_TRUE(a->selected);
  Fe().input().TypeText("Ludo King");
  EXPECT_EQ(a->value, "Ludo ");  // cut to the limit
  Fe().input().Key(SDLK_BACKSPACE, 0);
  EXPECT_EQ(a->value, "Ludo");
  Click(0, -200);
  EXPECT_FALSE(a->selected);
  EXPECT_TRUE(b->selected);
  // The first character takes four bytes in UTF-8; the field must keep all of them together.
  Fe().input().TypeText("\xF0\x9F\x98\x80 hi");
  Fe().input().Key(SDLK_RETURN, 0);
  EXPECT_EQ(b->value, "\xF0\x9F\x98\x80 hi");
  EXPECT_EQ(submitted, 1);
  EXPECT_FALSE(b->selected);
  Click(400, 800);  // nothing there: no field keeps the focus
  EXPECT_EQ(Fe().input().focusedInput(), nullptr);
}

TEST_F(InputRenderTest, EscapeIsTheBackKeyAndFocusIsNoPause) {
  Fe();
  engine::Engine& e = engine::Engine::Get();
  Fe().input().Key(SDLK_ESCAPE, 0);
  // The key press is seen by the one frame that follows it and is gone in the next, so a single
  // press cannot go back twice.
  Frames(1);
  EXPECT_TRUE(e.backKeyPressed());
  Frames(1);
  EXPECT_FALSE(e.backKeyPressed());
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Fe().input().Handle(lost);
  EXPECT_FALSE(e.applicationPaused());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Quitting is reported in two ways: Handle returns false, and the engine keeps the request.
  EXPECT_FALSE(Fe().input().Handle(quit));
  EXPECT_TRUE(e.quitRequested());
}

TEST_F(InputRenderTest, ChooserListPicksARow) {
  GameObject* o = ui::Node("Chooser", root());
  auto* p = o->AddComponent<engine::Popup>();
  p->width = 300;
  p->height = 80;
  p->items = {"Easy", "Medium", "Hard"};
  p->value = "Medium";
  Fe();
  Click(0, 0);
  ASSERT_TRUE(p->isOpen);
  // The rows are read from the renderer, so a frame has to pass between opening the list and
  // asking where they lie.
  Frames(1, true);
  ASSERT_EQ(Fe().renderer().popupRows().size(), 3u);
  const auto& hard = Fe().renderer().popupRows()[2].worldRect;
  Click(hard.x + hard.w / 2, hard.y + hard.h / 2);
  EXPECT_EQ(p->value, "Hard");
  EXPECT_FALSE(p->isOpen);
}

TEST_F(InputRenderTest, UnchangedFramesAreNotRedrawn) {
  int clicks = 0;
  Counter("B", 0, 0, 300, 120, clicks);
  GameObject* label = ui::Node("Text", root(), 0, 300);
  auto* l = ui::AddLabel(label, "hello", 40);
  Fe().Frame(1.0f / 60, true);
  EXPECT_TRUE(Fe().renderer().stats().redrawn);
  Fe().Frame(1.0f / 60, true);
  EXPECT_FALSE(Fe().renderer().stats().redrawn);
  l->text = "changed";
  Fe().Frame(1.0f / 60, true);
  EXPECT_TRUE(Fe().renderer().stats().redrawn);
  // The pointer goes down without coming up, so the button stays pressed while the frame is made.
  Fe().input().PointerDown(0, 0);  // the pressed look is a change too
  Fe().Frame(1.0f / 60, true);
  EXPECT_TRUE(Fe().renderer().stats().redrawn);
}

TEST_F(InputRenderTest, RedrawingOnlyWhatChangedGivesTheWholePicture) {
  ui::AddSprite(ui::Node("Back", root()), "screen_bg", 1080, 1920);
  GameObject* moving = ui::Node("Pawn", root(), -200, 0);
  ui::AddSprite(moving, "pawn_red", 90, 90);
  GameObject* turning = ui::Node("Die", root(), 200, 300);
  ui::AddSprite(turning, "Dice5", 130, 130);
  auto* label = ui::AddLabel(ui::Node("Score", root(), 0, -300), "0", 60, ui::kGold, true, true);
  engine::Button* b = ui::MakeButton(root(), "B", "button_blue", "GO", 0, 500, 300, 110, 40);
  (void)b;
  // This first frame gives the later partial redraws a complete picture to build on.
  Fe().Frame(1.0f / 60, true);
  // Each step moves, turns and retypes something at once, while the background and the button stay
  // as they are and must survive the redraws around them. The pawn's uneven steps put it at half
  // units too, such as y 11.5 after the first.
  for (int step = 1; step <= 6; ++step) {
    moving->transform().localPosition.x += 37;
    moving->transform().localPosition.y += step % 2 ? 11.5f : -7;
    turning->transform().rotation += 23;
    label->text = std::to_string(step * 7);
    if (step == 3) moving->transform().depth = 5;  // now above the others
    Fe().Frame(1.0f / 60, true);
    ASSERT_GT(Fe().renderer().stats().regions, 0) << "step " << step << " redrew the whole screen";
    // The picture left by the partial redraw is captured before Shot is called, so the two can be
    // compared.
    engine::Image part = *Fe().Capture();
    engine::Image whole = Shot();
    size_t differing = 0;
    // A colour channel may differ by up to 2 of 255 levels, which leaves room for rounding.
    for (size_t i = 0; i < part.rgba.size(); ++i) differing += std::abs(int(part.rgba[i]) - int(whole.rgba[i])) > 2;
    EXPECT_EQ(differing, 0u) << "step " << step;
  }
}

TEST_F(InputRenderTest, RadialFillShowsTheShareLeft) {
  GameObject* o = ui::Node("Clock", root());
  engine::Sprite* s = ui::AddSprite(o, "white", 400, 400);
  s->fill = engine::Sprite::Fill::Radial360;
  // Samples a grid of 39 by 39 points, 10 units apart, and returns the share that is bright in
  // red. The grid stops 10 units inside the sprite's edges, so blended border pixels do not count.
  auto litShare = [&] {
    engine::Image img = Shot();
    const frontend::Viewport& v = Fe().renderer().viewport();
    int lit = 0, total = 0;
    for (float y = -190; y <= 190; y += 10)
      for (float x = -190; x <= 190; x += 10) {
        SDL_FPoint p = v.ToScreen(x, y);
        const uint8_t* px = &img.rgba[(size_t(p.y) * img.width + size_t(p.x)) * 4];
        lit += px[0] > 200;
        ++total;
      }
    return double(lit) / total;
  };
  s->SetFill(1);
  EXPECT_NEAR(litShare(), 1.0, 0.02);
  s->SetFill(0.25f);
  // A quarter of the grid is 19 x 19 points without the two cut lines and 20 x 20 with them, a
  // share of 0.237 to 0.263, well within the tolerance.
  EXPECT_NEAR(litShare(), 0.25, 0.04);
  s->SetFill(0);
  EXPECT_NEAR(litShare(), 0.0, 0.01);
}

TEST_F(InputRenderTest, ViewportLetterboxesAndRoundTrips) {
  frontend::Viewport wide = frontend::Viewport::Fit(1920, 1080);
  // The height limits the scale: 1080 / 1920 = 0.5625. The picture is then 607.5 pixels wide,
  // which leaves 656.25 on each side.
  EXPECT_NEAR(wide.scale, 1080.0f / 1920, 1e-5);
  EXPECT_NEAR(wide.offsetY, 0, 1e-3);
  EXPECT_NEAR(wide.offsetX, (1920 - 1080 * wide.scale) / 2, 1e-3);
  frontend::Viewport tall = frontend::Viewport::Fit(540, 1200);
  EXPECT_NEAR(tall.scale, 0.5f, 1e-5);
  // Here the width limits it: 540 / 1080 = 0.5, so the picture is 960 high and (1200 - 960) / 2 =
  // 120 stays free above and below.
  EXPECT_NEAR(tall.offsetY, 120, 1e-3);
  for (auto v : {wide, tall}) {
    SDL_FPoint s = v.ToScreen(-300, 420);
    SDL_FPoint w = v.ToWorld(s.x, s.y);
    EXPECT_NEAR(w.x, -300, 1e-2);
    EXPECT_NEAR(w.y, 420, 1e-2);
  }
  // The world's top left corner lands just under the upper bar, which also shows that y is
  // flipped: up in the world, down on the screen.
  SDL_FPoint corner = tall.ToScreen(-540, 960);
  EXPECT_NEAR(corner.x, 0, 1e-3);
  EXPECT_NEAR(corner.y, 120, 1e-3);
}

}  // namespace
