// The profile tab, the edit-profile screen, the my-profile popup and the identity check's state
// view in the whole menu, headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../lobby/MenuFixture.h"
#include "engine/Image.h"
#include "profile/AccountScreen.h"
#include "profile/EditProfileScreen.h"
#include "profile/ImagePicker.h"
#include "profile/KycStatusView.h"
#include "profile/MyProfileManager.h"
#include "profile/ProfileManager.h"
#include "profile/ProfileText.h"

namespace {

// Exercises the profile screens inside a headless menu by setting fields of the shared game state,
// advancing frames, tapping buttons and reading back label texts and messages. BuildAll constructs
// the four views once the splash is over, and the tests set the starting state before calling it.
// Later changes to the state show up in a frame or when a screen is shown again. Files written for
// the avatar checks are tracked by the fixture and removed at teardown. The remaining checks call
// the text helpers directly, without a menu.
class ProfileScreensTest : public MenuTest {
 protected:
  void BuildAll() {
    PastTheSplash();
    // Index 1 is the profile tab and index 14 the edit screen. The tests pass the same indices to
    // SwitchScreen.
    account = AccountScreen::Build(menu()->allScreens[1].get(), menu());
    edit = EditProfileScreen::Build(menu()->allScreens[14].get(), menu());
    mine = MyProfileManager::Build(menu());
    profile = ProfileManager::Build(menu());
    Frame();
  }
  // Writes a temporary file and remembers it for TearDown. The process id in the name keeps
  // parallel test runs from overwriting each other's files.
  std::filesystem::path File(const std::string& name, const std::string& bytes) {
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              ("ludo-profile-" + std::to_string(::getpid()) + "-" + name);
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before its path is returned. Binary mode keeps the bytes as given.
    std::ofstream(p, std::ios::binary) << bytes;
    files.push_back(p);
    return p;
  }
  void TearDown() override {
    for (const auto& p : files) std::filesystem::remove(p);
    MenuTest::TearDown();
  }

