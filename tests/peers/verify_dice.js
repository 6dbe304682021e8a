#!/usr/bin/env node
// An independent check of a match's dice, written from docs/fair-dice.md with node's crypto only.
// usage: node verify_dice.js RECORD.json   (a record of `ludo-server admin replay MATCH --json`)
// Exits 0 when every die follows from the seeds, 1 naming the first die that does not.
'use strict';
const crypto = require('crypto');
const fs = require('fs');

function fail(message) {
  console.log('NOT verified: ' + message);
  process.exit(1);
}

const record = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const seedHex = record.server_seed || '';
if (!/^[0-9a-fA-F]{64}$/.test(seedHex)) fail('the server seed is not revealed');
const seed = Buffer.from(seedHex, 'hex');
if (crypto.createHash('sha256').update(seed).digest('hex') !== record.commitment.toLowerCase())
  fail('the revealed server seed does not match the commitment');

const clientSeeds = record.seats.map((s) => (s.client_seed || '').toLowerCase());
if (clientSeeds.some((s) => s !== '' && !/^[0-9a-f]{32}$/.test(s))) fail('a client seed is not 32 hex characters');
const prefix = Buffer.from(String(record.match) + '|' + clientSeeds.map((s) => s + '|').join(''), 'utf8');

// The accepted bytes (< 252) of die n: block 0 is HMAC(seed, prefix || n as 8 bytes big-endian),
// block k >= 1 is HMAC(seed, prefix || n || k as 4 bytes big-endian).
function* acceptedBytes(n) {
  const number = Buffer.alloc(8);
  number.writeBigUInt64BE(BigInt(n));
  for (let k = 0; ; ++k) {
    const parts = [prefix, number];
    if (k > 0) {
      const counter = Buffer.alloc(4);
      counter.writeUInt32BE(k);
      parts.push(counter);
    }
    const block = crypto.createHmac('sha256', seed).update(Buffer.concat(parts)).digest();
    for (const b of block) if (b < 252) yield b;
  }
}

const pairRule = record.pair_rule !== false;
const histories = record.seats.map(() => ({ hasFirst: false, first: 0 }));
record.dice.forEach((d, n) => {
  const bytes = acceptedBytes(n);
  const face = (bytes.next().value % 6) + 1;
  const replacement = (bytes.next().value % 4) + 1;
  let expected = face;
  if (pairRule) {
    const h = histories[d.seat];
    if (!h) fail(`die ${n + 1} names no seat`);
    const next = { hasFirst: !h.hasFirst, first: h.hasFirst ? 0 : face };
    if (h.hasFirst && face === 6 && h.first === 6) expected = replacement;
    if (d.rolled) histories[d.seat] = next;
  }
  if (expected !== d.die) fail(`die ${n + 1} (seat ${d.seat}) was ${d.die}, the seeds give ${expected}`);
});
console.log(`match ${record.match}: all ${record.dice.length} dice verified`);
