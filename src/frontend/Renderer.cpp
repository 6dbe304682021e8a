// Renderer: collects the frame's quads from the widget tree, then submits them to SDL.
#include "frontend/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "frontend/SpriteNames.h"

namespace frontend {

using engine::GameObject;

// One thing to draw: a textured quad (optionally turned), a radial fan of triangles, or a flat
// rectangle. Coordinates are output pixels.
struct Renderer::Item {
  // The kind decides which fields the draw reads: a Fan takes its shape from vertices, a Rect uses
  // only dst and mod, and a Quad uses the texture, src, pivot, angle and flip as well.
  enum class Kind { Quad, Fan, Rect } kind = Kind::Quad;
  SDL_Texture* texture = nullptr;
  SDL_FRect src{}, dst{};
  // AddQuad puts it in the middle of dst; AddText moves it when turned text is not centred on its
  // widget.
  SDL_FPoint pivot{};  // relative to dst
  float angle = 0;     // degrees clockwise
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  SDL_Color mod{255, 255, 255, 255};
  SDL_Rect clip{};
  std::vector<SDL_Vertex> vertices;
};

// The drawing state an object hands down to its children. LookOf starts each one from a copy of
// the parent's, so a pressed button or a growing popup carries everything below it along.
struct Renderer::Look {
  float tint = 1;   // multiplies red, green and blue
  float alpha = 1;  // multiplies alpha
  // Uniform scale and shift in output pixels: pressed buttons shrink, opening popups grow.
  float press = 1;
  float shiftX = 0, shiftY = 0;
  SDL_Rect clip{};  // everything is clipped at least to the design screen

