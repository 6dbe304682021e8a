// ludo-sim: plays many matches between computer players headless and prints their statistics.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <fstream>
#include <sstream>

#include "fairdice/FairDice.h"
#include "rules/Autoplay.h"
#include "rules/MatchEnd.h"

namespace {

using namespace rules;

struct Options {
    long matches = 1000;
    int seats = 4;
    GameMode mode = GameMode::classic;
    BotMode difficulty = kDefaultBotMode;
    std::uint32_t seed = 1;
    DiceKind dice = DiceKind::Fair;
    bool vsRandom = false;
};

constexpr const char* kUsage =
    "usage: ludo-sim [--matches N] [--seats 2..6] [--mode classic|quick|arrow]\n"
    "                [--difficulty easy|medium|hard] [--seed S] [--dice fair|planned] [--vs random]\n"
    "       ludo-sim --verify FILE\n"
    "Plays N matches headless between computer players (with --vs random, seat 0 moves a random\n"
    "legal pawn instead) and prints per seat and in total: wins, average turns and moves,\n"
    "captures, the distribution of die faces, and matches per second.\n"
    "--verify FILE checks the dice of a saved online match record (ludo-server admin replay MATCH\n"
    "--json): exits 0 when every die follows from the seeds, else names the first that does not\n"
    "and exits 1 (2 when the file cannot be read).\n";

std::optional<long> ParseNumber(std::string_view text, long lo, long hi) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const std::string copy(text);
    const long v = std::strtol(copy.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) return std::nullopt;
    return v;
}

std::optional<GameMode> ParseMode(std::string_view t) {
    if (t == "classic") return GameMode::classic;
    if (t == "quick") return GameMode::quick;
    if (t == "arrow") return GameMode::arrow;
    return std::nullopt;
}

std::optional<BotMode> ParseDifficulty(std::string_view t) {
    if (t == "easy") return BotMode::Easy;
    if (t == "medium") return BotMode::Medium;
    if (t == "hard") return BotMode::Hard;
    return std::nullopt;
}

// Reads one option and its value; false on an unknown option or a bad value.
bool ApplyOption(Options& o, std::string_view name, std::string_view value) {
    if (name == "--matches") {
        const auto v = ParseNumber(value, 1, 100000000);
        if (v) o.matches = *v;
        return v.has_value();
    }
    if (name == "--seats") {
        const auto v = ParseNumber(value, 2, 6);
        if (v) o.seats = static_cast<int>(*v);
        return v.has_value();
    }
    if (name == "--seed") {
        const auto v = ParseNumber(value, 0, 4294967295L);
        if (v) o.seed = static_cast<std::uint32_t>(*v);
        return v.has_value();
    }
    if (name == "--mode") {
        const auto v = ParseMode(value);
        if (v) o.mode = *v;
        return v.has_value();
    }
    if (name == "--difficulty") {
        const auto v = ParseDifficulty(value);
        if (v) o.difficulty = *v;
        return v.has_value();
    }
    if (name == "--dice") {
        if (value != "fair" && value != "planned") return false;
        o.dice = value == "fair" ? DiceKind::Fair : DiceKind::Planned;
        return true;
    }
    if (name == "--vs") {
        o.vsRandom = value == "random";
        return o.vsRandom;
    }
    return false;
}

struct SeatStats {
    long wins = 0;
    long turns = 0;
    long moves = 0;
    long captures = 0;
    std::array<long, 7> faces{};
};

struct Totals {
    std::array<SeatStats, kMaxSeats> seats{};
    long matches = 0;
    long clockEnds = 0;
};

void PlayMatch(const Options& o, RandomSource& random, Totals& totals) {
    MatchSetup setup;
    setup.players = o.seats;
    setup.mode = o.mode;
    AutoplayConfig config;
    config.mode = o.difficulty;
    config.dice = o.dice;
    for (int s = 0; s < o.seats; ++s) {
        const bool randomSeat = o.vsRandom && s == 0;
        setup.computer[s] = !randomSeat;
        config.policy[s] = randomSeat ? SeatPolicy::RandomLegal : SeatPolicy::Bot;
    }
    Autoplay play(NewMatch(setup), config, random);
    while (!play.Over()) {
        const TurnRecord turn = play.PlayTurn();
        SeatStats& seat = totals.seats[turn.seat];
        ++seat.turns;
        ++seat.faces[turn.die];
        if (turn.move) ++seat.moves;
        if (turn.move && turn.outcome.capture.seat >= 0) ++seat.captures;
    }
    ++totals.matches;
    if (play.State().end == EndReason::Clock) ++totals.clockEnds;
    ++totals.seats[Ranking(play.State()).front()].wins;
}

