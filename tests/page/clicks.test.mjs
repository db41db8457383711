// The guard of the buttons that remove without asking: the second press of a
// double click is dropped, whatever it lands on; other clicks pass.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { test } from 'node:test';
import './fake_host.mjs';
import { DOUBLE_CLICK_MS, REMOVES_WITHOUT_ASKING, repeatedRemoval } from '../../ui/js/clicks.js';
import { actions } from '../../ui/js/actions.js';

let clock = 10_000;
// A pointer click `after` ms after the one before, at (x, y).
const press = (action, { after = 100, x = 50, y = 50, detail = 1 } = {}) => {
  clock += after;
  return repeatedRemoval(action, { timeStamp: clock, clientX: x, clientY: y, detail });
};

test('the second press of a double click on a remove button is dropped, whatever the first hit', () => {
  const cases = [
    { name: 'the same bin', first: 'remove-content', second: { action: 'remove-content' }, dropped: true },
    { name: 'a bin that slid under the pointer', first: 'remove-content', second: { action: 'remove-content', x: 52, y: 47 }, dropped: true },
    { name: "a player's cross", first: 'disallow', second: { action: 'disallow' }, dropped: true },
    { name: 'a picture slot', first: 'clear-theme-image', second: { action: 'clear-theme-image' }, dropped: true },
    { name: 'a bin after another button', first: 'go', second: { action: 'remove-content' }, dropped: true },
    { name: 'a bin after a press on nothing', first: null, second: { action: 'remove-content' }, dropped: true },
    { name: 'a bin clicked after the double-click time', first: 'remove-content', second: { action: 'remove-content', after: DOUBLE_CLICK_MS }, dropped: false },
    { name: 'a bin elsewhere', first: 'remove-content', second: { action: 'remove-content', y: 100 }, dropped: false },
    { name: 'a switch', first: 'remove-content', second: { action: 'toggle-content' }, dropped: false },
    { name: 'a bin pressed with the keyboard', first: 'remove-content', second: { action: 'remove-content', detail: 0 }, dropped: false },
  ];
  for (const { name, first, second, dropped } of cases) {
    clock += 10 * DOUBLE_CLICK_MS;
    assert.equal(press(first), false, `${name}: the first press`);
    const { action, ...where } = second;
    assert.equal(press(action, where), dropped, name);
  }
});

test('a third press of a quick series is dropped too, and a lone press passes', () => {
  clock += 10 * DOUBLE_CLICK_MS;
  assert.deepEqual(
    ['remove-content', 'remove-content', 'remove-content'].map((action) => press(action)),
    [false, true, true],
  );
  clock += 10 * DOUBLE_CLICK_MS;
  assert.equal(press('remove-content'), false);
});

test('every button the page draws that removes without asking is guarded', () => {
  const root = new URL('../../ui/js/', import.meta.url);
  const sources = (dir) =>
    readdirSync(new URL(dir, root), { withFileTypes: true }).flatMap((entry) =>
      entry.isDirectory() ? sources(`${dir}${entry.name}/`) : [readFileSync(new URL(`${dir}${entry.name}`, root), 'utf8')],
    );
  const drawn = new Set([...sources('').join('\n').matchAll(/data-action="([^"$]+)"/g)].map((m) => m[1]));
  // Each of these asks first (a confirmation) or removes nothing from a list.
  const asking = ['delete-instance', 'leave', 'delete-capture', 'remove-account', 'remove-publication', 'revoke-code', 'delete-skin'];
  const removing = [...drawn].filter((name) => /^(remove|delete|clear-theme|disallow|revoke)/.test(name));
  assert.deepEqual(removing.filter((name) => !asking.includes(name)).sort(), [...REMOVES_WITHOUT_ASKING].sort());
  for (const name of REMOVES_WITHOUT_ASKING) assert.ok(Object.hasOwn(actions, name), name);
});
