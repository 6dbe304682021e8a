// Benchmark peer: the official client against a server that answers "bench" with the same
// arguments and counts "count" events. Prints one JSON line:
//   {"rttMeanUs":..,"rttP50Us":..,"rttP99Us":..,"eventsPerSecond":..}
//
//   node bench_client.js <url> <round trips> <one-way events> [warm-up round trips]
"use strict";
const { io } = require("socket.io-client");

const [url, trips, events] = [process.argv[2], Number(process.argv[3] || 2000), Number(process.argv[4] || 50000)];
const warmUp = Number(process.argv[5] || 200);
const socket = io(url, { transports: ["websocket"], reconnection: false });
const payload = { userid: "12", points: "100.5", room: "R1", dice: "6" };

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function roundTrips() {
  const times = [];
  for (let i = 0; i < trips; i += 1) {
    const start = process.hrtime.bigint();
    await new Promise((resolve) => {
      socket.once("bench", resolve);
      socket.emit("bench", payload);
    });
    times.push(Number(process.hrtime.bigint() - start) / 1000);
  }
  times.sort((a, b) => a - b);
  return { mean: times.reduce((a, b) => a + b, 0) / times.length, p50: percentile(times, 50), p99: percentile(times, 99) };
}

async function oneWay() {
  const start = process.hrtime.bigint();
  const done = new Promise((resolve) => socket.once("count_result", resolve));
  for (let i = 0; i < events; i += 1) socket.emit("count", payload);
  socket.emit("count_done");
  const result = await done;
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (result.n !== events) throw new Error(`server counted ${result.n} of ${events}`);
  return events / seconds;
}

socket.on("connect", async () => {
  for (let i = 0; i < warmUp; i += 1) {
    await new Promise((resolve) => {
      socket.once("bench", resolve);
      socket.emit("bench", payload);
    });
  }
  const rtt = await roundTrips();
  const eps = await oneWay();
  process.stdout.write(JSON.stringify({ rttMeanUs: rtt.mean, rttP50Us: rtt.p50, rttP99Us: rtt.p99, eventsPerSecond: eps }) + "\n");
  socket.close();
  process.exit(0);
});
socket.on("connect_error", (error) => {
  process.stderr.write("connect_error: " + error.message + "\n");
  process.exit(1);
});
