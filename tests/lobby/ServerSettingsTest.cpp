// The three settings blocks read into the app state: each key's reading rule, defaults, a stop at
// a missing key, the payment accounts' present-only keys and the withdrawal controls.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "appstate/GameManager.h"
#include "lobby/ServerSettings.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

// Checks the settings::Apply functions by feeding them JSON replies and reading back the
// GameManager fields they fill. GameSettings() returns a complete, acceptable reply by value, so a
// test can erase or overwrite keys in its own copy and tie the outcome to that one change. The
// fixture gives each test a new GameManager in a freshly reset engine. Tests preset fields to
// values the reply does not hold, which makes both a write and a missing write visible.
net::Json GameSettings() {
  return net::Json{{"result", "success"},    {"commission", "10"},       {"min_withdraw", "100"},
                   {"max_withdraw", "10000"}, {"refer_bonus", "10"},     {"signup_bonus", "50"},
                   {"whatsapp", "w"},         {"telegram", "t"},         {"instagram", "i"},
                   {"linkedin", "l"},         {"pinterest", "p"},        {"github", "g"},
                   {"primarycontact", "111"}, {"secondrycontact", "222"}, {"primarymail", "a@b.c"},
                   {"support_mail", "s@b.c"}, {"facebook", "f"},         {"youtube", "y"},
                   {"twitter", "tw"},         {"bot_status", "1"},       {"botmode", "easy"},
                   {"killpoint", "10"},       {"homepoint", "20"},       {"appversion", "3"},
                   {"website_url", "http://site"}, {"fivemingame", "300"}, {"classictime", "480"},
                   {"privatetime", "900"},    {"maintainance_mode", "0"}, {"withdrawal_method", "1"},
                   {"website_name", "Ludo"}};
}

class ServerSettingsTest : public ScreenTest {
 protected:
  void SetUp() override {
    // The base SetUp must come first: it resets the engine and makes the camera, and the
    // GameManager has to be created in that fresh engine.
    ScreenTest::SetUp();
    gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
  }
  // Not owned here: the fixture never deletes it and only uses it between SetUp and the engine
  // reset in TearDown.
  GameManager* gm = nullptr;
};

TEST_F(ServerSettingsTest, GameSettingsFillEveryFieldAndDefaultsApplyToAbsentKeys) {
  net::Json s = GameSettings();
  // These two keys may be absent without failing the block, and their defaults differ: appversion
  // falls back to 0, withdrawal_method to 1.
  s.erase("appversion");
  s.erase("withdrawal_method");
  s["killpoint"] = 15;  // a bare number reads as its text
  ASSERT_TRUE(settings::ApplyGameSettings(*gm, s));
  EXPECT_EQ(gm->Commission, 10);
  EXPECT_EQ(gm->MaxWithdraw, 10000);
  EXPECT_EQ(gm->SignupBonus, 50);
  EXPECT_EQ(gm->Phonenumber, "111");
  EXPECT_EQ(gm->Perimarymail, "a@b.c");
  EXPECT_EQ(gm->Supportmail, "s@b.c");
  EXPECT_EQ(gm->FacebookLink, "f");
  EXPECT_EQ(gm->EnableBot, 1);
  EXPECT_EQ(gm->Botmode, "easy");
  EXPECT_EQ(gm->KillPoint, 15);
  EXPECT_EQ(gm->AppVersion, 0) << "absent: 0";
  EXPECT_EQ(gm->WebsiteURL, "http://site") << "stored without its quotes";
  EXPECT_EQ(gm->withdrawalMethod, 1) << "absent: withdrawals shown";
  EXPECT_EQ(gm->Websitename, "Ludo");
  EXPECT_EQ(settings::OfferText(gm->SignupBonus), "Signup & Get PKR 50 Free Bonus");
}