  BuiltAccount account;
  BuiltEditProfile edit;
  BuiltMyProfile mine;
  BuiltProfilePanel profile;
  std::vector<std::filesystem::path> files;
};

TEST_F(ProfileScreensTest, TheProfileTabShowsTheServersRecord) {
  gm->UserName = "Ayesha";
  gm->UserPhone = "3001234567";
  gm->Level = 4;
  // Pairs of played and won. The tab adds online and friend games: 12 + 3 = 15 played and 5 + 1 =
  // 6 won.
  gm->Online_Multiplayer = {12, 5};
  gm->Friend_Multiplayer = {3, 1};
  gm->TokensCaptued = {20, 9};
  gm->WonStreaks = {2, 4};
  BuildAll();
  menu()->SwitchScreen(1);
  Frame();
  EXPECT_EQ(account.UserName->text, "Ayesha");
  EXPECT_EQ(account.UserMobile->text, "+923001234567") << "the deployment's prefix, +92 by default";
  // Keyed by row label, so the order of rows does not matter. A missing row reads as an empty
  // string and fails its comparison.
  std::map<std::string, std::string> shown;
  for (const kit::BuiltListRow& row : account.statistics) shown[row.text->text] = row.value->text;
  EXPECT_EQ(shown["Level"], "4");
  EXPECT_EQ(shown["Games played"], "15");
  EXPECT_EQ(shown["Games won"], "6");
  EXPECT_EQ(shown["Pawns captured / lost"], "20 / 9");
  EXPECT_EQ(shown["Win streak / best"], "2 / 4");
  ASSERT_TRUE(Tap(account.editProfile));
  EXPECT_TRUE(On(menu()->allScreens[14]));
}

TEST_F(ProfileScreensTest, TheIdentityCheckStateView) {
  BuildAll();
  struct Case {
    const char* status;
    const char* text;
    bool enabled;
    const char* action;
  };
  // The status is text and may carry its own quotation marks, as in the third case, which must
  // still count as 2. Both "-1" and an empty status end up as NOT VERIFIED. Only states in which
  // the player can act enable the button.
  for (const Case& c : std::vector<Case>{{"1", "VERIFIED", false, "VERIFY NOW"},
                                         {"0", "PENDING", false, "VERIFY NOW"},
                                         {"\"2\"", "REJECTED", true, "GO TO KYC"},
                                         {"-1", "NOT VERIFIED", true, "VERIFY NOW"},
                                         {"", "NOT VERIFIED", true, "VERIFY NOW"}}) {
    SCOPED_TRACE(c.status);
    gm->KYCStatus = c.status;
    // Leaves the tab and comes back, so that the changed status is read by a fresh showing of the
    // view.
    menu()->SwitchScreen(0);
    Frame();
    menu()->SwitchScreen(1);
    Frame();
    EXPECT_EQ(account.kyc.status->text, c.text);
    EXPECT_EQ(account.kyc.action->isEnabled, c.enabled);
    // A disabled button is also dimmed, to 140/255, or about 0.55.
    EXPECT_FLOAT_EQ(account.kyc.action->alpha(), c.enabled ? 1.0f : 140.0f / 255.0f);
    EXPECT_EQ(account.kyc.action->gameObject()->child("Label")->GetComponent<engine::Label>()->text, c.action);
  }
}

TEST_F(ProfileScreensTest, ANameEditIsCheckedBeforeItIsSent) {
  gm->UserName = "Old name";
  BuildAll();
  menu()->SwitchScreen(14);
  Frame();
  // Showing the screen fills the field with the current name.
  EXPECT_EQ(edit.userNameInputField->value, "Old name");
  struct Case {
    std::string typed;
    std::string message;
    std::string name;  // UserName afterwards
  };
  // The cases share one game state, so each starts from the name the previous one left. Blank
  // input counts as empty, 21 letters is one over the limit, and outer spaces are trimmed while
  // the inner one stays. The last name is three letters in six UTF-8 bytes and must be stored
  // unchanged.
  for (const Case& c : std::vector<Case>{{"   ", "Please enter a valid input.", "Old name"},
                                         {std::string(21, 'x'), "The name may have at most 20 letters.", "Old name"},
                                         {"  Bilal Khan ", "Profile updated.", "Bilal Khan"},
                                         {"\xD8\xB9\xD9\x84\xDB\x8C", "Profile updated.", "\xD8\xB9\xD9\x84\xDB\x8C"}}) {
    SCOPED_TRACE(c.typed);
    edit.userNameInputField->SetValue(c.typed);
    ASSERT_TRUE(Tap(edit.save));
    EXPECT_EQ(Message(), c.message);
    EXPECT_EQ(gm->UserName, c.name);
  }
}

TEST_F(ProfileScreensTest, AnAvatarThatIsNotAPictureOrTooLargeIsRefusedBeforeUpload) {
  gm->UserName = "Ayesha";
  BuildAll();
  // A real encoded 4 by 4 picture, needed for the accepting case.
  const std::vector<uint8_t> png = engine::EncodePNG(engine::MakeImage(4, 4, 200, 10, 10));
  // 5,242,881 bytes, one more than 5 MB allows. The content is no picture either, so the expected
  // message shows that size is judged before format.
  std::string big(5u * 1024 * 1024 + 1, 'x');
  struct Case {
    std::filesystem::path path;
    std::string message;
  };
  // A path to a missing file and an empty path are both treated as a cancelled selection and not
  // as a bad picture.
  for (const Case& c : std::vector<Case>{
           {std::filesystem::temp_directory_path() / "ludo-profile-no-such-file.png", "Image selection cancelled."},
           {std::filesystem::path(), "Image selection cancelled."},
           {File("text.png", "not a picture at all"), "Please choose a PNG or JPEG picture."},
           {File("big.png", big), "The picture is larger than 5 MB."},
       }) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(AvatarFileProblem(c.path), c.message);
  }
  // An empty answer means that there is no problem.
  EXPECT_EQ(AvatarFileProblem(File("good.png", std::string(png.begin(), png.end()))), "");
  // Through the screen's typed path: refused with the message, the avatar unchanged.
  menu()->SwitchScreen(14);
  Frame();
  // The typed path field is not present or visible in every setup, so this part runs only where it
  // is.
  if (edit.picturePath && edit.picturePath->gameObject()->activeInHierarchy()) {
    edit.picturePath->SetValue(File("text2.png", "plain text").string());
    ASSERT_TRUE(Tap(edit.usePicture));
    EXPECT_EQ(Message(), "Please choose a PNG or JPEG picture.");
    EXPECT_FALSE(gm->AvatarImage);
  }
}

