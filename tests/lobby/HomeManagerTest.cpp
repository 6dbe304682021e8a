// The home screen: the balance repair and the history's dates as pure rules, then the screen against
// a scripted server: the poll every 5 s, balances from the last answer, the status check's popups,
// the identity-check status, offers and advertisements, the wallet history's rows.
#include <gtest/gtest.h>

#include "MenuStandIn.h"
#include "appstate/AppPrefs.h"
#include "lobby/ConnectionStatusLine.h"
#include "lobby/kit/Theme.h"
#include "scenes/ConnectionStatusView.h"

namespace {

// A debt in one balance is taken from the other, and neither ends below zero: points 100 with
// winnings -30 gives 70 and 0, while points -80 with winnings 50 leaves 50 - 80 = -30, shown as 0
// and 0. Fractions pass through unrounded, since 10.004 and 5.006 come back as they were and count
// as unchanged.
TEST(RepairBalancesTest, NegativeBalancesAreRepairedForDisplay) {
  struct Case {
    float points, winnings, wantPoints, wantWinnings;
    bool changed;
  };
  for (const Case& c : {Case{100, -30, 70, 0, true}, Case{-20, 50, 0, 30, true}, Case{-80, 50, 0, 0, true},
                        Case{10.004f, 5.006f, 10.004f, 5.006f, false}, Case{0, 0, 0, 0, false},
                        Case{-10, -5, 0, 0, true}}) {
    RepairedBalances r = RepairBalances(c.points, c.winnings);
    // The inputs are streamed into the failure text because the loop would otherwise not tell
    // which row broke.
    EXPECT_FLOAT_EQ(r.points, c.wantPoints) << c.points << "," << c.winnings;
    EXPECT_FLOAT_EQ(r.winnings, c.wantWinnings) << c.points << "," << c.winnings;
    EXPECT_EQ(r.changed, c.changed) << c.points << "," << c.winnings;
  }
}

// The flag picks the layout: false reads weekday, day, month, year and time as deposits write
// them; true reads weekday, month, ordinal day, year and time as games do. Minutes count from
// midnight, so 12:30 is 12 * 60 + 30 = 750.
TEST(RowDateTest, DepositAndGameDatesAndTheirSortKeys) {
  RowDate d = ParseRowDate("Wednesday 08 January 2025 12:30", false);
  EXPECT_EQ(d.day, "08");
  EXPECT_EQ(d.month, "Jan");
  EXPECT_EQ(d.time, "12:30");
  EXPECT_EQ(d.dayNumber, 8);
  EXPECT_EQ(d.minutes, 750);
  EXPECT_EQ(d.year, 2025);
  // This key is the year less the day less the month's code, here 2025 - 8 - 100 = 1917. It falls
  // as the day rises, so a larger value does not mean a later date.
  EXPECT_EQ(d.dates, 2025 - 8 - 100);
  RowDate g = ParseRowDate("Wednesday January 22nd 2025 09:05", true);
  EXPECT_EQ(g.day, "22");
  EXPECT_EQ(g.month, "Jan");
  EXPECT_EQ(g.minutes, 545);
  // The ordinal ending is stripped and no zero is added, so "1st" gives "1" where the deposit
  // layout keeps its "08".
  RowDate a = ParseRowDate("Friday August 1st 2025 00:00", true);
  EXPECT_EQ(a.day, "1");
  EXPECT_EQ(a.month, "Aug");
  // Stripping the ordinal ending also bites into the month's own name; the abbreviation survives
  // because the first three letters are still there.
  EXPECT_EQ(ParseRowDate("Monday 01 August 2022 10:00", false).month, "Aug") << "\"st\" leaves \"Augu\"";
  // Older years sit at their own large offsets. The tolerance of 1300 is wider than the largest
  // day plus month code, 31 + 1200 = 1231, so these two lines pin the year's offset and not the
  // exact key.
  EXPECT_NEAR(ParseRowDate("Monday 01 March 2021 10:00", false).dates, 80000, 1300);
  EXPECT_NEAR(ParseRowDate("Monday 01 March 2022 10:00", false).dates, 30000, 1300);
  // Unlike the dates key, the chronological one grows with time and can be compared across the two
  // layouts: a game on 22 January ranks above a deposit on 8 January.
  EXPECT_GT(g.chronological, d.chronological);
  EXPECT_EQ(MonthCode("Dec"), 1200);
  // The month lookup is case sensitive, and a name it does not know yields 0. Unreadable text
  // likewise yields year 0 below instead of throwing.
  EXPECT_EQ(MonthCode("dec"), 0);
  EXPECT_EQ(ParseRowDate("broken", false).year, 0);
}

// One withdrawal, two deposits and two games make the five rows counted later. The deposits and
// the games are listed oldest first and the groups are not in time order, so the expected order on
// screen can come only from sorting. The deposits carry no length field, unlike the other two
// groups.
net::Json History() {
  return net::Json{
      {"result", "success"},
      {"withdraw_length", 1},
      {"withdraws", {{{"amount", 150}, {"created_at", "Friday 10 January 2025 08:00"}}}},
      {"deposits",
       {{{"amount", 500}, {"trans_date", "Wednesday 08 January 2025 12:00"}},
        {{"amount", 200}, {"trans_date", "Thursday 09 January 2025 12:00"}}}},
      {"gamehistory_length", 2},
      {"gamehistory",
       {{{"stake_money", 10}, {"win_money", 18}, {"game_status", "Win"}, {"playing_time", "Saturday January 11th 2025 18:00"}},
        {{"stake_money", 10}, {"win_money", 0}, {"game_status", "Lose"}, {"playing_time", "Saturday January 11th 2025 19:00"}}}}};
}

class HomeManagerTest : public MenuStandInTest {
 protected:
  // Signed in and at home, the screen created.
  void AtHome() {
    // The menu is built before the account is filled in, and the account before On_Home, so the
    // screen starts out with a signed-in user. A failed ASSERT in this helper ends the helper
    // alone, not the test that called it.
    BuildMenu();
    gm->UserID = "100001";
    gm->isLogin = true;
    // Equal to this build's version "1", so the status check has no update to announce in tests
    // that start here.
    gm->AppVersion = 1;
    MenuManager::Instance()->On_Home();
    Frame();
    ASSERT_TRUE(home.manager->created());
  }
  // A dead handle yields a marker text, so a comparison fails with a readable message instead of
  // dereferencing null.
  std::string Label(const engine::Handle<engine::Label>& l) { return l ? l->text : "<gone>"; }
};

TEST_F(HomeManagerTest, BalancesComeFromTheLastAnswerOfAPollEveryFiveSeconds) {
  AtHome();
  // The small extra time carries the clock past the first poll instead of landing exactly on it.
  Step(HomeManager::kPollFirst + 0.05f);
  ASSERT_TRUE(Received("REQ_GET_COINS"));
  EXPECT_EQ(Last("REQ_GET_COINS").dump(), R"({"userid":"100001"})");
  // The balances arrive as strings. The labels round to two decimals and drop trailing zeros:
  // "10.006" shows as 10.01 and "120.5" stays 120.5.
  Answer("REQ_COIN_RESULT", {{"result", "success"}, {"points", "120.5"}, {"winning_amount", "10.006"}, {"bonus", "20"}});
  Frame();
  EXPECT_EQ(Label(home.points), "120.5");
  EXPECT_EQ(Label(home.winnings), "10.01");
  EXPECT_EQ(Label(home.bonus), "20");
  EXPECT_EQ(Requests("REQ_UPDATE_USERCOINS"), 0u) << "nothing negative: no repair";
  gm->Points -= 10;  // a local deduction (an entry fee) ...
  Step(HomeManager::kPollEvery);
  // The count of 2 asks for a second poll; without it the request from the first one would satisfy
  // the check.
  ASSERT_TRUE(Received("REQ_GET_COINS", 2));
  Answer("REQ_COIN_RESULT", {{"result", "success"}, {"points", "120.5"}, {"winning_amount", "10"}, {"bonus", "20"}});
  EXPECT_FLOAT_EQ(gm->Points, 120.5f) << "... is put right by the next answer";

  // A negative balance is repaired on screen and reported; an unreadable answer changes nothing.
  Answer("REQ_COIN_RESULT", {{"result", "success"}, {"points", "100"}, {"winning_amount", "-30"}, {"bonus", "0"}});
  // The debt of 30 comes out of the points, 100 - 30 = 70, and the repaired values are what the
  // client holds from here on.
  EXPECT_FLOAT_EQ(gm->Points, 70);
  EXPECT_FLOAT_EQ(gm->WinningAmount, 0);
  ASSERT_TRUE(Received("REQ_UPDATE_USERCOINS"));
  // The report spells its key "userId" while the poll sends "userid", and the amounts travel as
  // strings. The exact text is compared, so a change of spelling, order or type shows up here.
  EXPECT_EQ(Last("REQ_UPDATE_USERCOINS").dump(), R"({"userId":"100001","points":"70","winningAmount":"0"})");
  EXPECT_TRUE(log.Contains("Balances normalized: Points=70, Winning=0"));
  // The 70 left by the repair is the marker for the next two answers: one with points that are not
  // a number and one that failed and carries no balances. Neither may disturb it.
  Answer("REQ_COIN_RESULT", {{"result", "success"}, {"points", "many"}, {"winning_amount", "1"}, {"bonus", "1"}});
  EXPECT_FLOAT_EQ(gm->Points, 70);
  EXPECT_TRUE(log.Contains("Failed to parse coins data: points"));
  Answer("REQ_COIN_RESULT", {{"result", "failed"}, {"message", "Please sign in first"}});
  EXPECT_FLOAT_EQ(gm->Points, 70);
}

TEST_F(HomeManagerTest, TheStatusCheckOpensTheBlockedPopupOnlyForABannedAccount) {
  gm->banned = 1;
  AtHome();
  // Stopping 0.1 s short and then adding 0.15 s brackets the delay, so a check that runs too early
  // fails as surely as one that does not run.
  Step(HomeManager::kStatusCheckDelay - 0.1f);
  EXPECT_FALSE(home.accountBlocked->activeSelf()) << "the check runs 1 s after the screen is created";
  Step(0.15f);
  EXPECT_TRUE(home.accountBlocked->activeSelf());
  EXPECT_FALSE(home.updateAppPopup->activeSelf()) << "the server's version is this build's";
  // By this time the screen has also asked for the identity status, the advertisements and the
  // offers; the tests that answer these requests rely on that.
  ASSERT_TRUE(Received("REQ_CHECK_KYC"));
  EXPECT_EQ(Last("REQ_CHECK_KYC").dump(), R"({"userid":"100001"})");
  ASSERT_TRUE(Received("REQ_GET_IMAGE_ADMOB"));
  ASSERT_TRUE(Received("REQ_GET_OFFER_AMOUNT"));
  // The value 2 shows that the popup depends on exactly 1 and not on being nonzero. The popup is
  // hidden before each call so that an earlier opening cannot pass for a new one, and the check is
  // called directly to skip its delay.
  for (int banned : {0, 2, 1}) {
    home.accountBlocked->SetActive(false);
    gm->banned = banned;
    home.manager->StatusCheck();
    EXPECT_EQ(home.accountBlocked->activeSelf(), banned == 1) << banned;
  }
}

TEST_F(HomeManagerTest, UpdateAndMaintenancePopups) {
  // The steps of AtHome are written out here because it would set the version to 1, and this test
  // needs a newer one on the server's side before the check runs.
  BuildMenu();
  gm->UserID = "100001";
  gm->AppVersion = 3;  // against this build's "1"
  gm->maintainanceMode = 1;
  MenuManager::Instance()->On_Home();
  Frame();
  Step(HomeManager::kStatusCheckDelay + 0.05f);
  EXPECT_TRUE(home.updateAppPopup->activeSelf());
  // The pointer is kept so that the later hiding is checked on the very object that was shown.
  engine::GameObject* maintenance = home.manager->maintenancePopup.get();
  ASSERT_TRUE(maintenance);
  EXPECT_EQ(maintenance->name(), "MaintenancePanel");
  EXPECT_TRUE(maintenance->activeSelf());
  EXPECT_EQ(maintenance->child("Popup/Body/Title")->GetComponent<engine::Label>()->text, "Game Under Maintenance");
  // With no button visible the player has no way to dismiss the panel.
  for (auto* b : maintenance->GetComponentsInChildren<engine::Button>()) EXPECT_FALSE(b->gameObject()->activeSelf());
  gm->maintainanceMode = 0;
  // The same method shows or hides the panel according to the mode, so calling it after the mode
  // is cleared takes the panel away.
  home.manager->ShowMaintenancePopup();
  EXPECT_FALSE(maintenance->activeSelf());
  // Before the server's settings came (version still 0) no update is claimed.
  home.updateAppPopup->SetActive(false);
  gm->AppVersion = 0;
  home.manager->StatusCheck();
  EXPECT_FALSE(home.updateAppPopup->activeSelf());
}

TEST_F(HomeManagerTest, KycStatusOffersAdvertisementsAndTheWalletHistory) {
  AtHome();
  Step(HomeManager::kStatusCheckDelay + 0.05f);
  struct Kyc {
    const char* status;
    const char* stored;
  };
  // The order of the rows matters: "-1" expects REJECTED only because "2" stored it just before.
  // Putting another status between them would change what the last row has to expect.
  for (const Kyc& k : {Kyc{"0", "PENDING"}, Kyc{"1", "SUCCESS"}, Kyc{"2", "REJECTED"}, Kyc{"-1", "REJECTED"}}) {
    Answer("REQ_CHECK_KYC_RESULT", {{"result", "success"}, {"status", k.status}});
    EXPECT_EQ(AppPrefs::Get(AppPrefs::KYC_VERFIY).value_or(""), k.stored) << k.status;
  }
  // The raw code is kept beside the stored word, so "2" still standing shows that "-1" was not
  // taken over here either.
  EXPECT_EQ(gm->KYCStatus, "2") << "an unknown status changes nothing";

  Answer("REQ_OFFER_AMOUNT_RESULT", {{"length", 2},
                                     {"OfferAmount", {{{"bid_value", "500"}, {"extra_amount", "25"}},
                                                      {{"bid_value", "1000"}, {"extra_amount", "75"}}}}});
  Frame();
  ASSERT_EQ(home.OfferTrans->children().size(), 2u);
  // Offer entries are named by their index in the answer, so "0" is the 500 one. Advertisements
  // follow the same naming.
  engine::GameObject* offer = home.OfferTrans->child("0");
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->child("bid_value")->GetComponent<engine::Label>()->text, "500 PKR");
  ASSERT_TRUE(Tap(engine::Handle<engine::Button>(offer->GetComponent<engine::Button>())));
  // The amount is handed on as the label shows it, currency included, and not as a bare number.
  EXPECT_EQ(gm->deposit_amount, "500 PKR");
  EXPECT_TRUE(MenuManager::Instance()->allScreens[8]->activeInHierarchy()) << "the offer leads to adding money";
  // The tap on the offer left home; going back is needed because the taps that follow aim at
  // controls on the home screen.
  MenuManager::Instance()->SwitchScreen(0);
  Frame();

