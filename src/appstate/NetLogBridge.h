// Sends the network layer's log lines to the engine logger (so they reach the log file and tests).
#pragma once

// Idempotent; called by the app-wide network owners before they make a client.
void RouteNetLogToEngine();
