// A lobby table's prize details and prize pool, from the table's own fields.
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "lobby/TableDetailsPopUp.h"

namespace {

// Checks how a table's text fields become prize details and a prize pool, first through the plain
// functions DetailsOf and PrizePoolOf, then through the built popup that shows them. TableFacts is
// filled by position, so the order of the strings matters. With four seats the win amount is the
// sum of the three prizes: 300 + 150 + 50 gives "500".
TEST(TableDetails, TwoAndFourSeats) {
  const TableFacts two{"2", "10", "18", "18", "0", "0", "0"};
  const TableDetails d2 = DetailsOf(two);
  EXPECT_EQ(d2.heading, "1 Vs 1");
  EXPECT_EQ(d2.entryAmount, "10");
  EXPECT_EQ(d2.winAmount, "18");
  EXPECT_EQ(d2.firstPrize, "18");
  EXPECT_EQ(d2.secondPrize, "0");
  EXPECT_EQ(d2.thirdPrize, "0");
  const TableFacts four{"4", "100", "300", "0", "300", "150", "50"};
  const TableDetails d4 = DetailsOf(four);
  EXPECT_EQ(d4.heading, "1 Vs 3");
  EXPECT_EQ(d4.winAmount, "500");
  EXPECT_EQ(d4.thirdPrize, "50");
  // The sum 40 + 20.5 + x comes out as "60": the fraction is dropped and the unreadable prize adds
  // nothing.
  EXPECT_EQ(DetailsOf({"4", "20", "40", "0", "40", "20.5", "x"}).winAmount, "60") << "an unreadable prize counts 0";
}

TEST(TablePrizePool, RowsByTheSeatCount) {
  const PrizePool two = PrizePoolOf({"2", "10", "18", "18", "0", "0", "0"});
  EXPECT_TRUE(two.rows);
  EXPECT_EQ(two.firstEntry, "PKR 10");
  EXPECT_EQ(two.firstWins, "PKR 18");
  EXPECT_EQ(two.secondEntry, "PKR 0");
  EXPECT_EQ(two.secondWins, "PKR 0");
  const PrizePool four = PrizePoolOf({"4", "20", "40", "0", "40", "20", "10"});
  EXPECT_EQ(four.secondEntry, "PKR 20");
  EXPECT_EQ(four.secondWins, "PKR 20");
  // Three seats give no rows, even though an entry amount is present.
  EXPECT_FALSE(PrizePoolOf({"3", "20", "", "", "", "", ""}).rows);
}

class TableDetailsTest : public MenuTest {};

TEST_F(TableDetailsTest, ThePopupsShowWhatTheTableSays) {
  BuildMenu();
  engine::Handle<TableDetailsPopUp> popup = TableDetailsPopUp::Build(menu());
  Frame();
  ASSERT_EQ(TableDetailsPopUp::Find(), popup.get());
  popup->Show({"4", "100", "300", "0", "300", "150", "50"});
  Frame();
  EXPECT_TRUE(On(popup->mainPanel));
  EXPECT_EQ(popup->heading->text, "1 Vs 3");
  EXPECT_EQ(popup->winAmount->text, "500");
  // The three-seat table goes first to hide the rows; the two-seat call after it must show them
  // again on the same popup.
  popup->ShowPrizePool({"3", "20", "", "", "", "", ""});
  EXPECT_TRUE(On(popup->prizePoolPanel));
  EXPECT_FALSE(popup->prizes->activeSelf());
  popup->ShowPrizePool({"2", "10", "18", "18", "0", "0", "0"});
  EXPECT_TRUE(popup->prizes->activeSelf());
  EXPECT_EQ(popup->firstWins->text, "PKR 18");
}

}  // namespace
