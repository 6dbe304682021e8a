// The wallet's pure rules: order ids, amounts as typed, figures and dates as shown, the tolerant
// reading of answers and the screenshot checks by content.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "engine/Image.h"
#include "wallet/TransactionItem.h"
#include "wallet/WalletText.h"

// Checks the wallet's text and number helpers by direct calls, with no server, socket or frames.
// Fixed inputs are compared with exact results, and where the clock or time zone may matter only
// the shape is matched. The picture checks use real encoded images made in memory.
TEST(WalletText, OrderIdsHaveTheirPrefixSecondsAndThreeDigits) {
  EXPECT_EQ(FormatOrderId("DEP", 1767225600, 7), "DEP-1767225600-007");
  EXPECT_EQ(FormatOrderId("WDR", 1767225600, 42), "WDR-1767225600-042");
  EXPECT_EQ(FormatOrderId("DEP", 1767225600, 999), "DEP-1767225600-999");
  EXPECT_TRUE(std::regex_match(MakeOrderId("DEP"), std::regex(R"(DEP-\d{10}-\d{3})")));
}

TEST(WalletText, OnlyPlainWholeAmountsRead) {
  // An empty amount means the text was refused, which keeps it apart from a typed zero.
  struct Case {
    const char* text;
    std::optional<int> amount;
  };
  // Zero is read as a number, so any minimum is for the caller to apply. 9999999999 has only
  // digits but exceeds a 32-bit int, whose largest value is 2147483647.
  for (const Case& c : std::vector<Case>{{"20", 20}, {"10000", 10000}, {"0", 0}, {"", std::nullopt},
                                         {"-20", std::nullopt}, {"50.5", std::nullopt}, {"20.123", std::nullopt},
                                         {"1,000", std::nullopt}, {"1e3", std::nullopt}, {" 20", std::nullopt},
                                         {"9999999999", std::nullopt}})
    EXPECT_EQ(WholeAmount(c.text), c.amount) << c.text;
}

TEST(WalletText, FiguresAndDatesAsShown) {
  EXPECT_EQ(WithThousands(1500), "1,500");
  EXPECT_EQ(WithThousands(999), "999");
  EXPECT_EQ(WithThousands(1234567), "1,234,567");
  EXPECT_EQ(WithThousands(0), "0");
  // The argument is in milliseconds. Only the pattern is matched, so the test does not depend on
  // the day or hour shown.
  EXPECT_TRUE(std::regex_match(SuccessDateText(1767225600000), std::regex(R"(\d\d [A-Z][a-z]{2} \d{4}, \d\d:\d\d (AM|PM))")));
  EXPECT_EQ(BalanceText(12.5f), "12.5");
  EXPECT_EQ(BalanceText(100.0f), "100");
}

TEST(WalletText, ResultsAreReadTolerantly) {
  EXPECT_TRUE(IsSuccessAnswer(net::Json{{"status", "TRUE"}}));
  EXPECT_TRUE(IsSuccessAnswer(net::Json{{"result", "\"success\""}}));
  EXPECT_TRUE(IsSuccessAnswer(net::Json{{"result", 1}}));
  EXPECT_TRUE(IsSuccessAnswer(net::Json{{"status", true}}));
  // When both fields are present, result outweighs status: "0" fails despite "success".
  EXPECT_FALSE(IsSuccessAnswer(net::Json{{"result", "0"}, {"status", "success"}}));
  EXPECT_FALSE(IsSuccessAnswer(net::Json{{"result", "failed"}}));
  EXPECT_FALSE(IsSuccessAnswer(net::Json::object()));
  EXPECT_EQ(AnswerMessage(net::Json{{"data", {{"message", "Too late"}}}}), "Too late");
  // A message of blanks counts as none.
  EXPECT_EQ(AnswerMessage(net::Json{{"message", "  "}}), "");
  EXPECT_EQ(UploadedAddress(net::Json{{"data", {{"photo_url", "/files/a.png"}}}}), "/files/a.png");
  // A blank address is passed over and the next field is tried.
  EXPECT_EQ(UploadedAddress(net::Json{{"imageURL", " "}, {"url", "/files/b.jpg"}}), "/files/b.jpg");
  EXPECT_EQ(UploadedAddress(net::Json{{"message", "no"}}), "");
}

TEST(WalletText, LogCopiesCutPictures) {
  net::Json p{{"userid", "1"}, {"photo_data", std::string(200, 'A')}};
  const std::string logged = PayloadForLog(p);
  // The cut text holds 80 characters followed by the full length. The next check, for 81 in a row,
  // rules out a longer copy.
  EXPECT_NE(logged.find(std::string(80, 'A') + "... (200 chars)"), std::string::npos);
  EXPECT_EQ(logged.find(std::string(81, 'A')), std::string::npos);
}

TEST(WalletText, ScreenshotsAreCheckedByContent) {
  std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(4, 4, 200, 100, 50));
  EXPECT_EQ(ScreenshotProblem(png), "");
  EXPECT_EQ(ScreenshotProblem({}), "Unable to load selected image.");
  // The text mentions a .png name, but the check goes by the bytes.
  const std::string text = "this is a text file named shot.png";
  EXPECT_EQ(ScreenshotProblem(std::vector<uint8_t>(text.begin(), text.end())), "Please choose a PNG or JPEG picture.");
  std::vector<uint8_t> big = png;
  // One byte over the limit. The data still begins as a real PNG, so the size is what gets it
  // refused.
  big.resize(kMaxScreenshotBytes + 1, 0);
  EXPECT_EQ(ScreenshotProblem(big), "Image must be 5MB or less.");
}

TEST(WalletText, RowsSortByTheirDateKey) {
  // A month counts 100 times its number, and names are case-sensitive: "mar" gives 0.
  EXPECT_EQ(TransactionItem::returnMonthNUmber("Mar"), 300);
  EXPECT_EQ(TransactionItem::returnMonthNUmber("mar"), 0);
  TransactionItem row;
  row.GetDate(8, "Jan", 2021, 720);
  // The key is a base for the year, less the day, less the month value: 80000 - 8 - 100 = 79892.
  // The 720 passed in does not enter it.
  EXPECT_EQ(row.Dates, 80000 - 8 - 100);
  row.GetDate(8, "Jan", 2022, 720);
  EXPECT_EQ(row.Dates, 30000 - 8 - 100);
  row.GetDate(31, "Dec", 2026, 0);
  // 2026 is its own base, giving 2026 - 31 - 1200 = 795. Of the three keys here, the later the
  // date, the smaller the key.
  EXPECT_EQ(row.Dates, 2026 - 31 - 1200);
}
