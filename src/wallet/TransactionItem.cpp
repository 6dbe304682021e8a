// TransactionItem: the row's key and its detail.
#include "wallet/TransactionItem.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "lobby/HomeManager.h"

// Logs the text before looking it up, so a month that MonthCode does not know still shows in the
// log.
int TransactionItem::returnMonthNUmber(const std::string& month) {
  engine::Log(month);
  return MonthCode(month);
}

void TransactionItem::GetDate(int day, const std::string& month, int year, int minutes) {
  Day = day;
  Tim = minutes;
  Month = returnMonthNUmber(month);
  // Within one year a later date gives a smaller key: 15 "Mar" 2022 gives 30000 - 15 - 300 =
  // 29685, and 16 "Mar" gives 29684. A day is below 100, the step between months, so days of
  // different months do not overlap.
  Y = year == 2021 ? 80000 : year == 2022 ? 30000 : year;
  Dates = Y - Day - Month;
}

void TransactionItem::Start() {
  if (!parentTrans) parentTrans = gameObject()->parent();
}

void TransactionItem::Click_TransactionOn() {
  engine::GameObject* row = gameObject();
  engine::GameObject* on = row->child("on");
  engine::GameObject* arrow = row->child("arrow");
  open_ = !open_;
  if (on) on->SetActive(open_);
  if (arrow) arrow->SetActive(!open_);
  // Falls back to the row's own parent when parentTrans is not set, as before Start has run.
  engine::GameObject* list = parentTrans ? parentTrans.get() : row->parent();
  if (!list) return;
  // y grows upwards, so opening lowers the rows below: one at y -400 goes to -665, and closing
  // brings it back to -400. The clicked row stays put, which keeps the comparison with its y valid
  // throughout the loop.
  const float shift = open_ ? -kDetailHeight : kDetailHeight;
  for (engine::GameObject* other : list->children())
    if (other != row && other->activeSelf() && other->transform().localPosition.y < row->transform().localPosition.y) other->transform().localPosition.y += shift;
}
