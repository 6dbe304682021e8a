// The Socket.IO client owner and where its server address comes from.
#include "appstate/SocketManager.h"

#include <cstdlib>

#include "appstate/NetLogBridge.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Platform.h"

std::optional<std::string>& SocketManager::CommandLineUrl() {
  static std::optional<std::string> url;
  return url;
}

void SocketManager::OverrideServerUrl(std::string url) {
  if (url.empty())
    CommandLineUrl().reset();
  else
    CommandLineUrl() = std::move(url);
}

std::string SocketManager::ServerUrl() {
  if (CommandLineUrl()) return *CommandLineUrl();
  if (const char* env = std::getenv("LUDO_SERVER_URL"); env && *env) return env;
  if (auto stored = engine::Platform::Get().settings().GetString(kServerUrlSetting); stored && !stored->empty())
    return *stored;
  return kDefaultServerUrl;
}

void SocketManager::Awake() {
  if (!ClaimSingleton()) return;
  RouteNetLogToEngine();
  net::SocketIOClientSettings settings;
  settings.url = ServerUrl();
  settings.post = [](std::function<void()> job) { engine::Engine::Get().Post(std::move(job)); };
  engine::Log("[NET] Socket.IO server " + settings.url);
  client_ = std::make_shared<net::SocketIOClient>(std::move(settings));
}

void SocketManager::OnDestroy() {
  // Screens may still hold the client; leaving the server now keeps a dead app from lingering there.
  if (client_) client_->Disconnect();
  client_.reset();
}
