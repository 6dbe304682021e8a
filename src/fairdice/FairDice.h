// Provably fair dice: the committed die stream of one online match and its check. The scheme is
// written out in docs/fair-dice.md; this is its one implementation in C++, shared by the server
// (which draws), ludo-sim --verify and the client (which check).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/RandomSource.h"

namespace fairdice {

inline constexpr std::size_t kServerSeedBytes = 32;
inline constexpr std::size_t kClientSeedBytes = 16;
using ServerSeed = std::array<std::uint8_t, kServerSeedBytes>;

// A fresh server seed from the system's cryptographically secure generator (libsodium).
ServerSeed NewServerSeed();

// A fresh client seed: 16 bytes from the system's CSPRNG as 32 lower-case hex characters.
std::string NewClientSeed();

std::string ToHex(const std::uint8_t* bytes, std::size_t size);
std::string ToHex(const ServerSeed& seed);
// Lower- or upper-case hex of exactly `bytes` bytes; nullopt otherwise.
std::optional<std::vector<std::uint8_t>> FromHex(std::string_view hex, std::size_t bytes);
// A client seed as the join request may carry it: empty (none sent) or 32 hex characters.
// Returns the normalised (lower-case) text, or nullopt when it is malformed.
std::optional<std::string> NormalizeClientSeed(std::string_view text);

// Lower-case hex of SHA-256(seed): what every seat is shown before the first turn.
std::string Commitment(const ServerSeed& seed);
std::string CommitmentOfHex(std::string_view seedHex);  // "" when seedHex is not 64 hex characters

// The message of the match's dice, without the die number:
// decimal match id, then each seat's client seed (lower-case hex, "" when none) in seat order,
// each part followed by one '|' byte.
std::string MessagePrefix(std::int64_t matchId, const std::vector<std::string>& clientSeeds);

// The draws of die n: its face 1..6 and the value 1..4 that replaces it when it is a second six
// of a pair. Both come from the bytes of HMAC-SHA-256(seed, prefix ‖ n as 8-byte big-endian),
// then of HMAC(seed, prefix ‖ n ‖ k as 4-byte big-endian) for k = 1, 2, ... when a block runs out;
// a byte of 252 or more is skipped; face = byte % 6 + 1, replacement = next byte % 4 + 1.
struct DieDraw {
  int face = 1;
  int replacement = 1;
};
DieDraw DrawDie(const ServerSeed& seed, std::string_view prefix, std::uint64_t n);

// The same draws with the HMAC keyed and fed the prefix once (about twice as fast per die).
class DieStream {
 public:
  DieStream(const ServerSeed& seed, std::string_view prefix);
  DieDraw Draw(std::uint64_t n) const;

 private:
  ServerSeed seed_;
  std::string prefix_;
  std::array<std::uint8_t, 512> keyed_{};  // crypto_auth_hmacsha256_state after key and prefix
};

// The die source of one refereed match. UniformInt(1, 6) opens the next die and gives its face;
// UniformInt(1, 4) right after gives that die's replacement (the pair rule's draw), as often as
// asked. Any other range is refused (the referee asks for no other).
class MatchDice final : public rules::RandomSource {
 public:
  MatchDice(const ServerSeed& seed, std::int64_t matchId, const std::vector<std::string>& clientSeeds);
  int UniformInt(int lo, int hi) override;
  double Uniform01() override;
  std::uint64_t DiceDrawn() const { return next_; }

 private:
  DieStream stream_;
  std::uint64_t next_ = 0;
  DieDraw current_;
};

// What a check needs of a recorded match.
struct RecordedTurn {
  int seat = 0;
  int die = 0;         // as announced
  bool rolled = false; // the seat rolled it (it then counts for that seat's pair rule)
  int turn = -1;       // the server's turn count the boards were told with it; -1 when not recorded
};
struct FairRecord {
  std::int64_t matchId = 0;
  std::string serverSeed;              // hex; "" when not revealed
  std::string commitment;              // hex
  std::vector<std::string> clientSeeds;  // seat order
  bool pairRule = true;
  int seats = 2;
  std::vector<RecordedTurn> turns;     // every die of the match, in order
};

struct Verdict {
  bool ok = false;
  int firstBadDie = -1;  // index into turns; -1 when the failure is not one die
  int expected = 0;
  std::string message;   // "" when ok
};

// Recomputes every die from the seeds and the pair rule; names the first that differs.
Verdict Verify(const FairRecord& record);

// A record as JSON (the shape of `ludo-server admin replay MATCH --json`); nullopt when malformed.
std::optional<FairRecord> RecordFromJson(std::string_view text, std::string* error = nullptr);

}  // namespace fairdice
