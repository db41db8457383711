import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { brotliDecompressSync } from 'node:zlib';
import { en } from '../../ui/js/texts/en.js';
import { es } from '../../ui/js/texts/es.js';

// The characters a WOFF2 font maps, read from its cmap table.
function mappedCharacters(file) {
  const font = readFileSync(new URL(`../../ui/fonts/${file}`, import.meta.url));
  assert.equal(font.toString('latin1', 0, 4), 'wOF2', file);
  const tables = font.readUInt16BE(12);
  let at = 48;
  const base128 = () => {
    let value = 0;
    for (let i = 0; i < 5; i += 1) {
      const byte = font[at++];
      value = value * 128 + (byte & 0x7f);
      if (!(byte & 0x80)) return value;
    }
    throw new Error('bad UIntBase128');
  };
  const directory = [];
  for (let i = 0; i < tables; i += 1) {
    const flags = font[at++];
    const known = flags & 0x3f;
    if (known === 0x3f) at += 4;
    const transform = flags >> 6;
    const length = base128();
    // glyf and loca are transformed at version 0; every other table at any other version.
    const transformed = known === 10 || known === 11 ? transform === 0 : transform !== 0;
    directory.push({ known, length: transformed ? base128() : length });
  }
  const stream = brotliDecompressSync(font.subarray(at, at + font.readUInt32BE(20)));
  let offset = 0;
  let cmap = null;
  for (const entry of directory) {
    if (entry.known === 0) cmap = stream.subarray(offset, offset + entry.length);
    offset += entry.length;
  }
  const mapped = new Set();
  for (let i = 0; i < cmap.readUInt16BE(2); i += 1) {
    const sub = cmap.readUInt32BE(4 + i * 8 + 4);
    const format = cmap.readUInt16BE(sub);
    if (format === 4) {
      const segments = cmap.readUInt16BE(sub + 6) / 2;
      const ends = sub + 14;
      const starts = ends + segments * 2 + 2;
      const deltas = starts + segments * 2;
      const ranges = deltas + segments * 2;
      for (let s = 0; s < segments; s += 1) {
        const start = cmap.readUInt16BE(starts + s * 2);
        const end = cmap.readUInt16BE(ends + s * 2);
        const range = cmap.readUInt16BE(ranges + s * 2);
        for (let c = start; c <= end && c !== 0xffff; c += 1) {
          const glyph = range === 0
            ? (c + cmap.readInt16BE(deltas + s * 2)) & 0xffff
            : cmap.readUInt16BE(ranges + s * 2 + range + (c - start) * 2);
          if (glyph !== 0) mapped.add(c);
        }
      }
    } else if (format === 12) {
      for (let g = 0; g < cmap.readUInt32BE(sub + 12); g += 1) {
        const group = sub + 16 + g * 12;
        for (let c = cmap.readUInt32BE(group); c <= cmap.readUInt32BE(group + 4); c += 1) mapped.add(c);
      }
    }
  }
  return mapped;
}

const texts = (table) => Object.values(table).flatMap((v) => (typeof v === 'string' ? [v] : texts(v)));

test('both fonts draw every character the texts use', () => {
  const used = new Set([...texts(en), ...texts(es), 'áéíóúñ¿¡«»“”…·ÁÉÍÓÚÑ'].join(''));
  for (const file of ['figtree.woff2', 'bricolage.woff2']) {
    const mapped = mappedCharacters(file);
    const missing = [...used].filter((c) => !mapped.has(c.codePointAt(0)));
    assert.deepEqual(missing, [], file);
    // The latin subset: the table was read whole and holds no other scripts.
    assert.ok(mapped.size > 200 && mapped.has(0x41) && !mapped.has(0x416), file);
  }
});
