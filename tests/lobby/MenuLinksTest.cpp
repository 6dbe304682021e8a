// The menu's links: mail escaping, mail and phone addresses, the information site, the link buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "appstate/GameManager.h"
#include "lobby/MenuLinks.h"
#include "lobby/MenuManager.h"
#include "lobby/kit/WidgetSpecs.h"
#include "scenes/MenuScenePanels.h"

namespace {

using engine::GameObject;

// The escaping works byte by byte. Letters, digits and the signs - _ . ~ pass through, and another
// byte becomes a percent sign with two upper-case hex digits. The two UTF-8 bytes C3 A9 of one
// accented letter therefore give two escapes, %C3%A9.
TEST(MailEscapeTest, SpacesBecomePercentTwentyAndOtherSignsAreEscaped) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"Support Request", "Support%20Request"},
      {"Hi, I need help with...", "Hi%2C%20I%20need%20help%20with..."},
      {"My Account Banned - Contact Us", "My%20Account%20Banned%20-%20Contact%20Us"},
      {"a+b&c=d?e#f", "a%2Bb%26c%3Dd%3Fe%23f"},
      {"line\nbreak", "line%0Abreak"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"keep-_.~09AZaz", "keep-_.~09AZaz"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(EscapeForMail(text), escaped) << text;
}

// MailLink escapes the subject and the body but leaves the address as it is. An empty body still
// leaves "&body=" at the end, so the link keeps its shape.
TEST(MailEscapeTest, AddressesAreBuiltAsTheOperatorsAppsExpectThem) {
  EXPECT_EQ(MailLink("help@ludo.test", "Support Request", "Hi, I need help with..."),
            "mailto:help@ludo.test?subject=Support%20Request&body=Hi%2C%20I%20need%20help%20with...");
  EXPECT_EQ(MailLink("a@b.c", "My Account Banned - Contact Us", ""),
            "mailto:a@b.c?subject=My%20Account%20Banned%20-%20Contact%20Us&body=");
  // The number is passed on unchanged: its plus sign and spaces are not escaped as they would be
  // in a mail subject.
  EXPECT_EQ(TelLink("+92 300 1234567"), "tel:+92 300 1234567");
  // The site may or may not end in a slash. Both forms join to an address with a single slash
  // before the page name.
  EXPECT_EQ(InfoPageUrl("https://info.ludo.test/", "/faq"), "https://info.ludo.test/faq");
  EXPECT_EQ(InfoPageUrl("https://info.ludo.test", "/about-us"), "https://info.ludo.test/about-us");
}

// Gives the links distinct addresses, so one that reads the wrong field of the GameManager opens a
// different address and fails its check.
class MenuLinksTest : public MenuTest {
 protected:
  void SetUp() override {
    // The base SetUp creates gm, so it must run before the fields below are filled.
    MenuTest::SetUp();
    gm->Perimarymail = "blocked@ludo.test";
    gm->Supportmail = "help@ludo.test";
    // Not the same field as phonenumber, which differs in the case of one letter and is left unset
    // here. CallSupport falls back to this one.
    gm->Phonenumber = "+923001234567";
    gm->NewwhatsappLink = "https://wa.me/923001234567";
    gm->NewfacebookLink = "https://facebook.com/ludo";
    gm->NewinstagramLink = "https://instagram.com/ludo";
    gm->Telegram = "https://t.me/ludo";
    gm->NewyoutubeLink = "https://youtube.com/@ludo";
    gm->UserID = "42";
    BuildMenu();
    // Forgets whatever was opened while the menu was being built, so the tests look at their own
    // calls.
    platform->openedURLs.clear();
  }
  // The latest address, or an empty string when nothing was opened, since back() must not be
  // called on an empty vector.
  std::string Opened() { return platform->openedURLs.empty() ? "" : platform->openedURLs.back(); }
};

TEST_F(MenuLinksTest, TheNavigatorsLinksOpenTheirAddresses) {
  menu()->infoSite = "https://info.ludo.test";
  struct Case {
    const char* what;
    // A pointer to a member function, so one loop can call a different navigator method for each
    // row on the same menu.
    void (MenuManager::*open)();
    std::string url;
  };
  const std::vector<Case> cases = {
      {"privacy policy", &MenuManager::OnClick_PP, "https://info.ludo.test/privacy-policy"},
      {"terms", &MenuManager::OnClickTC, "https://info.ludo.test/terms-service"},
      {"FAQ", &MenuManager::OnClickFAQ, "https://info.ludo.test/faq"},
      {"about us", &MenuManager::OnClickAboutUs, "https://info.ludo.test/about-us"},
      {"banned mail", &MenuManager::SendEmail,
       "mailto:blocked@ludo.test?subject=My%20Account%20Banned%20-%20Contact%20Us&body="},
      {"support mail", &MenuManager::SendSupportEmail,
       "mailto:help@ludo.test?subject=Support%20Request&body=Hi%2C%20I%20need%20help%20with..."},
      {"phone, the server's number while phonenumber is unset", &MenuManager::CallSupport, "tel:+923001234567"},
      {"instagram", &MenuManager::NewinstagramLink, "https://instagram.com/ludo"},
      {"whatsapp", &MenuManager::NewwhatsappLink, "https://wa.me/923001234567"},
  };
  for (const Case& c : cases) {
    // Emptied for each row, so a size of 1 below means that this one call opened one address, not
    // zero or two.
    platform->openedURLs.clear();
    (menu()->*c.open)();
    ASSERT_EQ(platform->openedURLs.size(), 1u) << c.what;
    EXPECT_EQ(Opened(), c.url) << c.what;
  }
  // Once phonenumber is set it wins over Phonenumber, and its spaces reach the address unchanged.
  gm->phonenumber = "+44 20 7946 0000";
  menu()->CallSupport();
  EXPECT_EQ(Opened(), "tel:+44 20 7946 0000");
}