TEST_F(ServerSettingsTest, AMissingOrUnreadableKeyStopsThereAndKeepsTheKeysBeforeIt) {
  struct Case {
    const char* key;
    net::Json value;  // null: removed
  };
  // The number must be whole: "10.5" is refused just like "ten", not cut down to 10.
  for (const Case& c : {Case{"telegram", nullptr}, Case{"killpoint", nullptr}, Case{"killpoint", "ten"},
                        Case{"killpoint", "10.5"}}) {
    // Presets differ from the reply (commission 10, withdrawal_method 1), so each check can tell a
    // written field from an untouched one. They are set again per case because all cases share one
    // gm.
    gm->Commission = 0;
    gm->Telegram = "old";
    gm->KillPoint = -1;
    gm->withdrawalMethod = 7;
    net::Json s = GameSettings();
    // A null value stands for a removed key, so no case here sends a JSON null.
    if (c.value.is_null()) s.erase(c.key);
    else s[c.key] = c.value;
    EXPECT_FALSE(settings::ApplyGameSettings(*gm, s)) << c.key;
    EXPECT_EQ(gm->Commission, 10) << "keys before it keep their new values";
    EXPECT_EQ(gm->withdrawalMethod, 7) << "keys after it keep their old state";
    if (std::string(c.key) == "killpoint") EXPECT_EQ(gm->KillPoint, -1);
    else EXPECT_EQ(gm->Telegram, "old");
    EXPECT_TRUE(log.Contains(std::string("stopped at \"") + c.key + "\""));
  }
  // The block is otherwise complete, so the result alone causes the refusal, and it must be
  // checked before the first key is stored.
  net::Json failed = GameSettings();
  failed["result"] = "failed";
  gm->Commission = 0;
  EXPECT_FALSE(settings::ApplyGameSettings(*gm, failed));
  EXPECT_EQ(gm->Commission, 0) << "a refusal changes nothing";
}

TEST_F(ServerSettingsTest, PaymentFlagsReadTrueOrOnInAnyCaseAndAbsentKeysKeepTheirValues) {
  struct Case {
    net::Json value;
    bool enabled;
  };
  for (const Case& c : {Case{true, true}, Case{"TRUE", true}, Case{"on", true}, Case{"On", true}, Case{"1", false},
                        Case{"yes", false}, Case{false, false}}) {
    // Starting from the opposite value proves that the call wrote the flag. For "yes" the flag
    // starts true and must end false, so an unrecognised word switches it off and is not skipped.
    gm->EasypaisaEnabled = !c.enabled;
    ASSERT_TRUE(settings::ApplyBankDetails(*gm, {{"result", "success"}, {"easypaisa_enabled", c.value}}));
    EXPECT_EQ(gm->EasypaisaEnabled, c.enabled) << c.value.dump();
  }
  gm->JazzcashTitle = "kept";
  gm->BankEnabled = true;
  // The reply leaves out the Jazzcash title, which must survive while bank_enabled goes from true
  // to false.
  ASSERT_TRUE(settings::ApplyBankDetails(*gm, {{"result", "success"}, {"bank_enabled", "false"}}));
  EXPECT_FALSE(gm->BankEnabled);
  EXPECT_EQ(gm->JazzcashTitle, "kept");
  // The flag is false from the call above, so the "true" in this refused reply would show if it
  // were applied.
  EXPECT_FALSE(settings::ApplyBankDetails(*gm, {{"result", "failed"}, {"bank_enabled", "true"}}));
  EXPECT_FALSE(gm->BankEnabled);
  EXPECT_TRUE(log.Contains("Bank details fetch failed."));
}

TEST_F(ServerSettingsTest, SupportLinksFillTheirOwnFields) {
  gm->FacebookLink = "game-block";
  ASSERT_TRUE(settings::ApplySupportLinks(*gm, {{"result", "success"}, {"facebook", "F"}, {"instagram", "I"},
                                                {"whatsapp", "W"}, {"youtube", "Y"}, {"website_url", "http://main"}}));
  EXPECT_EQ(gm->NewfacebookLink, "F");
  EXPECT_EQ(gm->NewwhatsappLink, "W");
  EXPECT_EQ(gm->Maindomain, "http://main");
  EXPECT_EQ(gm->FacebookLink, "game-block") << "the same key of the other block fills another field";
}

TEST_F(ServerSettingsTest, WithdrawalControlsFollowTheSettingInactiveOnesIncluded) {
  engine::GameObject* a = kit::MakeNode("Withdrawbtn", camera);
  engine::GameObject* holder = kit::MakeNode("Hidden", camera);
  engine::GameObject* b = kit::MakeNode("Withdrawbtn", holder);
  engine::GameObject* other = kit::MakeNode("Depositbtn", camera);
  // b now sits under an inactive parent. activeSelf() reads a node's own flag, so b can still be
  // checked while its parent is hidden.
  holder->SetActive(false);
  gm->withdrawalMethod = 0;
  settings::ApplyWithdrawalVisibility();
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_TRUE(other->activeSelf());
  // Switching back on matters as much: nodes that the first call made inactive must still be found
  // by the second.
  gm->withdrawalMethod = 1;
  settings::ApplyWithdrawalVisibility();
  EXPECT_TRUE(a->activeSelf());
  EXPECT_TRUE(b->activeSelf());
}

}  // namespace
