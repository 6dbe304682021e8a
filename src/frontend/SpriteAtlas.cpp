// SpriteAtlas: sprite name -> drawn texture, cached until the pixel scale changes.
#include "frontend/SpriteAtlas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Log.h"

namespace frontend {

// Turns sprite names into SDL textures drawn at the current pixel scale. Get returns the cached
// entry or has Make draw, upload and classify the art, while Frame first turns a cycle position
// into a numbered frame name. Changing the scale destroys all textures, so references from Get
// must not be kept across SetScale.
SDL_Texture* MakeTexture(SDL_Renderer* renderer, int width, int height, const uint8_t* rgba) {
  SDL_Texture* t =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, rgba, width * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

SpriteAtlas::~SpriteAtlas() { Clear(); }

void SpriteAtlas::Clear() {
  for (auto& [name, e] : entries_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  entries_.clear();
}

void SpriteAtlas::SetScale(float pixelsPerUnit) {
  // Clamping comes before the comparison, so going from 4 to 5 keeps the cache.
  pixelsPerUnit = std::clamp(pixelsPerUnit, 0.1f, 4.0f);
  if (std::abs(pixelsPerUnit - scale_) < 1e-4f) return;
  Clear();
  scale_ = pixelsPerUnit;
}

const SpriteAtlas::Entry& SpriteAtlas::Get(std::string_view name) {
  auto it = entries_.find(name);
  if (it != entries_.end()) return it->second;
  // An entry whose texture failed is cached too, so it is not retried until the next Clear.
  return entries_.emplace(std::string(name), Make(name)).first->second;
}

const SpriteAtlas::Entry& SpriteAtlas::Frame(std::string_view name, float cycle) {
  int frames = SpriteFrameCount(name);
  if (frames <= 0) return Get(name);
  // floor wraps negative cycles as well: -0.25 becomes 0.75, which is frame 3 of 4.
  float c = cycle - std::floor(cycle);
  // A tiny negative cycle can round to exactly 1 and give index 4 of 4; min holds it at 3.
  int frame = std::min(frames - 1, int(c * frames));
  return Get(std::string(name) + "#" + std::to_string(frame));
}

SpriteArt PlaceholderArt(float scale) {
  SpriteArt art = BlankArt(64, 64, scale);
  float n = art.canvas.width();
  art.canvas.RoundRect(0, 0, n, n, n * 0.25f, Rgba{0.55f, 0.6f, 0.7f, 0.5f});
  art.border[0] = art.border[1] = art.border[2] = art.border[3] = 18;
  return art;
}

SpriteAtlas::Entry SpriteAtlas::Make(std::string_view name) {
  std::optional<SpriteArt> art = DrawSprite(name, scale_);
  Entry e;
  if (!art) {
    // reportedMissing_ survives Clear, so each missing name is logged once, not again after a
    // scale change.
    if (reportedMissing_.insert(std::string(name)).second)
      engine::LogWarning("[FRONTEND] no art for sprite '" + std::string(name) + "', drawing a placeholder");
    art = PlaceholderArt(scale_);
    e.placeholder = true;
  }
  std::vector<uint8_t> bytes = art->canvas.Bytes();
  e.pixelWidth = art->canvas.width();
  e.pixelHeight = art->canvas.height();
  e.designWidth = art->designWidth;
  e.designHeight = art->designHeight;
  std::copy(std::begin(art->border), std::end(art->border), e.border);
  e.texture = MakeTexture(renderer_, e.pixelWidth, e.pixelHeight, bytes.data());
  if (!e.texture) {
    engine::LogError(std::string("[FRONTEND] texture failed: ") + SDL_GetError());
    return e;
  }
  // A picture without any transparency is copied, not blended (full-screen backgrounds); the
  // renderer blends it still when it is drawn see-through.
  bool opaque = true, clear = true;
  // Steps over the alpha bytes, at 3, 7, 11 and so on. A single pixel of alpha 128 makes both
  // flags false.
  for (size_t i = 3; i < bytes.size(); i += 4) {
    opaque = opaque && bytes[i] == 255;
    clear = clear && bytes[i] == 0;
  }
  e.invisible = clear;
  if (opaque) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_NONE);
  return e;
}

}  // namespace frontend
