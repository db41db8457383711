import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fakeClock } from './fake_clock.mjs';
import './fake_host.mjs';
import { api } from '../../ui/js/api.js';
import {
  PUSH_DELAY, SAVE_DELAY, dragged, hiddenAmounts, pickColor, slide, wheelZoom,
} from '../../ui/js/look.js';
import { state } from '../../ui/js/state.js';
import { neutral } from '../../ui/js/theme.js';

// Just enough of a document for a preview with nothing of the look tab drawn.
globalThis.document ??= {
  documentElement: { style: { setProperty() {}, removeProperty() {} } },
  body: { classList: { toggle() {} } },
  getElementById: () => null,
  querySelector: () => null,
};

const field = (dataset, value) => {
  const output = { textContent: '' };
  const swatch = { style: { setProperty() {} } };
  return {
    dataset, value: String(value), output,
    parentElement: { querySelector: () => output, style: swatch.style },
  };
};

// A creator's local instance on its look tab; calls to the two commands are recorded.
function editing({ published = false, colors = [] } = {}) {
  const theme = { ...structuredClone(neutral), effect: 'aurora', colors, images: { background: null, banner: null, logo: null, icon: null } };
  const instance = { id: 'a', name: 'World', theme, ...(published && { publication: { id: 'p' } }) };
  Object.assign(state, {
    settings: { creator: true, creatorAccess: true },
    accounts: { active: null, list: [] },
    instances: [instance],
    route: { view: 'instance', id: 'a', tab: 'look' },
  });
  const calls = [];
  api.saveTheme = (id, look) => {
    calls.push(['save_theme', id, structuredClone(look)]);
    return Promise.resolve(null);
  };
  api.pushLook = (id) => {
    calls.push(['push_look', id]);
    return Promise.resolve(null);
  };
  return { instance, calls };
}

test('quick slider moves send one save with the last value, after the pause', (t) => {
  const clock = fakeClock(t);
  const { calls } = editing();
  for (const value of [10, 20, 30, 40, 50]) {
    slide(field({ input: 'look', id: 'shade', unit: '%' }, value));
    clock.tick(40);
  }
  assert.deepEqual(calls, [], 'nothing is saved while the slider moves');
  clock.tick(SAVE_DELAY - 41);
  assert.deepEqual(calls, []);
  clock.tick(1);
  assert.equal(calls.length, 1);
  assert.equal(calls[0][2].shade, 50);
  const shown = field({ input: 'look', id: 'banner.height', unit: ' px' }, 300);
  slide(shown);
  assert.equal(shown.output.textContent, '300 px');
  clock.tick(SAVE_DELAY);
  assert.equal(calls.at(-1)[2].banner.height, 300);
  clock.tick(PUSH_DELAY * 4);
  assert.ok(!calls.some(([name]) => name === 'push_look'), 'an unpublished look is never pushed');
});

test('a published look is pushed once, 1500 ms after its last change', (t) => {
  const clock = fakeClock(t);
  const { calls } = editing({ published: true });
  slide(field({ input: 'look', id: 'blur', unit: ' px' }, 4));
  clock.tick(1000);
  slide(field({ input: 'look', id: 'blur', unit: ' px' }, 8));
  clock.tick(PUSH_DELAY - 1);
  assert.deepEqual(calls.map(([name]) => name), ['save_theme', 'save_theme']);
  clock.tick(1);
  assert.deepEqual(calls.map(([name]) => name), ['save_theme', 'save_theme', 'push_look']);
  assert.deepEqual(calls.at(-1), ['push_look', 'a']);
});

test('picking a colour fills the slots before it from the defaults and drops a fourth', (t) => {
  const clock = fakeClock(t);
  const cases = [
    [[], 'third', ['#3b4252', '#0e0f11', '#abcdef']],
    [[], 'first', ['#abcdef', '#0e0f11']],
    [['#111111'], 'second', ['#111111', '#abcdef']],
    [['#111111', '#222222', '#333333', '#444444'], 'first', ['#abcdef', '#222222', '#333333']],
  ];
  for (const [colors, slot, expected] of cases) {
    const { instance, calls } = editing({ colors });
    pickColor(field({ input: 'color', slot }, '#abcdef'));
    assert.deepEqual(instance.theme.colors, expected, `${slot} of ${colors.length}`);
    clock.tick(SAVE_DELAY);
    assert.deepEqual(calls.at(-1)[2].colors, expected);
  }
  const { instance } = editing();
  pickColor(field({ input: 'color', slot: 'accent' }, '#123456'));
  pickColor(field({ input: 'color', slot: 'title' }, '#654321'));
  assert.deepEqual([instance.theme.accent, instance.theme.title.color], ['#123456', '#654321']);
});

test('the wheel zooms by eight within the least zoom of the fit and 400', () => {
  const cases = [
    [{ fit: 'contain', zoom: 29 }, 120, 25],
    [{ fit: 'contain', zoom: 100 }, 1, 92],
    [{ fit: 'tile', zoom: 100 }, -3, 108],
    [{ fit: 'tile', zoom: 396 }, -120, 400],
    [{ fit: 'cover', zoom: 100 }, 120, 100],
    [{ fit: 'cover', zoom: 104 }, 120, 100],
    [{ fit: 'cover', zoom: 200 }, 0, 200],
  ];
  for (const [frame, delta, expected] of cases) assert.equal(wheelZoom(frame, delta), expected, JSON.stringify([frame, delta]));
});

test('a drag by the whole hidden amount moves the position across its range', () => {
  const box = { width: 400, height: 100 };
  // A 800 × 400 picture covering a 400 × 100 banner is shown at half size: 0 hidden across, 100 down.
  assert.deepEqual(hiddenAmounts({ fit: 'cover', zoom: 100 }, box, 400, 800, 400), { x: 0, y: 100 });
  assert.deepEqual(hiddenAmounts({ fit: 'cover', zoom: 200 }, box, 400, 800, 400), { x: 400, y: 300 });
  assert.deepEqual(hiddenAmounts({ fit: 'contain', zoom: 100 }, box, 400, 800, 400), { x: -200, y: 0 });
  // Tiles 200 px wide in layout, the stage drawn at two thirds: 400 × 2/3 on screen over 400 × 200.
  const tile = hiddenAmounts({ fit: 'tile', zoom: 100 }, box, 600, 400, 200);
  assert.ok(Math.abs(tile.x + 266.67) < 0.01 && Math.abs(tile.y + 33.33) < 0.01, JSON.stringify(tile));
  const cases = [
    [50, 0, 400, 50],
    [50, 200, 400, 0],
    [50, -200, 400, 100],
    [50, -1000, 400, 100],
    [0, 1000, 400, 0],
    [30, 20, 400, 25],
    [50, 100, -200, 100],
    [40, 300, 0.5, 40],
    [40, 300, -0.9, 40],
  ];
  for (const [start, distance, hidden, expected] of cases) assert.equal(dragged(start, distance, hidden), expected, JSON.stringify([start, distance, hidden]));
});

