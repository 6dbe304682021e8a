// The scene tree: creation, parenting, activity and lookup by path.
#include "engine/GameObject.h"

#include <algorithm>
#include <span>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace engine {

// Keeps the scene tree and an id index of its objects. An object sits in its parent's child list
// or in the scene roots, and Internals::Container picks the list, so creating, moving and ordering
// treat both alike. Changes of activity pass through Internals::PropagateActive, and only when the
// object's state in the hierarchy really changes. Destroy merely queues; the engine deletes at the
// end of the frame.
GameObject::GameObject(std::string name, uint64_t id) : name_(std::move(name)), id_(id) {
  transform_.owner_ = this;
}

// Components go first, while the child objects still exist; deleting a child then deletes its own
// subtree the same way.
GameObject::~GameObject() {
  components_.clear();
  for (GameObject* c : children_) delete c;
  children_.clear();
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  World& w = Internals::world();
  auto* o = new GameObject(std::move(name), w.nextId++);
  w.objects.emplace(o->id_, o);
  o->parent_ = parent;
  Internals::Container(parent).push_back(o);
  return o;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  // Under an inactive parent only the flag changes, since the object stays inactive in the
  // hierarchy either way.
  bool parentActive = !parent_ || parent_->activeInHierarchy();
  activeSelf_ = active;
  if (parentActive) Internals::PropagateActive(this, active);
}

void GameObject::SetParent(GameObject* p, bool keepWorld) {
  if (p == parent_) return;
  // Walks up from the new parent; meeting this object there means the move would close a loop and
  // cut the branch off from the roots.
  for (GameObject* a = p; a; a = a->parent_) {
    if (a == this) {
      LogError("[ENGINE] Cannot move \"" + path() + "\" under itself");
      return;
    }
  }
  // Position and activity are read before the move, because both depend on the old parents.
  Vec3 world = transform_.worldPosition();
  bool wasActive = activeInHierarchy();
  std::erase(Internals::Container(parent_), this);
  parent_ = p;
  Internals::Container(p).push_back(this);
  if (keepWorld) transform_.SetWorldPosition(world);
  bool nowActive = activeInHierarchy();
  if (wasActive != nowActive) Internals::PropagateActive(this, nowActive);
}

int GameObject::siblingIndex() const {
  const auto& c = Internals::Container(parent_);
  auto it = std::find(c.begin(), c.end(), this);
  return static_cast<int>(it - c.begin());
}

// The index counts the list without this object: in A, B, C, giving A index 2 makes B, C, A.
// Values out of range go to the nearest end.
void GameObject::SetSiblingIndex(int index) {
  auto& c = Internals::Container(parent_);
  std::erase(c, this);
  index = std::clamp(index, 0, static_cast<int>(c.size()));
  c.insert(c.begin() + index, this);
}

GameObject* GameObject::root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

namespace {

// Empty parts are skipped, so "/UI//Map/" gives "UI" and "Map". The parts are views into path,
// which must outlive them.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    auto slash = path.find('/');
    auto part = path.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// Same-named siblings are tried in order, so the first full match wins.
GameObject* Descend(const std::vector<GameObject*>& level, std::span<const std::string_view> parts) {
  if (parts.empty()) return nullptr;
  for (GameObject* o : level) {
    if (o->name() != parts.front()) continue;
    if (parts.size() == 1) return o;
    // A failed branch does not end the search: of two siblings named "Entry", the second is found
    // if only it has the "value" child.
    if (GameObject* found = Descend(o->children(), parts.subspan(1))) return found;
  }
  return nullptr;
}

}  // namespace

GameObject* GameObject::child(std::string_view path) const {
  auto parts = SplitPath(path);
  return Descend(children_, parts);
}

GameObject* GameObject::Find(std::string_view path) {
  auto parts = SplitPath(path);
  return Descend(Internals::world().roots, parts);
}

GameObject* GameObject::FindById(uint64_t id) {
  auto& objects = Internals::world().objects;
  auto it = objects.find(id);
  return it == objects.end() ? nullptr : it->second;
}

const std::vector<GameObject*>& GameObject::Roots() { return Internals::world().roots; }

std::string GameObject::path() const {
  std::string p = name_;
  for (const GameObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  World& w = Internals::world();
  Component* c = component.get();
  c->Bind(this, w.nextId++);
  // Listed before it is activated, so its Awake can already find it through GetComponent. On an
  // inactive object activation waits.
  components_.push_back(std::move(component));
  if (activeInHierarchy()) Internals::Activate(c);
}

void GameObject::Destroy(GameObject* object) {
  if (!object || object->destroyPending_) return;
  object->destroyPending_ = true;
  // Queues the id, which can be looked up again later, where a pointer might have gone stale. The
  // flag above keeps an object from being queued twice.
  Internals::world().destroyObjects.push_back(object->id_);
}

bool GameObject::keptOnLoad() const {
  const GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->keepOnLoad_;
}

void GameObject::DontDestroyOnLoad(GameObject* object) {
  // Marks the root of this moment. An object moved under another root later follows that root's
  // flag, as keptOnLoad reads it afresh.
  if (object) object->root()->keepOnLoad_ = true;
}

}  // namespace engine
