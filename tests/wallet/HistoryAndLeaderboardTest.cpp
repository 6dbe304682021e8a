// The histories and the leaderboard in the whole menu: deposits filed with the real game server and
// decided by the operator listed newest first in their colours; the withdrawal and game colour
// rules; answers that cannot be read; the leaderboard's fixed and further rows; the image cache.
#include <gtest/gtest.h>

#include "WalletServerFixture.h"
#include "engine/Base64.h"
#include "profile/ImageDownload.h"
#include "wallet/HistoryControllers.h"

namespace wallet_test {
namespace {

using engine::GameObject;

// Runs the screens inside the whole menu against the real server. The indexes used are 17 for
// deposits, 16 for withdrawals, 18 for games and 6 for the leaderboard, which has its own
// controller and so is not reached through Screen.
class HistoryAndLeaderboardTest : public WalletServerTest {
 protected:
  HistoryController& Screen(int index) { return *menu()->allScreens[index]->GetComponent<HistoryController>(); }
  // Inactive children of the container are left out, so a count covers only the rows that are
  // switched on. The order is the container's child order.
  std::vector<GameObject*> Rows(int index) {
    std::vector<GameObject*> rows;
    for (GameObject* row : Screen(index).container->children())
      if (row->activeSelf()) rows.push_back(row);
    return rows;
  }
  // A deposit filed as the add-money screen files it: a screenshot upload, then the request.
  std::string Deposit(const std::string& amount, const std::string& txn) {
    const std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(10, 10, 5, 5, 5));
    std::optional<net::Json> up = AskServer(
        "UPLOAD_LIC_PHOTO", JsonRequest().Add("userid", gm->UserID).Add("photo_data", engine::Base64Encode(png)).json(),
        "UPLOAD_LIC_PHOTO_RESULT");
    // gtest's ASSERT macros cannot be used in a function that returns a value. The failure is
    // recorded here and the empty id returned below lets the calling test stop by its own ASSERT.
    EXPECT_TRUE(up && up->contains("photo_url"));
    if (!up || !up->contains("photo_url")) return "";
    std::optional<net::Json> d = AskServer("REQ_ADD_DEPOSITE",
                                           JsonRequest()
                                               .Add("userid", gm->UserID).Add("order_id", "ORD-" + txn)
                                               .Add("txn_id", txn).Add("amount", amount)
                                               .Add("deposit_method", "EasyPaisa")
                                               .Add("sender_account_title", "Lala").Add("sender_account_number", "03001234567")
                                               .Add("payment_screenshot", (*up)["photo_url"].get<std::string>())
                                               .json(),
                                           "REQ_ADD_DEPOSITE_RESULT");
    EXPECT_TRUE(d && d->value("result", "") == "success") << (d ? d->dump() : "no answer");
    // Empty when there was no answer or it had no deposit_id, so a caller needs just one check.
    return d ? d->value("deposit_id", "") : "";
  }
};

TEST_F(HistoryAndLeaderboardTest, DepositsAreListedNewestFirstGreenOnlyWhenApproved) {
  ASSERT_TRUE(SignUp("03003330001", "Laila"));
  // Declarators in one declaration are initialised from left to right, so A1 is filed first and C3
  // last. The newest-first order expected below rests on this.
  const std::string a = Deposit("100", "TXN-A1"), b = Deposit("250", "TXN-B2"), c = Deposit("500", "TXN-C3");
  ASSERT_FALSE(a.empty() || b.empty() || c.empty());
  // One deposit is approved, one rejected and the first left undecided, so the list holds one row
  // that should be green and two that should be red.
  Admin({"approve-deposit", b});
  Admin({"reject-deposit", c, "--note", "no such transfer"});
  menu()->SwitchScreen(17);
  ASSERT_TRUE(RunUntil([&] { return Rows(17).size() == 3; }));
  Frame();
  const std::vector<GameObject*> rows = Rows(17);
  std::vector<std::string> ids, amounts, statuses;
  for (GameObject* row : rows) {
    auto* item = row->GetComponent<DepositHistoryItem>();
    ids.push_back(item->transactionIdText->text);
    amounts.push_back(item->amountText->text);
    statuses.push_back(item->statusText->text);
    const engine::Color want = item->statusText->text == "Approved" ? wallet::Colours().green : wallet::Colours().red;
    EXPECT_EQ(item->statusText->color, want) << item->statusText->text;
    EXPECT_EQ(item->amountText->color, want);
    EXPECT_FALSE(item->dateText->text.empty());
  }
  // The rows show the transaction ids that were sent, not the deposit ids the server returned,
  // which serve only for the operator's commands.
  EXPECT_EQ(ids, (std::vector<std::string>{"TXN-C3", "TXN-B2", "TXN-A1"}));
  EXPECT_EQ(amounts, (std::vector<std::string>{"PKR500", "PKR250", "PKR100"}));
  EXPECT_EQ(statuses[1], "Approved");
  // Laid out top to bottom in that order.
  EXPECT_GT(rows[0]->transform().localPosition.y, rows[1]->transform().localPosition.y);
  EXPECT_GT(rows[1]->transform().localPosition.y, rows[2]->transform().localPosition.y);
  // Shown again: asked again and rebuilt, not added to.
  menu()->SwitchScreen(16);
  menu()->SwitchScreen(17);
  // Counting rows would prove nothing here, since three are already there from the first visit.
  // The second log entry shows that a new answer has come.
  ASSERT_TRUE(RunUntil([&] { return log.Count("Response in Deposit History is ") >= 2; }));
  Frame();
  EXPECT_EQ(Rows(17).size(), 3u);
}

TEST_F(HistoryAndLeaderboardTest, WithdrawalAndGameColoursAndUnreadableAnswers) {
  Frame();
  HistoryController& withdrawals = Screen(16);
  // The answer is handed straight to the controller, so the statuses can be chosen freely without
  // the server. The last entry has no method and no date and gives its amount as a number instead
  // of text; it must still become a row.
  withdrawals.OnAnswer(net::Json::parse(R"({"responseData":[
      {"transaction_id":"WDR-1","amount":"300","payment_method":"JazzCash","status":"Pending","created_at":"2025-01-08 12:00:00"},
      {"transaction_id":"WDR-2","amount":"400","payment_method":"Bank Transfer","status":"REJECTED","created_at":"2025-01-09 12:00:00"},
      {"transaction_id":"WDR-3","amount":"500","payment_method":"EasyPaisa","status":"Approved","created_at":"2025-01-10 12:00:00"},
      {"transaction_id":"WDR-4","amount":600,"status":"failed"}]})"));
  Frame();
  struct Want {
    const char* method;
    const char* amount;
    engine::Color colour;
  };
  const wallet::StatusColours& k = wallet::Colours();
  // The rows are expected in the reverse of the answer's order, so WDR-4 comes first, with an
  // empty method name. REJECTED and failed are both red, which shows that letter case does not
  // matter for withdrawals.
  const std::vector<Want> want = {{"", "PKR 600", k.red}, {"EasyPaisa", "PKR 500", k.green},
                                  {"Bank Transfer", "PKR 400", k.red}, {"JazzCash", "PKR 300", k.yellow}};
  std::vector<GameObject*> rows = Rows(16);
  ASSERT_EQ(rows.size(), want.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    auto* item = rows[i]->GetComponent<WithdrawHistoryItem>();
    SCOPED_TRACE(want[i].amount);
    EXPECT_EQ(item->methodNameText->text, want[i].method);
    EXPECT_EQ(item->amountText->text, want[i].amount);
    EXPECT_EQ(item->statusText->color, want[i].colour);
    EXPECT_EQ(item->amountText->color, want[i].colour);
  }
  // An answer that is not the expected object leaves the list as it was; an empty list empties it.
  withdrawals.OnAnswer(net::Json::parse(R"({"responseData":"none"})"));
  withdrawals.OnAnswer(net::Json::parse(R"([1,2])"));
  Frame();
  EXPECT_EQ(Rows(16).size(), 4u);
  EXPECT_TRUE(log.Contains("RES_GET_WITHDRAW_HISTORY unreadable"));
  withdrawals.OnAnswer(net::Json::parse(R"({"responseData":[]})"));
  Frame();
  EXPECT_TRUE(Rows(16).empty());
  EXPECT_TRUE(withdrawals.empty->gameObject()->activeSelf());

