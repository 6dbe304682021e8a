// Scene loading, objects kept across loads, the singleton rule, templates.
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Log.h"
#include "engine/Prefab.h"
#include "engine/SceneManager.h"
#include "engine/Singleton.h"

using namespace engine;

namespace {

// Loads small registered scenes and checks what is built, kept and destroyed, along with prefabs,
// engine reset and application notices. Components append to this shared list from their lifecycle
// callbacks, and tests compare it with the exact sequence they expect. Because the list is global,
// it has to be cleared before each test, and again wherever earlier events would blur a
// comparison. A load takes effect at the end of a frame, so the tests tick before they look at its
// result.
std::vector<std::string> events;

class AppState : public Singleton<AppState> {
 public:
  int value = 0;
  void Awake() override {
    // A false result means another instance holds the claim. Returning here keeps "claimed" out of
    // the record for the duplicate.
    if (!ClaimSingleton()) {
      events.push_back("second destroyed itself");
      return;
    }
    events.push_back("claimed");
  }
  // Recorded so that a duplicate which was enabled or started by mistake would show up in the
  // event list.
  void OnEnable() override { events.push_back("OnEnable"); }
  void Start() override { events.push_back("Start"); }
};

class Navigator : public Singleton<Navigator> {
 public:
  // Claims the instance without being kept, so the object goes with its scene and Instance()
  // becomes null after the next load.
  void Awake() override { ClaimSingleton(/*keepAcrossLoads=*/false); }
};

class Marker : public Component {
 public:
  void OnDestroy() override { events.push_back("marker destroyed"); }
};

class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    events.clear();
    // The function given here builds the scene's objects when the scene is loaded, so a reload of
    // MenuScene creates a second AppState and a new Marker.
    SceneManager::Register("MenuScene", [] {
      GameObject::Create("GameManager")->AddComponent<AppState>();
      GameObject::Create("UI Root")->AddComponent<Marker>();
      GameObject::Create("Navigator")->AddComponent<Navigator>();
    });
    SceneManager::Register("GameScene", [] { GameObject::Create("Board"); });
  }
};

TEST_F(SceneTest, ReloadKeepsTheFirstSingletonAndDestroysTheSecond) {
  SceneManager::Load("MenuScene");
  EXPECT_EQ(SceneManager::ActiveSceneName(), "");  // deferred to the end of the frame
  Tick();
  EXPECT_EQ(SceneManager::ActiveSceneName(), "MenuScene");
  AppState* first = AppState::Instance();
  ASSERT_NE(first, nullptr);
  first->value = 42;
  // One more frame lets the first instance start, so its "Start" event falls before the list is
  // cleared.
  Tick();

  events.clear();
  SceneManager::Load("MenuScene");
  Tick();
  // The same pointer and the value 42 show that the original object was kept, not replaced by a
  // fresh one.
  EXPECT_EQ(AppState::Instance(), first);
  EXPECT_EQ(first->value, 42);
  // The scene's own objects went; the second app state never enabled or started.
  EXPECT_EQ(events, (std::vector<std::string>{"marker destroyed", "second destroyed itself"}));
  // Extra frames would expose a late Start from the duplicate.
  Frames(2);
  EXPECT_EQ(events.size(), 2u);
  int managers = 0;
  // Adds 1 for each root with that name; a duplicate that had not been deleted would make the
  // total 2.
  for (GameObject* r : GameObject::Roots()) managers += r->name() == "GameManager";
  EXPECT_EQ(managers, 1);
}

TEST_F(SceneTest, LoadDestroysEverythingNotKeptAndPerSceneSingletonsEndWithTheirScene) {
  SceneManager::Load("MenuScene");
  Tick();
  Navigator* nav = Navigator::Instance();
  ASSERT_NE(nav, nullptr);
  GameObject* kept = GameObject::Create("Kept");
  GameObject* keptChild = GameObject::Create("Child", kept);
  GameObject::DontDestroyOnLoad(keptChild);  // applies to its root
  SceneManager::Load("GameScene");
  Tick();
  EXPECT_EQ(Navigator::Instance(), nullptr);
  EXPECT_EQ(GameObject::Find("UI Root"), nullptr);
  EXPECT_NE(GameObject::Find("Board"), nullptr);
  EXPECT_NE(GameObject::Find("Kept/Child"), nullptr);
  // AppState claimed with the default setting and so outlives the scene, while Navigator did not.
  EXPECT_NE(AppState::Instance(), nullptr);
}

TEST_F(SceneTest, LastLoadOfAFrameWinsAndUnknownScenesAreRefused) {
  LogCapture cap;
  SceneManager::Load("MenuScene");
  SceneManager::Load("GameScene");
  // The refused request must leave the pending one alone, so GameScene still loads.
  SceneManager::Load("NoSuchScene");
  Tick();
  EXPECT_EQ(SceneManager::ActiveSceneName(), "GameScene");
  EXPECT_TRUE(cap.Contains("[ENGINE] Scene \"NoSuchScene\" is not registered"));
}

TEST_F(SceneTest, InstantiateBuildsACopyUnderTheParent) {
  // A prefab is a function that builds its objects under the given parent and returns the root of
  // what it made.
  Prefab row = [](GameObject* parent) {
    GameObject* r = GameObject::Create("Row", parent);
    GameObject::Create("value", r);
    return r;
  };
  GameObject* list = GameObject::Create("List");
  GameObject* a = Instantiate(row, list);
  GameObject* b = Instantiate(row, list);
  EXPECT_NE(a, b);
  EXPECT_EQ(list->children().size(), 2u);
  // Each copy has its own children: the value object found under b belongs to b, not to a.
  EXPECT_EQ(b->child("value")->parent(), b);

  LogCapture cap;
  // An empty prefab and one that returns null both give null, and each adds one engine message to
  // the log, which makes the count 2.
  EXPECT_EQ(Instantiate(Prefab{}, list), nullptr);
  EXPECT_EQ(Instantiate([](GameObject*) -> GameObject* { return nullptr; }, list), nullptr);
  EXPECT_EQ(cap.Count("[ENGINE]"), 2);
}

TEST_F(SceneTest, ResetClearsSingletonsAndTime) {
  SceneManager::Load("MenuScene");
  Frames(3);
  // Removes even the instance that survives scene loads, and sets the frame count and scaled time
  // back to zero.
  Engine::Get().Reset();
  EXPECT_EQ(AppState::Instance(), nullptr);
  EXPECT_TRUE(GameObject::Roots().empty());
  EXPECT_EQ(Time::frameCount(), 0);
  EXPECT_EQ(Time::time(), 0.0f);
}

TEST_F(SceneTest, PauseAndQuitReachAwakeComponents) {
  struct Listener : Component {
    std::vector<std::string>* log;
    void OnApplicationPause(bool paused) override { log->push_back(paused ? "paused" : "resumed"); }
    void OnApplicationQuit() override { log->push_back("quit"); }
  };
  // No frame runs between this and the notices, so being awake is enough to receive them; Start is
  // not required.
  auto* l = GameObject::Create("L")->AddComponent<Listener>();
  // Must be set before the first notice, because the callbacks write through this pointer without
  // testing it.
  l->log = &events;
  Engine::Get().SetApplicationPaused(true);
  Engine::Get().SetApplicationPaused(true);  // no change, no notice
  Engine::Get().SetApplicationPaused(false);
  Engine::Get().Quit();
  EXPECT_TRUE(Engine::Get().quitRequested());
  EXPECT_EQ(events, (std::vector<std::string>{"paused", "resumed", "quit"}));
}

}  // namespace
