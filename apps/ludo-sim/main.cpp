// ludo-sim: plays many matches between computer players headless and prints their statistics.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/Autoplay.h"
#include "rules/MatchEnd.h"

namespace {

using namespace rules;

// Who plays a seat: the computer player at a difficulty, or a mover of uniformly random legal pawns.
struct Player {
    // Takes precedence over mode, both in the seat's policy and in the printed name.
    bool random = false;
    BotMode mode = kDefaultBotMode;
};

// Once main has settled the options, players holds exactly seats entries. PlayerAt, PlayMatch and
// the print functions index by that rule, so a change to one must keep the other in step.
struct Options {
    long matches = 1000;
    int seats = 4;
    GameMode mode = GameMode::classic;
    BotMode difficulty = kDefaultBotMode;
    std::uint32_t seed = 1;
    DiceKind dice = DiceKind::Fair;
    bool vsRandom = false;
    bool yardStart = false;
    std::vector<Player> players;  // one per seat; empty: from --difficulty and --vs
    bool rotate = true;
};

constexpr const char* kUsage =
    "usage: ludo-sim [--matches N] [--seats 2..6] [--mode classic|quick|arrow]\n"
    "                [--difficulty easy|medium|hard] [--seed S] [--dice fair|planned] [--vs random]\n"
    "                [--players P,P,...] [--rotate on|off] [--yard on|off]\n"
    "Plays N matches headless between computer players and prints per seat and in total: wins,\n"
    "average turns and moves, captures, the distribution of die faces, and matches per second;\n"
    "then per player its wins and win rate with a 95% interval.\n"
    "  --players   one player per seat: easy, medium, hard or random (a random legal pawn);\n"
    "              their number sets the seats. Without it every seat is the computer at\n"
    "              --difficulty, and with --vs random seat 0 moves random legal pawns.\n"
    "  --rotate    on (default with --players): the players move one seat on every match, so\n"
    "              each sits in every seat equally often; off: player i always sits in seat i.\n"
    "  --dice      fair (default): every die uniform; planned: computer seats' dice follow the\n"
    "              computer player's plan, as in free matches against the computer.\n"
    "  --yard      on: pawns start in the yard and a captured pawn goes back there (jackpot).\n";

// Accepts a whole decimal number from lo to hi, both included. Empty text is refused up front
// because strtol would turn it into 0 with nothing left over, which --seed would take as valid.
std::optional<long> ParseNumber(std::string_view text, long lo, long hi) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // strtol needs a terminating zero, which a string_view does not promise.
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

std::optional<bool> ParseSwitch(std::string_view t) {
    if (t == "on") return true;
    if (t == "off") return false;
    return std::nullopt;
}

// Splits the list at commas: "hard,random" gives a Hard computer player for index 0 and a random
// mover for index 1. An empty name, as in "hard,,easy", matches nothing and refuses the whole
// list, while one comma at the very end is accepted because the remaining text is then empty.
std::optional<std::vector<Player>> ParsePlayers(std::string_view text) {
    std::vector<Player> players;
    while (!text.empty()) {
        const auto comma = text.find(',');
        // Without a further comma, find returns npos and substr takes all the remaining text.
        const std::string_view name = text.substr(0, comma);
        if (name == "random") {
            players.push_back({true, kDefaultBotMode});
        } else if (const auto mode = ParseDifficulty(name)) {
            players.push_back({false, *mode});
        } else {
            return std::nullopt;
        }
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (players.size() < 2 || players.size() > kMaxSeats) return std::nullopt;
    return players;
}

// Reads one option and its value; false on an unknown option or a bad value.
bool ApplyOption(Options& o, std::string_view name, std::string_view value) {
    // In the branches that parse into an optional, a bad value leaves the options untouched and
    // returns false, which main turns into the usage text and exit code 2.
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
    if (name == "--players") {
        const auto v = ParsePlayers(value);
        if (v) o.players = *v;
        return v.has_value();
    }
    if (name == "--rotate" || name == "--yard") {
        const auto v = ParseSwitch(value);
        // The conditional yields the field itself, not a copy, so the assignment lands in rotate
        // or yardStart.
        if (v) (name == "--rotate" ? o.rotate : o.yardStart) = *v;
        return v.has_value();
    }
    return false;
}

// The players of the seats when --players is not given: the old --difficulty / --vs form.
std::vector<Player> DefaultPlayers(const Options& o) {
    std::vector<Player> players(o.seats, Player{false, o.difficulty});
    // Seat 0 keeps the difficulty in its mode, but random decides how it plays and is named.
    if (o.vsRandom) players[0].random = true;
    return players;
}

std::string PlayerName(const Player& p) { return p.random ? "random" : std::string(BotModeName(p.mode)); }

// Sums over all matches; PrintRow turns them into averages per match.
struct SeatStats {
    long wins = 0;
    long turns = 0;
    long moves = 0;
    long captures = 0;
    // Indexed by the face itself, 1 to 6, so the printing loops start at 1 and slot 0 is left out.
    std::array<long, 7> faces{};
};

// Each win is booked twice, once by seat and once by player index. With rotation the two differ,
// and only together do they separate the advantage of a seat from the strength of a player.
struct Totals {
    std::array<SeatStats, kMaxSeats> seats{};
    std::array<long, kMaxSeats> playerWins{};
    long matches = 0;
    long clockEnds = 0;
};

// Player index sitting in `seat` in match `match`.
int PlayerAt(const Options& o, long match, int seat) {
    const int n = static_cast<int>(o.players.size());
    // With four players, match 5 puts player (2 + 5) % 4 = 3 in seat 2. Any four matches in a row
    // seat each player once in each seat, so the split is exactly even when the number of matches
    // is a multiple of the number of players.
    return o.rotate ? static_cast<int>((seat + match) % n) : seat;
}

// Builds the seats for this match number, plays until the match is over and adds the results to
// totals. The random source is shared by all matches and carries on where the last one stopped.
void PlayMatch(const Options& o, long match, RandomSource& random, Totals& totals) {
    MatchSetup setup;
    setup.players = o.seats;
    setup.mode = o.mode;
    setup.yardStart = o.yardStart;
    AutoplayConfig config;
    config.mode = o.difficulty;
    config.dice = o.dice;
    for (int s = 0; s < o.seats; ++s) {
        const Player& p = o.players[PlayerAt(o, match, s)];
        setup.computer[s] = !p.random;
        config.policy[s] = p.random ? SeatPolicy::RandomLegal : SeatPolicy::Bot;
        config.seatMode[s] = p.mode;
    }
    Autoplay play(NewMatch(setup), config, random);
    while (!play.Over()) {
        const TurnRecord turn = play.PlayTurn();
        SeatStats& seat = totals.seats[turn.seat];
        ++seat.turns;
        // One die is counted per turn, whether or not a pawn could move, so the face counts of a
        // seat add up to its turns.
        ++seat.faces[turn.die];
        if (turn.move) ++seat.moves;
        // The outcome is consulted only for a turn with a move; a negative capture seat means
        // nothing was captured.
        if (turn.move && turn.outcome.capture.seat >= 0) ++seat.captures;
    }
    ++totals.matches;
    if (play.State().end == EndReason::Clock) ++totals.clockEnds;
    // The first in the ranking is taken as winner even if the clock ended the match, so the wins
    // of all seats add up to the number of matches.
    const int winner = Ranking(play.State()).front();
    ++totals.seats[winner].wins;
    // Needs the same match number as the seating above, or the win would go to a different player
    // under rotation.
    ++totals.playerWins[PlayerAt(o, match, winner)];
}

// matches is at least 1, the lower bound of --matches, so the averages can divide by it. winShare
// is a fraction from 0 to 1.
void PrintRow(const std::string& label, const SeatStats& s, long matches, double winShare) {
    long rolls = 0;
    for (int f = 1; f <= 6; ++f) rolls += s.faces[f];
    std::printf("%-9s %8ld %6.1f%% %9.1f %9.1f %9.2f  ", label.c_str(), s.wins, 100.0 * winShare,
                double(s.turns) / matches, double(s.moves) / matches, double(s.captures) / matches);
    // A row without rolls prints 0.0 for each face instead of dividing by zero.
    for (int f = 1; f <= 6; ++f) std::printf(" %5.1f", rolls ? 100.0 * s.faces[f] / rolls : 0.0);
    std::printf("\n");
}

const char* ModeName(GameMode m) {
    return m == GameMode::quick ? "quick" : m == GameMode::arrow ? "arrow" : "classic";
}

// Wilson score interval for k wins in n matches at 95%.
std::pair<double, double> WinInterval(long k, long n) {
    // The normal quantile that leaves 2.5% in each tail.
    const double z = 1.959964;
    const double p = double(k) / n;
    const double denom = 1 + z * z / n;
    // Shifts the observed rate towards one half, more strongly the fewer matches there are.
    const double centre = (p + z * z / (2.0 * n)) / denom;
    // For 50 wins in 100 matches the centre is 0.5 and half is about 0.096, giving roughly 40.4%
    // to 59.6%. With no wins centre equals half, so the lower end is 0 while the upper stays above
    // it. The 4.0 comes first so that n * n is computed in double and cannot overflow a long.
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4.0 * n * n)) / denom;
    return {centre - half, centre + half};
}

