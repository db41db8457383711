import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { test } from 'node:test';
import './fake_host.mjs';
import { actions, changes, forms, inputs } from '../../ui/js/actions.js';
import { setLanguage } from '../../ui/js/i18n.js';
import { side, windowButtons } from '../../ui/js/render.js';
import { state } from '../../ui/js/state.js';
import { html } from '../../ui/js/html.js';

const root = new URL('../../ui/', import.meta.url);
const sources = (dir) =>
  readdirSync(new URL(dir, root), { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? sources(`${dir}${entry.name}/`) : [readFileSync(new URL(`${dir}${entry.name}`, root), 'utf8')],
  );
const page = [...sources('js/'), readFileSync(new URL('index.html', root), 'utf8')].join('\n');

// Names written as literals, and names in markup the page draws from its state.
const named = (attribute, text) =>
  [...text.matchAll(new RegExp(`data-${attribute}="([^"$]+)"`, 'g'))].map((m) => m[1]);

test('every handler name the page writes has an entry in its table', () => {
  setLanguage('en');
  Object.assign(state, {
    settings: { creator: true, creatorAccess: true },
    update: { version: '9.9.9' },
    accounts: { active: null, list: [] },
  });
  const drawn = html`${windowButtons()}${side()}`.text;
  // The shell itself rewrites the label of a memory slider while it moves.
  const tables = { action: actions, change: changes, form: forms, input: { memory: true, ...inputs } };
  for (const [attribute, table] of Object.entries(tables)) {
    const names = new Set([...named(attribute, page), ...named(attribute, drawn)]);
    for (const name of names) assert.ok(Object.hasOwn(table, name), `data-${attribute}="${name}" has no handler`);
  }
  assert.ok(named('action', drawn).includes('window-close'), 'the drawn markup was scanned');
});
