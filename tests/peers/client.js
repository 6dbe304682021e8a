// The official Socket.IO client as a test peer, driven over stdio: it prints one JSON line per
// happening ({"ev":"connect"|"disconnect"|"connect_error"|"reconnect_attempt"|"event"|"event2"})
// and takes one JSON command per line on stdin ({"cmd":"emit"|"close", ...}).
//
//   node client.js <url> [--ca file] [--reconnection-delay ms] [--reconnection-delay-max ms]
//
// Every event is reported by an onAny listener ("event") and "echo" also by a second listener of
// its own ("event2"), so several handlers on one event are seen.
"use strict";
const fs = require("fs");
const readline = require("readline");
const { io } = require("socket.io-client");

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const url = process.argv[2];
const ca = option("--ca", null);
const socket = io(url, {
  transports: ["websocket"],
  reconnectionDelay: Number(option("--reconnection-delay", "1000")),
  reconnectionDelayMax: Number(option("--reconnection-delay-max", "5000")),
  auth: { token: "peer" },
  ca: ca ? fs.readFileSync(ca) : undefined,
});

function out(message) {
  process.stdout.write(JSON.stringify(message) + "\n");
}

socket.on("connect", () => out({ ev: "connect", id: socket.id }));
socket.on("disconnect", (reason) => out({ ev: "disconnect", reason }));
socket.on("connect_error", (error) => out({ ev: "connect_error", message: error.message }));
socket.io.on("reconnect_attempt", (attempt) => out({ ev: "reconnect_attempt", attempt }));
socket.onAny((name, ...args) => out({ ev: "event", name, args }));
socket.on("echo", (...args) => out({ ev: "event2", name: "echo", args }));

readline.createInterface({ input: process.stdin }).on("line", (line) => {
  let command;
  try {
    command = JSON.parse(line);
  } catch (e) {
    return out({ ev: "bad_command", line });
  }
  if (command.cmd === "emit") {
    if (command.binary) socket.emit(command.event, Buffer.from([1, 2, 3]));
    else if (command.bytes) socket.emit(command.event, "z".repeat(command.bytes));
    else socket.emit(command.event, ...(command.args || []));
  } else if (command.cmd === "close") {
    socket.close();
    process.exit(0);
  }
});
process.stdin.on("end", () => process.exit(0));
