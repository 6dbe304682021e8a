// A cheating server for tests: relays every event between our clients and a real ludo-server
// (one upstream connection per client, through the official Socket.IO server and client), but
// deals one die that the committed seed does not give. The die of one turn (the first from
// --from-turn on whose value is 1 to 5) is shown to every seat as another value from 1 to 5, and
// the match record it answers later says the same, as a server that lies consistently would.
//
//   node dice_relay.js --upstream ws://127.0.0.1:PORT [--from-turn N]
//
// Prints {"ev":"listening","port":N} first, then {"ev":"tampered",turn,real,shown} when it changes
// the die and {"ev":"record",index,real,shown} when it changes the record.
"use strict";
const http = require("http");
const { Server } = require("socket.io");
const { io } = require("socket.io-client");

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const upstreamUrl = option("--upstream", "ws://127.0.0.1:8470");
const fromTurn = Number(option("--from-turn", "3"));

function out(message) {
  process.stdout.write(JSON.stringify(message) + "\n");
}

// The cheat, shared by every connection: the turn it changes and the two values.
let target = null;  // {turn, real, shown}

function other(value) {
  return (value % 5) + 1;  // 1..5 -> another of 1..5
}

// Writes `value` into payload[key] in the type the server used (text or number).
function put(payload, key, value) {
  payload[key] = typeof payload[key] === "number" ? value : String(value);
}

function tamperTurn(connection, payload, dieKey, turnKey) {
  if (!payload || payload[turnKey] === undefined || payload[dieKey] === undefined) return;
  const turn = Number(payload[turnKey]);
  const die = Number(payload[dieKey]);
  connection.turn = turn;
  if (!target && turn >= fromTurn && die >= 1 && die <= 5) {
    target = { turn, real: die, shown: other(die) };
    out({ ev: "tampered", ...target });
  }
  if (target && turn === target.turn && die === target.real) put(payload, dieKey, target.shown);
}

function tamperRecord(payload) {
  const record = payload && payload.record;
  if (!target || !record || !Array.isArray(record.dice)) return;
  const index = record.dice.findIndex((d) => d.turn === target.turn);
  if (index < 0) return;
  record.dice[index].die = target.shown;
  let turns = -1;
  for (const e of record.events || []) {
    if (e.kind === "turn") turns += 1;
    if (turns === index && (e.kind === "turn" || e.kind === "roll")) e.value = target.shown;
  }
  out({ ev: "record", index, real: target.real, shown: target.shown });
}

function tamper(connection, name, payload) {
  if (name === "REQ_TURNUSER_RESULT") tamperTurn(connection, payload, "dice", "turn");
  else if (name === "REQ_NEXT_TURN") tamperTurn(connection, payload, "dicenumber", "turn");
  else if (name === "REQ_ROLL_DICE_RESULT" || name === "RECONNECT_RESULT" || name === "GAME_STATE_SYNC") {
    if (target && payload && connection.turn === target.turn && Number(payload.dice) === target.real)
      put(payload, "dice", target.shown);
  } else if (name === "REQ_MATCH_RECORD_RESULT") tamperRecord(payload);
}

const httpServer = http.createServer();
const relay = new Server(httpServer, { transports: ["websocket"], serveClient: false, pingInterval: 25000, pingTimeout: 20000 });

relay.on("connection", (client) => {
  const connection = { turn: -1 };
  const upstream = io(upstreamUrl, { transports: ["websocket"], reconnection: false, forceNew: true });
  const waiting = [];
  client.onAny((name, ...args) => {
    if (upstream.connected) upstream.emit(name, ...args);
    else waiting.push([name, args]);
  });
  upstream.on("connect", () => {
    for (const [name, args] of waiting.splice(0)) upstream.emit(name, ...args);
  });
  upstream.onAny((name, ...args) => {
    tamper(connection, name, args[0]);
    client.emit(name, ...args);
  });
  upstream.on("disconnect", () => client.disconnect(true));
  upstream.on("connect_error", () => client.disconnect(true));
  client.on("disconnect", () => upstream.close());
});

httpServer.listen(0, "127.0.0.1", () => out({ ev: "listening", port: httpServer.address().port }));