  SDL_FPoint Pressed(float x, float y) const { return {x * press + shiftX, y * press + shiftY}; }
  // Scales what lies below by k about `pivot` (a point before this look's own scale and shift).
  void ScaleAbout(SDL_FPoint pivot, float k) {
    // The shift makes up for the scaling, so that the pivot stays put: with press 1, pivot.x 100
    // and k 0.94, shiftX becomes 6 and x = 100 still maps to 94 + 6 = 100.
    shiftX += press * pivot.x * (1 - k);
    shiftY += press * pivot.y * (1 - k);
    press *= k;
  }
};

namespace {

// World coordinates have their origin at the middle of this area with y upwards, so x runs from
// -540 to 540 and y from -960 to 960.
constexpr float kDesignW = 1080, kDesignH = 1920;

// Clamps first, so that a colour outside 0..1 cannot wrap around in the byte; the added half
// rounds to nearest, and 0.5 gives 128.
Uint8 Channel(float v) { return Uint8(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); }

// Rectangles that do not meet give a zero size, which AddQuad, Collect and SubmitRegions test for
// to skip work.
SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r;
  if (!SDL_IntersectRect(&a, &b, &r)) return {0, 0, 0, 0};
  return r;
}

// Buttons do not count, because they draw nothing themselves. Toggles, inputs and popups draw
// their default art only when this is false, so that they do not cover the art placed on the
// object.
bool HasOtherWidget(const engine::Widget& w) {
  for (const auto& c : w.gameObject()->components())
    if (c.get() != &w && dynamic_cast<engine::Widget*>(c.get()) && !dynamic_cast<engine::Button*>(c.get()))
      return true;
  return false;
}

bool HasLabelBelow(const GameObject* o) { return o->GetComponentInChildren<engine::Label>(true) != nullptr; }

// The result depends on the order of the values mixed in, so the same items in another order give
// another frame hash.
uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

// Opaque art is copied without blending (SDL then ignores the alpha tint): drawn see-through, it
// blends for that one call. Returns whether the texture's mode was changed, to undo after the draw.
bool BlendForAlpha(SDL_Texture* texture, Uint8 alpha) {
  if (alpha == 255) return false;
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  // Only a texture in the no-blend mode is switched. A texture with another mode is left alone,
  // and the caller then has nothing to undo.
  if (SDL_GetTextureBlendMode(texture, &mode) != 0 || mode != SDL_BLENDMODE_NONE) return false;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return true;
}

// A flat fill: a plain fill when opaque, which is far cheaper than the blended one per pixel.
void FillRect(SDL_Renderer* renderer, const SDL_FRect& r, SDL_Color c) {
  // Blend mode and colour are renderer state that outlasts the call, so both are set before each
  // fill.
  SDL_SetRenderDrawBlendMode(renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
  SDL_RenderFillRectF(renderer, &r);
}

// Lies beneath all items inside the design rectangle. Submit and SubmitRegions both paint it
// first, so partial and full redraws agree.
constexpr SDL_Color kScreenColour{14, 20, 52, 255};

SDL_FRect ToF(const SDL_Rect& r) { return {float(r.x), float(r.y), float(r.w), float(r.h)}; }

// Quantises to eighths, so tiny float noise does not force a redraw: 10.05 and 10.0 both give 80,
// while 10.2 gives 82. Going through uint32_t keeps a negative value in the low 32 bits, so two
// results can be packed into one word.
uint64_t Bits(float f) {
  int32_t q = int32_t(std::lround(f * 8));  // an eighth of a pixel is below what shows
  return uint32_t(q);
}

}  // namespace

// Fits the design area whole and centres it, leaving bars on the longer side: 1080 x 1080 gives
// scale 0.5625 and offsetX 236.25. Sizes below 1 are raised to 1, which keeps the scale above zero
// for the division in ToWorld.
Viewport Viewport::Fit(int w, int h) {
  Viewport v;
  v.outputWidth = std::max(1, w);
  v.outputHeight = std::max(1, h);
  v.scale = std::min(v.outputWidth / kDesignW, v.outputHeight / kDesignH);
  v.offsetX = (v.outputWidth - kDesignW * v.scale) / 2;
  v.offsetY = (v.outputHeight - kDesignH * v.scale) / 2;
  return v;
}

// Moves the origin from the middle to the top left corner and turns y over: in a 540 x 960 output
// the world point (0, 0) lands on (270, 480).
SDL_FPoint Viewport::ToScreen(float x, float y) const {
  return {offsetX + (x + kDesignW / 2) * scale, offsetY + (kDesignH / 2 - y) * scale};
}

// The exact inverse of ToScreen, for turning output pixels back into world units.
SDL_FPoint Viewport::ToWorld(float sx, float sy) const {
  return {(sx - offsetX) / scale - kDesignW / 2, kDesignH / 2 - (sy - offsetY) / scale};
}

// The position is rounded down and the size up to whole pixels; for a 1080 x 1080 output x becomes
// 236 and the width 608.
SDL_Rect Viewport::designRect() const {
  return {int(std::floor(offsetX)), int(std::floor(offsetY)), int(std::ceil(kDesignW * scale)),
          int(std::ceil(kDesignH * scale))};
}

Renderer::Renderer(SDL_Renderer* renderer) : sdl_(renderer), atlas_(renderer), text_(renderer) {
  // These sizes stand if the query below does not write any.
  int w = 540, h = 960;
  SDL_GetRendererOutputSize(sdl_, &w, &h);
  SetOutputSize(w, h);
}

// The cached image textures belong to this object; EndFrame frees the stale ones and this frees
// the rest.
Renderer::~Renderer() {
  for (auto& [k, img] : images_)
    if (img.texture) SDL_DestroyTexture(img.texture);
}

void Renderer::SetOutputSize(int width, int height) {
  Viewport v = Viewport::Fit(width, height);
  // Text is rasterised at output pixel size, so the cached blocks go stale when the scale changes,
  // but not when only the offsets move.
  bool rescaled = std::abs(v.scale - viewport_.scale) > 1e-4f;
  viewport_ = v;
  atlas_.SetScale(v.scale);
  if (rescaled) text_.Clear();
  // Zero marks that there is no usable previous frame, so Render takes the full redraw rather than
  // comparing items laid out for the old size.
  lastHash_ = 0;
}

// Worked out once per object and Collect, from the root down by recursion through the parents. The
// map holds pointers to the looks, so a returned reference survives the entries added later, until
// the next Collect clears the map.
const Renderer::Look& Renderer::LookOf(GameObject* object) {
  auto it = looks_.find(object);
  if (it != looks_.end()) return *it->second;
  auto look = std::make_unique<Look>();
  if (GameObject* parent = object->parent()) {
    *look = LookOf(parent);
    // The scroll view is looked for on the parent, so it clips its children and not its own art.
    // Nested views narrow the clip further at each level.
    if (auto* scroll = parent->GetComponent<engine::ScrollView>()) {
      engine::Rect r = scroll->screenRect();
      // With y upwards in the world, r.y + r.height is the upper edge, so a is the top left corner
      // on screen and b the bottom right.
      SDL_FPoint a = viewport_.ToScreen(r.x, r.y + r.height), b = viewport_.ToScreen(r.x + r.width, r.y);
      SDL_Rect box{int(std::floor(a.x)), int(std::floor(a.y)), int(std::ceil(b.x - a.x)), int(std::ceil(b.y - a.y))};
      look->clip = Intersect(look->clip, box);
    }
  } else {
    look->clip = viewport_.designRect();
  }
  for (const auto& c : object->components()) {
    auto* button = dynamic_cast<engine::Button*>(c.get());
    if (!button) continue;
    // A disabled control with a caption greys out; a bare tap target (a pawn, a square, a die)
    // keeps its look, since the game shows whose turn it is in its own way.
    if (!button->isEnabled && HasLabelBelow(object)) {
      look->tint *= 0.55f;
      look->alpha *= 0.9f;
    }
    if (button->isEnabled && pointer_.pressed.get() == button) {
      engine::Vec3 p = object->transform().worldPosition();
      // Shrinks about the button's own position, so the pressed button does not drift, and its
      // captions and icons shrink with it.
      look->ScaleAbout(viewport_.ToScreen(p.x, p.y), 0.94f);
      look->tint *= 0.86f;
    }
  }
  // The popup animation's states: the panel grows in and fades, or shrinks out.
  if (auto* anim = object->GetComponent<engine::Animator>()) {
    const std::string& state = anim->currentState();
    float t = std::clamp(anim->normalizedTime(), 0.0f, 1.0f);
    // Once t reaches 1 the animation adds nothing and the panel has its plain look.
    if ((state == "PopupOpen" || state == "PopupClose") && t < 1) {
      bool open = state == "PopupOpen";
      // u runs from 0 to 1 while opening and back from 1 to 0 while closing, so one set of
      // formulas serves both.
      float u = open ? t : 1 - t;
      // Starts at 0 and ends at 1, but passes 1 on the way: at u = 0.5 it is about 1.088, which
      // makes the panel scale about 1.018 before it settles at 1.
      float back = 1 + 2.70158f * std::pow(u - 1, 3.0f) + 1.70158f * std::pow(u - 1, 2.0f);  // ease out, overshoot
      engine::Vec3 p = object->transform().worldPosition();
      look->ScaleAbout(viewport_.ToScreen(p.x, p.y), 0.8f + 0.2f * (open ? back : u));
      // Full opacity is reached halfway: u = 0.25 gives 0.5, and from u = 0.5 on the factor is 1.
      look->alpha *= std::min(1.0f, u * 2);
    }
  }
  return *looks_.emplace(object, std::move(look)).first->second;
}

// Takes a centre and size before the look's press and shift and applies them here, so callers must
// not pass pressed values. A negative width or height asks for a mirrored picture.
void Renderer::AddQuad(SDL_Texture* tex, SDL_FRect src, float cx, float cy, float w, float h, float angle,
                       SDL_Color mod, const Look& look) {
  if (!tex || w == 0 || h == 0 || look.clip.w <= 0 || look.clip.h <= 0) return;
  SDL_FPoint c = look.Pressed(cx, cy);
  w *= look.press;
  h *= look.press;
  Item it;
  it.texture = tex;
  it.src = src;
  // The signs are read before the sizes are made positive on the next line, since dst has to hold
  // a positive size.
  it.flip = SDL_RendererFlip((w < 0 ? SDL_FLIP_HORIZONTAL : 0) | (h < 0 ? SDL_FLIP_VERTICAL : 0));
  w = std::abs(w), h = std::abs(h);
  it.dst = {c.x - w / 2, c.y - h / 2, w, h};
  it.pivot = {w / 2, h / 2};
  it.angle = angle;
  it.mod = mod;
  it.clip = look.clip;
  items_.push_back(std::move(it));
}

void Renderer::AddSpriteEntry(const SpriteAtlas::Entry& e, float cx, float cy, float w, float h, float angle,
                              SDL_Color mod, const Look& look, bool flipX, bool flipY) {
  SDL_FRect full{0, 0, float(e.pixelWidth), float(e.pixelHeight)};
  bool nine = e.border[0] + e.border[1] + e.border[2] + e.border[3] > 0;
  // The slices are upright rectangles, so a turned or mirrored sprite is drawn as one stretched
  // quad even if it has borders. The sign of the size carries the flip to AddQuad.
  if (!nine || angle != 0 || flipX || flipY) {
    AddQuad(e.texture, full, cx, cy, flipX ? -w : w, flipY ? -h : h, angle, mod, look);
    return;
  }
  // Nine slices: corners keep their size, edges stretch one way, the middle both.
  float k = viewport_.scale * look.press;  // design border -> output pixels (unscaled by the widget)
  float ts = atlas_.scale();                // design border -> texture pixels
  // A border takes at most half of the widget. At press 1, two 40 pixel borders in a 60 pixel
  // width become 30 each, and the middle column is left with no width.
  float bl = std::min(e.border[0] * k, w / 2), bt = std::min(e.border[1] * k, h / 2);
  float br = std::min(e.border[2] * k, w / 2), bb = std::min(e.border[3] * k, h / 2);
  // The cuts in the texture use the atlas scale alone, because a press changes the drawn size but
  // not the picture.
  float sl = e.border[0] * ts, st = e.border[1] * ts, sr = e.border[2] * ts, sb = e.border[3] * ts;
  float sx[4] = {0, sl, e.pixelWidth - sr, float(e.pixelWidth)};
  float sy[4] = {0, st, e.pixelHeight - sb, float(e.pixelHeight)};
  SDL_FPoint c = look.Pressed(cx, cy);
  float W = w * look.press, H = h * look.press;
  float dx[4] = {c.x - W / 2, c.x - W / 2 + bl, c.x + W / 2 - br, c.x + W / 2};
  float dy[4] = {c.y - H / 2, c.y - H / 2 + bt, c.y + H / 2 - bb, c.y + H / 2};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      float dw = dx[col + 1] - dx[col], dh = dy[row + 1] - dy[row];
      float sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
      // Drops slices that have no area, such as the sides without a border or a middle squeezed
      // out by the corners.
      if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) continue;
      Item it;
      it.texture = e.texture;
      it.src = {sx[col], sy[row], sw, sh};
      it.dst = {dx[col], dy[row], dw, dh};
      it.mod = mod;
      it.clip = look.clip;
      items_.push_back(std::move(it));
    }
}

