// LaunchOptions: the command-line parser.
#include "frontend/LaunchOptions.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace frontend {
namespace {

// Turns the command-line arguments into one options struct, checking each value as it is read. The
// parser walks the list once from left to right. An option that takes a value pulls in the
// argument after it, and the small converters here accept that text only when the whole of it
// fits. The first problem ends the parse with a message in the caller's string and no options at
// all, so a caller never sees a half-filled result. The usage text is a separate function that
// only returns a string.
bool ToInt(const std::string& s, int& out) {
  // from_chars skips no spaces and takes no plus sign, so " 5" and "+5" fail, as does an empty
  // string or a number too large for int.
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // The end pointer must reach the end of the text: "12x" parses as 12 but stops at the x, so it
  // is refused. The 12 has already been written to out by then, so out counts only when this
  // returns true.
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Same whole-text rule as ToInt, but stof reports failure by throwing, so both an empty string and
// a number out of range end in the catch and come back as false.
bool ToFloat(const std::string& s, float& out) {
  try {
    size_t used = 0;
    out = std::stof(s, &used);
    // For "1.5s" stof reads three characters of four, so used differs from the size and the text
    // is refused.
    return used == s.size();
  } catch (...) {
    return false;
  }
}

// Empty items in the middle are kept and one after a final comma is not: "A,,B" gives "A", "" and
// "B", while "A," gives just "A". An empty string gives an empty list.
std::vector<std::string> SplitComma(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(item);
  return out;
}

// The match is exact, case included, so a caller that wants to allow other spellings must change
// the text first, as --difficulty does.
bool OneOf(const std::string& v, std::initializer_list<const char*> allowed) {
  return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return v == a; });
}

}  // namespace

std::string LaunchUsage() {
  return "usage: ludo [--headless] [--frames N] [--screenshot FILE.png] [--size WxH]\n"
         "            [--scene menu|game] [--seats 2-6] [--mode classic|quick|arrow]\n"
         "            [--play computer|offline] [--difficulty easy|medium|hard] [--colour blue|red|...]\n"
         "            [--names A,B,...] [--seed N] [--autoplay] [--timescale X] [--mute]\n"
         "            [--when-active PATH | --when-sound CLIP] [--after SECONDS] [--quit-after SECONDS]\n"
         "            [--press-back] [--tap PATH] [--panel NAME] [--server ws://HOST:PORT] [--help]\n"
         "       ludo --table ID --phone NUMBER [--password P] [--register NAME] [--server URL]\n"
         "            [--mode classic|quick] [other options above]\n"
         "       ludo --replay MATCH_ID|RECORD.json [other options above]\n"
         "\n"
         "  --headless          run without a window\n"
         "  --frames N          run N frames, then exit (0: until the window closes)\n"
         "  --screenshot FILE   write the last frame as a PNG\n"
         "  --size WxH          window or picture size\n"
         "  --scene menu|game   the first scene (game: a local match set up by the options below)\n"
         "  --seats N           seats of the local match, 2 to 6\n"
         "  --mode M            classic, quick or arrow (online tables: classic or quick)\n"
         "  --play P            computer (against the computer) or offline (pass and play)\n"
         "  --difficulty D      the computer players' strength\n"
         "  --colour C          the local player's colour\n"
         "  --names A,B,...     the seats' names\n"
         "  --seed N            fixed dice and computer choices\n"
         "  --autoplay          the computer plays every seat of a match on this device\n"
         "  --timescale X       game time runs X times as fast\n"
         "  --mute              no sound\n"
         "  --when-active PATH  take the screenshot once the object at PATH shows\n"
         "  --when-sound CLIP   take the screenshot once the sound CLIP plays\n"
         "  --after SECONDS     take it this much game time after the condition above\n"
         "  --quit-after SECONDS  end the program after this many seconds\n"
         "  --press-back        press the back key once the scene is up\n"
         "  --tap PATH          click the button at PATH once it shows (a panel behind it, for a screenshot)\n"
         "  --panel NAME        open the menu panel of that name (the names are in docs/menu-screens.md)\n"
         "  --table ID          sign in and join this table of the server, without the lobby screens\n"
         "  --phone NUMBER      the account's phone number (with --table)\n"
         "  --password P        its password (other users of the machine can read a command line:\n"
         "                      prefer LUDO_PASSWORD, which is read when this is not given)\n"
         "  --register NAME     sign the phone number up under NAME first (an existing account just\n"
         "                      signs in)\n"
         "  --server URL        the game server (ws:// or wss://; default: $LUDO_SERVER_URL, else\n"
         "                      ws://127.0.0.1:8470), for the menu and for --table\n"
         "  --replay MATCH      play a finished match of yours again (once signed in), or a saved\n"
         "                      record (ludo-server admin replay MATCH --json)\n"
         "  --help              this text\n";
}

