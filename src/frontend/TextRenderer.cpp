// TextRenderer: word wrapping, emoji runs, outlined text, and the texture cache.
#include "frontend/TextRenderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/Log.h"

namespace frontend {
namespace {

// Decodes one code point at i (advancing i); malformed bytes decode as U+FFFD.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
  unsigned char c = s[i];
  // The top bits of the lead byte give the sequence length: 0xE2 >> 4 is 14, so three bytes. A
  // stray continuation byte matches no case and gives 0.
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // A bad lead byte or a sequence cut off by the end of the string consumes a single byte, so
  // callers' loops still advance and can pick up again at the next character.
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The lead byte keeps its payload bits and each further byte adds six. For E2 9D A4 the value
  // goes 0x2, 0x9D, 0x2764.
  uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

bool IsEmojiBase(uint32_t cp) {
  return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) ||
         (cp >= 0x2B00 && cp <= 0x2BFF) || cp == 0x2764;
}

// Marks that belong to the emoji before them: joiner, variation selectors, keycap, skin tones.
bool IsEmojiModifier(uint32_t cp) {
  return cp == 0x200D || cp == 0xFE0F || cp == 0xFE0E || cp == 0x20E3 || (cp >= 0x1F3FB && cp <= 0x1F3FF);
}

std::string FindFont(std::initializer_list<const char*> candidates) {
  for (const char* c : candidates)
    if (std::filesystem::exists(c)) return c;
  return "";
}

// Strips continuation bytes from the end until the lead byte has gone too, so shortening a line
// never leaves half a UTF-8 character. An empty string is left as it is.
void PopLastCodePoint(std::string& s) {
  while (!s.empty()) {
    unsigned char c = s.back();
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

// Straight-alpha "over" of src onto dst at (x, y); both surfaces must be ARGB8888. (SDL's own
// blend darkens the edges of glyphs laid on a transparent surface.)
void BlitOver(SDL_Surface* src, SDL_Surface* dst, int x, int y) {
  SDL_Surface* conv = src->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? src
                          : SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!conv) return;
  for (int sy = 0; sy < conv->h; ++sy) {
    int dy = y + sy;
    if (dy < 0 || dy >= dst->h) continue;
    auto* srow = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + sy * conv->pitch);
    auto* drow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + dy * dst->pitch);
    for (int sx = 0; sx < conv->w; ++sx) {
      int dx = x + sx;
      if (dx < 0 || dx >= dst->w) continue;
      uint32_t sp = srow[sx];
      uint32_t sa = sp >> 24;
      if (sa == 0) continue;
      uint32_t dp = drow[dx];
      uint32_t da = dp >> 24;
      // An opaque source pixel or a clear destination needs no mixing, so the source is copied
      // whole with its own alpha.
      if (sa == 255 || da == 0) {
        drow[dx] = sp;
        continue;
      }
      // The destination counts just for what the source lets through, and dividing by the combined
      // alpha keeps the colour straight. White at alpha 128 over opaque black has fs near 0.502
      // and oa 1, giving grey 128. oa can't be 0 here, as sa is at least 1.
      float fs = sa / 255.0f, fd = da / 255.0f * (1 - fs), oa = fs + fd;
      auto ch = [&](int shift) {
        float v = (((sp >> shift) & 0xFF) * fs + ((dp >> shift) & 0xFF) * fd) / oa;
        return uint32_t(std::lround(v)) << shift;
      };
      drow[dx] = uint32_t(std::lround(oa * 255)) << 24 | ch(16) | ch(8) | ch(0);
    }
  }
  // The source stays the caller's; just a converted copy made here is freed.
  if (conv != src) SDL_FreeSurface(conv);
}

uint32_t Pack(SDL_Color c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

}  // namespace

// Cuts the text into alternating plain and emoji runs, because the two kinds are drawn with
// different fonts. Joined together, the runs give back the input bytes unchanged.
std::vector<TextRun> SplitEmoji(std::string_view s) {
  std::vector<TextRun> runs;
  size_t i = 0;
  bool prevEmoji = false;
  while (i < s.size()) {
    size_t start = i;
    uint32_t cp = NextCodePoint(s, i);
    // A joiner or variation selector counts as emoji just after an emoji; after plain text it
    // stays in the text run.
    bool emoji = IsEmojiBase(cp) || (prevEmoji && IsEmojiModifier(cp));
    // A joiner keeps the next code point in the same emoji.
    if (prevEmoji && cp == 0x200D && i < s.size()) {
      // Stepping past the code point after the joiner makes the slice below cover both, so a
      // joined pair reaches the font as one string even if the second part is not an emoji base.
      size_t j = i;
      NextCodePoint(s, j);
      i = j;
      emoji = true;
    }
    if (runs.empty() || runs.back().emoji != emoji) runs.push_back({"", emoji});
    runs.back().text.append(s.substr(start, i - start));
    prevEmoji = emoji;
  }
  return runs;
}

