// RoundControllerBase: shared turn state, randomness and sounds of the round.
#include "board/RoundControllerBase.h"

#include "appstate/GameManager.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/GameObject.h"

RoundControllerBase::RoundControllerBase()
    : random_(std::make_unique<rules::SeededRandom>(static_cast<std::uint32_t>(engine::EpochMillis()))) {}

void RoundControllerBase::Awake() { ClaimSingleton(false); }

void RoundControllerBase::Seed(std::uint32_t seed) { random_ = std::make_unique<rules::SeededRandom>(seed); }

float RoundControllerBase::RandomRange(float lo, float hi) {
  return lo + static_cast<float>(random_->Uniform01()) * (hi - lo);
}

LudoPlayerController* RoundControllerBase::TurnSeat() const {
  if (TurnId < 0 || TurnId >= static_cast<int>(PlayerControllers.size())) return nullptr;
  return PlayerControllers[TurnId];
}

void RoundControllerBase::PlaySound(std::string_view clip) {
  GameManager* gm = GameManager::Instance();
  if (gm && !gm->settingData.sound) return;
  auto* player = gameObject()->GetComponent<engine::AudioSource>();
  if (!player) player = gameObject()->AddComponent<engine::AudioSource>();
  player->PlayOneShot(std::string(clip));
}