// Resolves the name to an emoji or to atlas art, picks the animation frame, then draws by fill:
// whole, as a cropped bar or as a radial fan. An item is added only if something of it would show.
void Renderer::CollectSprite(engine::Sprite& s, const Look& look) {
  if (s.spriteName.empty()) return;
  GameObject* o = s.gameObject();
  const engine::Transform& t = o->transform();
  ResolvedSprite name = ResolveSprite(s);
  if (!name.emoji.empty()) {
    CollectEmoji(s, name.emoji, look);
    return;
  }
  float cycle = 0;
  // Art with several frames follows its Animator when that has a state, held just below 1 so that
  // it stays on the last part of the cycle. Otherwise it loops at 16 frames a second of unscaled
  // time: 8 frames repeat every half second.
  if (int frames = SpriteFrameCount(name.art); frames > 0) {
    if (auto* anim = o->GetComponent<engine::Animator>(); anim && !anim->currentState().empty())
      cycle = std::min(anim->normalizedTime(), 0.999f);
    else
      cycle = float(std::fmod(engine::Time::unscaledTime() * 16.0 / frames, 1.0));
  }
  const SpriteAtlas::Entry& e = atlas_.Frame(name.art, cycle);
  if (e.invisible) return;
  engine::Vec3 p = t.worldPosition(), ws = t.worldScale();
  SDL_FPoint c = viewport_.ToScreen(p.x, p.y);
  // A width or height of 0 means the art's own design size. The sign of the world scale is kept,
  // as it turns into a flip below.
  float w = (s.width > 0 ? s.width : e.designWidth) * ws.x * viewport_.scale;
  float h = (s.height > 0 ? s.height : e.designHeight) * ws.y * viewport_.scale;
  // Negated because y points up in the world and down on the screen, which reverses the sense of a
  // turn.
  float angle = -t.worldRotation();
  SDL_Color mod{Channel(s.color.r * look.tint), Channel(s.color.g * look.tint), Channel(s.color.b * look.tint),
                Channel(s.worldAlpha() * look.alpha)};
  if (mod.a == 0) return;
  float fill = std::clamp(s.fillAmount, 0.0f, 1.0f);
  using Fill = engine::Sprite::Fill;
  if (s.fill == Fill::None || fill >= 1) {
    AddSpriteEntry(e, c.x, c.y, std::abs(w), std::abs(h), angle, mod, look, w < 0, h < 0);
    return;
  }
  if (fill <= 0) return;
  // A bar crops the source and the drawn box by the same share, so the art is cut off and not
  // squeezed. For a 200 pixel width at fill 0.25, dw is 50 and the centre moves left by 75, which
  // leaves the left edge where it was.
  if (s.fill == Fill::Horizontal || s.fill == Fill::Vertical) {
    bool horiz = s.fill == Fill::Horizontal;
    float aw = std::abs(w), ah = std::abs(h);
    SDL_FRect src{0, 0, float(e.pixelWidth), float(e.pixelHeight)};
    float dcx = c.x, dcy = c.y, dw = aw, dh = ah;
    if (horiz) {
      src.w *= fill;
      if (s.invertFill) src.x = e.pixelWidth - src.w;
      dw = aw * fill;
      dcx += (s.invertFill ? 1 : -1) * (aw - dw) / 2;
    } else {
      src.h *= fill;
      if (!s.invertFill) src.y = e.pixelHeight - src.h;  // fills from the bottom up
      dh = ah * fill;
      dcy += (s.invertFill ? -1 : 1) * (ah - dh) / 2;
    }
    AddQuad(e.texture, src, dcx, dcy, dw, dh, 0, mod, look);
    return;
  }
  // Radial: a fan from the centre sweeping clockwise from the top (anticlockwise when inverted).
  SDL_FPoint cc = look.Pressed(c.x, c.y);
  // The fan does not go through AddQuad, so the press and shift are applied here, to the centre
  // and the half sizes.
  float hw = std::abs(w) * look.press / 2, hh = std::abs(h) * look.press / 2;
  float rad = angle * 3.14159265f / 180, co = std::cos(rad), si = std::sin(rad);
  SDL_Color vc = mod;
  // Scales the point to the sprite's half sizes, then turns it about the centre. The texture
  // coordinates come from the unturned point, so the art turns with the shape.
  auto vertex = [&](float lx, float ly) {  // lx, ly in -1..1 across the sprite
    float px = lx * hw, py = ly * hh;
    SDL_Vertex v;
    v.position = {cc.x + px * co - py * si, cc.y + px * si + py * co};
    v.color = vc;
    v.tex_coord = {(lx + 1) / 2, (ly + 1) / 2};
    return v;
  };
  Item it;
  it.kind = Item::Kind::Fan;
  it.texture = e.texture;
  it.mod = mod;  // the vertices carry it; kept here for the frame's hash and the blend choice
  it.clip = look.clip;
  // One step for each 5 degrees: fill 0.25 sweeps 90 degrees in 18 steps.
  int steps = std::max(2, int(std::ceil(fill * 72)));
  float sweep = fill * 360 * (s.invertFill ? -1 : 1);
  auto edge = [&](float deg) {
    float a = deg * 3.14159265f / 180;
    float dx = std::sin(a), dy = -std::cos(a);
    // Stretches the direction until it meets the sprite's edge: at 45 degrees dx is 0.707 and dy
    // -0.707, k is 1.414, and the point is the corner (1, -1).
    float k = 1 / std::max(std::abs(dx), std::abs(dy));  // to the square's edge
    return vertex(dx * k, dy * k);
  };
  SDL_Vertex centre = vertex(0, 0);
  SDL_Vertex prev = edge(0);
  for (int i = 1; i <= steps; ++i) {
    SDL_Vertex next = edge(sweep * i / steps);
    // Each step adds a full triangle of three vertices, because DrawItem passes no index list to
    // SDL_RenderGeometry.
    it.vertices.push_back(centre);
    it.vertices.push_back(prev);
    it.vertices.push_back(next);
    prev = next;
  }
  items_.push_back(std::move(it));
}

