// Private rooms: the code, fee and prize rules, the share text, the room data; and the panels
// against the real game server: a room created by taps and joined by a friend, a room joined by its
// code, refusals of bad codes, fees and full rooms, and one request for a double tap.
#include <gtest/gtest.h>

#include "LobbyServerFixture.h"
#include "engine/SceneManager.h"
#include "lobby/PrivateRoom.h"
#include "lobby/ShareCodeManager.h"
#include "lobby/kit/Ask.h"

namespace {

using namespace private_room;

// A code is a seven-character title followed by the room's id in decimal, the same shape
// PeerCreates puts together below. The result is empty for anything that cannot name a room, so a
// caller has one case to handle. The last row leaves eleven nines after the title, more than a
// 32-bit int holds, and must come back empty instead of wrapping into some other room's id.
TEST(PrivateRoomCode, TheRoomIdIsWhatFollowsTheFirstSevenCharacters) {
  struct Case {
    std::string code;
    std::optional<int> roomId;
  };
  const std::vector<Case> cases = {
      {"123456752", 52},             // nine characters: room 52
      {"1234567123456789", 123456789},
      {"1234567", std::nullopt},     // seven: no room id
      {"", std::nullopt},
      {"12345670", std::nullopt},    // room 0 is no room
      {"1234567ab", std::nullopt},   // not digits
      {"1234567 52", std::nullopt},
      {"123456799999999999", std::nullopt},  // too long for a room id
  };
  for (const Case& c : cases) EXPECT_EQ(RoomIdOfCode(c.code), c.roomId) << "\"" << c.code << "\"";
}

// FeeRefusal returns the message to show, and an empty string means the fee is accepted. Blanks
// count as nothing typed. Both limits are inclusive: a fee of 10 passes with exactly 10 points,
// while 9.5 points fall short of it, which is why the points are compared as a float.
TEST(PrivateRoomFee, ChecksInOrder) {
  struct Case {
    std::string typed;
    float points;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"", 100, "Please Enter Entry Fee"},
      {"  ", 100, "Please Enter Entry Fee"},
      {"9", 100, "Minimum Entry Fee 10 PKR"},
      {"10", 9.5f, "Not having enough coins."},
      {"abc", 100, "The entry fee must be a whole number of PKR."},
      {"10", 10, ""},
      {"50", 100, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FeeRefusal(c.typed, c.points), c.refusal) << "\"" << c.typed << "\"";
}

// The arguments are the fee, the number of players and the commission in percent. Two players at
// 10 stake 20, and 10 percent off leaves 18. At 15 with 5 percent, 30 becomes 28.5 and is paid as
// 28, not 29. With four players two places are paid, 20 and 12 out of stakes of 40.
TEST(PrivateRoomPrizes, FromTheCommission) {
  EXPECT_EQ(PrizesFor(10, GamePlayType::two, 10).win, 18);
  const Prizes four = PrizesFor(10, GamePlayType::four, 10);
  EXPECT_EQ(four.fourFirst, 20);
  EXPECT_EQ(four.fourSecond, 12);
  EXPECT_EQ(PrizesFor(15, GamePlayType::two, 5).win, 28);  // 28.5 in whole rupees
}

TEST(PrivateRoomShare, NamesTheMatchTypeFeeAndCode) {
  const std::string text = sharing::RoomShareText("Ludo Club", GamePlayType::two, 50, "123456752", "https://ludo.example");
  const auto type = text.find("Match Type: 2 Player"), fee = text.find("Entry Fee: 50 PKR"),
             code = text.find("Room Code: 123456752");
  // These must stop the test before the order is compared: a missing label gives npos, the largest
  // size_t, and as the last position it would still satisfy the less-than checks.
  ASSERT_NE(type, std::string::npos) << text;
  ASSERT_NE(fee, std::string::npos) << text;
  ASSERT_NE(code, std::string::npos) << text;
  EXPECT_LT(type, fee);
  EXPECT_LT(fee, code);
  EXPECT_TRUE(text.starts_with("🔥 I challenge you on Ludo Club! 🔥\n\n"));
  EXPECT_TRUE(text.ends_with("🚀 Download the App:\nhttps://ludo.example"));
  // Player types other than two can reach this text: six is worded as 4 Player. An empty name and
  // link do not stop the text from being made, but an empty code does, as the next check shows,
  // because an invitation without a code is of no use.
  EXPECT_NE(sharing::RoomShareText("", GamePlayType::six, 50, "1", "").find("4 Player"), std::string::npos);
  EXPECT_EQ(sharing::RoomShareText("Ludo Club", GamePlayType::two, 50, "", "u"), "");
}

TEST(PrivateRoomInfo, QuickFourSeatsBeforeTheJoin) {
  // This test has no fixture, so it clears the engine itself before creating its GameManager and
  // again at the end. Otherwise objects could carry over between this test and its neighbours.
  engine::Engine::Get().Reset();
  auto* gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
  // The seat limit is a number here while the money fields are strings, so the reader has to cope
  // with both forms in one answer.
  net::Json answer = {{"result", "success"}, {"seatlimit", 4}, {"gamemode", "quick"}, {"stakemoney", "30"}, {"winmoney", "108"}};
  std::optional<RoomInfo> info = kit::ReadAnswer("REQ_ROOM_INFO_RESULT", answer, ReadRoomInfo);
  ASSERT_TRUE(info);
  EXPECT_TRUE(ApplyRoomInfo(*gm, *info));
  EXPECT_EQ(gm->_GameMode, GameMode::quick);
  EXPECT_TRUE(gm->speedMode);
  EXPECT_EQ(gm->_GamePlayType, GamePlayType::four);
  EXPECT_EQ(gm->RoomStakeMoney, 30);
  EXPECT_EQ(gm->RoomWinMoney, 108);
  // A failed answer is still readable: ReadAnswer gives a value, and it is ApplyRoomInfo that
  // turns it down by returning false. The caller therefore has to check both results.
  net::Json none = {{"result", "failed"}, {"seatlimit", 0}};
  info = kit::ReadAnswer("REQ_ROOM_INFO_RESULT", none, ReadRoomInfo);
  ASSERT_TRUE(info);
  // 7 differs from the 30 applied above and from zero, so an overwrite or a reset of the stake
  // would both show.
  gm->RoomStakeMoney = 7;
  EXPECT_FALSE(ApplyRoomInfo(*gm, *info));
  // The quick room above had set speedMode, so this shows that a refused room clears the flag even
  // though it leaves the stake as it was.
  EXPECT_FALSE(gm->speedMode);
  EXPECT_EQ(gm->RoomStakeMoney, 7) << "nothing else changes";
  engine::Engine::Get().Reset();
}

// ---- Against the real server

class PrivateRoomTest : public LobbyServerTest {
 protected:
  BuiltPlayWithFriends Friends() {
    Open("PlayWithFriendsPanel");
    auto* screen = menu()->PlayWithFriendsPanel->GetComponent<PlayWithFriendsManager>();
    return screen->built;
  }
  RoomLobby* Lobby() { return room.lobby.get(); }
  bool InLobbyAt(RoomLobby::Stage stage) {
    return WaitFor([&] { return Lobby()->stage() == stage; });
  }
  // The peer creates a private room of `seats` at `fee`; its code as a friend would get it.
  std::string PeerCreates(LobbyPeer& p, int seats, int fee) {
    // The title becomes the first seven characters of the code. The prize is sent as 0, yet the
    // joining test reads 54 for a fee of 30, so what the app shows does not rest on this field.
    p.Emit("REQ_CREATE_ROOM", net::Request({{"userid", p.userid}, {"username", p.name}, {"refresh_time", ""},
                                            {"refresh_interval", ""}, {"room_title", "7654321"},
                                            {"seat_limit", std::to_string(seats)}, {"status", "ready"},
                                            {"game_mode", "classic"}, {"wifi_mode", "privateRoom"},
                                            {"stake_money", std::to_string(fee)}, {"win_money", "0"},
                                            {"tournament_id", ""}, {"jackpot_id", "-1"}}));
    // Any earlier answer would satisfy this wait, so a peer should create just one room through
    // this helper.
    EXPECT_TRUE(WaitFor([&] { return !p.got["REQ_CREATE_ROOM_RESULT"].empty(); }));
    const std::string id = net::GetValueFromKey(p.got["REQ_CREATE_ROOM_RESULT"].back(), "roomID");
    // Creating a room and sitting in it are separate requests. The creator joins here and takes
    // one of the seats, so a two-seat room is left with one for the test to fill.
    PeerJoins(p, id);
    return "7654321" + id;
  }
  void PeerJoins(LobbyPeer& p, const std::string& roomId) {
    // Counting first lets a peer that has joined before wait for the new answer and not be
    // satisfied by an old one. The wait accepts a refusal as well as a success, so a test that
    // cares must read the result itself.
    const std::size_t before = p.got["REQ_JOIN_ROOM_RESULT"].size();
    p.Emit("REQ_JOIN_ROOM", net::Request({{"username", p.name}, {"userid", p.userid}, {"stake_money", "0"},
                                          {"roomID", roomId}, {"photo", ""}, {"jackpot_id", "-1"}}));
    EXPECT_TRUE(WaitFor([&] { return p.got["REQ_JOIN_ROOM_RESULT"].size() > before; }));
  }
};

// Follows one room from the create panel to the game scene. The lobby asks for the room and joins
// it, the room manager then holds it while the search screen waits, and the friend's join fills
// the last seat and starts the countdown.
TEST_F(PrivateRoomTest, CreatedByTapsSharedAndJoinedByAFriendStartsTheMatch) {
  SignInApp("Creator", 200);
  BuiltPlayWithFriends f = Friends();
  EXPECT_EQ(gm->_Wifi, WIFI::privateRoom);
  // Choosing four first makes the tap on two a real change of selection, whichever was chosen to
  // begin with.
  ASSERT_TRUE(Tap(f.fourPlayers));
  ASSERT_TRUE(Tap(f.twoPlayers));
  ASSERT_TRUE(Type(f.inputEntry, "50"));
  // Two stakes of 50 make 100, and 10 percent commission leaves 90. A prize still worked out for
  // four players would differ.
  EXPECT_EQ(Text(f.prize), "Prize: PKR 90");
  // A double tap: one room.
  ASSERT_TRUE(Tap(f.create));
  // Click goes straight to the button, because the first tap has already switched its panel off,
  // as the checks below confirm. The second press must be ignored by the code behind the button.
  f.create->Click();
  EXPECT_TRUE(On(menu()->JoinRoomLobbyPanel));
  EXPECT_FALSE(On(menu()->PlayWithFriendsPanel));
  ASSERT_EQ(Lobby()->stage(), RoomLobby::Stage::Creating);
  EXPECT_FALSE(room.leave->gameObject()->activeInHierarchy()) << "nothing to leave while the room is made";
  // All three conditions are needed: the search screen can be up before the user list arrives, and
  // the lobby must be back at Idle before the counts below are final.
  ASSERT_TRUE(WaitFor([&] { return Searching() && gm->Users.size() == 1 && Lobby()->stage() == RoomLobby::Stage::Idle; }))
      << Message();
  EXPECT_FALSE(On(menu()->JoinRoomLobbyPanel));
  EXPECT_EQ(log.Count("opened privateRoom room"), 1);
  // The room lobby sent the room's requests and read their answers; the room manager, which
  // answers the same events for tables, acted on none of them.
  EXPECT_EQ(tables.rooms->Sent("REQ_CREATE_ROOM") + tables.rooms->Sent("REQ_JOIN_ROOM"), 0);
  EXPECT_EQ(log.Count("joined room " + std::to_string(gm->RoomID)), 1);
  // The room manager holds the room although it sent no request for it: the lobby passes it on
  // after the join. Leaving it is then the manager's work, as the leaving test shows by its stage.
  EXPECT_EQ(tables.rooms->stage(), RoomManager::Stage::InRoom);
  EXPECT_EQ(Text(search.detail), "Classic > Entry Amount : 50");
  EXPECT_EQ(gm->RoomStakeMoney, 50);
  EXPECT_EQ(gm->RoomWinMoney, 90);
  EXPECT_TRUE(gm->isCreateRoom);
  // Seven title characters and a nine-digit room id make sixteen. The title has to stay at seven,
  // since that is where RoomIdOfCode cuts.
  ASSERT_EQ(gm->PrivateRoomId.size(), 7 + 9u) << gm->PrivateRoomId;
  EXPECT_EQ(gm->PrivateRoomId.substr(7), std::to_string(gm->RoomID));
  // The creator sees the code and shares it: copied, and said so.
  Frame();
  EXPECT_TRUE(On(search.codeArea));
  EXPECT_FALSE(On(search.timer->gameObject())) << "the code stands where the countdown would";
  EXPECT_EQ(search.leave->gameObject()->child("Label")->GetComponent<engine::Label>()->text, "LEAVE ROOM");
  EXPECT_EQ(Text(search.share->joinNumber), gm->PrivateRoomId);
  ASSERT_TRUE(Tap(search.shareButton));
  ASSERT_EQ(platform->shares.size(), 1u);
  EXPECT_NE(platform->shares[0].text.find("Room Code: " + gm->PrivateRoomId), std::string::npos);
  EXPECT_EQ(platform->shares[0].subject, "Referral Code");
  EXPECT_EQ(platform->shares[0].chooserTitle, "Share Via");
  EXPECT_EQ(platform->Clipboard(), platform->shares[0].text);
  EXPECT_EQ(Message(), ShareCodeManager::kCopiedMessage);

  // The friend asks for the room by the code and joins: the room is full, the match starts.
  LobbyPeer& friendPeer = NewPeer("Friend", 100);
  // The server knows the room by its id alone, so the title is cut off before asking, as the app
  // does with a typed code.
  friendPeer.Emit("REQ_ROOM_INFO", net::Request({{"roomID", gm->PrivateRoomId.substr(7)}}));
  ASSERT_TRUE(WaitFor([&] { return !friendPeer.got["REQ_ROOM_INFO_RESULT"].empty(); }));
  EXPECT_EQ(friendPeer.got["REQ_ROOM_INFO_RESULT"][0].value("stakemoney", ""), "50");
  PeerJoins(friendPeer, gm->PrivateRoomId.substr(7));
  ASSERT_TRUE(WaitFor([&] { return MatchFound(); })) << Message();
  EXPECT_EQ(Text(search.status), SearchUserManager::kLoading);
  EXPECT_EQ(Text(search.names[1]), "Friend");
  EXPECT_TRUE(gm->EnableStartGame);
  ASSERT_EQ(gm->Users.size(), 2u);
  EXPECT_EQ(gm->Users[0].name, "Creator");
  EXPECT_EQ(gm->Users[1].name, "Friend");
  // Signed in with 200, less the fee of 50.
  EXPECT_EQ(gm->Points, 150) << "the fee shows as taken";
  EXPECT_FALSE(search.leave->isEnabled) << "no leaving once the match is found";
  // An empty scene under the game's name lets the change of scene happen without building the real
  // one.
  engine::SceneManager::Register("GameScene", [] {});
  // The two steps bracket the start: 0.2 seconds short of it nothing has loaded, and 0.3 more ends
  // 0.1 past it. Using the constant keeps this right if the delay is changed.
  Step(SearchUserManager::kStartSeconds - 0.2f);
  EXPECT_NE(engine::SceneManager::ActiveSceneName(), "GameScene");
  Step(0.3f);
  EXPECT_EQ(engine::SceneManager::ActiveSceneName(), "GameScene");
  EXPECT_EQ(log.Count("[ROOM] starting the match of room " + std::to_string(gm->RoomID) + " with 2 players"), 1);
  EXPECT_EQ(gm->playerNames.at(0), "Creator");
}

TEST_F(PrivateRoomTest, JoinedByTheCodeOfAFriendsRoom) {
  SignInApp("Joiner", 100);
  LobbyPeer& host = NewPeer("Host", 100);
  const std::string code = PeerCreates(host, 2, 30);
  BuiltPlayWithFriends f = Friends();
  ASSERT_TRUE(Tap(f.tabs.tabs[1]));
  EXPECT_TRUE(On(f.JoinRoomPanel));
  EXPECT_FALSE(On(f.CreateRoomPanel));
  ASSERT_TRUE(Type(f.inputRoomCode, code));
  // A double tap: one request for the room's data.
  const int open = kit::AskCall::Open();
  ASSERT_TRUE(Tap(f.join));
  f.join->Click();
  EXPECT_EQ(kit::AskCall::Open(), open + 1);
  ASSERT_TRUE(WaitFor([&] { return MatchFound(); })) << Message();
  // The player typed just the code: stake, prize and player count come from the room. Two stakes
  // of 30 make 60, less 10 percent is 54.
  EXPECT_EQ(gm->RoomStakeMoney, 30);
  EXPECT_EQ(gm->RoomWinMoney, 54);
  EXPECT_EQ(gm->_GamePlayType, GamePlayType::two);
  EXPECT_FALSE(gm->isCreateRoom);
  EXPECT_FALSE(On(search.codeArea)) << "only the creator shows the code";
  EXPECT_TRUE(On(search.timer->gameObject()));
  EXPECT_EQ(gm->Users.size(), 2u);
  EXPECT_EQ(log.Count("joined room " + code.substr(7)), 2) << "the host and this player, once each";
}

TEST_F(PrivateRoomTest, BadCodesFeesAndAFullRoomAreRefused) {
  SignInApp("Picky", 40);
  BuiltPlayWithFriends f = Friends();
  struct Fee {
    std::string typed, message;
  };
  // The player holds 40, so 41 is the smallest whole fee beyond reach. The stage is checked
  // straight after each tap, with no wait, because these refusals are made in the app before
  // anything is sent.
  for (const Fee& fee : std::vector<Fee>{{"", "Please Enter Entry Fee"},
                                         {"9", "Minimum Entry Fee 10 PKR"},
                                         {"41", "Not having enough coins."}}) {
    f.inputEntry->SetValue(fee.typed);
    ASSERT_TRUE(Tap(f.create));
    EXPECT_EQ(Message(), fee.message) << fee.typed;
    EXPECT_EQ(Lobby()->stage(), RoomLobby::Stage::Idle);
  }
  EXPECT_EQ(log.Count("opened privateRoom"), 0);

  ASSERT_TRUE(Tap(f.tabs.tabs[1]));
  // Seven characters are a title with no room id, so the code is refused in the app and no
  // question is opened.
  f.inputRoomCode->SetValue("1234567");
  ASSERT_TRUE(Tap(f.join));
  EXPECT_EQ(Message(), "Please input the Room Code again.");
  EXPECT_EQ(kit::AskCall::Open(), 0);

  // A room that two friends filled: its data say so and the player stays on the panel.
  LobbyPeer& a = NewPeer("First", 100);
  LobbyPeer& b = NewPeer("Second", 100);
  const std::string code = PeerCreates(a, 2, 10);
  PeerJoins(b, code.substr(7));
  f.inputRoomCode->SetValue(code);
  ASSERT_TRUE(Tap(f.join));
  // The message can be judged once the question has closed. Unlike the short code, this one is
  // well formed and needs the server's answer.
  ASSERT_TRUE(WaitFor([&] { return kit::AskCall::Open() == 0; }));
  EXPECT_EQ(Message(), "This room is not open: it is full, has started, or the code is wrong.");
  EXPECT_TRUE(On(menu()->PlayWithFriendsPanel));
  EXPECT_EQ(Lobby()->stage(), RoomLobby::Stage::Idle);

  // The join-only panel leaves a short code without a word.
  menu()->Off_Panel(menu()->PlayWithFriendsPanel.get());
  Open("JoinRoomPanel");
  auto* join = menu()->JoinRoomPanel->GetComponent<PrivateJoinManager>();
  // The refusal above may still be on display, so it is hidden by hand. If the panel is active
  // after the tap, the short code caused it.
  menu()->messagePanel->SetActive(false);
  join->built.PrivateRoomValue->SetValue("12345");
  ASSERT_TRUE(Tap(join->built.join));
  EXPECT_FALSE(menu()->messagePanel->activeSelf());
  EXPECT_EQ(kit::AskCall::Open(), 0);
}

TEST_F(PrivateRoomTest, TheServersRefusalOfAJoinIsShownAndTheFeeCheckedThere) {
  // The app's points are more than the server's: the server's check stands.
  SignInApp("Short", 20);
  // Raising the app's own points gets the fee of 100 past its local check, so the request reaches
  // a server that still counts 20.
  gm->Points = 500;
  LobbyPeer& host = NewPeer("Rich", 500);
  const std::string code = PeerCreates(host, 2, 100);
  BuiltPlayWithFriends f = Friends();
  ASSERT_TRUE(Tap(f.tabs.tabs[1]));
  f.inputRoomCode->SetValue(code);
  ASSERT_TRUE(Tap(f.join));
  ASSERT_TRUE(WaitFor([&] { return Message() == "Not enough money!"; })) << Message();
  EXPECT_EQ(Lobby()->stage(), RoomLobby::Stage::Idle);
  // The way back is timed: the message stays for kReturnSeconds before the panel returns, and the
  // extra 0.1 steps clear of the boundary.
  Step(MenuManager::kReturnSeconds + 0.1f);
  EXPECT_TRUE(On(menu()->PlayWithFriendsPanel)) << "back to type another code";
  EXPECT_FALSE(On(menu()->JoinRoomLobbyPanel));
}

TEST_F(PrivateRoomTest, LeavingTheLobbyFreesTheSeat) {
  SignInApp("Leaver", 100);
  BuiltPlayWithFriends f = Friends();
  f.inputEntry->SetValue("20");
  ASSERT_TRUE(Tap(f.create));
  ASSERT_TRUE(WaitFor([&] { return Searching() && gm->Users.size() == 1; })) << Message();
  // Taken while the player is still in the room, for the late peer to use after the leave.
  const std::string roomId = std::to_string(gm->RoomID);
  ASSERT_TRUE(Tap(search.leave));
  EXPECT_FALSE(Searching());
  EXPECT_EQ(tables.rooms->stage(), RoomManager::Stage::Idle);
  LobbyPeer& late = NewPeer("Late", 100);
  late.Emit("REQ_ROOM_INFO", net::Request({{"roomID", roomId}}));
  ASSERT_TRUE(WaitFor([&] { return !late.got["REQ_ROOM_INFO_RESULT"].empty(); }));
  // The room stays open for its code; the leaver's seat is free again.
  PeerJoins(late, roomId);
  EXPECT_EQ(net::GetValueFromKey(late.got["REQ_JOIN_ROOM_RESULT"].back(), "result"), "success");
  ASSERT_TRUE(WaitFor([&] { return !late.got["REQ_USERLIST_ROOM_RESULT"].empty(); }));
  // One user means Late alone. Had the leaver's seat been kept, the list would hold two.
  EXPECT_EQ(late.got["REQ_USERLIST_ROOM_RESULT"].back()["userlist"].size(), 1u);
  Step(MenuManager::kReturnSeconds + 0.1f);
  EXPECT_TRUE(On(menu()->HomePanel));
}

TEST_F(PrivateRoomTest, OneRoomAtATimeAndItsAnswersReadOnce) {
  SignInApp("Busy", 100);
  BuiltPlayWithFriends f = Friends();
  f.inputEntry->SetValue("20");
  ASSERT_TRUE(Tap(f.create));
  // Waiting for Idle matters here: the jackpot request below must be refused because a room is
  // held, not because the lobby is still busy with its own requests.
  ASSERT_TRUE(WaitFor([&] { return Searching() && gm->Users.size() == 1 && Lobby()->stage() == RoomLobby::Stage::Idle; }))
      << Message();
  const int roomId = gm->RoomID;
  // A jackpot match asked for while the room waits: refused, nothing sent.
  gm->JackpotID = 7;
  Lobby()->PlayJackpotMatch();
  EXPECT_EQ(Lobby()->stage(), RoomLobby::Stage::Idle);
  EXPECT_EQ(Message(), RoomManager::kAlreadyJoined);
  // The room and the wifi mode are unchanged, so the refusal comes before any of the match state
  // is rewritten for the jackpot.
  EXPECT_EQ(gm->RoomID, roomId);
  EXPECT_EQ(gm->_Wifi, WIFI::privateRoom);
  // Further answers to room requests (refusals: the player is in a room) leave the waiting room
  // alone: the room manager sent none of these requests, and the lobby's own were answered.
  const int refusals = log.Count("refused");
  auto socket = SocketManager::Instance()->GetSocketIOComponent();
  // These go out on the app's own connection but past both the lobby and the room manager. Their
  // answers therefore reach the app's handlers with nobody there having asked.
  socket->Emit("REQ_CHECK_ROOMS", net::Request({{"seat_limit", "2"}, {"game_mode", "classic"}, {"wifi_mode", "privateRoom"},
                                                {"stake_money", "20"}, {"win_money", "0"}, {"jackpot_id", "-1"}}));
  socket->Emit("REQ_CREATE_ROOM", CreateRoomRequest(*gm).json());
  socket->Emit("REQ_JOIN_ROOM", net::Request({{"username", gm->UserName}, {"userid", gm->UserID}, {"stake_money", "20"},
                                              {"roomID", "999999"}, {"photo", ""}, {"jackpot_id", "-1"}}));
  // Earlier refusals may already be in the log, so three more than the starting count are awaited,
  // one for each request. The frame that follows gives the app a turn before its state is checked.
  ASSERT_TRUE(WaitFor([&] { return log.Count("refused") >= refusals + 3; })) << log.Count("refused") - refusals;
  Frame();
  EXPECT_TRUE(Searching());
  EXPECT_EQ(gm->RoomID, roomId);
  EXPECT_NE(Message(), "stray");
  EXPECT_EQ(tables.rooms->Sent("REQ_JOIN_ROOM") + tables.rooms->Sent("REQ_CREATE_ROOM"), 0);
}

TEST_F(PrivateRoomTest, AConnectionLostWhileWaitingLeavesTheRoomAndSaysSo) {
  SignInApp("Dropped", 100);
  BuiltPlayWithFriends f = Friends();
  f.inputEntry->SetValue("20");
  ASSERT_TRUE(Tap(f.create));
  ASSERT_TRUE(WaitFor([&] { return Searching() && gm->Users.size() == 1; })) << Message();
  const std::string roomId = std::to_string(gm->RoomID);
  // The app's own socket is closed while the room manager holds the room, so the manager has to
  // notice the loss, empty the user list and bring the player home.
  SocketManager::Instance()->GetSocketIOComponent()->Disconnect();
  ASSERT_TRUE(WaitFor([&] { return !Searching(); }));
  EXPECT_EQ(Message(), RoomManager::kConnectionLost);
  EXPECT_TRUE(On(menu()->HomePanel));
  EXPECT_TRUE(gm->Users.empty());
  // The server let the seat go with the connection; no fee was taken before a start.
  LobbyPeer& other = NewPeer("Other", 100);
  PeerJoins(other, roomId);
  ASSERT_TRUE(WaitFor([&] { return !other.got["REQ_USERLIST_ROOM_RESULT"].empty(); }));
  // The newcomer is alone in the list, which shows that the dropped player's seat was given up
  // without any request to leave.
  EXPECT_EQ(other.got["REQ_USERLIST_ROOM_RESULT"].back()["userlist"].size(), 1u);
  EXPECT_EQ(Admin({"ledger", gm->UserID}).find("entry"), std::string::npos);
}

TEST_F(PrivateRoomTest, TheServersRefusalOfACreationIsShown) {
  // The app believes in more points than the server holds: the server's check decides.
  SignInApp("Believer", 30);
  // With 5000 points the app lets the fee of 100 through, and the server, which holds 30 for this
  // player, refuses it.
  gm->Points = 5000;
  BuiltPlayWithFriends f = Friends();
  f.inputEntry->SetValue("100");
  ASSERT_TRUE(Tap(f.create));
  // The tap moves the lobby to Creating at once, so finding it Idle here means the server's answer
  // has been handled and the message is in place.
  ASSERT_TRUE(WaitFor([&] { return Lobby()->stage() == RoomLobby::Stage::Idle; }));
  EXPECT_EQ(Message(), "Insufficient coins. Try a lower entry game or top up your wallet.");
  EXPECT_EQ(log.Count("opened privateRoom"), 0);
  Step(MenuManager::kReturnSeconds + 0.1f);
  EXPECT_TRUE(On(menu()->PlayWithFriendsPanel)) << "back to choose another fee";
  EXPECT_FALSE(On(menu()->JoinRoomLobbyPanel));
}

}  // namespace