  HistoryController& games = Screen(18);
  games.OnAnswer(net::Json::parse(R"({"responseData":[
      {"seat_limit":"4","stake_money":"50","game_status":"Win","win_money":"170","playing_time":"2025-01-08 12:00:00"},
      {"seat_limit":"2","stake_money":"20","game_status":"Lose","win_money":"0","playing_time":"2025-01-09 12:00:00"},
      {"seat_limit":"2","stake_money":"20","game_status":"Draw","win_money":"0","playing_time":"2025-01-10 12:00:00"}]})"));
  Frame();
  rows = Rows(18);
  ASSERT_EQ(rows.size(), 3u);
  // Reversed again, so the last row is the first entry of the answer, the won game. Its stake is
  // shown as money paid, with a minus sign, and the winnings as the bare number.
  auto* last = rows[2]->GetComponent<GameHistoryItem>();
  EXPECT_EQ(last->playerNumberText->text, "4Player");
  EXPECT_EQ(last->entryText->text, "-PKR 50");
  EXPECT_EQ(last->winAmountText->text, "170");
  EXPECT_EQ(last->winAmountText->color, k.green);
  EXPECT_EQ(last->statusText->color, k.green);
  EXPECT_EQ(last->dateText->text, "2025-01-08 12:00:00");
  // These are the draw and the lost game. A draw has no colour of its own and is red like a loss.
  for (int i : {0, 1}) {
    auto* item = rows[i]->GetComponent<GameHistoryItem>();
    EXPECT_EQ(item->statusText->color, k.red) << item->statusText->text;
    EXPECT_EQ(item->winAmountText->color, k.red);
  }
  // The colour rules, case by case.
  EXPECT_EQ(wallet::DepositStatusColour("approved"), k.red) << "only exactly Approved is green";
  // Withdrawal statuses are compared without regard to case, unlike the deposit check above and
  // the game check below, where "approved" and "win" do not match and turn red. An empty
  // withdrawal status is yellow, as a pending one is.
  EXPECT_EQ(wallet::WithdrawStatusColour("APPROVED"), k.green);
  EXPECT_EQ(wallet::WithdrawStatusColour("Failed"), k.red);
  EXPECT_EQ(wallet::WithdrawStatusColour(""), k.yellow);
  EXPECT_EQ(wallet::GameStatusColour("win"), k.red);
}

