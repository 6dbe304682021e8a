// The official Socket.IO server as a test peer, driven over stdio: it prints one JSON line per
// happening ({"ev":"listening"|"connection"|"event"|"disconnect", ...}) and takes one JSON command
// per line on stdin ({"cmd":"emit"|"disconnect"|"close", ...}).
//
//   node server.js [--port N] [--ping-interval ms] [--ping-timeout ms] [--max-payload bytes]
//                  [--cert file --key file] [--quiet]
//
// Built in: "echo" is sent back with the same arguments, "bench" likewise (never reported),
// "count" is counted and "count_done" answered with "count_result" {n}, "kick" disconnects.
"use strict";
const fs = require("fs");
const http = require("http");
const https = require("https");
const readline = require("readline");
const { Server } = require("socket.io");

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const port = Number(option("--port", "0"));
const cert = option("--cert", null);
const key = option("--key", null);
const quiet = process.argv.includes("--quiet");

const httpServer = cert ? https.createServer({ cert: fs.readFileSync(cert), key: fs.readFileSync(key) }) : http.createServer();
const io = new Server(httpServer, {
  pingInterval: Number(option("--ping-interval", "25000")),
  pingTimeout: Number(option("--ping-timeout", "20000")),
  maxHttpBufferSize: Number(option("--max-payload", "1000000")),
  transports: ["websocket"],
  serveClient: false,
});

function out(message) {
  process.stdout.write(JSON.stringify(message) + "\n");
}

const sockets = new Map();
io.on("connection", (socket) => {
  sockets.set(socket.id, socket);
  let counted = 0;
  out({ ev: "connection", id: socket.id, auth: socket.handshake.auth });
  socket.onAny((name, ...args) => {
    if (quiet || name === "bench" || name === "count") return;
    out({ ev: "event", id: socket.id, name, args });
  });
  socket.on("echo", (...args) => socket.emit("echo", ...args));
  socket.on("bench", (...args) => socket.emit("bench", ...args));
  socket.on("count", () => { counted += 1; });
  socket.on("count_done", () => {
    socket.emit("count_result", { n: counted });
    counted = 0;
  });
  socket.on("kick", () => socket.disconnect(true));
  socket.on("disconnect", (reason) => {
    sockets.delete(socket.id);
    out({ ev: "disconnect", id: socket.id, reason });
  });
});

readline.createInterface({ input: process.stdin }).on("line", (line) => {
  let command;
  try {
    command = JSON.parse(line);
  } catch (e) {
    return out({ ev: "bad_command", line });
  }
  const socket = sockets.get(command.id);
  if (command.cmd === "emit" && socket) {
    if (command.binary) socket.emit(command.event, Buffer.from([1, 2, 3]), { with: "binary" });
    else socket.emit(command.event, ...(command.args || []));
  } else if (command.cmd === "disconnect" && socket) {
    socket.disconnect(true);
  } else if (command.cmd === "close") {
    io.close();
    process.exit(0);
  }
});
process.stdin.on("end", () => process.exit(0));

httpServer.listen(port, "127.0.0.1", () => out({ ev: "listening", port: httpServer.address().port }));
