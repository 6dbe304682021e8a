// Temporary definitions so dependants link while the engine is written.
#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/Base64.h"
#include "engine/Clock.h"
#include "engine/CredentialStore.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Prefab.h"
#include "engine/SceneManager.h"
#include "engine/StoredSettings.h"
#include "engine/TestPlatform.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/Widgets.h"

#include <iostream>

namespace engine {
void Log(std::string_view line) { std::cerr << line << '\n'; }
void LogWarning(std::string_view line) { std::cerr << line << '\n'; }
void LogError(std::string_view line) { std::cerr << line << '\n'; }
void LogAt(LogLevel, std::string_view line) { std::cerr << line << '\n'; }
bool OpenLogFile(const std::filesystem::path&, std::size_t, int) { return false; }
void CloseLogFile() {}
void SetLogToStderr(bool) {}
struct LogCapture::State {};
LogCapture::LogCapture() : state_(nullptr) {}
LogCapture::~LogCapture() {}
bool LogCapture::Contains(std::string_view) const { return false; }
int LogCapture::Count(std::string_view) const { return 0; }
std::vector<std::string> LogCapture::Lines() const { return {}; }
std::vector<LogEntry> LogCapture::Entries() const { return {}; }
void LogCapture::Clear() {}
void LogCapture::Append(LogLevel, std::string_view) {}

float Time::fixedDeltaTime = 0.02f;
float Time::timeScale = 1;
float Time::deltaTime() { return 0; }
float Time::unscaledDeltaTime() { return 0; }
float Time::time() { return 0; }
double Time::scaledTime() { return 0; }
double Time::unscaledTime() { return 0; }
float Time::realtimeSinceStartup() { return 0; }
int Time::frameCount() { return 0; }
void Time::Advance(float) {}
void Time::ResetClock() {}

int64_t EpochMillis() { return 0; }
void SetEpochSource(std::function<int64_t()>) {}

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
Vec3 Transform::worldPosition() const { return localPosition; }
Vec3 Transform::worldScale() const { return localScale; }
float Transform::worldRotation() const { return rotation; }
void Transform::SetWorldPosition(Vec3 w) { localPosition = w; }

namespace detail {
bool RoutineTask::ready() const { return false; }
void RoutineTask::Wait(std::coroutine_handle<>, WaitKind) {}
void RoutineTask::Cancel() {}
void RoutineTask::DestroyFrames() {}
}  // namespace detail
Routine& Routine::operator=(Routine&& o) noexcept { std::swap(h_, o.h_); return *this; }
Routine::~Routine() { if (h_) h_.destroy(); }
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(CoHandle) noexcept { return std::noop_coroutine(); }
std::coroutine_handle<> Routine::SubAwaiter::await_suspend(CoHandle) noexcept { return sub; }
void Routine::SubAwaiter::await_resume() const {}
void WaitAwaiter::await_suspend(Routine::CoHandle) {}
WaitAwaiter WaitSeconds(float s) { return {detail::WaitKind::ScaledTime, s, {}}; }
WaitAwaiter WaitRealSeconds(float s) { return {detail::WaitKind::RealTime, s, {}}; }
WaitAwaiter NextFrame() { return {detail::WaitKind::Frame, 0, {}}; }
WaitAwaiter WaitUntil(std::function<bool()> p) { return {detail::WaitKind::Until, 0, std::move(p)}; }
WaitAwaiter WaitWhile(std::function<bool()> p) { return {detail::WaitKind::While, 0, std::move(p)}; }
bool RoutineHandle::running() const { return false; }
void RoutineHandle::Stop() {}

Component::~Component() {}
Transform& Component::transform() const { return gameObject_->transform(); }
void Component::SetEnabled(bool on) { enabled_ = on; }
bool Component::isActiveAndEnabled() const { return enabled_; }
RoutineHandle Component::StartRoutine(Routine) { return {}; }
void Component::StopRoutine(RoutineHandle&) {}
void Component::StopAllRoutines() {}
void Component::Invoke(std::function<void()>, float) {}
void Component::CancelInvoke() {}
bool Component::IsInvoking() const { return false; }
void Component::Destroy(Component*) {}
void Component::Bind(GameObject* o, uint64_t id) { gameObject_ = o; id_ = id; }
void Component::Forget(const std::shared_ptr<detail::RoutineTask>&) {}

GameObject::GameObject(std::string name, uint64_t id) : name_(std::move(name)), id_(id) {}
GameObject::~GameObject() {}
GameObject* GameObject::Create(std::string name, GameObject*) { return new GameObject(std::move(name), 0); }
bool GameObject::activeInHierarchy() const { return activeSelf_; }
void GameObject::SetActive(bool a) { activeSelf_ = a; }
void GameObject::SetParent(GameObject*, bool) {}
int GameObject::siblingIndex() const { return 0; }
void GameObject::SetSiblingIndex(int) {}
GameObject* GameObject::root() { return this; }
GameObject* GameObject::child(std::string_view) const { return nullptr; }
GameObject* GameObject::Find(std::string_view) { return nullptr; }
GameObject* GameObject::FindById(uint64_t) { return nullptr; }
const std::vector<GameObject*>& GameObject::Roots() { static std::vector<GameObject*> r; return r; }
std::string GameObject::path() const { return name_; }
void GameObject::Attach(std::unique_ptr<Component> c) { c->Bind(this, 0); components_.push_back(std::move(c)); }
void GameObject::Destroy(GameObject*) {}
void GameObject::DontDestroyOnLoad(GameObject*) {}

struct World {};
Engine::Engine() {}
Engine::~Engine() {}
Engine& Engine::Get() { static Engine e; return e; }
void Engine::Tick(float) {}
void Engine::TickFor(float, float) {}
void Engine::Post(std::function<void()>) {}
void Engine::RunAfter(float, std::function<void()>) {}
void Engine::SetApplicationPaused(bool p) { paused_ = p; }
void Engine::Quit() { quitRequested_ = true; }
void Engine::Reset() {}
World& Engine::world() { return *world_; }

void SceneManager::Register(std::string, Builder) {}
bool SceneManager::IsRegistered(std::string_view) { return false; }
void SceneManager::Load(std::string_view) {}
const std::string& SceneManager::ActiveSceneName() { static std::string s; return s; }
bool SceneManager::RunPendingLoad() { return false; }
void SceneManager::ForgetPending() {}

GameObject* Instantiate(const Prefab& p, GameObject* parent) { return p ? p(parent) : nullptr; }

Image MakeImage(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Image i; i.width = w; i.height = h; i.rgba.resize(size_t(w) * h * 4);
  for (size_t k = 0; k < i.rgba.size(); k += 4) { i.rgba[k] = r; i.rgba[k+1] = g; i.rgba[k+2] = b; i.rgba[k+3] = a; }
  return i;
}
ImageFormat SniffImageFormat(std::span<const uint8_t>) { return ImageFormat::Unknown; }
std::optional<Image> DecodeImage(std::span<const uint8_t>) { return std::nullopt; }
std::optional<Image> LoadImageFile(const std::filesystem::path&) { return std::nullopt; }
std::vector<uint8_t> EncodePNG(const Image&) { return {}; }
std::vector<uint8_t> EncodeJPEG(const Image&, int) { return {}; }
std::string Base64Encode(std::span<const uint8_t>) { return {}; }
std::string Base64Encode(std::string_view) { return {}; }
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view) { return std::nullopt; }