TEST_F(HistoryAndLeaderboardTest, TheLeaderboardFillsItsThreeFixedRowsThenNewOnes) {
  Frame();
  auto& board = *menu()->allScreens[6]->GetComponent<LeaderBoardController>();
  // Five entries split in two: A, B and C go into the fixed rows, and D and E become new rows in
  // the container, with the ranks carrying on at 4 and 5.
  board.OnAnswer(net::Json::parse(R"({"leaderboardData":[
      {"photo":"","username":"A","points":"900"},{"photo":"","username":"B","points":"800"},
      {"photo":"","username":"C","points":"700"},{"photo":"","username":"D","points":"600"},
      {"photo":"","username":"E","points":"500"}]})"));
  Frame();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(board.topItems[i]->rankText->text, std::to_string(i + 1));
    EXPECT_TRUE(board.topItems[i]->gameObject()->activeSelf());
  }
  EXPECT_EQ(board.topItems[0]->userNameText->text, "A");
  EXPECT_EQ(board.topItems[0]->amountText->text, "PKR900");
  std::vector<std::string> ranks;
  for (GameObject* row : board.container->children())
    if (row->activeSelf()) ranks.push_back(row->GetComponent<LeaderboardItem>()->rankText->text + " " +
                                           row->GetComponent<LeaderboardItem>()->userNameText->text);
  EXPECT_EQ(ranks, (std::vector<std::string>{"4 D", "5 E"}));
  // As JSON text too; fewer than three entries hide the fixed rows left over.
  board.OnAnswer(net::Json::parse(R"({"leaderboardData":"[{\"photo\":\"\",\"username\":\"Z\",\"points\":\"5\"}]"})"));
  Frame();
  EXPECT_EQ(board.topItems[0]->userNameText->text, "Z");
  EXPECT_FALSE(board.topItems[1]->gameObject()->activeSelf());
  int further = 0;
  // activeSelf() adds 1 for each row still switched on, so the sum is their number.
  for (GameObject* row : board.container->children()) further += row->activeSelf();
  EXPECT_EQ(further, 0);
}

TEST_F(HistoryAndLeaderboardTest, TheServersLeaderboardAndAPictureDownloadedOnceThroughTheCache) {
  ASSERT_TRUE(SignUp("03003330002", "Mehr"));
  // The player's avatar, uploaded: its address is what the downloader fetches.
  const std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(12, 9, 250, 100, 0));
  std::optional<net::Json> up = AskServer(
      "UPLOAD_USER_PHOTO", JsonRequest().Add("userid", gm->UserID).Add("photo_data", engine::Base64Encode(png)).json(),
      "UPLOAD_USER_PHOTO_RESULT");
  ASSERT_TRUE(up && up->contains("photo_url")) << (up ? up->dump() : "no answer");
  const std::string url = (*up)["photo_url"];
  // The cache is shared by the whole process, so other tests may have left pictures in it. It is
  // emptied and the download count noted, and the later check compares against that count instead
  // of against zero.
  ImageCache::Shared().Clear();
  const int before = ImageCache::Shared().downloads;

  GameObject* a = GameObject::Create("PictureA", camera);
  auto* textureA = a->AddComponent<engine::Texture>();
  auto* first = a->AddComponent<ImageDownload>();
  // The wait is not counted from the moment the address is set. The picture first lives 0.2 s
  // without one, then a frame passes with no fetch, and a further 0.1 s takes it past 0.25 s and
  // starts the fetch.
  Step(0.2f);
  first->url = url;
  Frame();
  EXPECT_FALSE(first->fetching()) << "not before 0.25 s";
  Step(0.1f);
  EXPECT_TRUE(first->fetching());
  ASSERT_TRUE(RunUntil([&] { return first->downloaded() != nullptr; }));
  // The uploaded avatar was 12 by 9, so a width of 12 shows that the picture arrived at its own
  // size. The check after it shows that the widget took that size over.
  EXPECT_EQ(textureA->image->width, 12);
  EXPECT_EQ(textureA->width, 12) << "pixel perfect";
  // A second picture of the same address comes from the cache: no second download.
  GameObject* b = GameObject::Create("PictureB", camera);
  auto* textureB = b->AddComponent<engine::Texture>();
  auto* second = b->AddComponent<ImageDownload>();
  second->url = url;
  // With this off the picture is shown without resizing the widget, so its width stays at the 0 it
  // began with.
  second->pixelPerfect = false;
  Step(0.3f);
  EXPECT_TRUE(second->downloaded());
  // Compares the image pointers, so both widgets must share the one cached picture and not hold
  // equal copies.
  EXPECT_EQ(textureB->image, textureA->image);
  EXPECT_EQ(textureB->width, 0) << "kept its size";
  EXPECT_EQ(ImageCache::Shared().downloads, before + 1);
  // A failed download changes nothing and is not kept.
  GameObject* c = GameObject::Create("PictureC", camera);
  auto* textureC = c->AddComponent<engine::Texture>();
  auto* broken = c->AddComponent<ImageDownload>();
  // Only the last part of the address is replaced, so the request still reaches the running server
  // and fails because the picture does not exist, not because there is no host.
  broken->url = url.substr(0, url.rfind('/')) + "/no-such-picture.png";
  Step(0.3f);
  ASSERT_TRUE(RunUntil([&] { return log.Contains("Error downloading image"); }));
  EXPECT_FALSE(textureC->image);
  // A failure must leave no entry behind, or a later picture with this address would find a
  // useless one in the cache.
  EXPECT_FALSE(ImageCache::Shared().Find(broken->url));

  // The server's leaderboard: nobody has won a prize on this fresh server.
  menu()->SwitchScreen(6);
  // The log line marks the arrival of the answer. Checking the empty notice sooner could look at
  // the screen before the server had been heard.
  ASSERT_TRUE(RunUntil([&] { return log.Contains("Leaderboard data is "); }));
  Frame();
  auto& board = *menu()->allScreens[6]->GetComponent<LeaderBoardController>();
  EXPECT_TRUE(board.empty->gameObject()->activeSelf());
}

}  // namespace
}  // namespace wallet_test
