// GameScene: a board: squares of the loop, home columns and the "Center" home squares, star flags,
// yards, and each position's four pawns with their routes.
#include <string>

#include "board/ArrowEffect.h"
#include "board/LudoPathController.h"
#include "board/LudoPawnController.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "rules/BoardGeometry.h"
#include "scenes/BoardLayout.h"
#include "scenes/GameScene.h"
#include "scenes/GameSceneLooks.h"
#include "scenes/MenuSceneWidgets.h"

namespace scenes {
namespace {

using engine::GameObject;
using ui::AddSprite;
using ui::Node;

// Turns a board's geometry into scene objects: art, tappable squares, yards and pawns, all created
// under one parent. Positions and sizes come from BoardLayout, while the rules core decides the
// number of squares, which of them are safe and the order of each route. The squares have to exist
// before the pawns, because a pawn's route is a list of pointers to those same square objects.
// Loop squares are shared by the routes of different positions. Once everything is made, one flat
// list of the squares goes to the stack badges.
BoardKind LayoutKind(rules::BoardKind kind) {
  return kind == rules::BoardKind::SixSeat ? BoardKind::SixSeat : BoardKind::FourSeat;
}

// The tap area has the same side as the sprite. The click goes through a handle that is tested
// first, so a tap does nothing once the square is gone.
LudoPathController* MakeSquare(GameObject* parent, const std::string& name, Point at, float rotation, float size,
                               bool star, const std::string& sprite) {
  GameObject* o = Node(name, parent, at.x, at.y);
  o->transform().rotation = rotation;
  AddSprite(o, sprite, size, size);
  auto* square = o->AddComponent<LudoPathController>();
  square->IsStarPos = star;
  auto* tap = o->AddComponent<engine::Button>();
  tap->width = size;
  tap->height = size;
  tap->AddOnClick([h = engine::Handle<LudoPathController>(square)] {
    if (h) h->OnClick();
  });
  return square;
}

// The one name serves as object name and sprite name. It is captured by value because the prefab
// runs later, when the caller's string may no longer exist.
engine::Prefab EffectPrefab(const std::string& name) {
  return [name](GameObject* parent) {
    GameObject* fx = GameObject::Create(name, parent);
    AddSprite(fx, name, 90, 90);
    return fx;
  };
}

// Leaves the pawn's paths empty; BuildBoard fills them. The highlight is 1.4 times the pawn's
// side, so it reaches a fifth of that side beyond each edge, and it starts hidden.
LudoPawnController* MakePawn(GameObject* group, int number, Point yard, float size, bool sixSeat) {
  GameObject* o = Node("Pawn" + std::to_string(number), group, yard.x, yard.y);
  o->transform().depth = 2;
  AddSprite(o, "pawn", size, size);
  auto* tap = o->AddComponent<engine::Button>();
  tap->width = size;
  tap->height = size;
  GameObject* highlight = Node("Highlight", o);
  highlight->transform().depth = -1;
  AddSprite(highlight, "pawn_highlight", size * 1.4f, size * 1.4f);
  highlight->SetActive(false);
  auto* pawn = o->AddComponent<LudoPawnController>();
  pawn->is6p = sixSeat;
  pawn->pawnIndex = number;
  pawn->particle_arrive = EffectPrefab("particle_arrive");
  pawn->particle_capture = EffectPrefab("particle_capture");
  return pawn;
}

}  // namespace

// The result holds plain pointers to objects that live under the parent. Its seats list is still
// empty here and is filled by BuildSeats.
BuiltBoard BuildBoard(GameObject* parent, rules::BoardKind kind) {
  const bool six = kind == rules::BoardKind::SixSeat;
  const BoardLayout layout = BoardLayout::For(LayoutKind(kind));
  const rules::BoardGeometry& g = rules::Geometry(kind);
  const std::string tag = six ? "6p" : "4p";
  BuiltBoard b;
  b.kind = kind;
  const Point c = layout.centre();
  b.board = Node("Board" + tag, parent, c.x, c.y);
  AddSprite(b.board, six ? "board6p_blue" : "board", layout.width(), layout.height());
  GameObject* arrow = Node("Arrow", b.board);  // the arrow-mode overlay: the board's first child
  AddSprite(arrow, "arrow_overlay", layout.width(), layout.height());
  auto* effect = arrow->AddComponent<ArrowEffect>();
  effect->effect = Node("Effect", arrow);
  AddSprite(effect->effect, "arrow_effect", layout.width() * 0.3f, layout.width() * 0.3f);
  arrow->SetActive(false);
  b.line = Node("Line" + tag, parent, c.x, c.y);
  AddSprite(b.line, "board_line" + tag, layout.width(), layout.height());

  // Unlike the board and line groups, this one is not moved to the board's centre: the layout
  // already gives squares in design space, so an offset here would count twice.
  b.paths = Node("Paths" + tag, parent);
  const float size = layout.squareSize();
  GameObject* loop = Node("Loop", b.paths);
  for (int i = 0; i < g.loopLength; ++i) {
    const bool star = rules::IsSafeLoopSquare(kind, i);
    const int startOf = layout.StartSeatOfLoopIndex(i);
    // The start test comes first, so a safe start square gets the start art while still being
    // marked as a star square.
    std::string sprite = startOf >= 0 ? "square_start" : star ? "square_star" : "square";
    // Squares are added in loop order, so a position in b.loop equals the loop index; the routes
    // below rely on that.
    b.loop.push_back(MakeSquare(loop, std::to_string(i), layout.Loop(i), layout.LoopRotation(i), size, star, sprite));
  }
  GameObject* centre = Node("Center", b.paths);
  b.column.resize(g.positions);
  for (int p = 0; p < g.positions; ++p) {
    GameObject* column = Node("Home" + std::to_string(p), b.paths);
    // Each column is an array of five, so rules::kHomeColumnLength must not exceed 5 or this
    // writes past its end.
    for (int step = 0; step < rules::kHomeColumnLength; ++step)
      b.column[p][step] = MakeSquare(column, std::to_string(step), layout.HomeColumn(p, step), layout.ArmRotation(p),
                                     size, false, "square_home");
    b.home.push_back(MakeSquare(centre, std::to_string(p), layout.Home(p), layout.ArmRotation(p), size, false,
                                "square_centre"));
    b.home.back()->PawnDepth = 2;
  }

  b.yards = Node("Yards" + std::string(six ? "6P" : "4P"), parent);
  b.pawns = Node("Pawns" + tag, parent);
  for (int p = 0; p < g.positions; ++p) {
    GameObject* yard = Node(std::to_string(p), b.yards);
    Point yc = layout.YardCentre(p);
    AddSprite(Node("Ground", yard, yc.x, yc.y), "yard", layout.yardSize(), layout.yardSize());
    GameObject* group = Node(std::to_string(p), b.pawns);
    // Yard mark and pawn use the same slot point and size, so each pawn starts exactly on its own
    // mark.
    for (int n = 0; n < rules::kPawnsPerSeat; ++n) {
      Point slot = layout.YardSlot(p, n);
      AddSprite(Node(std::to_string(n), yard, slot.x, slot.y), "pawnBg_blue", layout.pawnSize(), layout.pawnSize());
      LudoPawnController* pawn = MakePawn(group, n, slot, layout.pawnSize(), six);
      // Entry r of the pawn's paths is step r of its route, as long as SquareAt names a square for
      // each r; a None adds nothing and would shift the later entries down. By the scheme in
      // BoardLayout.h, position 1 on the four-seat board begins at loop 13, reaches loop 11 at r =
      // 50, has its column at r = 51 to 55 and home at r = 56.
      for (int r = 0; r < g.fullRouteLength; ++r) {
        rules::Square sq = rules::SquareAt(kind, p, r);
        switch (sq.kind) {
          case rules::Square::Kind::Loop: pawn->paths.push_back(b.loop[sq.index]); break;
          case rules::Square::Kind::HomeColumn: pawn->paths.push_back(b.column[sq.position][sq.index]); break;
          case rules::Square::Kind::Home: pawn->paths.push_back(b.home[sq.position]); break;
          case rules::Square::Kind::None: break;
        }
      }
    }
  }
  // A copy, since b.loop is still returned to the caller. With columns and homes added, four seats
  // give 52 + 20 + 4 = 76 squares and six give 78 + 30 + 6 = 114, and BuildStackBadges picks its
  // pool from that size.
  std::vector<LudoPathController*> squares = b.loop;
  for (const auto& column : b.column) squares.insert(squares.end(), column.begin(), column.end());
  squares.insert(squares.end(), b.home.begin(), b.home.end());
  BuildStackBadges(parent, "Badges" + tag, b.pawns, std::move(squares), size);
  return b;
}

}  // namespace scenes