// With an empty address the navigator opens nothing and writes to the message line instead. A
// missing site and a missing link have different texts.
TEST_F(MenuLinksTest, AnUnsetLinkSaysSoInsteadOfOpeningNothing) {
  menu()->infoSite.clear();
  menu()->OnClick_PP();
  EXPECT_TRUE(platform->openedURLs.empty());
  EXPECT_EQ(Message(), "This page is not set up on this build.");
  // Lets the first message run out, so the text read after the next call cannot be a leftover of
  // this one.
  Step(MenuManager::kMessageSeconds + 0.1f);
  gm->NewinstagramLink.clear();
  gm->Perimarymail.clear();
  for (void (MenuManager::*open)() : {&MenuManager::NewinstagramLink, &MenuManager::SendEmail}) {
    (menu()->*open)();
    EXPECT_TRUE(platform->openedURLs.empty());
    EXPECT_EQ(Message(), "This link is not set up yet.");
  }
}

// The position in the expected list is the button's index: 0 is WhatsApp, 5 the phone and 6 the
// support mail. Reordering the links means changing the index stored on the buttons too.
TEST_F(MenuLinksTest, LinkButtonsOpenByTheirIndex) {
  const std::vector<std::string> expected = {"https://wa.me/923001234567", "https://facebook.com/ludo",
                                             "https://instagram.com/ludo", "https://t.me/ludo",
                                             "https://youtube.com/@ludo", "tel:+923001234567",
                                             "mailto:help@ludo.test"};
  for (int index = 0; index < static_cast<int>(expected.size()); ++index) {
    engine::Handle<engine::Button> button = kit::MakeButton(camera, {.name = "Link" + std::to_string(index)});
    // The index is set before the component gets its first frame and before the tap that reads it.
    button->gameObject()->AddComponent<OpenBrowserButton>()->index = index;
    Frame();
    platform->openedURLs.clear();
    ASSERT_TRUE(Tap(button)) << index;
    EXPECT_EQ(Opened(), expected[index]) << index;
    // The buttons are made at the same place, so the old one has to be gone before the next is
    // built, or two would lie over each other.
    GameObject::Destroy(button->gameObject());
    Frame();
  }
}

// The player id is added to a copy of the address at the tap. If it were added to the stored
// address, the second tap would end in 4242 instead of 42.
TEST_F(MenuLinksTest, AWebViewButtonWithThePlayerIdOpensTheSameAddressEachTime) {
  engine::Handle<engine::Button> button = kit::MakeButton(camera, {.name = "WebView"});
  auto* web = button->gameObject()->AddComponent<WebViewOpenButton>();
  web->address = "https://info.ludo.test/refer?user=";
  web->addPlayerId = true;
  // Placed at y 300, away from the first button, so a tap on one does not land on the other.
  auto* plain = kit::MakeButton(camera, {.name = "Plain", .y = 300})->gameObject()->AddComponent<LinkOpener>();
  plain->address = "https://ludo.test/rules";
  Frame();
  ASSERT_TRUE(Tap(button));
  ASSERT_TRUE(Tap(button));
  EXPECT_EQ(platform->openedURLs, (std::vector<std::string>{"https://info.ludo.test/refer?user=42",
                                                            "https://info.ludo.test/refer?user=42"}));
  // The stored address still has no id, which is what keeps later taps right.
  EXPECT_EQ(web->address, "https://info.ludo.test/refer?user=");
  ASSERT_TRUE(Tap(engine::Handle<engine::Button>(plain->gameObject()->GetComponent<engine::Button>())));
  EXPECT_EQ(Opened(), "https://ludo.test/rules");
}

TEST_F(MenuLinksTest, TheAboutUsScreensButtonsOpenTheLinks) {
  menu()->infoSite = "https://info.ludo.test";
  ASSERT_TRUE(menu()->OpenDirectly("AboutUsScreen"));
  Frame();
  // The screen was opened by name and is read here by its index: AboutUsScreen has place 11 in
  // allScreens.
  GameObject* links = menu()->allScreens[11]->child("Links");
  ASSERT_TRUE(links);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Site/PrivacyPolicy", "https://info.ludo.test/privacy-policy"},
      {"Site/SupportMail", "mailto:help@ludo.test?subject=Support%20Request&body=Hi%2C%20I%20need%20help%20with..."},
      {"Site/Call", "tel:+923001234567"},
      {"Social/Instagram", "https://instagram.com/ludo"},
      {"Social/Telegram", "https://t.me/ludo"},
      {"Social/Youtube", "https://youtube.com/@ludo"},
  };
  for (const auto& [path, url] : cases) {
    // The path names the group and then the button, so a button moved to the other group is
    // reported as missing.
    GameObject* o = links->child(path);
    ASSERT_TRUE(o) << path;
    ASSERT_TRUE(Tap(engine::Handle<engine::Button>(o->GetComponent<engine::Button>()))) << path;
    EXPECT_EQ(Opened(), url) << path;
  }
}

}  // namespace
