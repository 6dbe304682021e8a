// Lifecycle order, deferred tree changes and path lookup.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "engine/Log.h"

using namespace engine;

namespace {

// Pins down the order in which the engine calls component hooks, when tree changes take effect,
// and how objects and components are looked up. Recorder components append each hook to this
// shared list, and tests compare it with the exact sequence they expect. Awake and OnEnable come
// at once on an active object, Start waits for a frame, and destruction waits for the end of one.
// Later tests cover paths, reparenting, world positions, work posted from a thread and the back
// key.
std::vector<std::string> events;

// Records every lifecycle call as "name:Call".
class Recorder : public Component {
 public:
  explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
  void Awake() override { events.push_back(tag_ + ":Awake"); }
  void OnEnable() override { events.push_back(tag_ + ":OnEnable"); }
  void Start() override { events.push_back(tag_ + ":Start"); }
  void Update() override {
    // Recorded before the hook runs, so whatever the hook causes appears after this entry.
    events.push_back(tag_ + ":Update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { events.push_back(tag_ + ":LateUpdate"); }
  void OnDisable() override { events.push_back(tag_ + ":OnDisable"); }
  void OnDestroy() override { events.push_back(tag_ + ":OnDestroy"); }
  std::function<void()> onUpdate;

 private:
  std::string tag_;
};

using Events = std::vector<std::string>;

class LifecycleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The list is global and outlives each test. Clearing it after the base set-up also drops
    // anything recorded while the engine resets.
    events.clear();
  }
};

TEST_F(LifecycleTest, FullOrderFromCreationToDestroy) {
  auto* go = GameObject::Create("A");
  go->AddComponent<Recorder>("a");
  EXPECT_EQ(events, (Events{"a:Awake", "a:OnEnable"}));  // at once, before the first frame
  Tick();
  Tick();
  GameObject::Destroy(go);
  EXPECT_NE(GameObject::Find("A"), nullptr);  // still there until the frame ends
  Tick();
  // Three frames give one Start and three Update and LateUpdate pairs. The last pair belongs to
  // the frame after Destroy was called, and teardown follows it.
  EXPECT_EQ(events, (Events{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate", "a:Update",
                            "a:LateUpdate", "a:Update", "a:LateUpdate", "a:OnDisable", "a:OnDestroy"}));
  EXPECT_EQ(GameObject::Find("A"), nullptr);
}

TEST_F(LifecycleTest, InactiveObjectWaitsForActivationBeforeAwake) {
  auto* go = GameObject::Create("A");
  // Must come before AddComponent, because on an active object Awake would run as soon as the
  // component is added.
  go->SetActive(false);
  go->AddComponent<Recorder>("a");
  Tick();
  EXPECT_TRUE(events.empty());
  go->SetActive(true);
  EXPECT_EQ(events, (Events{"a:Awake", "a:OnEnable"}));
  go->SetActive(false);
  go->SetActive(true);
  Tick();
  // Switching off and on again repeats only OnDisable and OnEnable; Awake is not repeated, and
  // Start waits for the first frame.
  EXPECT_EQ(events, (Events{"a:Awake", "a:OnEnable", "a:OnDisable", "a:OnEnable", "a:Start", "a:Update",
                            "a:LateUpdate"}));
}

TEST_F(LifecycleTest, ParentDeactivationReachesChildrenButNotInactiveOnes) {
  auto* parent = GameObject::Create("P");
  auto* on = GameObject::Create("On", parent);
  auto* off = GameObject::Create("Off", parent);
  on->AddComponent<Recorder>("on");
  off->SetActive(false);
  off->AddComponent<Recorder>("off");
  // Drops the Awake and OnEnable of "on". "off" has recorded nothing, as it was inactive when its
  // component was added.
  events.clear();
  parent->SetActive(false);
  EXPECT_EQ(events, (Events{"on:OnDisable"}));
  EXPECT_FALSE(on->activeInHierarchy());
  // The object's own flag is untouched by the parent, which is how it comes back when the parent
  // does.
  EXPECT_TRUE(on->activeSelf());
  parent->SetActive(true);
  EXPECT_EQ(events, (Events{"on:OnDisable", "on:OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentAwakensButSkipsEnableAndUpdate) {
  auto* go = GameObject::Create("A");
  auto* r = go->AddComponent<Recorder>("a");
  r->SetEnabled(false);
  Tick();
  // The component was enabled when added, so its first OnEnable is already recorded; the frame
  // spent disabled adds neither Start nor Update.
  EXPECT_EQ(events, (Events{"a:Awake", "a:OnEnable", "a:OnDisable"}));
  r->SetEnabled(true);
  Tick();
  EXPECT_EQ(events, (Events{"a:Awake", "a:OnEnable", "a:OnDisable", "a:OnEnable", "a:Start", "a:Update",
                            "a:LateUpdate"}));
}

TEST_F(LifecycleTest, ObjectAddedDuringUpdateStartsNextFrame) {
  auto* go = GameObject::Create("A");
  auto* r = go->AddComponent<Recorder>("a");
  Tick();
  r->onUpdate = [&] {
    r->onUpdate = nullptr;
    GameObject::Create("B", go)->AddComponent<Recorder>("b");
  };
  events.clear();
  Tick();
  // B wakes inside A's Update but gets no Start, Update or LateUpdate in this frame.
  EXPECT_EQ(events, (Events{"a:Update", "b:Awake", "b:OnEnable", "a:LateUpdate"}));
  events.clear();
  Tick();
  // B's pending Start runs before any Update of the frame, even that of the older A.
  EXPECT_EQ(events, (Events{"b:Start", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyDuringUpdateIsDeferredToFrameEnd) {
  auto* a = GameObject::Create("A");
  auto* b = GameObject::Create("B");
  auto* ra = a->AddComponent<Recorder>("a");
  b->AddComponent<Recorder>("b");
  // The handle can be tested after the deletion, when a raw pointer to the component could not be
  // used.
  Handle<Recorder> hb(b->GetComponent<Recorder>());
  Tick();
  ra->onUpdate = [&] {
    GameObject::Destroy(b);
    GameObject::Destroy(b);  // twice is once
  };
  events.clear();
  Tick();
  // b still updates in the frame of its destroy; it goes after LateUpdate.
  EXPECT_EQ(events, (Events{"a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate", "b:OnDisable",
                            "b:OnDestroy"}));
  EXPECT_FALSE(hb);
  EXPECT_EQ(GameObject::Find("B"), nullptr);
}

TEST_F(LifecycleTest, DestroyTakesChildrenAndDestroyingAChildOfADeadParentIsHarmless) {
  auto* p = GameObject::Create("P");
  auto* c = GameObject::Create("C", p);
  c->AddComponent<Recorder>("c");
  // Saved now because c cannot be asked for its id once it is deleted.
  uint64_t cid = c->id();
  GameObject::Destroy(p);
  GameObject::Destroy(c);
  Tick();
  EXPECT_EQ(GameObject::FindById(cid), nullptr);
  // The child was due to go both with its parent and by its own Destroy, yet OnDestroy must run
  // just once.
  EXPECT_EQ(std::count(events.begin(), events.end(), "c:OnDestroy"), 1);
}

TEST_F(LifecycleTest, ComponentDestroyRemovesOnlyIt) {
  auto* go = GameObject::Create("A");
  auto* r = go->AddComponent<Recorder>("a");
  go->AddComponent<Recorder>("b");
  Component::Destroy(r);
  Tick();
  EXPECT_EQ(go->components().size(), 1u);
  EXPECT_NE(std::find(events.begin(), events.end(), "a:OnDestroy"), events.end());
}

TEST_F(LifecycleTest, ExceptionInUpdateIsLoggedAndOthersStillRun) {
  LogCapture cap;
  auto* a = GameObject::Create("A");
  auto* ra = a->AddComponent<Recorder>("a");
  GameObject::Create("B")->AddComponent<Recorder>("b");
  // Gets Start out of the way before the throwing hook is set, so only the next frame raises the
  // exception.
  Tick();
  ra->onUpdate = [] { throw std::runtime_error("boom"); };
  events.clear();
  Tick();
  EXPECT_TRUE(cap.Contains("[ENGINE] Exception in Update of \"A\": boom"));
  // A was created first and updates first, so B's entry shows that the frame went on after the
  // throw.
  EXPECT_NE(std::find(events.begin(), events.end(), "b:Update"), events.end());
}

TEST_F(LifecycleTest, PathLookup) {
  auto* root = GameObject::Create("UI Root");
  auto* cam = GameObject::Create("Camera", root);
  auto* exitPanel = GameObject::Create("ExitPanel", cam);
  // An inactive object in the middle of a path does not hide itself or what is below it from the
  // lookups.
  exitPanel->SetActive(false);
  auto* entry = GameObject::Create("Entry", exitPanel);
  auto* value = GameObject::Create("value", entry);
  // Two siblings of one name: the first full match wins.
  auto* dupA = GameObject::Create("Row", root);
  auto* dupB = GameObject::Create("Row", root);
  auto* leaf = GameObject::Create("Leaf", dupB);

  struct Case { std::string path; GameObject* expected; };
  // A path starts at a root, so "Camera" alone finds nothing, and outer slashes are ignored. For
  // "UI Root/Row/Leaf" the first Row has no Leaf, so the search must go on to the second.
  for (const Case& c : std::vector<Case>{{"UI Root/Camera/ExitPanel", exitPanel},
                                         {"UI Root/Camera/ExitPanel/Entry/value", value},
                                         {"/UI Root/Camera/", cam},
                                         {"UI Root/Row", dupA},
                                         {"UI Root/Row/Leaf", leaf},
                                         {"UI Root/Camera/Nope", nullptr},
                                         {"Camera", nullptr},
                                         {"", nullptr}}) {
    EXPECT_EQ(GameObject::Find(c.path), c.expected) << c.path;
  }
  EXPECT_EQ(exitPanel->child("Entry/value"), value);
  EXPECT_EQ(cam->child("ExitPanel/Entry"), entry);
  // Relative paths start at the direct children; Entry is one level deeper, under ExitPanel.
  EXPECT_EQ(cam->child("Entry"), nullptr);
  EXPECT_EQ(value->path(), "UI Root/Camera/ExitPanel/Entry/value");
}

TEST_F(LifecycleTest, ReparentingIntoInactiveBranchDisablesAndRefusesCycles) {
  auto* off = GameObject::Create("Off");
  off->SetActive(false);
  auto* a = GameObject::Create("A");
  auto* b = GameObject::Create("B", a);
  a->AddComponent<Recorder>("a");
  a->SetParent(off);
  // The move itself disables the component, with no frame in between.
  EXPECT_EQ(events.back(), "a:OnDisable");
  LogCapture cap;
  off->SetParent(b);  // b is below off now: refused
  EXPECT_EQ(off->parent(), nullptr);
  EXPECT_TRUE(cap.Contains("under itself"));
}

TEST_F(LifecycleTest, WorldPositionFollowsParentsAndKeepWorld) {
  auto* p = GameObject::Create("P");
  p->transform().localPosition = {100, 50, 0};
  p->transform().localScale = {2, 2, 1};
  auto* c = GameObject::Create("C", p);
  c->transform().localPosition = {10, -5, 0};
  // The parent's scale applies to the child's offset: 100 + 10 * 2 = 120 and 50 - 5 * 2 = 40.
  EXPECT_EQ(c->transform().worldPosition(), (Vec3{120, 40, 0}));
  auto* q = GameObject::Create("Q");
  q->transform().localPosition = {-30, 0, 0};
  c->SetParent(q, true);
  EXPECT_EQ(c->transform().worldPosition(), (Vec3{120, 40, 0}));
  // Keeping the world position under a parent at x -30 means a local x of 120 + 30 = 150.
  EXPECT_EQ(c->transform().localPosition, (Vec3{150, 40, 0}));
}

TEST_F(LifecycleTest, GetComponentFamily) {
  struct Base : Component {};
  struct Derived : Base {};
  auto* p = GameObject::Create("P");
  auto* c = GameObject::Create("C", p);
  auto* d = c->AddComponent<Derived>();
  // A lookup by base type finds a component of a derived type.
  EXPECT_EQ(c->GetComponent<Base>(), d);
  EXPECT_EQ(p->GetComponentInChildren<Base>(), d);
  // The search upwards begins with the object itself, whereas the plain GetComponent below does
  // not look into children.
  EXPECT_EQ(c->GetComponentInParent<Derived>(), d);
  EXPECT_EQ(p->GetComponent<Derived>(), nullptr);
  c->SetActive(false);
  // Passing true leaves out inactive objects; without the argument, as in the next check, they are
  // included.
  EXPECT_EQ(p->GetComponentInChildren<Base>(true), nullptr);
  EXPECT_EQ(p->GetComponentsInChildren<Base>().size(), 1u);
}

TEST_F(LifecycleTest, PostedWorkFromAnotherThreadRunsAtNextFrameStart) {
  std::vector<int> order;
  std::thread t([&] {
    // i is copied because the loop is over when the work runs. order needs no lock, since the
    // thread only posts and the callbacks run inside Tick.
    for (int i = 0; i < 100; ++i) Engine::Get().Post([&order, i] { order.push_back(i); });
  });
  t.join();
  EXPECT_TRUE(order.empty());
  Tick();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(LifecycleTest, BackKeyHoldsForOneFrame) {
  Engine::Get().PressBackKey();
  // The press is held back until the next frame starts, stays visible after that frame, and is
  // cleared by the one that follows.
  EXPECT_FALSE(Engine::Get().backKeyPressed());
  Tick();
  EXPECT_TRUE(Engine::Get().backKeyPressed());
  Tick();
  EXPECT_FALSE(Engine::Get().backKeyPressed());
}

}  // namespace