TEST_F(ProfileScreensTest, TheUpiFormRefusesEmptyFields) {
  BuildAll();
  menu()->On_MyProfile();
  Step(0.5f);
  // The fields are checked in order: with both empty the ID is reported, and once it is filled in
  // the name is reported next.
  ASSERT_TRUE(Tap(mine.sendUpi));
  EXPECT_EQ(Message(), "Please Input Your UPI ID.");
  mine.inputUPI->SetValue("ayesha@bank");
  ASSERT_TRUE(Tap(mine.sendUpi));
  EXPECT_EQ(Message(), "Please Input Your UPI Name.");
}

TEST(ProfileTextTest, GameHistoryAddressAndNumbers) {
  // Surrounding blanks, quotation marks and a trailing slash are stripped before the path is
  // added, so this address and the plain one below give the same result.
  EXPECT_EQ(GameHistoryUrl("  \"https://ludo.example.pk/\"  ", "42"), "https://ludo.example.pk/gamehistory/42");
  EXPECT_EQ(GameHistoryUrl("https://ludo.example.pk", "42"), "https://ludo.example.pk/gamehistory/42");
  // Rounds to a whole number before grouping by thousands. The minus sign is not counted as a
  // digit, so -1000 becomes -1,000.
  EXPECT_EQ(FormatN0(1234567.4), "1,234,567");
  EXPECT_EQ(FormatN0(999), "999");
  EXPECT_EQ(FormatN0(-1000), "-1,000");
  EXPECT_EQ(PhonePrefix(), "+92");
  // One leading zero gives way to the prefix, a number already carrying the prefix stays as it is,
  // and an empty number does not turn into a bare prefix.
  EXPECT_EQ(PhoneWithPrefix("03001110001"), "+923001110001");
  EXPECT_EQ(PhoneWithPrefix("3001110001"), "+923001110001");
  EXPECT_EQ(PhoneWithPrefix("+923001110001"), "+923001110001");
  EXPECT_EQ(PhoneWithPrefix(""), "");
}

}  // namespace

