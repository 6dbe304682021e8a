// SignOut: the player's sign-out from the settings screen.
#pragma once

// Deletes every stored setting and the saved password, clears the signed-in flags and the avatar
// address, tells the server (REQ_LOGOUT, when connected) and loads "MenuScene" again, which then
// opens on the start panel. The sign-in screens may call it for their own sign-out.
void SignOutPlayer();