void Renderer::CollectEmoji(engine::Sprite& s, const std::string& glyph, const Look& look) {
  const engine::Transform& t = s.gameObject()->transform();
  engine::Vec3 p = t.worldPosition(), ws = t.worldScale();
  SDL_FPoint c = viewport_.ToScreen(p.x, p.y);
  float h = (s.height > 0 ? s.height : 80) * viewport_.scale;
  TextRenderer::Request r;
  r.text = glyph;
  // The glyph is sized from the sprite's height: the default 80 at viewport scale 0.5 gives 40
  // pixels, and 0.72 of that rounds to 29. The object's own scale is applied at the draw, so the
  // request does not change while the object grows.
  r.pixelSize = std::max(4, int(std::lround(h * 0.72f)));
  AddText(r, c.x, c.y, 0, -t.worldRotation(), std::abs(ws.y), s.worldAlpha(), TextRenderer::Align::Center, look);
}

// Places a block about the widget's centre cx, cy. boxW is the room for alignment and shrinking,
// and 0 means no box, in which case cx itself is the left edge, middle or right edge.
void Renderer::AddText(const TextRenderer::Request& req, float cx, float cy, float boxW, float angle,
                       float worldScale, float alpha, TextRenderer::Align align, const Look& look) {
  const TextRenderer::Block& b = text_.Get(req);
  if (!b.texture) return;
  float w = b.width * worldScale, h = b.height * worldScale;
  // Both sides shrink alike, so the letters keep their shape: 300 pixels of text in a 200 pixel
  // box is drawn at two thirds. Wrapped text is left as it is, having been broken to its width
  // already.
  if (boxW > 0 && req.wrapWidth == 0 && w > boxW) {  // one line that does not fit: shrink it
    float k = boxW / w;
    w *= k, h *= k;
  }
  float x = cx;
  // AddQuad wants the centre of the text: with cx 100, a 200 pixel box and 80 pixels of text, the
  // left edge is 0 and x becomes 40.
  if (align == TextRenderer::Align::Left) x = (boxW > 0 ? cx - boxW / 2 : cx) + w / 2;
  if (align == TextRenderer::Align::Right) x = (boxW > 0 ? cx + boxW / 2 : cx) - w / 2;
  // The text colour is part of the request, so only the look's tint and the alpha are applied
  // here.
  SDL_Color mod{Channel(look.tint), Channel(look.tint), Channel(look.tint), Channel(alpha * look.alpha)};
  if (mod.a == 0) return;
  size_t before = items_.size();
  AddQuad(b.texture, {0, 0, float(b.width), float(b.height)}, x, cy, w, h, angle, mod, look);
  // AddQuad may add nothing, for instance under an empty clip; the count shows whether the last
  // item is this text before its pivot is changed.
  if (items_.size() > before && angle != 0) {
    // Turn about the widget's centre, not the text's.
    Item& it = items_.back();
    SDL_FPoint c = look.Pressed(cx, cy);
    it.pivot = {c.x - it.dst.x, c.y - it.dst.y};
  }
}

void Renderer::CollectLabel(engine::Label& l, const Look& look) {
  if (l.text.empty()) {
    // Resets the height, so that a label whose text was cleared does not go on reporting its old
    // one.
    l.textHeight = 0;
    return;
  }
  const engine::Transform& t = l.gameObject()->transform();
  engine::Vec3 p = t.worldPosition(), ws = t.worldScale();
  SDL_FPoint c = viewport_.ToScreen(p.x, p.y);
  TextRenderer::Request r;
  r.text = l.text;
  // The pixel size leaves out the object's world scale, which is applied to the finished block. A
  // growing panel thus asks for the same block in each frame.
  r.pixelSize = std::max(4, int(std::lround(l.fontSize * viewport_.scale)));
  r.bold = l.bold;
  r.colour = {Channel(l.color.r), Channel(l.color.g), Channel(l.color.b), 255};
  if (l.outline) {
    r.outlinePixels = std::max(1, int(std::lround(l.fontSize * 0.07f * viewport_.scale)));
    r.outlineColour = {Channel(l.outlineColor.r), Channel(l.outlineColor.g), Channel(l.outlineColor.b), 255};
  }
  float boxW = l.width * std::abs(ws.x) * viewport_.scale;
  // A label limited to one line gets no wrap width, which lets AddText shrink it to the box
  // instead. The wrap width also leaves out the world scale, as the block is scaled afterwards.
  if (l.width > 0 && l.maxLines != 1) r.wrapWidth = int(l.width * viewport_.scale);
  r.maxLines = l.maxLines;
  r.align = l.align == engine::Label::Align::Left    ? TextRenderer::Align::Left
            : l.align == engine::Label::Align::Right ? TextRenderer::Align::Right
                                                     : TextRenderer::Align::Center;
  // The block's height goes back to the label, so that a scroll view can measure wrapped text.
  const TextRenderer::Block& block = text_.Get(r);
  // Divided by the viewport scale to give design units, so the value does not include the object's
  // own scale.
  l.textHeight = float(block.height) / viewport_.scale;
  // Otherwise the position is the middle of the text. For a top pivot the centre moves down by
  // half the drawn height, and down is plus on the screen.
  if (l.pivot == engine::Label::Pivot::Top) c.y += block.height * std::abs(ws.y) / 2;
  float alpha = l.worldAlpha();
  AddText(r, c.x, c.y, boxW, -t.worldRotation(), std::abs(ws.y), alpha, r.align, look);
}

