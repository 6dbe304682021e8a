// Renderer: draws the engine's scene tree (labels, sprites, textures, controls) with SDL, letterboxed.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Handle.h"
#include "engine/Widgets.h"
#include "frontend/SpriteAtlas.h"
#include "frontend/TextRenderer.h"

namespace frontend {

// Where the 1080x1920 design screen lands in the output: uniformly scaled, centred, bars around.
struct Viewport {
  int outputWidth = 540, outputHeight = 960;
  float scale = 0.5f;  // output pixels per design unit
  float offsetX = 0, offsetY = 0;

  static Viewport Fit(int outputWidth, int outputHeight);
  SDL_FPoint ToScreen(float worldX, float worldY) const;
  // Output pixels to world units (design space, y up).
  SDL_FPoint ToWorld(float screenX, float screenY) const;
  SDL_Rect designRect() const;
};

// The look of what the pointer holds down: the front end's input code sets it each frame.
struct PointerLook {
  engine::Handle<engine::Button> pressed;  // drawn pressed while the pointer is on it
  engine::Handle<engine::Button> focused;  // drawn with the keyboard's focus ring around it
};

class Renderer {
 public:
  struct Stats {
    int widgets = 0;     // widgets visited
    int drawCalls = 0;   // textured quads and shapes submitted
    bool redrawn = false;
    int regions = 0;     // changed regions redrawn (0: the whole screen, or nothing)
    int layered = 0;     // items copied from the still layer instead of drawn
  };
  // A row of an open chooser's list, for the input code to hit.
  struct PopupRow {
    engine::Handle<engine::Popup> popup;
    int index = 0;
    SDL_FRect worldRect{};  // x, y lower-left, in world units
  };

  explicit Renderer(SDL_Renderer* renderer);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The target keeps its pixels between frames (an off-screen picture): from then on only the
  // regions that changed are redrawn.
  void SetIncremental(bool on) { incremental_ = on; lastHash_ = 0; }
  // Call when the output size changes (the art is redrawn at the new pixel scale).
  void SetOutputSize(int width, int height);
  const Viewport& viewport() const { return viewport_; }

  // Lays out the frame from the scene tree and draws it when it differs from the last drawn one
  // (or always when force). Returns whether it drew; the caller presents.
  bool Render(const PointerLook& pointer, bool force = false);
  const Stats& stats() const { return stats_; }
  // Unscaled seconds after the last Render until its picture changes by the clock alone (sprites
  // whose frames follow the clock, a blinking caret); infinity when it holds still.
  double changesIn() const { return changesIn_; }
  const std::vector<PopupRow>& popupRows() const { return popupRows_; }

  SpriteAtlas& atlas() { return atlas_; }
  TextRenderer& text() { return text_; }

 private:
  struct Item;   // one textured quad, radial fan or filled rectangle of the frame
  struct Look;   // what ancestors do to a widget: pressed/disabled tint, press scale, clip
  const Look& LookOf(engine::GameObject* object);
  void Collect(const PointerLook& pointer);
  void CollectSprite(engine::Sprite& s, const Look& look);
  void CollectLabel(engine::Label& l, const Look& look);
  void CollectEmoji(engine::Sprite& s, const std::string& glyph, const Look& look);
  void CollectTexture(engine::Texture& t, const Look& look);
  void CollectToggle(engine::Toggle& t, const Look& look);
  void CollectInput(engine::Input& in, const Look& look);
  void CollectPopup(engine::Popup& p, const Look& look);
  void CollectPopupList(engine::Popup& p);
  void CollectFocusRing(engine::Button& b);
  void AddQuad(SDL_Texture* tex, SDL_FRect src, float cx, float cy, float w, float h, float angle,
               SDL_Color mod, const Look& look);
  void AddSpriteEntry(const SpriteAtlas::Entry& e, float cx, float cy, float w, float h, float angle,
                      SDL_Color mod, const Look& look, bool flipX, bool flipY);
  void AddText(const TextRenderer::Request& req, float cx, float cy, float boxW, float angle,
               float worldScale, float alpha, TextRenderer::Align align, const Look& look);
  SDL_Texture* ImageTexture(const std::shared_ptr<engine::Image>& image);
  static uint64_t ItemHash(const Item& it);
  uint64_t Hash();  // fills hashes_
  static SDL_Rect Bounds(const Item& it);  // output pixels the item may touch, within its clip
  std::vector<SDL_Rect> DirtyRegions() const;
  void DrawItem(const Item& it, const SDL_Rect& clip);
  void Submit();
  void SubmitRegions(const std::vector<SDL_Rect>& regions);
  // The still layer: the frame's first items, unchanged for a while (the background, the board),
  // kept drawn in a texture so that a frame copies them in one go.
  void UpdateLayer();
  void BuildLayer(size_t count);
  void DropLayer();
  void EndFrame();

  SDL_Renderer* sdl_;
  Viewport viewport_;
  SpriteAtlas atlas_;
  TextRenderer text_;
  std::vector<Item> items_, prevItems_;
  std::vector<uint64_t> hashes_, prevHashes_;
  bool incremental_ = false;
  std::vector<PopupRow> popupRows_;
  std::unordered_map<engine::GameObject*, std::unique_ptr<Look>> looks_;
  PointerLook pointer_;
  struct CachedImage {
    std::shared_ptr<engine::Image> keep;
    SDL_Texture* texture = nullptr;
    int lastUse = 0;
  };
  std::map<const engine::Image*, CachedImage> images_;
  uint64_t lastHash_ = 0;
  double changesIn_ = 0;
  SDL_Texture* layer_ = nullptr;
  size_t layerCount_ = 0;              // items drawn in the layer (0: none in use)
  std::vector<uint64_t> layerHashes_;  // their hashes
  bool layerRefused_ = false;          // the renderer cannot draw into a texture
  size_t stillPrefix_ = 0;             // least unchanged prefix over the frames watched
  int watchedFrames_ = 0;
  int frame_ = 0;
  Stats stats_;
};

}  // namespace frontend
