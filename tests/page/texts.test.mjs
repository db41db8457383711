import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { en } from '../../ui/js/texts/en.js';
import { es } from '../../ui/js/texts/es.js';

const paths = (table, prefix = '') =>
  Object.entries(table).flatMap(([key, value]) =>
    typeof value === 'string' ? [prefix + key] : [prefix + key, ...paths(value, `${prefix + key}.`)],
  );
const texts = (table, prefix = '') =>
  Object.entries(table).flatMap(([key, value]) =>
    typeof value === 'string' ? [[prefix + key, value]] : texts(value, `${prefix + key}.`),
  );
const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

test('both tables have the same keys in the same order', () => {
  assert.deepEqual(paths(es), paths(en));
});

test('the tables hold 260 top-level entries, 18 of them groups, and 377 texts', () => {
  for (const table of [en, es]) {
    const top = Object.values(table);
    assert.equal(top.length, 260);
    assert.equal(top.filter((v) => typeof v !== 'string').length, 18);
    assert.equal(texts(table).length, 377);
  }
});

test('every text has the same placeholders in both languages, from the known names', () => {
  const known = new Set(['version', 'when', 'name', 'files', 'count', 'code', 'team', 'total']);
  const spanish = new Map(texts(es));
  for (const [path, english] of texts(en)) {
    assert.deepEqual(placeholders(spanish.get(path)), placeholders(english), path);
    for (const name of placeholders(english)) assert.ok(known.has(name), `${path}: {${name}}`);
  }
});

test('plural entries name one and other and count with {count}', () => {
  for (const group of ['playerCount', 'useCount', 'captureCount']) {
    for (const table of [en, es]) {
      assert.deepEqual(Object.keys(table[group]), ['one', 'other']);
      for (const text of Object.values(table[group])) assert.match(text, /\{count\}/);
    }
  }
});

test('each language writes its own quotation marks and question marks', () => {
  for (const [path, text] of texts(en)) {
    assert.doesNotMatch(text, /["«»¿¡]/, `en ${path}`);
  }
  for (const [path, text] of texts(es)) {
    assert.doesNotMatch(text, /["“”]/, `es ${path}`);
    // Every Spanish question opens with ¿, every exclamation with ¡.
    assert.equal((text.match(/¿/g) ?? []).length, (text.match(/\?/g) ?? []).length, `es ${path}`);
    assert.equal((text.match(/¡/g) ?? []).length, (text.match(/!/g) ?? []).length, `es ${path}`);
    assert.equal((text.match(/«/g) ?? []).length, (text.match(/»/g) ?? []).length, `es ${path}`);
  }
});

test('no text is empty or left untranslated by accident', () => {
  const spanish = new Map(texts(es));
  // Words that are the same in both languages.
  const shared = new Set([
    'kinds.mod', 'kinds.shader', 'channels.beta', 'backgrounds.color', 'effects.aurora', 'visible',
    'states.live', 'color', 'zoom', 'horizontal', 'vertical', 'skins',
  ]);
  for (const [path, english] of texts(en)) {
    assert.notEqual(english.trim(), '', path);
    if (!shared.has(path)) assert.notEqual(spanish.get(path), english, path);
  }
});

test('every error code the backend answers has a text in both languages', () => {
  const header = readFileSync(new URL('../../core/error.h', import.meta.url), 'utf8');
  const kinds = header.match(/enum class ErrorKind[^{]*\{([^}]*)\}/)[1].match(/[A-Z]\w*/g);
  assert.equal(kinds.length, 32);
  // Cancelled is never shown; Cloud errors carry the service's code.
  const codes = kinds.filter((k) => k !== 'Cancelled' && k !== 'Cloud').map((k) => k[0].toLowerCase() + k.slice(1));
  for (const table of [en, es]) {
    for (const code of codes) assert.equal(typeof table.errors[code], 'string', code);
    assert.equal(Object.keys(table.errors.cloud).length, 28);
    assert.equal(typeof table.errors.unknown, 'string');
  }
});

test('every text the page asks for by a written key exists in English', async () => {
  const { readdirSync } = await import('node:fs');
  const root = new URL('../../ui/js/', import.meta.url);
  const sources = (dir) =>
    readdirSync(new URL(dir, root), { withFileTypes: true }).flatMap((entry) =>
      entry.isDirectory() ? sources(`${dir}${entry.name}/`) : entry.name.endsWith('.js') ? [`${dir}${entry.name}`] : [],
    );
  const missing = [];
  for (const file of sources('')) {
    for (const [, key] of readFileSync(new URL(file, root), 'utf8').matchAll(/\bt\('([a-zA-Z.]+)'/g)) {
      let entry = en;
      for (const step of key.split('.')) entry = entry?.[step];
      if (entry === undefined) missing.push(`${file}: ${key}`);
    }
  }
  assert.deepEqual(missing, []);
});
