// LocationManager: one GET of "<host>/json" per start, read by field name.
#include "glue/LocationManager.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "net/HttpClient.h"
#include "net/Json.h"

#ifndef LUDO_GEO_HOST
// The #ifndef lets the build supply its own host with a compiler definition; this value applies
// otherwise.
#define LUDO_GEO_HOST "http://ip-api.com"
#endif
#ifndef LUDO_BANNED_REGIONS
#define LUDO_BANNED_REGIONS ""
#endif

namespace {
// The service is asked once; a slow one is given up on (the player is never held up by it).
constexpr int kLookupTimeoutMs = 10000;
}  // namespace

LocationManager* LocationManager::instance_ = nullptr;

// The constructor and destructor are defined here because the header only forward-declares
// HttpClient, and unique_ptr needs the complete type to delete it.
LocationManager::LocationManager() = default;
LocationManager::~LocationManager() = default;

std::optional<std::string> ReadRegionName(const std::string& body) {
  // The last argument turns exceptions off, so a malformed body gives a discarded value, caught on
  // the next line, instead of throwing.
  net::Json answer = net::Json::parse(body, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) return std::nullopt;
  auto it = answer.find("regionName");
  if (it == answer.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string CapitaliseFirst(const std::string& text) {
  std::string out = text;
  // The cast to unsigned char is required: toupper is undefined for negative values, which the
  // bytes of a non-ASCII name can be where char is signed.
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

std::string DefaultGeolocationHost() { return LUDO_GEO_HOST; }

// Empty items are dropped but spaces are kept: "A,,B" gives "A" and "B", while "A, B" gives "A"
// and " B", which would not match a region called "B".
std::vector<std::string> DefaultBannedRegions() {
  std::vector<std::string> list;
  std::stringstream all(LUDO_BANNED_REGIONS);
  for (std::string item; std::getline(all, item, ',');)
    if (!item.empty()) list.push_back(item);
  return list;
}

void LocationManager::Awake() {
  // The first instance stays. A second destroys its whole game object, and as instance_ never
  // points to it, its Start makes no lookup and its OnDestroy leaves the pointer alone.
  if (instance_ && instance_ != this) {
    engine::GameObject::Destroy(gameObject());
    return;
  }
  instance_ = this;
}

void LocationManager::OnDestroy() {
  if (instance_ == this) instance_ = nullptr;
  http_.reset();  // a lookup in flight never calls back
}

void LocationManager::Start() {
  if (instance_ == this) CheckState();
}

void LocationManager::CheckState() {
  if (host.empty()) {
    engine::Log("[LOCATION] No geolocation service is set; the region is not looked up");
    return;
  }
  // Made on the first lookup and reused by later calls of CheckState.
  if (!http_) {
    net::HttpClientSettings settings;
    settings.timeoutMs = kLookupTimeoutMs;
    settings.connectTimeoutMs = kLookupTimeoutMs;
    settings.maxResponseBytes = 64 * 1024;
    // The client hands its jobs to the engine through this function, as the answer changes
    // widgets.
    settings.post = [](std::function<void()> job) { engine::Engine::Get().Post(std::move(job)); };
    http_ = std::make_unique<net::HttpClient>(std::move(settings));
  }
  // Trailing slashes go before "/json" is added, so a host ending in "//" still gives a single
  // slash there.
  std::string url = host;
  while (!url.empty() && url.back() == '/') url.pop_back();
  // Set before the request goes out, so that the callback is the last to write it, however soon it
  // comes.
  pending_ = true;
  http_->Get(url + "/json", [self = engine::Handle<LocationManager>(this)](const net::HttpResult& result) {
    if (!self) return;
    self->pending_ = false;
    if (!result.ok) {
      engine::Log("Failed to get IP location: " + result.error);
      return;
    }
    std::optional<std::string> region = ReadRegionName(result.body);
    if (!region) {
      engine::Log("Failed to get IP location: the answer holds no region name");
      return;
    }
    self->OnRegion(*region);
  });
}

void LocationManager::OnRegion(const std::string& region) {
  // An empty name keeps the region and the panel as an earlier answer left them.
  if (region.empty()) return;
  currentUserState_ = CapitaliseFirst(region);
  if (stateText) stateText->text = currentUserState_;
  // Compares the name as it was received, not the capitalised one, so the list must match the
  // service's spelling and case. The panel is also hidden again when a later region is not banned.
  const bool banned = std::find(bannedStates.begin(), bannedStates.end(), region) != bannedStates.end();
  if (bannedStatePanel) bannedStatePanel->SetActive(banned);
}
