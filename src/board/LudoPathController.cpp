// LudoPathController: where one square stands, how pawns share it, and its taps reported to the round.
#include "board/LudoPathController.h"

#include "board/RoundReports.h"
#include "engine/GameObject.h"

const std::array<std::vector<float>, 6> LudoPathController::deltaWidth = {{
    {-10, 10},
    {-10, 0, 10},
    {-10, -3.5f, 3.5f, 10},
    {-10, -5, 0, 5, 10},
    {-12, -7.5f, -2.5f, 2.5f, 7.5f, 12},
    {-12, -8.5f, -4, 0, 4, 8.5f, 12},
}};

namespace {

engine::Routine LayoutLater(engine::Handle<LudoPathController> square) {
  co_await engine::WaitSeconds(0.2f);
  if (square) square->LayoutPawns();
}

}  // namespace

void LudoPathController::Start() { Round(); }

RoundReports* LudoPathController::Round() {
  if (!RoundController) RoundController = RoundReports::Instance();
  return RoundController;
}

bool LudoPathController::IsHomeSquare() const {
  const engine::GameObject* p = gameObject()->parent();
  return p && p->name() == "Center";
}

engine::Vec3 LudoPathController::Position() const {
  engine::Vec3 p = gameObject()->transform().worldPosition();
  p.z = 0;
  return p;
}

engine::Vec3 LudoPathController::SharedOffset(int index, int count) {
  if (count < 2) return {};
  if (count <= 7) return {deltaWidth[count - 2][index], 0, 0};
  // Eight or more: rows of at most seven, as even as possible, stacked top to bottom and spread
  // over the same -10..10 band vertically.
  int rows = (count + 6) / 7;
  int base = count / rows, extra = count % rows;
  int row = 0, first = 0;
  for (; row < rows; ++row) {
    int inRow = base + (row < extra ? 1 : 0);
    if (index < first + inRow) break;
    first += inRow;
  }
  int inRow = base + (row < extra ? 1 : 0);
  float x = inRow >= 2 ? deltaWidth[inRow - 2][index - first] : 0;
  float y = 10 - 20.0f * static_cast<float>(row) / static_cast<float>(rows - 1);
  return {x, y, 0};
}

void LudoPathController::CheckPawns() {
  if (!gameObject()->activeInHierarchy()) {
    LayoutPawns();
    return;
  }
  StartRoutine(LayoutLater(engine::Handle<LudoPathController>(this)));
}

void LudoPathController::LayoutPawns() {
  if (RoundReports* round = Round()) round->SquareSettled(this);
}

void LudoPathController::OnClick() {
  if (RoundReports* round = Round()) round->SquareTapped(this);
}
