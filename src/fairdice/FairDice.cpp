// Provably fair dice.
#include "fairdice/FairDice.h"

#include <sodium.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "rules/DieHistory.h"

namespace fairdice {

namespace {

// Derives each die of a match from the server seed, match id and client seeds, and replays a
// recorded match to check it. The seed keys an HMAC-SHA-256 over a text prefix plus the die
// number, and the accepted bytes become a face and a replacement value. MatchDice draws through
// DieStream, which reuses a keyed state, while Verify recomputes through DrawDie, so the two
// routes must agree byte for byte. Verify reaches the libsodium set-up through Commitment, before
// its first draw.
void InitSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Mac(const ServerSeed& seed, const std::string& message, std::uint8_t out[32]) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, seed.data(), seed.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  crypto_auth_hmacsha256_final(&state, out);
}

// Appends the highest of the `bytes` low bytes first: value 258 with bytes 4 appends 0, 0, 1, 2.
void PutBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The accepted bytes (< 252) of die n's blocks, in turn.
class ByteStream {
 public:
  // The first block is made here from prefix and die number alone, with no block counter. The seed
  // is held by reference, so it must outlive the stream.
  ByteStream(const ServerSeed& seed, std::string_view prefix, std::uint64_t n) : seed_(seed) {
    base_.assign(prefix);
    PutBigEndian(base_, n, 8);
    Mac(seed_, base_, block_);
  }
  int Next() {
    for (;;) {
      if (pos_ == 32) {
        // Each further block starts again from base_, so counters never pile up in the message.
        // The counter is raised before use, which makes the first extra block number 1.
        std::string message = base_;
        PutBigEndian(message, ++counter_, 4);
        Mac(seed_, message, block_);
        pos_ = 0;
      }
      const int b = block_[pos_++];
      // 252 is a multiple of both 6 and 4, so the remainders stay evenly spread. Accepting
      // 252..255 would give faces 1 to 4 one extra byte value each.
      if (b < 252) return b;
    }
  }

 private:
  const ServerSeed& seed_;
  std::string base_;
  std::uint8_t block_[32];
  int pos_ = 0;
  std::uint32_t counter_ = 0;
};

}  // namespace

ServerSeed NewServerSeed() {
  InitSodium();
  ServerSeed seed;
  randombytes_buf(seed.data(), seed.size());
  return seed;
}

std::string NewClientSeed() {
  InitSodium();
  std::uint8_t bytes[kClientSeedBytes];
  randombytes_buf(bytes, sizeof bytes);
  return ToHex(bytes, sizeof bytes);
}