  const std::string picture = "http://127.0.0.1:" + std::to_string(server->Port()) + "/ad.png";
  // The name "imglinks" is used twice: outside for the list, inside for the address that a tap
  // opens, while "img" is the picture to load.
  Answer("REQ_IMAGE_LINK_RESULT", {{"result", "success"}, {"length", 1},
                                   {"imglinks", {{{"img", picture}, {"imglinks", "http://ad.example/"}}}}});
  Frame();
  ASSERT_EQ(home.transImgAd->children().size(), 1u);
  auto* texture = home.transImgAd->child("0")->GetComponentInChildren<engine::Texture>();
  // The entry exists before its picture does, as the download finishes later. The test therefore
  // waits for the image and then checks the width of 2 to know that the served picture arrived.
  ASSERT_TRUE(Settle([texture] { return texture->image != nullptr; })) << "the picture comes over HTTP";
  EXPECT_EQ(texture->image->width, 2);
  ASSERT_TRUE(Tap(engine::Handle<engine::Button>(home.transImgAd->child("0")->GetComponent<engine::Button>())));
  ASSERT_FALSE(platform->openedURLs.empty());
  EXPECT_EQ(platform->openedURLs.back(), "http://ad.example/");

  // A link button shows while the server gives its link and opens it.
  engine::GameObject* telegram = home.panel->child("Links/Telegram");
  ASSERT_TRUE(telegram);
  EXPECT_FALSE(telegram->activeSelf());
  gm->Telegram = "https://t.me/ludo";
  Frame();
  Frame();
  ASSERT_TRUE(Tap(engine::Handle<engine::Button>(telegram->GetComponent<engine::Button>())));
  EXPECT_EQ(platform->openedURLs.back(), "https://t.me/ludo");