void PrintRow(const char* label, const SeatStats& s, long matches, double winShare) {
    long rolls = 0;
    for (int f = 1; f <= 6; ++f) rolls += s.faces[f];
    std::printf("%-7s %8ld %6.1f%% %9.1f %9.1f %9.2f  ", label, s.wins, 100.0 * winShare,
                double(s.turns) / matches, double(s.moves) / matches, double(s.captures) / matches);
    for (int f = 1; f <= 6; ++f) std::printf(" %5.1f", rolls ? 100.0 * s.faces[f] / rolls : 0.0);
    std::printf("\n");
}

const char* ModeName(GameMode m) {
    return m == GameMode::quick ? "quick" : m == GameMode::arrow ? "arrow" : "classic";
}

void PrintTable(const Options& o, const Totals& t, double seconds) {
    std::printf("ludo-sim: %ld matches, %d seats, %s, %s, dice %s, seed %u%s\n", t.matches, o.seats,
                ModeName(o.mode), std::string(BotModeName(o.difficulty)).c_str(),
                o.dice == DiceKind::Fair ? "fair" : "planned", o.seed,
                o.vsRandom ? ", seat 0 plays random legal moves" : "");
    std::printf("%-7s %8s %7s %9s %9s %9s   %5s %5s %5s %5s %5s %5s\n", "seat", "wins", "win%",
                "turns/m", "moves/m", "capt/m", "1%", "2%", "3%", "4%", "5%", "6%");
    SeatStats all;
    for (int s = 0; s < o.seats; ++s) {
        const SeatStats& seat = t.seats[s];
        char label[16];
        std::snprintf(label, sizeof label, "%d%s", s, o.vsRandom && s == 0 ? " rnd" : "");
        PrintRow(label, seat, t.matches, double(seat.wins) / t.matches);
        all.wins += seat.wins;
        all.turns += seat.turns;
        all.moves += seat.moves;
        all.captures += seat.captures;
        for (int f = 1; f <= 6; ++f) all.faces[f] += seat.faces[f];
    }
    PrintRow("total", all, t.matches, double(all.wins) / t.matches);
    if (t.clockEnds > 0) std::printf("matches cut off by the turn limit: %ld\n", t.clockEnds);
    std::printf("time %.3f s, %.0f matches/s\n", seconds, t.matches / (seconds > 0 ? seconds : 1e-9));
}

}  // namespace

// Checks every die of a saved match record against its revealed seed and client seeds.
int VerifyFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "ludo-sim: cannot read %s\n", path);
        return 2;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    const std::optional<fairdice::FairRecord> record = fairdice::RecordFromJson(text.str(), &error);
    if (!record) {
        std::fprintf(stderr, "ludo-sim: %s: %s\n", path, error.c_str());
        return 2;
    }
    const fairdice::Verdict verdict = fairdice::Verify(*record);
    if (!verdict.ok) {
        std::printf("match %lld: NOT verified: %s\n", static_cast<long long>(record->matchId), verdict.message.c_str());
        return 1;
    }
    std::printf("match %lld: all %zu dice verified\n", static_cast<long long>(record->matchId), record->turns.size());
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--verify") return VerifyFile(argv[2]);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc || !ApplyOption(options, name, argv[i + 1])) {
            std::fprintf(stderr, "ludo-sim: bad option %s\n%s", argv[i], kUsage);
            return 2;
        }
        ++i;
    }
    SeededRandom random(options.seed);
    Totals totals;
    const auto start = std::chrono::steady_clock::now();
    for (long m = 0; m < options.matches; ++m) PlayMatch(options, random, totals);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PrintTable(options, totals, seconds);
    return 0;
}