// The arguments must not include the program's name, since text that is no known option is an
// error. A repeated option overwrites the earlier value. On success error is left as it was, so
// the caller must test the result and not the string.
std::optional<LaunchOptions> ParseLaunchOptions(const std::vector<std::string>& args, std::string& error) {
  LaunchOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i onto it, so the loop's own ++i
    // then steps past it. The next argument is taken whatever it looks like: "--screenshot --mute"
    // stores "--mute" as the file name. The reference a stays on the option's name.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.video = LaunchOptions::Video::Headless;
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad option later in the list still fails the whole call.
      o.help = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--mute") {
      o.mute = true;
    } else if (a == "--press-back") {
      o.pressBack = true;
    } else if (a == "--server") {
      if (!value(o.server)) return std::nullopt;
      // rfind with position 0 can match only at the start, which makes this a prefix test.
      if (o.server.rfind("ws://", 0) != 0 && o.server.rfind("wss://", 0) != 0)
        return error = "--server needs a ws:// or wss:// address", std::nullopt;
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
      // The comma operator sets the message first, then returns nullopt; the other checks use the
      // same form.
      if (!ToInt(v, o.frames) || o.frames < 0) return error = "--frames needs a whole number", std::nullopt;
      // Negative input was refused above, so a stored -1 can come only from a typed 0 here.
      if (o.frames == 0) o.frames = -1;  // 0: until closed
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return std::nullopt;
    } else if (a == "--size") {
      if (!value(v)) return std::nullopt;
      size_t x = v.find('x');
      // For "800x600" x is 3, giving "800" and "600". A missing side leaves an empty string and a
      // second x leaves "600x2", and ToInt refuses both. Each side may be 16 to 8192, ends
      // included.
      if (x == std::string::npos || !ToInt(v.substr(0, x), o.width) || !ToInt(v.substr(x + 1), o.height) ||
          o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192)
        return error = "--size needs WIDTHxHEIGHT", std::nullopt;
    } else if (a == "--scene") {
      if (!value(o.scene)) return std::nullopt;
      if (!OneOf(o.scene, {"menu", "game"})) return error = "--scene is menu or game", std::nullopt;
    } else if (a == "--panel") {
      if (!value(o.panel)) return std::nullopt;
      if (o.panel.empty()) return error = "--panel needs a panel name", std::nullopt;
    } else if (a == "--seats") {
      if (!value(v)) return std::nullopt;
      if (!ToInt(v, o.seats) || o.seats < 2 || o.seats > 6) return error = "--seats is 2 to 6", std::nullopt;
      // Records that the option was typed, which the number alone cannot show when it equals the
      // default.
      o.seatsGiven = true;
    } else if (a == "--mode") {
      if (!value(o.mode)) return std::nullopt;
      if (!OneOf(o.mode, {"classic", "quick", "arrow"})) return error = "--mode is classic, quick or arrow", std::nullopt;
      o.modeGiven = true;
    } else if (a == "--play") {
      if (!value(o.play)) return std::nullopt;
      if (!OneOf(o.play, {"computer", "offline"})) return error = "--play is computer or offline", std::nullopt;
      o.playGiven = true;
    } else if (a == "--difficulty") {
      if (!value(v)) return std::nullopt;
      std::transform(v.begin(), v.end(), v.begin(), ::tolower);
      if (!OneOf(v, {"easy", "medium", "hard"})) return error = "--difficulty is easy, medium or hard", std::nullopt;
      // The check above leaves one of three non-empty words, so v[0] exists. "HARD" becomes "hard"
      // to pass the check and is stored as "Hard".
      v[0] = char(::toupper(v[0]));
      o.difficulty = v;
    } else if (a == "--colour" || a == "--color") {
      if (!value(o.colour)) return std::nullopt;
      if (!OneOf(o.colour, {"blue", "red", "green", "yellow", "purple", "orange"}))
        return error = "--colour is blue, red, green, yellow, purple or orange", std::nullopt;
    } else if (a == "--names") {
      if (!value(v)) return std::nullopt;
      o.names = SplitComma(v);
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      int seed = 0;
      if (!ToInt(v, seed) || seed < 0) return error = "--seed needs a whole number", std::nullopt;
      // The seed was read as a non-negative int, so the conversion to unsigned keeps its value.
      o.seed = unsigned(seed);
    } else if (a == "--timescale") {
      if (!value(v)) return std::nullopt;
      // Exactly 100 passes; 0 and 100.5 are both refused.
      if (!ToFloat(v, o.timeScale) || o.timeScale <= 0 || o.timeScale > 100)
        return error = "--timescale needs a number above 0", std::nullopt;
    } else if (a == "--quit-after") {
      if (!value(v)) return std::nullopt;
      if (!ToFloat(v, o.quitAfter) || o.quitAfter <= 0) return error = "--quit-after needs seconds", std::nullopt;
    } else if (a == "--when-active") {
      if (!value(o.whenActive)) return std::nullopt;
    } else if (a == "--tap") {
      if (!value(o.tap)) return std::nullopt;
    } else if (a == "--when-sound") {
      if (!value(o.whenSound)) return std::nullopt;
    } else if (a == "--after") {
      if (!value(v)) return std::nullopt;
      // Unlike --quit-after, 0 is accepted here and means no extra wait.
      if (!ToFloat(v, o.after) || o.after < 0) return error = "--after needs seconds", std::nullopt;
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace frontend