// The cache is keyed by the image's address and makes the texture once per entry, so pixels
// changed later in the same image are not uploaded while the entry lives. The use stamp keeps
// EndFrame from dropping it.
SDL_Texture* Renderer::ImageTexture(const std::shared_ptr<engine::Image>& image) {
  auto it = images_.find(image.get());
  if (it == images_.end()) {
    CachedImage ci;
    ci.keep = image;
    ci.texture = MakeTexture(sdl_, image->width, image->height, image->rgba.data());
    it = images_.emplace(image.get(), std::move(ci)).first;
  }
  it->second.lastUse = frame_;
  return it->second.texture;
}

void Renderer::CollectTexture(engine::Texture& t, const Look& look) {
  const engine::Transform& tr = t.gameObject()->transform();
  engine::Vec3 p = tr.worldPosition(), ws = tr.worldScale();
  SDL_FPoint c = viewport_.ToScreen(p.x, p.y);
  SDL_Color mod{Channel(t.color.r * look.tint), Channel(t.color.g * look.tint), Channel(t.color.b * look.tint),
                Channel(t.worldAlpha() * look.alpha)};
  // The pixel data must hold 4 bytes for each pixel, 20000 for 100 x 50, before a texture is made
  // from it. Anything less falls back to the placeholder. Casting the width first makes the
  // product a size_t.
  bool hasImage = t.image && !t.image->empty() &&
                  t.image->rgba.size() >= size_t(t.image->width) * t.image->height * 4;
  if (!hasImage) {
    if (t.placeholder.empty()) return;
    const SpriteAtlas::Entry& e = atlas_.Get(t.placeholder);
    float w = (t.width > 0 ? t.width : e.designWidth) * ws.x * viewport_.scale;
    float h = (t.height > 0 ? t.height : e.designHeight) * ws.y * viewport_.scale;
    AddSpriteEntry(e, c.x, c.y, std::abs(w), std::abs(h), -tr.worldRotation(), mod, look, w < 0, h < 0);
    return;
  }
  float w = (t.width > 0 ? t.width : t.image->width) * ws.x * viewport_.scale;
  float h = (t.height > 0 ? t.height : t.image->height) * ws.y * viewport_.scale;
  AddQuad(ImageTexture(t.image), {0, 0, float(t.image->width), float(t.image->height)}, c.x, c.y, w, h,
          -tr.worldRotation(), mod, look);
}

void Renderer::CollectToggle(engine::Toggle& tg, const Look& look) {
  // Leaves the drawing to any other widget on the same object, and a toggle without a size has no
  // default art to draw.
  if (HasOtherWidget(tg) || tg.width <= 0 || tg.height <= 0) return;
  const engine::Transform& t = tg.gameObject()->transform();
  engine::Vec3 p = t.worldPosition(), ws = t.worldScale();
  SDL_FPoint c = viewport_.ToScreen(p.x, p.y);
  const SpriteAtlas::Entry& e = atlas_.Get(tg.value ? "toggle_on" : "toggle_off");
  SDL_Color mod{Channel(look.tint), Channel(look.tint), Channel(look.tint), Channel(tg.worldAlpha() * look.alpha)};
  AddSpriteEntry(e, c.x, c.y, tg.width * std::abs(ws.x) * viewport_.scale,
                 tg.height * std::abs(ws.y) * viewport_.scale, 0, mod, look, false, false);
}

void Renderer::CollectInput(engine::Input& in, const Look& look) {
  const engine::Transform& t = in.gameObject()->transform();
  engine::Vec3 p = t.worldPosition(), ws = t.worldScale();
  SDL_FPoint c = viewport_.ToScreen(p.x, p.y);
  float w = in.width * std::abs(ws.x) * viewport_.scale, h = in.height * std::abs(ws.y) * viewport_.scale;
  float alpha = in.worldAlpha() * look.alpha;
  if (!HasOtherWidget(in) && w > 0 && h > 0) {
    SDL_Color bg{Channel(look.tint), Channel(look.tint), Channel(look.tint), Channel(alpha)};
    AddSpriteEntry(atlas_.Get(in.selected ? "input_field_focus" : "input_field"), c.x, c.y, w, h, 0, bg, look,
                   false, false);
  }
  std::string shown = in.displayText();
  // Judged by the value and not by the shown text, which can be non-empty while the value is still
  // empty.
  bool placeholder = in.value.empty();
  float pad = 18 * viewport_.scale;
  Look inner = look;
  // The clip has to be in final pixels, so the look's press is applied by hand. It lies half a pad
  // inside each side, which stops long text from running over the field's frame.
  SDL_FPoint tl = look.Pressed(c.x - w / 2 + pad / 2, c.y - h / 2);
  SDL_Rect box{int(tl.x), int(tl.y), int((w - pad) * look.press), int(h * look.press)};
  inner.clip = Intersect(look.clip, box);
  TextRenderer::Request r;
  r.text = shown;
  float fontDesign = std::clamp(in.height * 0.42f, 18.0f, 60.0f);
  r.pixelSize = std::max(4, int(std::lround(fontDesign * viewport_.scale)));
  r.colour = {Channel(in.color.r), Channel(in.color.g), Channel(in.color.b), 255};
  r.align = TextRenderer::Align::Left;
  float textW = 0;
  if (!shown.empty()) {
    // Measured before placing, because the text's position depends on its width.
    const TextRenderer::Block& b = text_.Get(r);
    textW = float(b.width);
    // With room for 300 pixels and 380 of text, the start moves 80 to the left, so the end of the
    // text meets the right end of the room.
    float room = w - 2 * pad;
    // Long text shows its end, where the caret is.
    float left = c.x - w / 2 + pad - std::max(0.0f, textW - room);
    AddText(r, left + textW / 2, c.y, 0, 0, 1, alpha * (placeholder ? 0.55f : 1), TextRenderer::Align::Center,
            inner);
    // The caret goes after the visible part, so it stays inside the field when the text is longer
    // than the room.
    textW = std::min(textW, room);
  }
  // On for 0.55 s of each second, in unscaled time, so the engine's time scale does not change the
  // blinking.
  bool blinkOn = std::fmod(engine::Time::unscaledTime(), 1.0) < 0.55;
  if (in.selected && blinkOn) {
    // With an empty value the caret stands at the start, in front of the placeholder text.
    float x = c.x - w / 2 + pad + (placeholder ? 0 : textW) + 2 * viewport_.scale;
    Item it;
    it.kind = Item::Kind::Rect;
    SDL_FPoint q = look.Pressed(x, c.y);
    float ch = r.pixelSize * 1.1f * look.press;
    it.dst = {q.x, q.y - ch / 2, std::max(1.0f, 3 * viewport_.scale), ch};
    it.mod = {Channel(in.color.r), Channel(in.color.g), Channel(in.color.b), Channel(alpha)};
    it.clip = look.clip;
    items_.push_back(std::move(it));
  }
}

