// Command-line parsing for ludo.
#include "Options.h"

#include <charconv>

namespace {

// Walks the arguments once and fills an Options, stopping at the first problem with a message in
// error and no result. ParseCount backs --frames: the number must use up the whole text and not be
// negative, so "10x" and "-1" both fail.
bool ParseCount(const std::string& text, int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop's own step then passes it. Returns null when the option
    // is the last argument.
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) return nullptr;
      return &args[++i];
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--frames") {
      const std::string* v = value();
      if (!v || !ParseCount(*v, o.frames)) {
        error = "--frames needs a whole number of frames";
        return std::nullopt;
      }
    } else if (a == "--screenshot") {
      const std::string* v = value();
      // An empty name is refused because an empty screenshot field stands for no screenshot.
      if (!v || v->empty()) {
        error = "--screenshot needs a file name";
        return std::nullopt;
      }
      o.screenshot = *v;
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  return o;
}

std::string Usage() {
  return "usage: ludo [--headless] [--frames N] [--screenshot FILE.png]\n"
         "  --headless     run without a window\n"
         "  --frames N     run N frames, then exit\n"
         "  --screenshot   write the last frame as PNG (needs the window)\n";
}