// Fills lines greedily, paragraph by paragraph, with widths supplied by measure. A maxWidth of 0
// or less turns wrapping off, and a maxLines of 0 or less removes the line limit.
std::vector<std::string> WrapText(std::string_view text, int maxWidth, int maxLines,
                                  const std::function<int(std::string_view)>& measure) {
  std::vector<std::string> lines;
  std::string clean;
  for (char c : text)
    if (c != '\r') clean += c;
  size_t pos = 0;
  bool truncated = false;
  // The test includes pos == size, so empty text gives one empty line and a trailing newline gives
  // a blank last line. Setting pos to size + 1 ends the loop.
  while (pos <= clean.size() && !truncated) {
    size_t nl = clean.find('\n', pos);
    std::string_view para = std::string_view(clean).substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? clean.size() + 1 : nl + 1;
    if (maxWidth <= 0) {
      lines.emplace_back(para);
    } else {
      std::string current;
      size_t w = 0;
      bool any = false;
      while (w <= para.size()) {
        size_t sp = para.find(' ', w);
        std::string_view word = para.substr(w, sp == std::string_view::npos ? std::string_view::npos : sp - w);
        w = sp == std::string_view::npos ? para.size() + 1 : sp + 1;
        if (word.empty()) continue;
        std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
        // The first word of a line is accepted without measuring, so a word wider than maxWidth
        // sits alone on its line and is not split.
        if (current.empty() || measure(candidate) <= maxWidth) {
          current = std::move(candidate);
        } else {
          lines.push_back(current);
          current = std::string(word);
        }
        any = true;
      }
      // An empty paragraph still adds a line, which keeps blank lines between paragraphs.
      if (any || para.empty()) lines.push_back(current);
    }
    // One line too many is enough to know that the text overflows, so the remaining paragraphs are
    // not measured.
    if (maxLines > 0 && int(lines.size()) > maxLines) truncated = true;
  }
  if (maxLines > 0 && int(lines.size()) > maxLines) {
    // The last kept line loses characters until it fits together with the dots. If nothing fits,
    // the dots stand alone.
    lines.resize(maxLines);
    std::string& last = lines.back();
    while (!last.empty() && maxWidth > 0 && measure(last + "...") > maxWidth) PopLastCodePoint(last);
    last += "...";
  }
  return lines;
}

