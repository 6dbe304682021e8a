// Match settings from the config file: every key overrides its default, and unsound values
// are refused with the key named.
#include <gtest/gtest.h>

#include "server/match/MatchSettings.h"
#include "server/match/Prizes.h"

namespace server::match {
namespace {

// Each value is chosen so that its conversion shows: times are given in seconds and kept in
// milliseconds, so 0.5 becomes 500, and money is given in rupees and kept in paisa, so 2.5 becomes
// 250.
TEST(MatchSettingsTest, KeysOverrideTheDefaults) {
  net::Json json = net::Json::parse(R"({
    "turn_seconds": 0.5, "reconnect_seconds": 3, "commission": 20, "emoji_prices": [1, 2.5],
    "tables": [{"id": 9, "title": "Fast", "seats": 4, "winners": 2, "entry": 25, "prizes": [50, 30, 0],
                "interval_seconds": 60, "mode": "quick"}],
    "jackpots": [{"id": 4, "entry": 50, "games": 3, "members": 4}]
  })");
  Result<MatchSettings> s = ParseMatchSettings(json);
  ASSERT_TRUE(s) << s.reason();
  EXPECT_EQ(s->timings.turnMs, 500);
  EXPECT_EQ(s->timings.reconnectMs, 3000);
  // The JSON leaves this timing out, so it must still equal the default; setting one timing must
  // not clear its neighbours.
  EXPECT_EQ(s->timings.timerUpdateMs, DefaultMatchSettings().timings.timerUpdateMs);
  EXPECT_EQ(s->commission, 20);
  EXPECT_EQ(s->emojiPrices, (std::vector<Paisa>{100, 250}));
  ASSERT_EQ(s->tables.size(), 1u);
  EXPECT_EQ(s->tables[0].mode, rules::GameMode::quick);
  EXPECT_EQ(s->tables[0].prizes[1], 3000);
  EXPECT_EQ(s->jackpots[0].maxMembers, 4);
}

TEST(MatchSettingsTest, UnsoundSettingsAreRefusedNamingTheKey) {
  // Each pair is a config text and a fragment that the refusal's reason must contain. An emoji
  // price of 1.005 rupees is 100.5 paisa, which is no whole number of paisa. Two seats at 10 pay
  // in 20, so a prize of 25 exceeds the pool while the 18 used in the other table cases fits.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"turn_secs": 5})", "turn_secs"},
      {R"({"turn_seconds": 0})", "turn_seconds"},
      {R"({"commission": 120})", "commission"},
      {R"({"emoji_prices": [1.005]})", "emoji_prices[0]"},
      {R"({"tables": [{"id": 1, "seats": 3, "entry": 10, "prizes": [18]}]})", "seats"},
      {R"({"tables": [{"id": 1, "seats": 2, "entry": 10, "prizes": [25]}]})", "exceed"},
      {R"({"tables": [{"id": 1, "seats": 2, "entry": 10.5, "prizes": [18]}]})", "whole rupees"},
      {R"({"tables": [{"id": 1, "seats": 2, "entry": 10, "prizes": [18], "colour": "red"}]})", "tables[0].colour"},
      {R"({"jackpots": [{"id": 1, "entry": 10}, {"id": 1, "entry": 20}]})", "used twice"},
  };
  for (const auto& [text, named] : cases) {
    Result<MatchSettings> s = ParseMatchSettings(net::Json::parse(text));
    ASSERT_FALSE(s) << text;
    EXPECT_NE(s.reason().find(named), std::string::npos) << text << " -> " << s.reason();
  }
}

TEST(PrizesTest, PrivateRoomsTablesAndJackpotsPayNoMoreThanTheirSeatsPaidIn) {
  // Two seats at 1000 paisa pay in 2000, and 10 percent commission leaves 1800 for one winner.
  // Four seats pay in 4000, of which 2000 and 1200 are paid out, within the 3600 left after
  // commission.
  EXPECT_EQ(PrivatePrizes(10 * 100, 2, 10), (std::vector<Paisa>{1800}));
  EXPECT_EQ(PrivatePrizes(10 * 100, 4, 10), (std::vector<Paisa>{2000, 1200}));
  EXPECT_EQ(PrivatePrizes(15 * 100, 4, 10), (std::vector<Paisa>{3000, 1800}));
  EXPECT_EQ(JackpotPrize(20 * 100, 5, 10), 9000);
  TableConfig table;
  table.seats = 4;
  table.entry = 2000;
  table.prizes = {7200, 0, 0};
  EXPECT_EQ(TablePrizes(table, 4), (std::vector<Paisa>{7200, 0, 0}));
  // The configured prize is for a full table and shrinks with the seats taken: 7200 * 3 / 4 =
  // 5400, and 7200 * 2 / 4 = 3600. With two players the list also shortens to two places.
  EXPECT_EQ(TablePrizes(table, 3), (std::vector<Paisa>{5400, 0, 0}));
  EXPECT_EQ(TablePrizes(table, 2), (std::vector<Paisa>{3600, 0}));
}

}  // namespace
}  // namespace server::match
