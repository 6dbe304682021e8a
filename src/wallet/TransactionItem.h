// TransactionItem: one row of the combined transaction list: its sort key from its date, and the
// detail that opens under it and moves the rows below.
#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"

class TransactionItem : public engine::Component {
 public:
  // The amount the rows below move when a detail opens or closes.
  static constexpr float kDetailHeight = 265;

  // "Jan" 100 ... "Dec" 1200, exact and case-sensitive; 0 otherwise. The text is logged.
  static int returnMonthNUmber(const std::string& month);
  // Dates = year code − day − month code; the year code is 80000 for 2021, 30000 for 2022 and the
  // year itself otherwise.
  void GetDate(int day, const std::string& month, int year, int minutes);

  void Start() override;
  // Opens or closes the row's detail ("on" shown, arrow hidden) and moves every row shown below it.
  void Click_TransactionOn();
  bool open() const { return open_; }

  engine::Handle<engine::GameObject> parentTrans;
  int Dates = 0, Day = 0, Tim = 0, Y = 0, Month = 0;

 private:
  bool open_ = false;
};
