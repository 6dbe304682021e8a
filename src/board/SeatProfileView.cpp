// SeatProfileView: the label fallback of the profile popup.
#include "board/SeatProfileView.h"

#include "engine/GameObject.h"
#include "engine/Widgets.h"

// Puts a seat's name and detail line into the panel's labels, skipping a null panel, a missing
// child or a child without a Label.
void FillProfileFallback(engine::GameObject* panel, std::string_view name, std::string_view info) {
  if (!panel) return;
  if (auto* n = panel->child("Name")) {
    if (auto* l = n->GetComponent<engine::Label>()) l->text = std::string(name);
  }
  if (auto* i = panel->child("Info")) {
    if (auto* l = i->GetComponent<engine::Label>()) l->text = std::string(info);
  }
}
