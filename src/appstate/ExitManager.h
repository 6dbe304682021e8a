// ExitManager: tells the server that the player leaves when the app quits.
#pragma once

#include "engine/Singleton.h"

// One object for the whole run, kept across scene loads (a second one destroys itself at once).
class ExitManager : public engine::Singleton<ExitManager> {
 public:
  // Longest real-time wait, after the leave went out on a connected socket, so the frame can leave
  // the process before it ends. Nothing is awaited when nothing was sent.
  float flushSeconds = 0.25f;

  void Awake() override;
  // Leaves the room (once) and gives the frame its short chance to go out.
  void OnApplicationQuit() override;

  // Sends "REQ_LEAVE_ROOM" with "userid", "roomid" (decimal text) and "username" from the app state
  // when the app's socket is connected. True when it was handed to the socket; best effort: a link
  // that has just dropped loses it.
  bool LeaveRoom();
};