  ASSERT_TRUE(Tap(home.wallet));
  EXPECT_TRUE(home.walletPanel->activeSelf());
  EXPECT_FALSE(home.panel->activeSelf());
  ASSERT_TRUE(Received("REQ_WALLET_HISTORIES"));
  Answer("REQ_WALLET_HIS_RESULT", History());
  Frame();
  std::vector<engine::GameObject*> rows;
  // Rows that are present but inactive are left out, so the count covers what the player sees.
  for (engine::GameObject* r : home.TransactionTF->children())
    if (r->activeSelf()) rows.push_back(r);
  ASSERT_EQ(rows.size(), 5u);
  auto text = [](engine::GameObject* row, const char* path) { return row->child(path)->GetComponent<engine::Label>()->text; };
  // Newest first: the lost game at 19:00, the won one at 18:00, the withdrawal, then the deposits.
  EXPECT_EQ(text(rows[0], "Items/value"), "- PKR 10");
  EXPECT_EQ(text(rows[0], "Items/playmode"), "\"Lose\"");
  EXPECT_EQ(text(rows[1], "Items/value"), "+ PKR 18");
  EXPECT_EQ(text(rows[1], "Items/MonthDate/date"), "11");
  EXPECT_EQ(text(rows[2], "Items/title"), "Withdraw");
  EXPECT_EQ(text(rows[2], "Items/value"), "- PKR 150");
  EXPECT_EQ(text(rows[3], "Items/value"), "+ PKR 200");
  // A deposit's amount also appears in the fee field, here 500 for the older of the two, which
  // sorts last.
  EXPECT_EQ(text(rows[4], "Items/EntryFees"), "+ PKR 500");
  EXPECT_EQ(text(rows[4], "Items/MonthDate/month"), "Jan");
  EXPECT_EQ(text(rows[4], "Items/Time/time"), "12:00");
  // A second answer replaces the rows.
  Answer("REQ_WALLET_HIS_RESULT", {{"result", "success"}, {"withdraw_length", 0}, {"deposits", net::Json::array()},
                                   {"gamehistory_length", 0}});
  Frame();
  Frame();
  // The earlier count skipped inactive rows; this one demands that no child is left at all, so
  // merely hiding the old rows would fail.
  EXPECT_TRUE(home.TransactionTF->children().empty());
  EXPECT_TRUE(home.manager->emptyHistory->activeSelf()) << "an empty history says so";
  ASSERT_TRUE(Tap(home.walletBack));
  EXPECT_TRUE(home.panel->activeSelf());
}

}  // namespace