void Renderer::CollectPopup(engine::Popup& pp, const Look& look) {
  const engine::Transform& t = pp.gameObject()->transform();
  engine::Vec3 p = t.worldPosition(), ws = t.worldScale();
  SDL_FPoint c = viewport_.ToScreen(p.x, p.y);
  float w = pp.width * std::abs(ws.x) * viewport_.scale, h = pp.height * std::abs(ws.y) * viewport_.scale;
  float alpha = pp.worldAlpha() * look.alpha;
  if (!HasOtherWidget(pp) && w > 0 && h > 0) {
    SDL_Color bg{Channel(look.tint), Channel(look.tint), Channel(look.tint), Channel(alpha)};
    AddSpriteEntry(atlas_.Get("input_field"), c.x, c.y, w, h, 0, bg, look, false, false);
  }
  // A label on or below the object serves as the caption; only without one is the value drawn
  // here, followed by a small down arrow.
  if (!HasLabelBelow(pp.gameObject())) {
    TextRenderer::Request r;
    r.text = pp.value + "  \u25BE";
    r.pixelSize = std::max(4, int(std::lround(std::clamp(pp.height * 0.42f, 18.0f, 56.0f) * viewport_.scale)));
    r.colour = {Channel(pp.color.r), Channel(pp.color.g), Channel(pp.color.b), 255};
    AddText(r, c.x, c.y, w * 0.92f, 0, 1, alpha, TextRenderer::Align::Center, look);
  }
}

// Lays the rows out in world units, converts each for drawing, and records its box in popupRows_
// in the same pass, so that the picture and the recorded boxes agree.
void Renderer::CollectPopupList(engine::Popup& pp) {
  const engine::Transform& t = pp.gameObject()->transform();
  engine::Vec3 p = t.worldPosition(), ws = t.worldScale();
  // Rows are at least 60 high and 200 wide, however small the chooser is.
  float rowH = std::max(60.0f, pp.height * std::abs(ws.y)), rowW = std::max(200.0f, pp.width * std::abs(ws.x));
  int n = int(pp.items.size());
  float top = p.y - pp.height * std::abs(ws.y) / 2;  // just below the chooser
  // For a chooser 60 high at y = -800 with 5 rows, top is -830 and the list would end at -1130,
  // below -960. It then starts at -470 and ends at -770, the chooser's upper edge.
  if (top - n * rowH < -kDesignH / 2) top = p.y + pp.height * std::abs(ws.y) / 2 + n * rowH;  // above it
  // A fresh look, not the chooser's, so a scroll view around the chooser does not cut off the
  // list.
  Look look;
  look.clip = viewport_.designRect();
  float cy = top - n * rowH / 2;
  SDL_FPoint c = viewport_.ToScreen(p.x, cy);
  AddSpriteEntry(atlas_.Get("panel"), c.x, c.y, (rowW + 24) * viewport_.scale, (n * rowH + 24) * viewport_.scale,
                 0, SDL_Color{255, 255, 255, 255}, look, false, false);
  int selected = pp.selectedIndex();
  for (int i = 0; i < n; ++i) {
    float rowTop = top - i * rowH;
    SDL_FPoint rc = viewport_.ToScreen(p.x, rowTop - rowH / 2);
    if (i == selected) {
      // Added before the row's text, so the highlight lies over the panel and under the letters.
      Item it;
      it.kind = Item::Kind::Rect;
      it.dst = {rc.x - rowW * viewport_.scale / 2, rc.y - rowH * viewport_.scale / 2, rowW * viewport_.scale,
                rowH * viewport_.scale};
      it.mod = {66, 133, 244, 60};
      it.clip = look.clip;
      items_.push_back(std::move(it));
    }
    TextRenderer::Request r;
    r.text = pp.items[i];
    r.pixelSize = std::max(4, int(std::lround(std::min(rowH * 0.45f, 44.0f) * viewport_.scale)));
    r.colour = {34, 40, 64, 255};
    AddText(r, rc.x, rc.y, rowW * 0.9f * viewport_.scale, 0, 1, 1, TextRenderer::Align::Center, look);
    // The box is in world units with y as its lower edge, hence rowTop - rowH.
    popupRows_.push_back({engine::Handle<engine::Popup>(&pp), i, {p.x - rowW / 2, rowTop - rowH, rowW, rowH}});
  }
}

// Rebuilds the item list from the widgets without drawing anything. The looks are cleared each
// time because they depend on the pointer, the animations and the positions of this frame.
void Renderer::Collect(const PointerLook& pointer) {
  items_.clear();
  popupRows_.clear();
  looks_.clear();
  pointer_ = pointer;
  stats_ = {};
  std::vector<engine::Popup*> open;
  // The order of items_ is the drawing order, so later widgets cover earlier ones.
  for (engine::Widget* w : engine::WidgetsInDrawOrder()) {
    if (!w->isActiveAndEnabled()) continue;
    ++stats_.widgets;
    const Look& look = LookOf(w->gameObject());
    // Nothing can show through an empty clip, for example in a scroll view inside another that has
    // moved it out of sight. The widget is still counted in the stats.
    if (look.clip.w <= 0 || look.clip.h <= 0) continue;
    if (auto* pp = dynamic_cast<engine::Popup*>(w)) {
      CollectPopup(*pp, look);
      // The lists wait until all widgets are collected, so an open list covers widgets that come
      // later in the draw order.
      if (pp->isOpen) open.push_back(pp);
    } else if (auto* in = dynamic_cast<engine::Input*>(w)) {
      CollectInput(*in, look);
    } else if (auto* tg = dynamic_cast<engine::Toggle*>(w)) {
      CollectToggle(*tg, look);
    } else if (dynamic_cast<engine::Button*>(w)) {
      // A button's looks are the widgets on and below it.
    } else if (auto* l = dynamic_cast<engine::Label*>(w)) {
      CollectLabel(*l, look);
    } else if (auto* s = dynamic_cast<engine::Sprite*>(w)) {
      CollectSprite(*s, look);
    } else if (auto* t = dynamic_cast<engine::Texture*>(w)) {
      CollectTexture(*t, look);
    }
  }
  for (engine::Popup* pp : open) CollectPopupList(*pp);
  if (engine::Button* b = pointer.focused.get(); b && b->isActiveAndEnabled()) CollectFocusRing(*b);
}

