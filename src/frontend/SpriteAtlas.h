// SpriteAtlas: the drawn art as GPU textures, made once per sprite name at the screen's pixel scale.
#pragma once

#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "frontend/Art.h"

namespace frontend {

class SpriteAtlas {
 public:
  struct Entry {
    SDL_Texture* texture = nullptr;  // owned by the atlas
    int pixelWidth = 0, pixelHeight = 0;
    float designWidth = 0, designHeight = 0;
    float border[4] = {0, 0, 0, 0};  // design units; all 0 unless nine-slice
    bool placeholder = false;        // no painter knew the name
    bool invisible = false;          // every pixel is clear (tap targets): nothing to draw
  };

  explicit SpriteAtlas(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~SpriteAtlas();
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  // Pixels per design unit the art is drawn at; changing it drops every texture (redrawn on use).
  void SetScale(float pixelsPerUnit);
  float scale() const { return scale_; }

  // The sprite, drawn on first use. An unknown name gives a neutral placeholder (logged once).
  const Entry& Get(std::string_view name);
  // The frame of an animated sprite for a 0..1 position in its cycle; the still sprite otherwise.
  const Entry& Frame(std::string_view name, float cycle);
  int cachedCount() const { return int(entries_.size()); }
  void Clear();

 private:
  Entry Make(std::string_view name);

  SDL_Renderer* renderer_;
  float scale_ = 1;
  std::map<std::string, Entry, std::less<>> entries_;
  std::set<std::string, std::less<>> reportedMissing_;
};

// An RGBA texture (straight alpha, linear filtering) from bytes laid out row by row.
SDL_Texture* MakeTexture(SDL_Renderer* renderer, int width, int height, const uint8_t* rgba);

}  // namespace frontend