namespace {

// Home lies between the navigator's header and its bottom tabs: every control of home is the one a
// tap at its centre reaches, none reaches into either bar, and the connection strip moves above the
// tabs while they show.
TEST_F(HomeManagerTest, HomeLiesBetweenTheHeaderAndTheTabsAndTheStripKeepsOffThem) {
  AtHome();
  MenuManager* m = MenuManager::Instance();
  ASSERT_TRUE(m->header->activeInHierarchy()) << "home shows the header";
  ASSERT_TRUE(m->footer->activeInHierarchy()) << "home shows the bottom tabs";
  const kit::Theme& t = kit::theme();
  // Coordinates grow upwards: a rectangle's y is its lower edge and y + height its upper one. A
  // control fits when its upper edge is at or below the header's lower edge and its lower edge at
  // or above the tabs' upper edge.
  const float headerBottom = t.Top(t.headerHeight), footerTop = t.Bottom(t.footerHeight);
  for (const engine::Handle<engine::Button>& b :
       {home.signOut, home.wallet, home.withdraw, home.playOnline, home.playWithFriends, home.vsComputer, home.passAndPlay}) {
    const engine::Rect r = b->clickRect();
    // The hit test returns whatever would receive the tap, so a control covered by another fails
    // even though its own rectangle is right.
    EXPECT_EQ(engine::HitTest(r.x + r.width / 2, r.y + r.height / 2), b.get()) << b->gameObject()->path();
    EXPECT_LE(r.y + r.height, headerBottom) << b->gameObject()->path() << " reaches under the header";
    EXPECT_GE(r.y, footerTop) << b->gameObject()->path() << " reaches under the tabs";
  }
  // Every link the server sets shows between the jackpots and the offers, clear of both.
  gm->WebsiteURL = gm->Telegram = gm->youtubeLink = gm->Instagram = gm->FacebookLink = "https://example.com/";
  Frame();
  std::vector<engine::Button*> below = {home.jackpots.get()};
  for (auto& [link, which] : home.manager->linkButtons) {
    ASSERT_TRUE(link->activeInHierarchy()) << link->path();
    below.push_back(link->GetComponent<engine::Button>());
  }
  const engine::Rect vs = home.vsComputer->clickRect(), jackpots = home.jackpots->clickRect();
  EXPECT_LE(jackpots.y + jackpots.height, vs.y) << "the jackpots bar reaches into the mode buttons";
  const engine::Vec3 offersTitle = home.panel->child("OffersTitle")->transform().worldPosition();
  for (engine::Button* b : below) {
    const engine::Rect r = b->clickRect();
    // Two opposite corners are probed, 4 units inside the edge, because a neighbour overlapping
    // just the rim would go unnoticed at the centre.
    EXPECT_EQ(engine::HitTest(r.x + 4, r.y + 4), b) << b->gameObject()->path() << " is covered at its corner";
    EXPECT_EQ(engine::HitTest(r.x + r.width - 4, r.y + r.height - 4), b) << b->gameObject()->path() << " is covered at its corner";
    // The jackpots bar is in the list for the corner probes but cannot be measured against itself.
    if (b != home.jackpots.get()) {
      EXPECT_LE(r.y + r.height, jackpots.y) << b->gameObject()->path() << " reaches into the jackpots bar";
      EXPECT_GE(r.y, offersTitle.y + 30) << b->gameObject()->path() << " reaches into the offers' title";
    }
  }
  const engine::Vec3 avatar = home.panel->child("Top/Avatar")->transform().worldPosition();
  EXPECT_LE(avatar.y + 60, headerBottom) << "the avatar sits below the header";

  // The strip is given the footer so that its place can depend on whether the tabs are showing.
  ConnectionStatusLine* line = scenes::BuildConnectionStatus(camera, m->footer.get());
  server.reset();  // the server goes: the strip has something to say
  ASSERT_TRUE(Settle([line] {
    return line->strip->activeSelf();
  }));
  EXPECT_GE(line->strip->transform().worldPosition().y - 45, footerTop) << "the strip covers the tabs";
  // Hiding the bars must bring the strip down again; the frame after it lets the strip take its
  // new place before it is measured.
  m->DisableHeaderAndFooter();
  Frame();
  EXPECT_LT(line->strip->transform().worldPosition().y, footerTop) << "without the tabs it keeps the foot";
}

}  // namespace

