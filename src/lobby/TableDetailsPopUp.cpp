// TableDetailsPopUp: the details and prize pool texts and their two popups.
#include "lobby/TableDetailsPopUp.h"

#include <cmath>

#include "lobby/MenuManager.h"
#include "lobby/kit/WidgetSpecs.h"

namespace {

using engine::GameObject;
using engine::Handle;

// Turns a table's facts into display strings and shows them in two popups, one for details and one
// for the prize pool. Build creates both popups hidden under the menu's object and keeps handles
// to their labels in a component on a separate holder. Find later reaches that component by the
// holder's name, so Build has to run first. The Show functions compute the strings afresh for the
// given table, so the same popups serve every table.
constexpr int kPopupLayer = 22;

// The amount must fill the text to its end: "100" gives 100, while "100 PKR", an empty text and
// "inf" all give 0. A bad prize thus adds nothing to a total instead of throwing.
double Amount(const std::string& text) {
  try {
    std::size_t used = 0;
    const double v = std::stod(text, &used);
    return used == text.size() && std::isfinite(v) ? v : 0;
  } catch (...) {
    return 0;
  }
}

// The small addend makes up for rounding in the sum: 0.7 + 0.2 + 0.1 comes out just under 1 in
// doubles and would otherwise be floored to 0. Real fractions are still dropped, so 12.7 gives
// "12".
std::string Whole(double v) { return std::to_string(static_cast<long long>(std::floor(v + 1e-9))); }

}  // namespace

TableDetails DetailsOf(const TableFacts& t) {
  TableDetails d;
  d.entryAmount = t.entry;
  // Seats are compared as text, and anything other than "2" is treated as a four-seat table.
  if (t.seats == "2") {
    d.heading = "1 Vs 1";
    d.winAmount = d.firstPrize = t.win;
    d.secondPrize = d.thirdPrize = "0";
    return d;
  }
  d.heading = "1 Vs 3";
  d.firstPrize = t.win_4_1;
  d.secondPrize = t.win_4_2;
  d.thirdPrize = t.win_4_3;
  // Prizes of "100", "50" and "25" give "175". The single prizes keep the server's text, while
  // this total is always a whole number.
  d.winAmount = Whole(Amount(t.win_4_1) + Amount(t.win_4_2) + Amount(t.win_4_3));
  return d;
}

// Unlike DetailsOf, this requires "4" for the four-seat case. For any other seat count the pool
// stays at its defaults, and ShowPrizePool goes by its rows flag.
PrizePool PrizePoolOf(const TableFacts& t) {
  PrizePool p;
  if (t.seats == "2") {
    p.rows = true;
    p.firstEntry = "PKR " + t.entry;
    p.firstWins = "PKR " + t.win_2;
    p.secondEntry = p.secondWins = "PKR 0";
  } else if (t.seats == "4") {
    p.rows = true;
    p.firstEntry = p.secondEntry = "PKR " + t.entry;
    p.firstWins = "PKR " + t.win_4_1;
    p.secondWins = "PKR " + t.win_4_2;
  }
  return p;
}