float Widget::worldAlpha() const { return color.a; }
Rect Widget::screenRect() const { return {}; }
void Sprite::SetFill(float a) { fillAmount = a; }
void Button::Click() {}
Rect Button::clickRect() const { return {}; }
void Toggle::Set(bool on) { value = on; }
void Toggle::Click() {}
void Input::SetValue(std::string t) { value = std::move(t); }
void Input::Insert(std::string_view) {}
void Input::Backspace() {}
void Input::Submit() {}
std::string Input::displayText() const { return value; }
void Input::Click() {}
void Grid::Reposition() {}
void Grid::Update() {}
GameObject* ScrollView::content() { return nullptr; }
void ScrollView::SetScroll(float o) { scroll = o; }
float ScrollView::maxScroll() { return 0; }
void Popup::Select(const std::string& v) { value = v; }
void Popup::SelectIndex(int) {}
int Popup::selectedIndex() const { return -1; }
void Popup::Click() {}
std::vector<Widget*> WidgetsInDrawOrder() { return {}; }
Button* HitTest(float, float) { return nullptr; }

void Tweener::PlayForward() {}
void Tweener::PlayReverse() {}
void Tweener::ResetToBeginning() {}
void Tweener::Sample(float) {}
void Tweener::Update() {}
void TweenPosition::Apply(float) {}
void TweenScale::Apply(float) {}
void TweenAlpha::Apply(float) {}
float Ease(Tweener::Method, float t) { return t; }