namespace {

TEST_F(HomeManagerTest, HomeShowsThePlayersPictureAndItsAvatarOpensTheProfilePanel) {
  // The address is set before the screen is built, so the picture is loaded as part of opening
  // home.
  gm->AvatarURL = "http://127.0.0.1:" + std::to_string(server->Port()) + "/ad.png";
  AtHome();
  engine::Texture* picture = home.panel->child("Top/Avatar")->GetComponent<engine::Texture>();
  ASSERT_TRUE(picture);
  ASSERT_TRUE(Settle([picture] { return picture->image != nullptr; })) << "the picture at AvatarURL";
  EXPECT_EQ(picture->image->width, 2);
  auto chosen = std::make_shared<engine::Image>();
  chosen->width = chosen->height = 4;
  // Four bytes per pixel: 4 * 4 * 4 = 64.
  chosen->rgba.assign(64, 9);
  gm->AvatarImage = chosen;  // a picture the player just chose
  Frame();
  // Comparing the pointer proves that the chosen image itself is shown. It wins although AvatarURL
  // is still set and its picture has already loaded.
  EXPECT_EQ(picture->image, chosen);
  ASSERT_TRUE(Tap(home.avatar));
  EXPECT_TRUE(MenuManager::Instance()->ProfilePanel->activeSelf());
}

}  // namespace
