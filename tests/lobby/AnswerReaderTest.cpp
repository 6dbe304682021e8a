// AnswerReader: the client's reading rules, the first problem kept, ok() checked once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "lobby/kit/AnswerReader.h"

namespace {

// Checks how AnswerReader turns the fields of a JSON answer into typed values and how it carries a
// failure. After a problem, reads give empty text or 0 instead of stopping the caller, so a
// reading function can take its fields in a row and check ok() once at the end. The table gives
// each case its own reader, the next test makes several reads on one reader, and the last passes
// whole reading functions to ReadAnswer, which returns a record or nullopt.
TEST(AnswerReader, ReadsEachKindOfFieldByTheClientsRules) {
  struct Case {
    const char* what;
    net::Json answer;
    // Every kind of read is turned into text, so that one table can hold and compare them all.
    std::function<std::string(kit::AnswerReader&)> read;
    std::string value;  // what was read; empty when it fails
    std::string error;  // the start of the problem; empty when it reads
  };
  auto text = [](kit::AnswerReader& r) { return r.Text("v"); };
  auto loose = [](kit::AnswerReader& r) { return r.Loose("v"); };
  auto integer = [](kit::AnswerReader& r) { return std::to_string(r.Int("v")); };
  auto number = [](kit::AnswerReader& r) {
    char out[32];
    // %g drops trailing zeros, so 12.5 prints as "12.5", where std::to_string would give
    // "12.500000".
    std::snprintf(out, sizeof out, "%g", r.Float("v"));
    return std::string(out);
  };
  auto optional = [](kit::AnswerReader& r) { return r.Optional("v", "none"); };
  auto list = [](kit::AnswerReader& r) { return std::to_string(r.List("v").size()); };
  const std::vector<Case> cases = {
      {"text", {{"v", "abc"}}, text, "abc", ""},
      {"text refuses a bare number", {{"v", 5}}, text, "", "v: "},
      {"text needs the key", {{"w", "abc"}}, text, "", "v: "},
      {"loose takes a bare number", {{"v", 5}}, loose, "5", ""},
      {"loose takes text", {{"v", "12.5"}}, loose, "12.5", ""},
      {"loose needs the key", net::Json::object(), loose, "", "v: "},
      {"a whole number as text", {{"v", "12"}}, integer, "12", ""},
      {"a whole number bare", {{"v", 12}}, integer, "12", ""},
      {"no fraction in a whole number", {{"v", "1.5"}}, integer, "", "v: \"1.5\" is not a whole number"},
      {"no empty whole number", {{"v", ""}}, integer, "", "v: "},
      {"a decimal as text", {{"v", "12.5"}}, number, "12.5", ""},
      {"a decimal bare", {{"v", 0.25}}, number, "0.25", ""},
      {"no word for a decimal", {{"v", "abc"}}, number, "", "v: \"abc\" is not a number"},
      {"no infinity", {{"v", "inf"}}, number, "", "v: "},
      {"an absent optional", net::Json::object(), optional, "none", ""},
      {"a present optional", {{"v", "x"}}, optional, "x", ""},
      {"a list", {{"v", net::Json::array({1, 2, 3})}}, list, "3", ""},
      {"a list that is not one", {{"v", "1,2"}}, list, "0", "v: not a list"},
      {"an answer that is no object", net::Json::array({1}), loose, "", "the answer is not an object"},
  };
  for (const Case& c : cases) {
    // A reader keeps its first problem, so sharing one between cases would make every case after a
    // failure fail too.
    kit::AnswerReader r(c.answer);
    const std::string value = c.read(r);
    EXPECT_EQ(r.ok(), c.error.empty()) << c.what << ": " << r.error();
    // The value is compared only for reads that should succeed; the "0" of the refused list is not
    // checked. For the others, rfind from position 0 is a starts-with test, so "v: " accepts any
    // problem reported for that key.
    if (c.error.empty()) EXPECT_EQ(value, c.value) << c.what;
    else EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << c.what << ": " << r.error();
  }
}

TEST(AnswerReader, KeepsTheFirstProblemAndReadsEmptyAfterIt) {
  const net::Json answer{{"a", "x"}, {"n", "abc"}, {"b", "y"}};
  kit::AnswerReader r(answer);
  EXPECT_EQ(r.Text("a"), "x");
  EXPECT_EQ(r.Int("n"), 0);
  EXPECT_EQ(r.Text("missing"), "");
  // "b" is present and is text, so only the earlier failure on "n" can make this read empty.
  EXPECT_EQ(r.Text("b"), "") << "nothing is read after a problem";
  r.Fail("later problem");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind("n: ", 0), 0u) << r.error();
}

struct ProbeLogin {
  std::string userid;
  int level = 0;
};
ProbeLogin ReadProbeLogin(kit::AnswerReader& r) {
  ProbeLogin a;
  a.userid = r.Text("userid");
  a.level = r.Int("level");
  // The range is judged only once both fields have been read; after a failed read, level is just
  // the 0 that stands in for it.
  if (r.ok() && a.level < 0) r.Fail("level below zero");
  return a;
}

TEST(AnswerReader, ReadAnswerGivesTheRecordOrNulloptWithALogLine) {
  engine::LogCapture log;
  auto good = kit::ReadAnswer("GET_PROBE_RESULT", net::Json{{"userid", "7"}, {"level", "3"}}, ReadProbeLogin);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->userid, "7");
  EXPECT_EQ(good->level, 3);
  EXPECT_FALSE(kit::ReadAnswer("GET_PROBE_RESULT", net::Json{{"userid", 7}, {"level", "3"}}, ReadProbeLogin));
  EXPECT_TRUE(log.Contains("[NET] GET_PROBE_RESULT answer unreadable: userid"));
  // "-1" is a readable whole number, so this answer is refused by ReadProbeLogin's own Fail call
  // and not by the reader's rules.
  EXPECT_FALSE(kit::ReadAnswer("GET_PROBE_RESULT", net::Json{{"userid", "7"}, {"level", "-1"}}, ReadProbeLogin));
  EXPECT_TRUE(log.Contains("level below zero"));
  auto result = kit::ReadAnswer("X", net::Json{{"result", "success"}}, kit::ReadResultAnswer);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->success());
  // The answer has no message, which is accepted and read as empty text; AskTest shows that a
  // missing result is not.
  EXPECT_EQ(result->message, "");
}

}  // namespace