std::string ToHex(const std::uint8_t* bytes, std::size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

std::string ToHex(const ServerSeed& seed) { return ToHex(seed.data(), seed.size()); }

std::optional<std::vector<std::uint8_t>> FromHex(std::string_view hex, std::size_t bytes) {
  // The exact length is checked first, which keeps both indexes in the loop within the text.
  if (hex.size() != bytes * 2) return std::nullopt;
  std::vector<std::uint8_t> out(bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    const int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

// The seed's text itself goes into the HMAC message, so the same bytes in upper case would give
// other dice. Decoding and encoding again settles on one spelling; an empty text stays a valid
// "none sent".
std::optional<std::string> NormalizeClientSeed(std::string_view text) {
  if (text.empty()) return std::string();
  auto bytes = FromHex(text, kClientSeedBytes);
  if (!bytes) return std::nullopt;
  return ToHex(bytes->data(), bytes->size());
}

std::string Commitment(const ServerSeed& seed) {
  InitSodium();
  std::uint8_t hash[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(hash, seed.data(), seed.size());
  return ToHex(hash, sizeof hash);
}

std::string CommitmentOfHex(std::string_view seedHex) {
  auto bytes = FromHex(seedHex, kServerSeedBytes);
  if (!bytes) return "";
  ServerSeed seed;
  std::copy(bytes->begin(), bytes->end(), seed.begin());
  return Commitment(seed);
}

std::string MessagePrefix(std::int64_t matchId, const std::vector<std::string>& clientSeeds) {
  std::string prefix = std::to_string(matchId) + "|";
  // An empty seed still leaves its separator, so seats keep their places: match 7 with seeds ""
  // and "ab" gives "7||ab|".
  for (const std::string& s : clientSeeds) prefix += s + "|";
  return prefix;
}

DieDraw DrawDie(const ServerSeed& seed, std::string_view prefix, std::uint64_t n) {
  ByteStream bytes(seed, prefix, n);
  DieDraw draw;
  // The order of the two calls is part of the scheme. Bytes 253, 10, 7 give face 10 % 6 + 1 = 5
  // and replacement 7 % 4 + 1 = 4, with 253 skipped.
  draw.face = bytes.Next() % 6 + 1;
  draw.replacement = bytes.Next() % 4 + 1;
  return draw;
}

static_assert(sizeof(crypto_auth_hmacsha256_state) <= 512, "the keyed state must fit DieStream's buffer");

DieStream::DieStream(const ServerSeed& seed, std::string_view prefix) : seed_(seed), prefix_(prefix) {
  InitSodium();
  auto* state = reinterpret_cast<crypto_auth_hmacsha256_state*>(keyed_.data());
  crypto_auth_hmacsha256_init(state, seed_.data(), seed_.size());
  // The state is left unfinished on purpose: Draw continues it with the die number.
  crypto_auth_hmacsha256_update(state, reinterpret_cast<const unsigned char*>(prefix_.data()), prefix_.size());
}

DieDraw DieStream::Draw(std::uint64_t n) const {
  crypto_auth_hmacsha256_state state;
  // Finishing an HMAC uses up its state, so each draw works on a copy. That keeps Draw const and
  // lets dice be asked for in any order.
  std::memcpy(&state, keyed_.data(), sizeof state);
  unsigned char number[8];
  for (int i = 0; i < 8; ++i) number[i] = static_cast<unsigned char>((n >> (8 * (7 - i))) & 0xff);
  crypto_auth_hmacsha256_update(&state, number, sizeof number);
  std::uint8_t block[32];
  crypto_auth_hmacsha256_final(&state, block);
  int accepted[2], found = 0;
  for (int i = 0; i < 32 && found < 2; ++i) {
    if (block[i] < 252) accepted[found++] = block[i];
  }
  // DrawDie starts over from the same first block, so a byte already accepted here is found again
  // and the result matches the plain route.
  if (found < 2) return DrawDie(seed_, prefix_, n);  // a block this poor needs the next ones
  return {accepted[0] % 6 + 1, accepted[1] % 4 + 1};
}

MatchDice::MatchDice(const ServerSeed& seed, std::int64_t matchId, const std::vector<std::string>& clientSeeds)
    : stream_(seed, MessagePrefix(matchId, clientSeeds)) {}

int MatchDice::UniformInt(int lo, int hi) {
  if (lo == 1 && hi == 6) {
    current_ = stream_.Draw(next_++);
    return current_.face;
  }
  // Dice count from 0 and next_ moves on with each face, so next_ > 0 means a die has been opened
  // and current_ holds its draws.
  if (lo == 1 && hi == 4 && next_ > 0) return current_.replacement;
  throw std::logic_error("the match's dice give only faces 1..6 and their replacements 1..4");
}

double MatchDice::Uniform01() { throw std::logic_error("the match's dice give no real numbers"); }

Verdict Verify(const FairRecord& record) {
  Verdict v;
  auto bytes = FromHex(record.serverSeed, kServerSeedBytes);
  if (!bytes) {
    v.message = record.serverSeed.empty() ? "the server seed is not revealed" : "the server seed is not 64 hex characters";
    return v;
  }
  ServerSeed seed;
  std::copy(bytes->begin(), bytes->end(), seed.begin());
  // The comparison is on text, and Commitment gives lower-case hex, so a commitment in upper case
  // does not match.
  if (Commitment(seed) != record.commitment) {
    v.message = "the revealed server seed does not match the commitment";
    return v;
  }
  std::vector<std::string> seeds;
  for (const std::string& s : record.clientSeeds) {
    auto normal = NormalizeClientSeed(s);
    if (!normal) {
      v.message = "a client seed is not 32 hex characters";
      return v;
    }
    seeds.push_back(*normal);
  }
  const std::string prefix = MessagePrefix(record.matchId, seeds);
  // At least one history is made, so a zero or negative seat count never becomes a huge size; the
  // range test below then refuses every turn.
  std::vector<rules::DieHistory> histories(static_cast<std::size_t>(std::max(record.seats, 1)));
  for (std::size_t n = 0; n < record.turns.size(); ++n) {
    const RecordedTurn& t = record.turns[n];
    if (t.seat < 0 || t.seat >= record.seats) {
      v.firstBadDie = static_cast<int>(n);
      v.message = "die " + std::to_string(n + 1) + " names no seat";
      return v;
    }
    const DieDraw draw = DrawDie(seed, prefix, n);
    int expected = draw.face;
    struct Fixed final : rules::RandomSource {
      int value;
      explicit Fixed(int v) : value(v) {}
      // Whatever range the pair rule asks for, it gets this die's own replacement.
      int UniformInt(int, int) override { return value; }
      double Uniform01() override { return 0; }
    } replacement(draw.replacement);
    if (record.pairRule) {
      // Settling runs on a copy: the die is always checked against the seat's history, but only a
      // die the seat rolled becomes part of it.
      rules::DieHistory probe = histories[t.seat];
      expected = probe.Settle(draw.face, replacement).value;
      if (t.rolled) histories[t.seat] = probe;
    }
    if (expected != t.die) {
      v.firstBadDie = static_cast<int>(n);
      v.expected = expected;
      v.message = "die " + std::to_string(n + 1) + " (seat " + std::to_string(t.seat) + ") was " + std::to_string(t.die) +
                  ", the seeds give " + std::to_string(expected);
      return v;
    }
  }
  v.ok = true;
  return v;
}

std::optional<FairRecord> RecordFromJson(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<FairRecord> {
    if (error) *error = why;
    return std::nullopt;
  };
  // With exceptions turned off, bad syntax comes back as a discarded value; the try block below
  // handles missing fields and wrong types.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  try {
    FairRecord r;
    r.matchId = j.at("match").get<std::int64_t>();
    r.serverSeed = j.value("server_seed", "");
    r.commitment = j.at("commitment").get<std::string>();
    r.pairRule = j.value("pair_rule", true);
    const nlohmann::json& seats = j.at("seats");
    r.seats = static_cast<int>(seats.size());
    for (const nlohmann::json& s : seats) r.clientSeeds.push_back(s.value("client_seed", ""));
    for (const nlohmann::json& d : j.at("dice")) {
      r.turns.push_back({d.at("seat").get<int>(), d.at("die").get<int>(), d.value("rolled", false), d.value("turn", -1)});
    }
    return r;
  } catch (const nlohmann::json::exception& e) {
    return fail(std::string("malformed record: ") + e.what());
  }
}

}  // namespace fairdice