TextRenderer::TextRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    engine::LogError(std::string("[FRONTEND] text engine failed: ") + TTF_GetError());
    return;
  }
  regularPath_ = FindFont({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/TTF/DejaVuSans.ttf"});
  boldPath_ = FindFont({"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                        "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"});
  emojiPath_ = FindFont({"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
                         "/usr/share/fonts/noto/NotoColorEmoji.ttf"});
  // Without a bold file, bold requests use the regular face, so they still draw.
  if (boldPath_.empty()) boldPath_ = regularPath_;
  // Opening one size up front proves that the font file is usable. It must follow the path
  // searches, since Font reads those paths.
  if (regularPath_.empty() || !(regular_ = Font(32, false, 0))) {
    engine::LogError("[FRONTEND] DejaVu Sans not found: text will not be drawn");
    return;
  }
  // The emoji font is opened at one fixed size; RenderEmoji scales its output to the line height.
  // While emoji_ is null, emoji runs go through the text font.
  if (!emojiPath_.empty()) emoji_ = TTF_OpenFont(emojiPath_.c_str(), 109);
  if (!emoji_) engine::LogWarning("[FRONTEND] Noto Color Emoji not found: emoji drawn as text");
}

// The cached textures and the fonts are held as raw pointers, so each is released by hand. The
// emoji font lives outside fonts_ and needs its own close.
TextRenderer::~TextRenderer() {
  Clear();
  for (auto& [k, f] : fonts_) TTF_CloseFont(f);
  if (emoji_) TTF_CloseFont(emoji_);
}

void TextRenderer::Clear() {
  for (auto& [k, c] : cache_)
    if (c.block.texture) SDL_DestroyTexture(c.block.texture);
  cache_.clear();
}

// Returns a font that fonts_ keeps until the destructor, so callers must not close it. The result
// is null if the file is absent or fails to open.
TTF_Font* TextRenderer::Font(int pixelSize, bool bold, int outline) {
  // Clamping before the key is built lets sizes 2 and 4 share one font.
  pixelSize = std::clamp(pixelSize, 4, 400);
  auto key = std::make_tuple(pixelSize, bold, outline);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  const std::string& path = bold ? boldPath_ : regularPath_;
  TTF_Font* f = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), pixelSize);
  // The outline is a setting of the font object itself, so its width is part of the key and plain
  // text never picks up an outlined font.
  if (f && outline > 0) TTF_SetFontOutline(f, outline);
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  // A failed open is stored as null too, so it is not tried again on each call.
  fonts_[key] = f;
  return f;
}

int TextRenderer::EmojiWidth(std::string_view run, int lineHeight) {
  int count = 0;
  for (size_t i = 0; i < run.size();) {
    uint32_t cp = NextCodePoint(run, i);
    if (!IsEmojiModifier(cp)) ++count;
  }
  // The width is estimated from the line height without rendering: two emoji at height 40 give 2 *
  // 40 * 118 / 100 = 94. Multiplying first keeps the integer division from losing more than the
  // final fraction.
  return count * lineHeight * 118 / 100;
}

int TextRenderer::MeasureLine(std::string_view text, int pixelSize, bool bold) {
  TTF_Font* f = Font(pixelSize, bold, 0);
  if (!f) return 0;
  int total = 0;
  for (const TextRun& run : SplitEmoji(text)) {
    // The same test as in RenderLine, so measuring and drawing pick the same font for a run.
    if (run.emoji && emoji_) {
      total += EmojiWidth(run.text, TTF_FontHeight(f));
    } else {
      int w = 0, h = 0;
      TTF_SizeUTF8(f, run.text.c_str(), &w, &h);
      total += w;
    }
  }
  return total;
}

// Returns a new surface of exactly lineHeight rows, which the caller frees, or null if a step
// fails.
SDL_Surface* TextRenderer::RenderEmoji(std::string_view run, int lineHeight) {
  SDL_Surface* raw = TTF_RenderUTF8_Blended(emoji_, std::string(run).c_str(), SDL_Color{255, 255, 255, 255});
  if (!raw) return nullptr;
  SDL_Surface* src = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  if (!src) return nullptr;
  // The width follows the source's proportions: 136 by 128 at height 40 becomes 42 wide. The lower
  // bounds prevent a division by zero and an empty surface.
  int h = lineHeight, w = std::max(1, src->w * h / std::max(1, src->h));
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (out) SDL_SoftStretchLinear(src, nullptr, out, nullptr);
  SDL_FreeSurface(src);
  return out;
}

// Renders each run on its own surface, then lays them side by side on one. The caller frees the
// result, which is null for an empty line or a missing font.
SDL_Surface* TextRenderer::RenderLine(std::string_view line, const Request& r) {
  TTF_Font* font = Font(r.pixelSize, r.bold, 0);
  TTF_Font* outlineFont = r.outlinePixels > 0 ? Font(r.pixelSize, r.bold, r.outlinePixels) : nullptr;
  if (!font || line.empty()) return nullptr;
  // If the outline font can't be opened, the margin drops to 0 and the line is drawn plain.
  int o = outlineFont ? r.outlinePixels : 0;
  int lineHeight = TTF_FontHeight(font);
  struct Piece {
    SDL_Surface* fill;
    SDL_Surface* outline;
    int width;
  };
  std::vector<Piece> pieces;
  int width = 0;
  for (const TextRun& run : SplitEmoji(line)) {
    Piece p{nullptr, nullptr, 0};
    if (run.emoji && emoji_) {
      p.fill = RenderEmoji(run.text, lineHeight);
      p.width = p.fill ? p.fill->w : 0;
    } else {
      p.fill = TTF_RenderUTF8_Blended(font, run.text.c_str(), r.colour);
      if (outlineFont) p.outline = TTF_RenderUTF8_Blended(outlineFont, run.text.c_str(), r.outlineColour);
      p.width = p.fill ? p.fill->w : 0;
    }
    width += p.width;
    pieces.push_back(p);
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width + 2 * o), lineHeight + 2 * o, 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
  if (out) {
    SDL_FillRect(out, nullptr, 0);
    int x = 0;
    for (Piece& p : pieces) {
      if (p.outline) BlitOver(p.outline, out, x, 0);
      // An outlined glyph extends o pixels beyond the plain one on each side, so the fill is
      // shifted by o to sit in its middle. It goes on after the outline, which would otherwise
      // cover it.
      if (p.fill) BlitOver(p.fill, out, x + o, o + (lineHeight - p.fill->h) / 2);
      x += p.width;
    }
  }
  for (Piece& p : pieces) {
    if (p.fill) SDL_FreeSurface(p.fill);
    if (p.outline) SDL_FreeSurface(p.outline);
  }
  return out;
}

TextRenderer::Key TextRenderer::KeyOf(const Request& r) {
  // The outline colour is zeroed when there is no outline, so requests differing just in that
  // unused colour share a texture.
  return {r.text, r.pixelSize, r.bold, Pack(r.colour), r.outlinePixels,
          r.outlinePixels > 0 ? Pack(r.outlineColour) : 0, r.wrapWidth, r.maxLines, r.align};
}

TextRenderer::Block TextRenderer::Make(const Request& r) {
  Block b;
  TTF_Font* font = Font(r.pixelSize, r.bold, 0);
  if (!font || r.text.empty()) return b;
  auto measure = [&](std::string_view piece) { return MeasureLine(piece, r.pixelSize, r.bold); };
  std::vector<std::string> lines = WrapText(r.text, r.wrapWidth, r.maxLines, measure);
  std::vector<SDL_Surface*> surfaces;
  int width = 1, skip = TTF_FontLineSkip(font), o = r.outlinePixels;
  for (const std::string& line : lines) {
    SDL_Surface* s = RenderLine(line, r);
    if (s) width = std::max(width, s->w);
    // Null surfaces are kept as well, so the index still equals the line number and a blank line
    // takes up its height.
    surfaces.push_back(s);
  }
  // Lines advance by the font's line skip and the last needs its full height: three lines with
  // skip 38, height 38 and outline 2 give 76 + 38 + 4 = 118.
  int height = std::max(1, int(lines.size() - 1) * skip + TTF_FontHeight(font) + 2 * o);
  SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (block) {
    SDL_FillRect(block, nullptr, 0);
    for (size_t i = 0; i < surfaces.size(); ++i) {
      SDL_Surface* s = surfaces[i];
      if (!s) continue;
      // Each line is aligned within the widest one, not within wrapWidth, so the block is no wider
      // than its text.
      int x = r.align == Align::Left ? 0 : r.align == Align::Right ? width - s->w : (width - s->w) / 2;
      BlitOver(s, block, x, int(i) * skip);
    }
    b.texture = SDL_CreateTextureFromSurface(renderer_, block);
    if (b.texture) {
      SDL_SetTextureBlendMode(b.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(b.texture, SDL_ScaleModeLinear);
    }
    b.width = width;
    b.height = height;
    b.lines = int(lines.size());
    SDL_FreeSurface(block);
  }
  for (SDL_Surface* s : surfaces)
    if (s) SDL_FreeSurface(s);
  return b;
}

// The reference points into the cache, so it must not be kept past a Clear or an EndFrame that
// drops the entry.
const TextRenderer::Block& TextRenderer::Get(const Request& r) {
  Key key = KeyOf(r);
  auto it = cache_.find(key);
  // Blocks without a texture are cached too, so text that can't be drawn is not laid out again on
  // each call.
  if (it == cache_.end()) it = cache_.emplace(key, Cached{Make(r), frame_}).first;
  it->second.lastUse = frame_;
  return it->second.block;
}

void TextRenderer::EndFrame(int frames) {
  ++frame_;
  // The cache is swept on every 60th call, so an entry can outlive its limit a little. With frames
  // at 120 and a last use at 10, it survives the sweep at 120 (age 110) and goes at 180 (age 170).
  if (frame_ % 60 != 0) return;
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (frame_ - it->second.lastUse > frames) {
      if (it->second.block.texture) SDL_DestroyTexture(it->second.block.texture);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace frontend
