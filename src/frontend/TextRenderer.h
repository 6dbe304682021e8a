// TextRenderer: lines of text (DejaVu Sans, emoji from Noto Color Emoji) as cached textures.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace frontend {

// Splits text into lines no wider than maxWidth (pixels, 0 = no limit) by words, honouring line
// breaks ("\r" is dropped); a word wider than the limit stands alone on its line. `measure` gives
// a piece's width in pixels. At most maxLines lines (0 = any); the last kept line ends in "...".
std::vector<std::string> WrapText(std::string_view text, int maxWidth, int maxLines,
                                  const std::function<int(std::string_view)>& measure);

// Runs of one UTF-8 text: ordinary text and emoji alternate.
struct TextRun {
  std::string text;
  bool emoji = false;
};
std::vector<TextRun> SplitEmoji(std::string_view utf8);

class TextRenderer {
 public:
  enum class Align { Left, Center, Right };
  struct Request {
    std::string text;
    int pixelSize = 16;
    bool bold = false;
    SDL_Color colour{255, 255, 255, 255};  // alpha is ignored: set it on the texture when drawing
    int outlinePixels = 0;
    SDL_Color outlineColour{0, 0, 0, 255};
    int wrapWidth = 0;  // pixels; 0 = one line per line break
    int maxLines = 0;
    Align align = Align::Center;
  };
  // The text in its colours, outline underneath, lines aligned within the block.
  struct Block {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    int lines = 0;
  };

  explicit TextRenderer(SDL_Renderer* renderer);
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  bool ready() const { return regular_ != nullptr; }
  // The text as a texture, made on first use and kept while it is drawn.
  const Block& Get(const Request& request);
  // Width in pixels of one line (no wrapping).
  int MeasureLine(std::string_view text, int pixelSize, bool bold);
  // Drops textures not asked for during the last `frames` calls of EndFrame.
  void EndFrame(int frames = 120);
  void Clear();
  int cachedCount() const { return int(cache_.size()); }

 private:
  using Key = std::tuple<std::string, int, bool, uint32_t, int, uint32_t, int, int, Align>;
  static Key KeyOf(const Request& r);
  TTF_Font* Font(int pixelSize, bool bold, int outline);
  // One line as an ARGB surface (caller frees), nullptr when empty.
  SDL_Surface* RenderLine(std::string_view line, const Request& r);
  SDL_Surface* RenderEmoji(std::string_view run, int lineHeight);
  int EmojiWidth(std::string_view run, int lineHeight);
  Block Make(const Request& r);

  SDL_Renderer* renderer_;
  std::string regularPath_, boldPath_, emojiPath_;
  TTF_Font* regular_ = nullptr;  // probe that the font files open
  TTF_Font* emoji_ = nullptr;    // fixed bitmap size, scaled to the line
  std::map<std::tuple<int, bool, int>, TTF_Font*> fonts_;
  struct Cached {
    Block block;
    int lastUse = 0;
  };
  std::map<Key, Cached> cache_;
  int frame_ = 0;
};

}  // namespace frontend