Handle<TableDetailsPopUp> TableDetailsPopUp::Build(MenuManager* menu) {
  if (!menu) return {};
  GameObject* root = menu->gameObject();
  GameObject* holder = kit::MakeNode("TableDetails", root);
  // The component sits on the holder, not on a popup, so closing a popup does not deactivate the
  // object that Find looks up.
  auto* popup = holder->AddComponent<TableDetailsPopUp>();
  auto line = [](GameObject* parent, const std::string& caption, const std::string& name) {
    GameObject* row = kit::MakeRow(parent, {.name = name + "Row", .spacing = 30})->gameObject();
    kit::MakeLabel(row, {.name = "Caption", .text = caption, .style = kit::TextStyle::Caption, .width = 340,
                         .align = engine::Label::Align::Left});
    Handle<engine::Label> value = kit::MakeLabel(row, {.name = name, .style = kit::TextStyle::Value, .width = 300});
    row->GetComponent<engine::Layout>()->Reposition();
    return value;
  };
  auto closeButton = [](const kit::BuiltModal& m) {
    // The root handle is copied into the handler because m refers to a local of Build that is gone
    // by the time of a click. It is tested again then, as the popup may no longer exist.
    if (m.close) m.close->AddOnClick([root = m.root] {
      if (root) root->SetActive(false);
    });
  };

  kit::BuiltModal details = kit::MakeModal(root, {.name = "TableDetailsPopUp", .title = "TABLE DETAILS", .width = 860,
                                                  .spacing = 22, .depth = kPopupLayer});
  closeButton(details);
  GameObject* body = details.body->gameObject();
  popup->heading = kit::MakeLabel(body, {.name = "heading", .style = kit::TextStyle::Heading});
  popup->entryAmount = line(body, "ENTRY", "entryAmount");
  popup->winAmount = line(body, "PRIZES IN ALL", "winAmount");
  popup->firstPrize = line(body, "1ST PLACE", "firstPrize");
  popup->secondPrize = line(body, "2ND PLACE", "secondPrize");
  popup->thirdPrize = line(body, "3RD PLACE", "thirdPrize");
  details.body->Reposition();
  kit::FitModal(details);
  details.root->SetActive(false);
  popup->mainPanel = details.root;

  kit::BuiltModal pool = kit::MakeModal(root, {.name = "PrizePoolPanel", .title = "PRIZE POOL", .width = 860,
                                               .spacing = 22, .depth = kPopupLayer});
  closeButton(pool);
  GameObject* prizes = kit::MakeColumn(pool.body->gameObject(), {.name = "prizes", .spacing = 18})->gameObject();
  // The label handles are passed by reference, so each call fills the popup's own fields for that
  // place.
  auto place = [&](const std::string& name, Handle<engine::Label>& entry, Handle<engine::Label>& wins) {
    GameObject* row = kit::MakeRow(prizes, {.name = name, .spacing = 30})->gameObject();
    kit::MakeLabel(row, {.name = "place", .text = name, .style = kit::TextStyle::Heading, .width = 120});
    entry = kit::MakeLabel(row, {.name = "entry", .style = kit::TextStyle::Body, .width = 260});
    wins = kit::MakeLabel(row, {.name = "wins", .style = kit::TextStyle::Value, .width = 260});
    row->GetComponent<engine::Layout>()->Reposition();
  };
  place("1st", popup->firstEntry, popup->firstWins);
  place("2nd", popup->secondEntry, popup->secondWins);
  // Layout goes from the inside out: each row, then this column, then the popup's body, with the
  // fitting last.
  prizes->GetComponent<engine::Layout>()->Reposition();
  pool.body->Reposition();
  kit::FitModal(pool);
  pool.root->SetActive(false);
  popup->prizePoolPanel = pool.root;
  popup->prizes = prizes;
  return popup;
}

TableDetailsPopUp* TableDetailsPopUp::Find() {
  MenuManager* menu = MenuManager::Instance();
  // The name must match the one Build gives the holder. The result is null when there is no menu
  // or no such child.
  GameObject* holder = menu ? menu->gameObject()->child("TableDetails") : nullptr;
  return holder ? holder->GetComponent<TableDetailsPopUp>() : nullptr;
}

void TableDetailsPopUp::Show(const TableFacts& table) {
  const TableDetails d = DetailsOf(table);
  auto set = [](const Handle<engine::Label>& l, const std::string& text) {
    if (l) l->text = text;
  };
  set(heading, d.heading);
  set(entryAmount, d.entryAmount);
  set(winAmount, d.winAmount);
  set(firstPrize, d.firstPrize);
  set(secondPrize, d.secondPrize);
  set(thirdPrize, d.thirdPrize);
  if (mainPanel) mainPanel->SetActive(true);
}

void TableDetailsPopUp::ShowPrizePool(const TableFacts& table) {
  // The panel opens even for a table without prize rows; only the rows are then hidden.
  if (prizePoolPanel) prizePoolPanel->SetActive(true);
  const PrizePool p = PrizePoolOf(table);
  if (prizes) prizes->SetActive(p.rows);
  // The labels keep the previous table's texts here, which does not show because their parent is
  // inactive. The next table with rows overwrites all four.
  if (!p.rows) return;
  firstEntry->text = p.firstEntry;
  firstWins->text = p.firstWins;
  secondEntry->text = p.secondEntry;
  secondWins->text = p.secondWins;
}
