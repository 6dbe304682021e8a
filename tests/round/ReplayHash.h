// ReplayHash: seeded matches played through the game scene, folded into one 64-bit hash of every
// move, every turn end, the final scores, capture counts and the ranking. A change of shape in the
// round or the board pieces must leave the hash of a seed range unchanged.
#pragma once

#include <cstdint>

#include "round/MatchHarness.h"

namespace replay {

struct Fnv {
  std::uint64_t h = 1469598103934665603ull;
  void Add(std::int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= static_cast<std::uint8_t>(v >> (8 * i));
      h *= 1099511628211ull;
    }
  }
};

// The match a seed plays: seat count (two to four; the five- and six-seat boards cost far more
// frames and are played by the consistency test), mode, opponents and strength vary with the seed.
inline MatchOptions OptionsFor(std::uint32_t seed) {
  static constexpr WIFI kWifi[] = {WIFI::offline, WIFI::vsComputer, WIFI::vsComputer, WIFI::vsComputer};
  static constexpr GameMode kMode[] = {GameMode::classic, GameMode::arrow, GameMode::quick, GameMode::classic,
                                       GameMode::classic};
  static const char* kBot[] = {"Easy", "Medium", "Hard"};
  MatchOptions o;
  o.wifi = kWifi[seed % 4];
  o.mode = kMode[(seed / 4) % 5];
  o.players = 2 + static_cast<int>((seed / 20) % 3);
  o.botMode = kBot[(seed / 100) % 3];
  o.seed = seed;
  return o;
}

// Plays the match of `seed` to its result (at most `maxSeconds` of game time, in frames of
// 1/`framesPerSecond` s) and hashes it.
inline std::uint64_t MatchHash(std::uint32_t seed, float maxSeconds = 20000, int framesPerSecond = 60) {
  MatchOptions o = OptionsFor(seed);
  MatchHarness h(o);
  MatchHarness::gm().joinedRoomPlayTime = 100000;  // no clock end: the match ends on the board
  LudoRoundController* r = MatchHarness::round();
  Fnv f;
  f.Add(seed);
  r->onMovePlayed = [&f](const RoundControllerBase::PlayedMove& m) {
    f.Add(1);
    f.Add(m.seat);
    f.Add(m.pawn);
    f.Add(m.die);
    f.Add(m.leftYard);
  };
  r->onTurnEnded = [&f](int seat, int dice) {
    f.Add(2);
    f.Add(seat);
    f.Add(dice);
  };
  const float dt = 1.0f / static_cast<float>(framesPerSecond);
  const int frames = static_cast<int>(maxSeconds * static_cast<float>(framesPerSecond));
  for (int i = 0; i < frames && !r->matchOver(); ++i) {
    if (h.driveHumans) h.DriveHumans();
    engine::Engine::Get().Tick(dt);
  }
  f.Add(r->matchOver());
  for (LudoPlayerController* s : r->PlayerControllers) {
    f.Add(s->Score);
    f.Add(s->captured_opponent);
    f.Add(s->captured_mine);
    f.Add(static_cast<std::int64_t>(s->PawnsCompleted.size()));
  }
  for (int place : r->Ranking) f.Add(place);
  r->onMovePlayed = nullptr;
  r->onTurnEnded = nullptr;
  return f.h;
}

// Order-free fold of match hashes, so that seed ranges played apart add up to the same total.
inline std::uint64_t Fold(std::uint64_t total, std::uint64_t match) { return total + match * 0x9E3779B97F4A7C15ull; }

}  // namespace replay