namespace {

TEST_F(ProfileScreensTest, TheProfilePanelShowsTheBalancesAndCountsAddedCoinsUp) {
  gm->UserName = "Ayesha";
  gm->UserPhone = "3001234567";
  gm->Points = 12500;
  gm->WinningAmount = 250.5f;
  gm->Bonus = 20;
  gm->UPIID = "ayesha@upi";
  // Vibration is switched on so that the pulse at the end of the coin count can be observed.
  platform->settings().SetString("Vibrate", "True");
  gm->Online_Bot_Mode = true;
  BuildAll();
  EXPECT_FALSE(gm->Online_Bot_Mode) << "cleared when the panel starts";
  ASSERT_TRUE(profile.panel);
  EXPECT_EQ(profile.panel->parent(), menu()->gameObject()) << "a panel over home, not a sign-in step";
  EXPECT_EQ(profile.username_lbl->gameObject()->path(), profile.panel->path() + "/Header/panelBgr/UserName");

  // Opened from home's avatar: every frame writes the balances.
  gm->AppVersion = 1;
  menu()->On_Home();
  Frame();
  gm->openProfilePanel();
  Frame();
  ASSERT_TRUE(On(profile.panel));
  EXPECT_EQ(profile.username_lbl->text, "Ayesha");
  EXPECT_EQ(profile.MyProfileName->value, "Ayesha");
  EXPECT_EQ(profile.MyPhone->text, "+923001234567");
  // The sum of all three balances: 12500 + 250.5 + 20 = 12770.5, shown rounded up to 12,771. The
  // next label shows Points alone.
  EXPECT_EQ(profile.Mypoints->text, "PKR 12,771");
  EXPECT_EQ(profile.MyProfileMoney->text, "PKR 12,500");
  EXPECT_EQ(profile.MyUPI->text, "ayesha@upi");
  // Changed while the panel stays open: the next frame alone must bring the new value, without
  // another showing.
  gm->Points = 12600;
  Frame();
  EXPECT_EQ(profile.MyProfileMoney->text, "PKR 12,600");
  EXPECT_EQ(platform->vibrations, 0) << "no coins added: no count";

  // Coins added: the next showing counts from Points - spincoins to Points in 0.8 s.
  ASSERT_TRUE(Tap(profile.back));
  Frame();
  EXPECT_FALSE(On(profile.panel));
  // Both fields must be set before the panel is shown, because the showing starts the count:
  // 12,600 - 1,000 = 11,600.
  profile.manager->isAddCoins = true;
  profile.manager->spincoins = 1000;
  menu()->On_Panel(profile.panel.get());
  Frame();
  EXPECT_TRUE(profile.manager->counting());
  // Only the start of the text is compared, since the frame may already have advanced the count.
  // At 1,000 coins in 0.8 s, the prefix holds for the first 79 ms or so.
  EXPECT_EQ(profile.MyProfileMoney->text.find("PKR 11,6"), 0u) << profile.MyProfileMoney->text << ": from 11,600";
  Step(0.4f);
  const std::string midway = profile.MyProfileMoney->text;
  EXPECT_NE(midway, "PKR 11,600");
  EXPECT_NE(midway, "PKR 12,600");
  EXPECT_EQ(midway.find("PKR 12,"), 0u) << midway << ": halfway is about 12,100";
  EXPECT_FALSE(On(profile.coin_effect));
  // Brings the total to at least 0.85 s, just past the 0.8 s count, so the final value, the single
  // vibration and the effect are all due.
  Step(0.45f);
  EXPECT_FALSE(profile.manager->counting());
  EXPECT_EQ(profile.MyProfileMoney->text, "PKR 12,600");
  EXPECT_EQ(platform->vibrations, 1);
  EXPECT_TRUE(On(profile.coin_effect)) << "the coin effect at the end";
  // Steps just past the effect's own duration, after which it hides itself.
  Step(ProfileManager::kEffectSeconds + 0.05f);
  EXPECT_FALSE(On(profile.coin_effect));
  EXPECT_FALSE(profile.manager->isAddCoins) << "once";

  // The name edit, and the back key closing the panel.
  profile.MyProfileName->SetValue("  ");
  ASSERT_TRUE(Tap(profile.save));
  EXPECT_EQ(Message(), "Please enter a valid input.");
  EXPECT_EQ(gm->UserName, "Ayesha");
  profile.MyProfileName->SetValue("Ayesha Khan");
  ASSERT_TRUE(Tap(profile.save));
  EXPECT_EQ(gm->UserName, "Ayesha Khan");
  // The header label follows the saved name, not only the stored state.
  EXPECT_EQ(profile.username_lbl->text, "Ayesha Khan");
  EXPECT_EQ(Message(), "Profile updated.");
  engine::Engine::Get().PressBackKey();
  Frame();
  Frame();
  EXPECT_FALSE(On(profile.panel));
  EXPECT_TRUE(On(menu()->HomePanel));
}

}  // namespace