// A bright frame with a dark edge around the keyboard's focus, above everything: it shows on
// light and dark art alike.
void Renderer::CollectFocusRing(engine::Button& b) {
  engine::Rect r = b.clickRect();
  SDL_FPoint a = viewport_.ToScreen(r.x, r.y + r.height), c = viewport_.ToScreen(r.x + r.width, r.y);
  // The lower limits keep the lines at least 2 and 1 pixels wide on small outputs. At scale 0.5
  // the values are 5, 3 and 1.
  float pad = 10 * viewport_.scale, line = std::max(2.0f, 6 * viewport_.scale), edge = std::max(1.0f, 2 * viewport_.scale);
  // Draws four sides of the given width inwards from a box that lies `out` pixels outside the
  // button.
  auto frame = [&](float out, float width, SDL_Color colour) {
    SDL_FRect box{a.x - out, a.y - out, c.x - a.x + 2 * out, c.y - a.y + 2 * out};
    for (SDL_FRect side : {SDL_FRect{box.x, box.y, box.w, width}, SDL_FRect{box.x, box.y + box.h - width, box.w, width},
                           SDL_FRect{box.x, box.y, width, box.h}, SDL_FRect{box.x + box.w - width, box.y, width, box.h}}) {
      Item it;
      it.kind = Item::Kind::Rect;
      it.dst = side;
      it.mod = colour;
      it.clip = viewport_.designRect();
      items_.push_back(std::move(it));
    }
  };
  // At scale 1 the dark frame covers 8 to 18 pixels outside the button and the bright one, drawn
  // over it, 10 to 16. That leaves 2 dark pixels on either side.
  frame(pad + line + edge, line + 2 * edge, SDL_Color{16, 18, 40, 255});
  frame(pad + line, line, SDL_Color{255, 214, 10, 255});
}

// Whatever changes an item's picture has to be mixed in here, or Render takes the frame for
// unchanged and keeps the old one. The texture counts by its address, not by its pixels.
uint64_t Renderer::ItemHash(const Item& it) {
  uint64_t h = 1469598103934665603ull;
  h = Mix(h, uint64_t(it.kind));
  h = Mix(h, reinterpret_cast<uintptr_t>(it.texture));
  for (float f : {it.src.x, it.src.y, it.src.w, it.src.h, it.dst.x, it.dst.y, it.dst.w, it.dst.h, it.angle,
                  it.pivot.x, it.pivot.y})
    h = Mix(h, Bits(f));
  h = Mix(h, uint64_t(it.flip));
  h = Mix(h, uint64_t(it.mod.r) << 24 | uint64_t(it.mod.g) << 16 | uint64_t(it.mod.b) << 8 | it.mod.a);
  // Casting to 32 bits unsigned first keeps the sign of a negative y from filling the upper half,
  // where x is.
  h = Mix(h, uint64_t(uint32_t(it.clip.x)) << 32 | uint32_t(it.clip.y));
  h = Mix(h, uint64_t(uint32_t(it.clip.w)) << 32 | uint32_t(it.clip.h));
  // Positions are enough for a fan: its vertices all have the colour in mod, and the texture
  // coordinates follow from the fill that also shapes the positions.
  for (const SDL_Vertex& v : it.vertices) h = Mix(h, Bits(v.position.x) << 32 | Bits(v.position.y));
  return h;
}

// Fills hashes_ in step with items_, one hash for each item at the same index. DirtyRegions relies
// on that, so it must run after this.
uint64_t Renderer::Hash() {
  hashes_.clear();
  uint64_t h = 1469598103934665603ull;
  h = Mix(h, uint64_t(viewport_.outputWidth) << 32 | uint32_t(viewport_.outputHeight));
  for (const Item& it : items_) {
    hashes_.push_back(ItemHash(it));
    h = Mix(h, hashes_.back());
  }
  return h;
}

