// The relay workload on the official Node socket.io server: "join" puts the socket in a room and
// "move" is broadcast to every member of that room, the sender included. Prints
// "listening on 127.0.0.1:PORT" once listening.
//
//   node relay_server.js   (run with NODE_PATH pointing at tests/peers/node_modules)
"use strict";
const http = require("http");
const { Server } = require("socket.io");

const httpServer = http.createServer();
const io = new Server(httpServer, { transports: ["websocket"], serveClient: false, pingInterval: 5000, pingTimeout: 5000 });

io.on("connection", (socket) => {
  socket.on("join", (p) => socket.join(String(p && p.room)));
  socket.on("move", (p) => io.to(String(p && p.room)).emit("move", p));
});

httpServer.listen(0, "127.0.0.1", () => {
  process.stdout.write("listening on 127.0.0.1:" + httpServer.address().port + "\n");
});
