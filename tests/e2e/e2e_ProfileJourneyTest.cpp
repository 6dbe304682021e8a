// A player's profile by taps in the real client (the program's StartApp, headless) against the real
// ludo-server on loopback: the name and the avatar edited on the profile screens and then seen on
// another player's board at a table, the avatar downloaded there from the server; a push message's
// toast, and the region check's blocking panel from a loopback stand-in of the geolocation service.
#include <mutex>

#include "E2eAppFixture.h"
#include "glue/FirebaseNotificationManager.h"
#include "glue/LocationManager.h"
#include "net/SocketIOServer.h"

namespace e2e {
namespace {

// A square PNG of one colour.
void WritePicture(const std::filesystem::path& path, int size, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  engine::Image picture;
  picture.width = picture.height = size;
  picture.rgba.resize(static_cast<size_t>(size) * size * 4);
  for (size_t i = 0; i < picture.rgba.size(); i += 4) {
    picture.rgba[i] = r;
    picture.rgba[i + 1] = g;
    picture.rgba[i + 2] = b;
    picture.rgba[i + 3] = 255;
  }
  std::vector<uint8_t> png = engine::EncodePNG(picture);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
}

// The photo events of a client's report for the seat of `userid`.
std::optional<net::Json> PhotoOf(const Client& c, const std::string& userid) {
  for (const net::Json& e : c.Events("photo"))
    if (e.value("at", "") == userid) return e;
  return std::nullopt;
}

bool WaitForPhoto(const Client& c, const std::string& userid, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (PhotoOf(c, userid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class ProfileJourneyTest : public AppJourneyTest {
 protected:
  static constexpr const char* kMenu = "UI Root/Camera/MenuManager";

  std::string Screen(const std::string& name) { return std::string(kMenu) + "/" + name; }
  void ClearAndType(const std::string& path, const std::string& text) {
    GameObject::Find(path)->GetComponent<engine::Input>()->SetValue("");
    ASSERT_TRUE(Type(path, text));
  }
};

TEST_F(ProfileJourneyTest, ANameAndAvatarEditedByTapsShowOnAnotherPlayersBoard) {
  StartServer("profile_journey", QuickHashing());
  std::vector<Player> players = Players(2);
  e2e::SignUp(*server, players, "100");
  StartClient();
  ReachStartPanel();
  SignIn(players[0].phone, players[0].password);
  ReachHome();

  // Home → the profile tab → edit profile.
  ASSERT_TRUE(Tap(Screen("footer/Tabs/Profile")));
  ASSERT_TRUE(Shown(Screen("ProfileScreen")));
  ASSERT_TRUE(Tap(Screen("ProfileScreen/Buttons/EditProfile")));
  const std::string edit = Screen("EditProfileScreen");
  ASSERT_TRUE(Shown(edit));

  ClearAndType(edit + "/userNameInputField", "Asad Khan");
  ASSERT_TRUE(Tap(edit + "/Save"));
  EXPECT_EQ(MessageLine(), "Profile updated.");

  const std::filesystem::path picture = dir / "Pictures" / "avatar.png";
  std::filesystem::create_directories(picture.parent_path());
  WritePicture(picture, 64, 220, 30, 40);
  if (Shown(edit + "/TypedPicture")) {
    ASSERT_TRUE(Type(edit + "/TypedPicture/PicturePath", picture.string()));
    ASSERT_TRUE(Tap(edit + "/TypedPicture/UsePicture"));
  } else {
    // The player picks the file in the in-window chooser.
    FileChooser::StartFolder() = picture.parent_path();
    ASSERT_TRUE(Tap(edit + "/ChangePicture"));
    Step(0.4f);
    ChooseFile("avatar.png");
    // The name's message may still show: the picture's answer comes with a message of its own.
    ASSERT_TRUE(WaitFor([this] { return !MessageLine().empty() && MessageLine() != "Profile updated."; }));
  }
  EXPECT_EQ(MessageLine(), "Profile image updated.");
  const std::string stored = "avatar of " + players[0].userid + " stored";
  ASSERT_TRUE(WaitFor([&] { return server->Log().find(stored) != std::string::npos; })) << "the server kept the picture";
  Step(1);
  Shot("edit_profile");
  // Home shows the new picture.
  ASSERT_TRUE(Tap(Screen("footer/Tabs/Home")));
  ASSERT_TRUE(Shown(kHome));
  auto* avatar = GameObject::Find(std::string(kHome) + "/Top/Avatar")->GetComponent<engine::Texture>();
  ASSERT_TRUE(avatar && avatar->image);
  EXPECT_EQ(avatar->image->width, 64);
  EXPECT_EQ(LabelText(std::string(kHome) + "/Top/UserName"), "Asad Khan");
  Shot("home_with_avatar");

  // At a table, the other player's board shows the new name and the picture from the server.
  engine::Engine::Get().Reset();
  fe_.reset();
  Client a(dir, {players[0], {"--play", "idle"}}, server->Url(), 1, "");
  Client b(dir, {players[1], {"--play", "idle"}}, server->Url(), 1, "");
  ASSERT_TRUE(WaitForPhoto(b, players[0].userid, 60)) << b.LogText().substr(0, 4000);
  const net::Json seen = *PhotoOf(b, players[0].userid);
  EXPECT_EQ(seen["name"], "Asad Khan") << seen.dump();
  EXPECT_EQ(seen["width"], 64) << seen.dump();
  EXPECT_EQ(seen["rgba"], net::Json::array({220, 30, 40, 255})) << "the picture A chose, downloaded on B's board";
  ASSERT_TRUE(WaitForPhoto(a, players[0].userid, 20)) << "A's own seat shows it too";
  EXPECT_EQ((*PhotoOf(a, players[0].userid))["rgba"], net::Json::array({220, 30, 40, 255}));
  EXPECT_FALSE(PhotoOf(b, players[1].userid)) << "B set no picture: its seat keeps the default";
}

TEST_F(ProfileJourneyTest, APushMessageShowsAsAToastAndABannedRegionBlocksTheGame) {
  StartServer("profile_region_toast", QuickHashing());
  std::vector<Player> players = Players(1);
  e2e::SignUp(*server, players, "100");
  StartClient();
  ReachStartPanel();
  SignIn(players[0].phone, players[0].password);
  ReachHome();

  // A push while the game is open: a toast in the window (the test platform has no desktop service).
  platform->testPush().DeliverMessage({.title = "Table starting", .body = "Your table starts in one minute."});
  Step(FirebaseNotificationManager::kNotificationDelaySeconds + 0.2f);
  ASSERT_TRUE(Shown("UI Root/Camera/NotificationToast"));
  Shot("toast");

  // The geolocation service's stand-in on loopback names a region the deployment bans.
  net::SocketIOServerSettings settings;
  settings.post = [](std::function<void()> job) { job(); };
  net::SocketIOServer geo(settings);
  std::mutex mutex;
  std::vector<std::string> asked;
  geo.OnHttp([&](const net::HttpRequest& request, net::HttpResponder respond) {
    {
      std::lock_guard lock(mutex);
      asked.push_back(request.path);
    }
    net::HttpResponse response;
    response.contentType = "application/json";
    response.body = R"({"status":"success","country":"Pakistan","regionName":"Sindh"})";
    respond(response);
  });
  ASSERT_TRUE(geo.Start());
  LocationManager* location = LocationManager::Instance();
  ASSERT_TRUE(location);
  location->host = "http://127.0.0.1:" + std::to_string(geo.Port());
  location->bannedStates = {"Sindh"};
  location->CheckState();
  ASSERT_TRUE(WaitFor([] { return Shown("UI Root/Camera/BannedStatePanel"); }));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(asked, std::vector<std::string>{"/json"});
  }
  EXPECT_EQ(location->GetCurrentUserState(), "Sindh");
  EXPECT_FALSE(Tap(std::string(kHome) + "/Modes/PlayOnline")) << "nothing of home takes a tap";
  Step(0.5f);
  Shot("banned_region");
  engine::Engine::Get().Reset();  // the client before the stand-in
  fe_.reset();
}

}  // namespace
}  // namespace e2e
