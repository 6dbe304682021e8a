// In-game chat and emoji: aiming the panel at a seat, sending with its pause, showing what comes
// back at the aimed seat for 2 s, the emoji prices, and local display with computer opponents.
#include "online_Fixture.h"

#include <set>

#include "board/EmojiButton.h"
#include "board/LudoChatPanelController.h"
#include "board/LudoChatPanelModeChanger.h"
#include "board/LudoChatUserNameSelectionButton.h"

namespace {

// Lookups are made on every call because each test builds its scene in StartMatch; a pointer kept
// from before that would not belong to it.
class OnlineChatTest : public OnlineRoundTest {
 protected:
  static ChatPanelController* Chat() {
    return engine::GameObject::Find("UI Root/Camera/ChatController")->GetComponent<ChatPanelController>();
  }
  static ChatPanelModeChanger* Modes() {
    return engine::GameObject::Find("UI Root/Camera/ChatPanel")->GetComponent<ChatPanelModeChanger>();
  }
  // Taps the name of seat i (the panel opens aimed there).
  static void AimAt(int i) {
    seat(i)->gameObject()->child("Nickname")->GetComponent<engine::Button>()->Click();
  }
  // The index is the item's place in the grid. For emojis it is also the number that goes out as
  // the message, so the order of the cells matters.
  static void Tap(engine::GameObject* grid, int i) { grid->children()[i]->GetComponent<engine::Button>()->Click(); }
  // The two helpers rely on the order of children under a seat's Chat object: the text bubble
  // first, the emoji second.
  static engine::GameObject* Bubble(int i) { return seat(i)->Chat->children()[0]; }
  static engine::GameObject* Emoji(int i) { return seat(i)->Chat->children()[1]; }
  static std::string BubbleText(int i) { return Bubble(i)->GetComponentInChildren<engine::Label>()->text; }
};

// Aiming at the own seat opens the message list, and aiming at another seat opens the emojis. The
// emoji grid's column count changes with the view as well, from 2 to 4. Both directions are set on
// each aim, since the same panel is used for every seat.
TEST_F(OnlineChatTest, TheNameButtonAimsThePanelAndPicksItsView) {
  StartMatch();
  AimAt(0);
  EXPECT_TRUE(Modes()->isMineChat);
  EXPECT_TRUE(Modes()->messageList->activeSelf());
  EXPECT_FALSE(Modes()->emojiList->activeSelf());
  EXPECT_EQ(Modes()->emojiGrid->GetComponent<engine::Grid>()->columns, 2);
  EXPECT_EQ(Chat()->_userNameToSend, kNames[0]);
  AimAt(1);
  EXPECT_FALSE(Modes()->isMineChat);
  EXPECT_TRUE(Modes()->emojiList->activeSelf());
  EXPECT_EQ(Modes()->emojiGrid->GetComponent<engine::Grid>()->columns, 4);
  EXPECT_EQ(Modes()->scrollPanel->GetComponent<engine::Widget>()->width, 692);
  EXPECT_EQ(Chat()->_userNameToSend, kNames[1]);
  EXPECT_TRUE(engine::GameObject::Find("UI Root/Camera/ChatPanel")->activeSelf());
}

// The screen's CHAT and EMOJI buttons aim the panel like the names do, and every message and
// emoji has a cell of its own.
TEST_F(OnlineChatTest, TheChatAndEmojiButtonsAimThePanelAndEveryItemHasItsOwnCell) {
  StartMatch();
  auto tap = [](const char* path) {
    engine::GameObject::Find(std::string("UI Root/Camera/") + path)->GetComponent<engine::Button>()->Click();
  };
  // The opponent's button comes first, so the second tap has to turn the view and the target back
  // again.
  tap("ChatButton1");
  EXPECT_FALSE(Modes()->isMineChat);
  EXPECT_TRUE(Modes()->emojiList->activeSelf());
  EXPECT_EQ(Chat()->_userNameToSend, kNames[1]);
  tap("ChatButton0");
  EXPECT_TRUE(Modes()->isMineChat);
  EXPECT_FALSE(Modes()->emojiList->activeSelf());
  EXPECT_EQ(Chat()->_userNameToSend, kNames[0]);
  for (engine::GameObject* grid : {Chat()->MessageGrid, Chat()->EmojiGrid}) {
    // Positions go into a set, where two items on the same spot count once. Equal sizes therefore
    // mean that no item covers another.
    std::set<std::pair<float, float>> cells;
    for (engine::GameObject* item : grid->children())
      cells.insert({item->transform().localPosition.x, item->transform().localPosition.y});
    EXPECT_EQ(cells.size(), grid->children().size()) << grid->name();
  }
}

TEST_F(OnlineChatTest, AMessageGoesOutWithItsDotAndASecondTapWithinThePauseSendsNothing) {
  StartMatch();
  AimAt(0);
  Tap(Chat()->MessageGrid, 0);
  // This tap falls within the pause and is dropped, not queued: two seconds later there is still a
  // single request.
  Tap(Chat()->MessageGrid, 1);
  ASSERT_TRUE(WaitForRequest("REQ_CHAT", 0));
  TickSeconds(2.0f);
  // Lets anything still on its way reach the peer, without which a count of one would prove
  // little.
  Flush();
  EXPECT_EQ(peer.Events("REQ_CHAT").size(), 1u);
  net::Json chat = peer.Last("REQ_CHAT")->payload;
  // The names are compared as a list, so the order of the fields is part of the check.
  EXPECT_EQ(Keys(chat), (std::vector<std::string>{"roomid", "username", "message"}));
  EXPECT_EQ(chat, Object({{"roomid", "7"}, {"username", kNames[0]}, {"message", "Hello."}}));
  // Takes the time past the pause, so the same tap that was dropped before now goes out. The index
  // 1 in the wait below asks for the second request.
  TickSeconds(0.6f);
  Tap(Chat()->MessageGrid, 1);
  ASSERT_TRUE(WaitForRequest("REQ_CHAT", 1));
  EXPECT_EQ(peer.Last("REQ_CHAT")->payload["message"], "Good luck.");
}

TEST_F(OnlineChatTest, WhatComesBackShowsAtTheAimedSeatForTwoSeconds) {
  StartMatch();
  // The seat is picked by the username in the reply, not by where the panel is aimed; it has not
  // been opened here.
  PushAndSettle("REQ_CHAT_RESULT", Object({{"result", "success"}, {"username", kNames[1]}, {"message", "Well played."}}));
  EXPECT_TRUE(Bubble(1)->activeSelf());
  EXPECT_EQ(BubbleText(1), "Well played.");
  EXPECT_FALSE(Bubble(0)->activeSelf());
  TickSeconds(2.1f);
  EXPECT_FALSE(Bubble(1)->activeSelf());

  // A message that is a number means an emoji: "3" shows the sprite emoji_3 and leaves the text
  // bubble closed.
  PushAndSettle("REQ_CHAT_RESULT", Object({{"result", "success"}, {"username", kNames[0]}, {"message", "3"}}));
  EXPECT_TRUE(Emoji(0)->activeSelf());
  EXPECT_FALSE(Bubble(0)->activeSelf());
  EXPECT_EQ(Emoji(0)->GetComponent<engine::Sprite>()->spriteName, "emoji_3");
  TickSeconds(2.1f);
  EXPECT_FALSE(Emoji(0)->activeSelf());

  // Three replies that must show nothing: one that failed, one for a name not at the table, and a
  // number with no emoji behind it. The last must not fall back to showing "42" as text.
  for (const net::Json& dropped : {Object({{"result", "failed"}, {"username", kNames[1]}, {"message", "Hi."}}),
                                   Object({{"result", "success"}, {"username", "Nobody"}, {"message", "Hi."}}),
                                   Object({{"result", "success"}, {"username", kNames[1]}, {"message", "42"}})}) {
    PushAndSettle("REQ_CHAT_RESULT", dropped);
    EXPECT_FALSE(Bubble(1)->activeSelf());
    EXPECT_FALSE(Emoji(1)->activeSelf());
  }
}

// The price is taken from one balance and never split here. One point does not cover 1.5, so the
// points stay at 1 and the winnings drop from 10 to 8.5. The request carries the balances after
// the charge.
TEST_F(OnlineChatTest, AnEmojiIsChargedFromWinningsWhenPointsDoNotCoverIt) {
  StartMatch();
  gm().Points = 1;
  gm().WinningAmount = 10;
  AimAt(1);
  Tick(1);  // the opened panel is drawn before it can be tapped
  EXPECT_EQ(Chat()->EmojiGrid->children()[2]->GetComponent<EmojiButton>()->emojiPriceText->text, "1.5");
  Tap(Chat()->EmojiGrid, 2);
  ASSERT_TRUE(WaitForRequest("REQ_REDUCEEMOJIPRICE", 0));
  ASSERT_TRUE(WaitForRequest("REQ_CHAT", 0));
  // The emoji travels as its index in the grid.
  EXPECT_EQ(peer.Last("REQ_CHAT")->payload["message"], "2");
  EXPECT_EQ(peer.Last("REQ_REDUCEEMOJIPRICE")->payload,
            Object({{"userId", kIds[0]}, {"points", "1"}, {"winAmount", "8.5"}, {"emojiPrice", "1.5"}}));
  EXPECT_FLOAT_EQ(gm().WinningAmount, 8.5f);
}

// The refusal comes before anything is changed: no chat, no charge, and the winnings stay at 1.5.
// The player sees a notice that goes away by itself within about three seconds.
TEST_F(OnlineChatTest, AnEmojiWithTooLittleBalanceSendsNothing) {
  StartMatch();
  gm().Points = 1;
  gm().WinningAmount = 1.5f;
  AimAt(1);
  Tap(Chat()->EmojiGrid, 0);
  // Gives a wrongly sent request time to arrive before the lists are checked for being empty.
  Flush();
  EXPECT_TRUE(peer.Events("REQ_CHAT").empty());
  EXPECT_TRUE(peer.Events("REQ_REDUCEEMOJIPRICE").empty());
  EXPECT_TRUE(log.Contains("not send emoji"));
  EXPECT_TRUE(log.Contains("No Enough Coins"));
  engine::GameObject* refusal = engine::GameObject::Find("UI Root/Camera/NoEnoughCoins");
  EXPECT_TRUE(refusal->activeSelf());
  TickSeconds(3.1f);
  EXPECT_FALSE(refusal->activeSelf());
  EXPECT_FLOAT_EQ(gm().WinningAmount, 1.5f);
}

// There is no reply to wait for, so the emoji is visible straight after the tap, with no tick
// between. It also costs nothing: the points are unchanged at the end.
TEST_F(OnlineChatTest, WithComputerOpponentsItShowsAtOnceAndNothingReachesTheServer) {
  OnlineOptions o;
  o.wifi = WIFI::vsComputer;
  o.onlineBot = true;
  StartMatch(o);
  AimAt(1);
  Tap(Chat()->EmojiGrid, 1);
  EXPECT_TRUE(Emoji(1)->activeSelf());
  EXPECT_EQ(Emoji(1)->GetComponent<engine::Sprite>()->spriteName, "emoji_1");
  // The pause between sends holds in this mode as well, so the message is tapped only after it has
  // passed.
  TickSeconds(2.6f);
  AimAt(0);
  Tap(Chat()->MessageGrid, 4);
  EXPECT_TRUE(Bubble(0)->activeSelf());
  EXPECT_EQ(BubbleText(0), "Nice move");
  Flush();
  EXPECT_TRUE(peer.Events("REQ_CHAT").empty());
  EXPECT_TRUE(peer.Events("REQ_REDUCEEMOJIPRICE").empty());
  EXPECT_FLOAT_EQ(gm().Points, 500);
}

}  // namespace
