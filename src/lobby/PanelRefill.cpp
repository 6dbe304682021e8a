// PanelRefill: the modal's parts found by their names.
#include "lobby/PanelRefill.h"

#include <vector>

kit::BuiltModal RefillPanel(engine::GameObject* panel) {
  kit::BuiltModal m;
  if (!panel) return m;
  m.root = panel;
  m.veil = panel->child("Blackbg");
  m.popup = panel->GetComponent<UIPopup>();
  engine::GameObject* box = panel->child("Popup");
  if (!box) return m;
  m.box = box;
  m.animator = box->GetComponent<engine::Animator>();
  if (engine::GameObject* close = box->child("Close")) m.close = close->GetComponent<engine::Button>();
  engine::GameObject* body = box->child("Body");
  if (!body) return m;
  m.body = body->GetComponent<engine::Layout>();
  const std::vector<engine::GameObject*> children = body->children();
  for (engine::GameObject* child : children) {
    if (child->name() == "Title") {
      m.title = child->GetComponent<engine::Label>();
      continue;
    }
    child->SetActive(false);  // out of the layout at once; gone at the end of the frame
    engine::GameObject::Destroy(child);
  }
  return m;
}