void Animator::AddState(State s) { states_.push_back(std::move(s)); }
bool Animator::HasState(const std::string&) const { return false; }
void Animator::Play(const std::string& n) { current_ = n; }
bool Animator::GetBool(const std::string&) const { return false; }
int Animator::GetInteger(const std::string&) const { return 0; }
float Animator::GetFloat(const std::string&) const { return 0; }
bool Animator::ConsumeTrigger(const std::string&) { return false; }
void Animator::Update() {}
const Animator::State* Animator::Find(const std::string&) const { return nullptr; }

void AudioSource::Play() {}
void AudioSource::PlayOneShot(std::string) {}
void AudioSource::Stop() {}
void AudioSource::OnEnable() {}

std::optional<std::string> MemorySettings::GetString(std::string_view) { return std::nullopt; }
void MemorySettings::SetString(std::string_view, std::string) {}
bool MemorySettings::HasKey(std::string_view) { return false; }
void MemorySettings::DeleteKey(std::string_view) {}
void MemorySettings::DeleteAll() {}
JsonFileSettings::JsonFileSettings(std::filesystem::path f) : file_(std::move(f)) {}
std::optional<std::string> JsonFileSettings::GetString(std::string_view) { return std::nullopt; }
void JsonFileSettings::SetString(std::string_view, std::string) {}
bool JsonFileSettings::HasKey(std::string_view) { return false; }
void JsonFileSettings::DeleteKey(std::string_view) {}
void JsonFileSettings::DeleteAll() {}
void JsonFileSettings::Save() {}
void JsonFileSettings::LoadFile() {}
void JsonFileSettings::MoveAside(const std::string&) {}
std::string WriteFileAtomically(const std::filesystem::path&, std::string_view, unsigned) { return "stub"; }

std::optional<std::string> MemoryCredentialStore::Get(std::string_view) { return std::nullopt; }
bool MemoryCredentialStore::Set(std::string_view, std::string_view) { return false; }
void MemoryCredentialStore::Remove(std::string_view) {}
void MemoryCredentialStore::Clear() {}
FileCredentialStore::FileCredentialStore(std::filesystem::path f) : file_(std::move(f)) {}
std::optional<std::string> FileCredentialStore::Get(std::string_view) { return std::nullopt; }
bool FileCredentialStore::Set(std::string_view, std::string_view) { return false; }
void FileCredentialStore::Remove(std::string_view) {}
void FileCredentialStore::Clear() {}
void FileCredentialStore::LoadFile() {}
bool FileCredentialStore::Write() { return false; }
std::unique_ptr<CredentialStore> MakeKeyringCredentialStore() { return nullptr; }

std::string_view ToString(PushAvailability) { return "Available"; }

Platform::~Platform() {}
Platform& Platform::Get() { static TestPlatform p; return p; }
TestPlatform& Platform::UseTestPlatform() { return static_cast<TestPlatform&>(Get()); }
void Platform::UseDesktopPlatform() {}
TestPlatform* Platform::Test() { return nullptr; }
void Platform::PickImage(ImagePicked done) { if (done) done(std::nullopt); }
std::filesystem::path DefaultConfigFolder() { return {}; }
std::filesystem::path DefaultDataFolder() { return {}; }

void TestPushService::RefreshToken(std::string) {}
void TestPushService::DeliverMessage(PushMessage) {}
void TestPushService::CheckDependencies(DependencyDone) {}
void TestPushService::RequestToken(TokenDone) {}
int TestPushService::SubscribeTokenReceived(std::function<void(const std::string&)>) { return 0; }
void TestPushService::UnsubscribeTokenReceived(int) {}
int TestPushService::SubscribeMessageReceived(std::function<void(const PushMessage&)>) { return 0; }
void TestPushService::UnsubscribeMessageReceived(int) {}
void TestPushService::SubscribeTopic(std::string_view, std::function<void(bool, std::string)>) {}
void TestPushService::UnsubscribeTopic(std::string_view) {}
void TestPushService::RequestPermission(std::function<void(bool)>) {}
void TestPushService::CreateNotificationChannel(std::string_view, std::string_view, std::string_view) {}
void TestPushService::PostLocalNotification(const LocalNotification&) {}
TestPlatform::TestPlatform() {
  settings_ = std::make_unique<MemorySettings>();
  credentials_ = std::make_unique<MemoryCredentialStore>();
  push_ = std::make_unique<TestPushService>();
}
TestPlatform::~TestPlatform() {}
void TestPlatform::Share(std::string_view, std::string_view, std::string_view) {}
void TestPlatform::PickImage(ImagePicked done) { if (done) done(std::nullopt); }
}  // namespace engine