void PrintSeats(const Options& o, const Totals& t) {
    std::printf("%-9s %8s %7s %9s %9s %9s   %5s %5s %5s %5s %5s %5s\n", "seat", "wins", "win%",
                "turns/m", "moves/m", "capt/m", "1%", "2%", "3%", "4%", "5%", "6%");
    SeatStats all;
    for (int s = 0; s < o.seats; ++s) {
        const SeatStats& seat = t.seats[s];
        std::string label = std::to_string(s);
        // Under rotation a seat hosts different players from match to match, so a name is shown
        // only when seats are fixed.
        if (!o.rotate) label += " " + PlayerName(o.players[s]);
        PrintRow(label, seat, t.matches, double(seat.wins) / t.matches);
        all.wins += seat.wins;
        all.turns += seat.turns;
        all.moves += seat.moves;
        all.captures += seat.captures;
        for (int f = 1; f <= 6; ++f) all.faces[f] += seat.faces[f];
    }
    // The averages in this row are per match over all seats together, not per seat.
    PrintRow("total", all, t.matches, double(all.wins) / t.matches);
}

void PrintPlayerRow(const std::string& label, const std::string& name, long wins, long matches, double fairShare) {
    const auto [lo, hi] = WinInterval(wins, matches);
    std::printf("%-9s %-7s %8ld %6.1f%%   %5.1f%% .. %5.1f%%   %4.1f%%\n", label.c_str(), name.c_str(), wins,
                100.0 * wins / matches, 100.0 * lo, 100.0 * hi, 100.0 * fairShare);
}

