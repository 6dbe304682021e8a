// LocationManager: the player's region from the public IP address at a geolocation service, shown
// on a label, kept for the sign-up form, and the blocking panel for a banned region.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Singleton.h"
#include "engine/Widgets.h"

namespace net {
class HttpClient;
}

// The region name of a service answer: nullopt when the body is not a JSON object or has no
// text "regionName".
std::optional<std::string> ReadRegionName(const std::string& body);
// The first character upper-cased (ASCII), the rest unchanged.
std::string CapitaliseFirst(const std::string& text);
// The deployment's settings: LUDO_GEO_HOST and LUDO_BANNED_REGIONS (comma-separated) of the build.
std::string DefaultGeolocationHost();
std::vector<std::string> DefaultBannedRegions();

// One per scene (a second destroys itself). The lookup fails soft: no answer, an unreadable one
// or an empty name is logged and changes nothing, and nothing blocks the player.
class LocationManager : public engine::Component {
 public:
  // Scene settings, set before it starts.
  std::string host = DefaultGeolocationHost();  // "http://ip-api.com"; empty: no lookup
  std::vector<std::string> bannedStates = DefaultBannedRegions();
  engine::Handle<engine::GameObject> bannedStatePanel;
  engine::Handle<engine::Label> stateText;

  LocationManager();
  ~LocationManager() override;

  static LocationManager* Instance() { return instance_; }
  const std::string& GetCurrentUserState() const { return currentUserState_; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void CheckState();
  // What a region name does (the answer of a lookup; empty: nothing).
  void OnRegion(const std::string& region);
  // A lookup is under way.
  bool pending() const { return pending_; }

 private:
  static LocationManager* instance_;
  std::string currentUserState_;
  std::unique_ptr<net::HttpClient> http_;
  bool pending_ = false;
};