// A box of whole pixels that encloses what the item can touch, cut to its clip. Too small a box
// would leave old pixels behind in a partial redraw; too large a one only costs time.
SDL_Rect Renderer::Bounds(const Item& it) {
  float x0 = it.dst.x, y0 = it.dst.y, x1 = it.dst.x + it.dst.w, y1 = it.dst.y + it.dst.h;
  if (it.kind == Item::Kind::Fan) {
    // Starts inside out, so that the first vertex sets all four sides.
    x0 = y0 = 1e9f, x1 = y1 = -1e9f;
    for (const SDL_Vertex& v : it.vertices) {
      x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
      y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
  } else if (it.angle != 0) {
    // The turned rectangle's box: about its pivot, reach the far corner.
    float px = it.dst.x + it.pivot.x, py = it.dst.y + it.pivot.y;
    // A circle about the pivot through the farthest corner holds the rectangle at any angle: 60 x
    // 80 turned about its middle has r = 50 and gets a 100 x 100 box.
    float r = 0;
    for (float cx : {x0, x1})
      for (float cy : {y0, y1}) r = std::max(r, std::hypot(cx - px, cy - py));
    x0 = px - r, x1 = px + r, y0 = py - r, y1 = py + r;
  }
  // One spare pixel before and some after allow for rounding: x from 10.4 to 20.6 gives a box from
  // 9 that is 14 wide.
  SDL_Rect box{int(std::floor(x0)) - 1, int(std::floor(y0)) - 1, int(std::ceil(x1 - x0)) + 3,
               int(std::ceil(y1 - y0)) + 3};
  return Intersect(box, it.clip);
}

// Matches the new items to the previous ones by hash and returns the boxes of what was added,
// removed or reordered. An item that moved appears twice, at its old place and at its new one.
std::vector<SDL_Rect> Renderer::DirtyRegions() const {
  std::unordered_map<uint64_t, std::vector<int>> previous;
  // Filled from the end, so that back() is the lowest index: equal items are matched first to
  // first, and identical ones do not look reordered.
  for (int i = int(prevHashes_.size()) - 1; i >= 0; --i) previous[prevHashes_[i]].push_back(i);
  std::vector<bool> prevUsed(prevItems_.size(), false);
  std::vector<SDL_Rect> dirty;
  // Matches must come in rising order. If A B C becomes B A C, B matches at 1, A at 0 is then out
  // of order and marked dirty, and C matches at 2.
  int lastMatched = -1;
  for (size_t i = 0; i < items_.size(); ++i) {
    auto f = previous.find(hashes_[i]);
    bool matched = false;
    if (f != previous.end() && !f->second.empty()) {
      int at = f->second.back();
      f->second.pop_back();
      // Marked even when out of order, since the old box is added a few lines below and the last
      // loop should not add it again.
      prevUsed[at] = true;
      // The same picture drawn in another order among the others counts as changed.
      matched = at > lastMatched;
      if (matched) lastMatched = at;
      else dirty.push_back(Bounds(prevItems_[at]));
    }
    if (!matched) dirty.push_back(Bounds(items_[i]));
  }
  // Items with no counterpart in the new frame have vanished, and what lay beneath them has to be
  // painted again.
  for (size_t i = 0; i < prevItems_.size(); ++i)
    if (!prevUsed[i]) dirty.push_back(Bounds(prevItems_[i]));
  // Merge what overlaps or nearly touches, so that each pixel is drawn once.
  std::vector<SDL_Rect> merged;
  for (SDL_Rect r : dirty) {
    if (r.w <= 0 || r.h <= 0) continue;
    // Each union makes r larger, so it may now touch a box that was passed before. The search
    // starts afresh until nothing is near.
    for (bool again = true; again;) {
      again = false;
      for (size_t k = 0; k < merged.size(); ++k) {
        // Grown by 8 pixels on each side, so boxes with a small gap become one region.
        SDL_Rect grown{merged[k].x - 8, merged[k].y - 8, merged[k].w + 16, merged[k].h + 16};
        if (SDL_HasIntersection(&grown, &r)) {
          SDL_UnionRect(&merged[k], &r, &r);
          // The indices shift after the erase, so the inner loop is left at once.
          merged.erase(merged.begin() + long(k));
          again = true;
          break;
        }
      }
    }
    merged.push_back(r);
  }
  return merged;
}

// The clip is a separate argument because SubmitRegions narrows the item's own clip to the region
// being repainted.
void Renderer::DrawItem(const Item& it, const SDL_Rect& clip) {
  SDL_RenderSetClipRect(sdl_, &clip);
  switch (it.kind) {
    case Item::Kind::Quad: {
      // The tint and alpha stay on the texture, which many items can share, so they are set for
      // each draw.
      SDL_SetTextureColorMod(it.texture, it.mod.r, it.mod.g, it.mod.b);
      SDL_SetTextureAlphaMod(it.texture, it.mod.a);
      // SDL takes the source rectangle in whole pixels, so the cuts of nine slices and bars are
      // rounded here.
      SDL_Rect src{int(std::lround(it.src.x)), int(std::lround(it.src.y)), int(std::lround(it.src.w)),
                   int(std::lround(it.src.h))};
      bool lifted = BlendForAlpha(it.texture, it.mod.a);
      // The plain copy is much cheaper than the turning one on the software renderer.
      if (it.angle == 0 && it.flip == SDL_FLIP_NONE)
        SDL_RenderCopyF(sdl_, it.texture, &src, &it.dst);
      else
        SDL_RenderCopyExF(sdl_, it.texture, &src, &it.dst, it.angle, &it.pivot, it.flip);
      // Back to the plain copy, so that the next opaque draw of this texture is cheap again.
      if (lifted) SDL_SetTextureBlendMode(it.texture, SDL_BLENDMODE_NONE);
      break;
    }
    case Item::Kind::Fan: {
      // Resets what an earlier quad may have left on the texture; the vertices carry the colour,
      // and it would otherwise be applied on top.
      SDL_SetTextureColorMod(it.texture, 255, 255, 255);
      SDL_SetTextureAlphaMod(it.texture, 255);
      bool lifted = BlendForAlpha(it.texture, it.mod.a);
      SDL_RenderGeometry(sdl_, it.texture, it.vertices.data(), int(it.vertices.size()), nullptr, 0);
      if (lifted) SDL_SetTextureBlendMode(it.texture, SDL_BLENDMODE_NONE);
      break;
    }
    case Item::Kind::Rect:
      FillRect(sdl_, it.dst, it.mod);
      break;
  }
  ++stats_.drawCalls;
}

void Renderer::Submit() {
  // Drops a clip left by earlier drawing, so that the background fill reaches the whole design
  // screen.
  SDL_RenderSetClipRect(sdl_, nullptr);
  SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
  SDL_RenderClear(sdl_);  // the bars around the design screen
  FillRect(sdl_, ToF(viewport_.designRect()), kScreenColour);
  for (const Item& it : items_) DrawItem(it, it.clip);
  SDL_RenderSetClipRect(sdl_, nullptr);
  stats_.regions = 0;
}

// Repaints the given boxes over the picture of the last drawn frame, so the target must still hold
// it. The bars outside the design screen are not touched.
void Renderer::SubmitRegions(const std::vector<SDL_Rect>& regions) {
  SDL_Rect design = viewport_.designRect();
  for (const SDL_Rect& region : regions) {
    SDL_Rect r = Intersect(region, design);
    if (r.w <= 0 || r.h <= 0) continue;
    SDL_RenderSetClipRect(sdl_, &r);
    FillRect(sdl_, ToF(r), kScreenColour);
    // Goes through all items in order, not just the changed ones: the background fill has wiped
    // the region, and unchanged items that reach into it must be drawn again at their place in the
    // stack.
    for (size_t i = 0; i < items_.size(); ++i) {
      SDL_Rect b = Bounds(items_[i]);
      if (!SDL_HasIntersection(&b, &r)) continue;
      DrawItem(items_[i], Intersect(items_[i].clip, r));
    }
  }
  SDL_RenderSetClipRect(sdl_, nullptr);
  stats_.regions = int(regions.size());
}

// Runs after each Render, drawn or not. Collect stamps the images it uses, so only those not
// collected for more than 120 frames are freed.
void Renderer::EndFrame() {
  ++frame_;
  text_.EndFrame();
  for (auto it = images_.begin(); it != images_.end();) {
    if (frame_ - it->second.lastUse > 120) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      // erase returns the next entry, so the iterator moves on here and is advanced only in the
      // other branch.
      it = images_.erase(it);
    } else {
      ++it;
    }
  }
}

// Collects and hashes the frame first and leaves the target alone if nothing visible changed,
// unless forced. Returns whether it drew.
bool Renderer::Render(const PointerLook& pointer, bool force) {
  Collect(pointer);
  uint64_t h = Hash();
  bool draw = force || h != lastHash_;
  if (draw) {
    std::vector<SDL_Rect> regions;
    long area = 0;
    // A partial redraw needs an earlier frame to compare with, so a zero lastHash_, as
    // SetOutputSize leaves it, leads to a full one.
    if (incremental_ && !force && lastHash_ != 0) {
      regions = DirtyRegions();
      // At 540 x 960 the screen has 518400 pixels, so the regions must add up to fewer than 259200
      // to be redrawn alone.
      for (const SDL_Rect& r : regions) area += long(r.w) * r.h;
    }
    // Redraw only what changed while that is well under the whole screen.
    if (!regions.empty() && area * 2 < long(viewport_.outputWidth) * viewport_.outputHeight)
      SubmitRegions(regions);
    else
      Submit();
    // Saved only after a draw, so the next comparison is made against what the target really
    // shows.
    lastHash_ = h;
    prevItems_ = items_;
    prevHashes_ = hashes_;
  }
  stats_.redrawn = draw;
  // Comes after the drawing, because it can destroy cached textures.
  EndFrame();
  return draw;
}

}  // namespace frontend