// Per player, then per kind of player when a kind sits in several seats (its seats' wins together).
void PrintPlayers(const Options& o, const Totals& t) {
    std::printf("%-9s %-7s %8s %7s   %-17s %s\n", "player", "", "wins", "win%", "95% interval", "fair share");
    // The win rate a seat would have if all players were equally strong: 25% with four seats.
    const double seatShare = 1.0 / o.seats;
    std::vector<std::string> kinds;
    for (std::size_t i = 0; i < o.players.size(); ++i) {
        const std::string name = PlayerName(o.players[i]);
        PrintPlayerRow(std::to_string(i), name, t.playerWins[i], t.matches, seatShare);
        if (std::find(kinds.begin(), kinds.end(), name) == kinds.end()) kinds.push_back(name);
    }
    // If each name occurs once, the rows by kind would only repeat those above.
    if (kinds.size() == o.players.size()) return;
    for (const std::string& kind : kinds) {
        long wins = 0;
        int seats = 0;
        for (std::size_t i = 0; i < o.players.size(); ++i) {
            if (PlayerName(o.players[i]) != kind) continue;
            wins += t.playerWins[i];
            ++seats;
        }
        // For hard,hard,easy the first row reads "all 2" for hard, with both players' wins and a
        // fair share of 66.7%. The interval still uses the number of matches, since a match has
        // one winner and adds at most one win to a kind.
        PrintPlayerRow("all " + std::to_string(seats), kind, wins, t.matches, seats * seatShare);
    }
}

void PrintTable(const Options& o, const Totals& t, double seconds) {
    std::string lineup;
    for (const Player& p : o.players) lineup += (lineup.empty() ? "" : ",") + PlayerName(p);
    std::printf("ludo-sim: %ld matches, %d seats, %s%s, dice %s, seed %u, players %s%s\n", t.matches, o.seats,
                ModeName(o.mode), o.yardStart ? " with the yard rule" : "",
                o.dice == DiceKind::Fair ? "fair" : "planned", o.seed, lineup.c_str(),
                o.rotate ? " (rotated)" : "");
    PrintSeats(o, t);
    PrintPlayers(o, t);
    if (t.clockEnds > 0) std::printf("matches cut off by the turn limit: %ld\n", t.clockEnds);
    // The tiny substitute keeps the rate finite if the clock measured no time.
    std::printf("time %.3f s, %.0f matches/s\n", seconds, t.matches / (seconds > 0 ? seconds : 1e-9));
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // The options alone cannot tell a typed value from a default, so these two flags remember
    // whether --seats and --rotate were given.
    bool seatsGiven = false;
    bool rotateGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        // Checked before the test for a value, since help takes none.
        if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc || !ApplyOption(options, name, argv[i + 1])) {
            std::fprintf(stderr, "ludo-sim: bad option %s\n%s", argv[i], kUsage);
            return 2;
        }
        seatsGiven = seatsGiven || name == "--seats";
        rotateGiven = rotateGiven || name == "--rotate";
        ++i;
    }
    // Settled after the loop, so the order of the options does not matter.
    if (options.players.empty()) {
        // The old form keeps its fixed seats unless rotation is asked for.
        options.players = DefaultPlayers(options);
        // rotate starts as true, so without --rotate this makes it false; "--rotate on" keeps it
        // true.
        options.rotate = rotateGiven && options.rotate;
    } else if (seatsGiven && options.seats != static_cast<int>(options.players.size())) {
        std::fprintf(stderr, "ludo-sim: --seats %d does not match %zu players\n", options.seats, options.players.size());
        return 2;
    } else {
        // The list of players sets the number of seats, replacing the default of 4.
        options.seats = static_cast<int>(options.players.size());
    }
    // Seeded once for the whole run, so the numbers a match draws depend on the matches before it.
    SeededRandom random(options.seed);
    Totals totals;
    const auto start = std::chrono::steady_clock::now();
    for (long m = 0; m < options.matches; ++m) PlayMatch(options, m, random, totals);
    // Taken before printing, so the rate covers only the matches.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PrintTable(options, totals, seconds);
    return 0;
}
