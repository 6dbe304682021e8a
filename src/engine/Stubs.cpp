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
// Supplies link-time bodies for functions declared across the engine's headers; apart from some
// that store a value or build an object, they do nothing or return a fixed result. MakeImage does
// its work in full: it fills four bytes per pixel, so a 2 by 3 image holds 24. Platform::Get()
// builds one TestPlatform on first use, and that object brings its own settings, credentials and
// push service. A program may hold one definition of each such function, so a build takes either
// these bodies or the ones in files such as StoredSettings.cpp.
Image MakeImage(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Image i; i.width = w; i.height = h; i.rgba.resize(size_t(w) * h * 4);
  for (size_t k = 0; k < i.rgba.size(); k += 4) { i.rgba[k] = r; i.rgba[k+1] = g; i.rgba[k+2] = b; i.rgba[k+3] = a; }
  return i;
}
// The bytes are not looked at: every input is Unknown here and nullopt from the two loaders below,
// so callers take their failure path.
ImageFormat SniffImageFormat(std::span<const uint8_t>) { return ImageFormat::Unknown; }
std::optional<Image> DecodeImage(std::span<const uint8_t>) { return std::nullopt; }
std::optional<Image> LoadImageFile(const std::filesystem::path&) { return std::nullopt; }
std::vector<uint8_t> EncodePNG(const Image&) { return {}; }
std::vector<uint8_t> EncodeJPEG(const Image&, int) { return {}; }
// Encoding gives an empty string for any input and decoding gives nullopt, so a value does not
// survive a round trip.
std::string Base64Encode(std::span<const uint8_t>) { return {}; }
std::string Base64Encode(std::string_view) { return {}; }
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view) { return std::nullopt; }

// Only the widget's own colour counts; no parent's alpha enters the result.
float Widget::worldAlpha() const { return color.a; }
Rect Widget::screenRect() const { return {}; }
// Stored as given, without clamping: 1.5 stays 1.5.
void Sprite::SetFill(float a) { fillAmount = a; }
void Button::Click() {}
Rect Button::clickRect() const { return {}; }
// Sets the value and calls no listener.
void Toggle::Set(bool on) { value = on; }
void Toggle::Click() {}
void Input::SetValue(std::string t) { value = std::move(t); }
void Input::Insert(std::string_view) {}
void Input::Backspace() {}
void Input::Submit() {}
// Returns the raw value, the same text SetValue stored.
std::string Input::displayText() const { return value; }
void Input::Click() {}
void Grid::Reposition() {}
void Grid::Update() {}
// Null for every view, so callers have to check before using it.
GameObject* ScrollView::content() { return nullptr; }
// The offset is not held to maxScroll(): after SetScroll(40) it is 40 while the maximum reads 0.
void ScrollView::SetScroll(float o) { scroll = o; }
float ScrollView::maxScroll() { return 0; }
// Takes any text without looking for it among the options; selectedIndex() stays -1 whatever is
// selected.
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
// Linear for every method: 0.25 gives 0.25, and values outside 0 to 1 pass through.
float Ease(Tweener::Method, float t) { return t; }

// States are appended in call order and a repeated one is kept twice; HasState() does not consult
// this list.
void Animator::AddState(State s) { states_.push_back(std::move(s)); }
bool Animator::HasState(const std::string&) const { return false; }
// Records the name without checking that such a state was added.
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

// Every lookup misses, even right after SetString, so the overload with a fallback returns the
// fallback.
std::optional<std::string> MemorySettings::GetString(std::string_view) { return std::nullopt; }
void MemorySettings::SetString(std::string_view, std::string) {}
bool MemorySettings::HasKey(std::string_view) { return false; }
void MemorySettings::DeleteKey(std::string_view) {}
void MemorySettings::DeleteAll() {}
// Keeps the path and does not touch the disk; healthy() stays true, since no body here changes it.
JsonFileSettings::JsonFileSettings(std::filesystem::path f) : file_(std::move(f)) {}
std::optional<std::string> JsonFileSettings::GetString(std::string_view) { return std::nullopt; }
void JsonFileSettings::SetString(std::string_view, std::string) {}
bool JsonFileSettings::HasKey(std::string_view) { return false; }
void JsonFileSettings::DeleteKey(std::string_view) {}
void JsonFileSettings::DeleteAll() {}
void JsonFileSettings::Save() {}
void JsonFileSettings::LoadFile() {}
void JsonFileSettings::MoveAside(const std::string&) {}
// A non-empty text means failure to callers, so each call reports a failed write and leaves the
// disk alone.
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
// A null pointer, to be tested before any use as a store.
std::unique_ptr<CredentialStore> MakeKeyringCredentialStore() { return nullptr; }

std::string_view ToString(PushAvailability) { return "Available"; }

Platform::~Platform() {}
// A function-local static: built on the first call, with thread-safe initialisation, and destroyed
// at program exit.
Platform& Platform::Get() { static TestPlatform p; return p; }
// The downcast is valid only because Get() returns a TestPlatform; another type there would make
// it undefined behaviour.
TestPlatform& Platform::UseTestPlatform() { return static_cast<TestPlatform&>(Get()); }
void Platform::UseDesktopPlatform() {}
TestPlatform* Platform::Test() { return nullptr; }
// Reports a cancelled pick before returning, so the caller's state must be ready by then; an empty
// callback is allowed.
void Platform::PickImage(ImagePicked done) { if (done) done(std::nullopt); }
// Joining a file name to an empty path gives just that name, which resolves against the working
// directory.
std::filesystem::path DefaultConfigFolder() { return {}; }
std::filesystem::path DefaultDataFolder() { return {}; }

void TestPushService::RefreshToken(std::string) {}
void TestPushService::DeliverMessage(PushMessage) {}
// The callback is dropped uncalled, so steps that wait for it do not run; the same holds for the
// other requests below.
void TestPushService::CheckDependencies(DependencyDone) {}
void TestPushService::RequestToken(TokenDone) {}
// Every subscriber gets id 0, so ids do not tell subscriptions apart.
int TestPushService::SubscribeTokenReceived(std::function<void(const std::string&)>) { return 0; }
void TestPushService::UnsubscribeTokenReceived(int) {}
int TestPushService::SubscribeMessageReceived(std::function<void(const PushMessage&)>) { return 0; }
void TestPushService::UnsubscribeMessageReceived(int) {}
void TestPushService::SubscribeTopic(std::string_view, std::function<void(bool, std::string)>) {}
void TestPushService::UnsubscribeTopic(std::string_view) {}
void TestPushService::RequestPermission(std::function<void(bool)>) {}
void TestPushService::CreateNotificationChannel(std::string_view, std::string_view, std::string_view) {}
void TestPushService::PostLocalNotification(const LocalNotification&) {}
// Platform's accessors dereference these pointers unchecked, so all three have to be set before
// anyone gets the object.
TestPlatform::TestPlatform() {
  settings_ = std::make_unique<MemorySettings>();
  credentials_ = std::make_unique<MemoryCredentialStore>();
  push_ = std::make_unique<TestPushService>();
}
TestPlatform::~TestPlatform() {}
void TestPlatform::Share(std::string_view, std::string_view, std::string_view) {}
void TestPlatform::PickImage(ImagePicked done) { if (done) done(std::nullopt); }
}  // namespace engine
