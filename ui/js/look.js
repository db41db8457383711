// What the look tab's controls do. Every change lands at once in the page's
// copy of the instance and shows without a full redraw where it can; saving
// waits for a short pause and pushing a published look for a longer one, so a
// dragged slider sends one save, not hundreds.
import { api, themeUrl } from './api.js';
import { showError } from './dialogs.js';
import { selectorValue } from './html.js';
import { refresh } from './jobs.js';
import { redraw } from './redraw.js';
import { findInstance, state } from './state.js';
import {
  applyTheme, clamp, colorsOf, frameOf, frameStyle, LARGEST_ZOOM, leastZoom, lookStyle, neutral, presets,
} from './theme.js';

export const SAVE_DELAY = 250;
export const PUSH_DELAY = 1500;
export const ZOOM_STEP = 8;

const SLOTS = { first: 0, second: 1, third: 2 };

// One pending save and one pending push per instance.
const timers = new Map();

async function run(work) {
  try {
    await work();
  } catch (error) {
    showError(error);
  }
}

function later(key, delay, work) {
  clearTimeout(timers.get(key));
  timers.set(
    key,
    setTimeout(() => {
      timers.delete(key);
      run(work);
    }, delay),
  );
}

const current = () => findInstance(state.route.id);

function push(instance) {
  if (!instance.publication) return;
  later(`push ${instance.id}`, PUSH_DELAY, () => api.pushLook(instance.id));
}

// The look is read when the timer fires, so the last change is what is saved.
function save(instance) {
  later(`save ${instance.id}`, SAVE_DELAY, () => api.saveTheme(instance.id, instance.theme));
  push(instance);
}

function setAt(theme, path, value) {
  const keys = path.split('.');
  const last = keys.pop();
  let node = theme;
  for (const key of keys) node = node[key];
  node[last] = value;
}

function put(path, value) {
  const instance = current();
  if (!instance) return;
  setAt(instance.theme, path, value);
  save(instance);
}

function change(fields) {
  const instance = current();
  if (!instance) return;
  Object.assign(instance.theme, structuredClone(fields));
  save(instance);
}

function update(fields) {
  change(fields);
  redraw();
}

function preview() {
  applyTheme();
  const instance = current();
  const head = document.querySelector('.instance-head');
  if (!instance || !head) return;
  const { theme } = instance;
  head.style.cssText = lookStyle(theme);
  const picture = head.querySelector('.banner i');
  const address = themeUrl(instance, 'banner');
  if (picture && address) picture.style.cssText = frameStyle(theme.banner.frame, address);
}

function showValues(path, values) {
  for (const [key, value] of Object.entries(values)) {
    const slider = document.querySelector(`[data-input="look"][data-id=${selectorValue(`${path}.${key}`)}]`);
    if (!slider) continue;
    slider.value = String(value);
    writeOutput(slider);
  }
}

function writeOutput(slider) {
  const output = slider.parentElement?.querySelector('output');
  if (output) output.textContent = `${slider.value}${slider.dataset.unit ?? ''}`;
}

// The backend saves the instance itself when a picture changes.
async function setImage(command, slot) {
  const instance = current();
  if (!instance) return;
  if ((await command(instance.id, slot)) === false) return;
  await refresh();
  push(findInstance(instance.id) ?? instance);
}

export function wheelZoom(frame, deltaY) {
  const { fit, zoom } = frameOf(frame);
  return clamp(zoom - Math.sign(deltaY) * ZOOM_STEP, [leastZoom(fit), LARGEST_ZOOM]);
}

// How much larger than the banner the picture is shown, on screen: a drag by
// the whole hidden amount moves the position across its full range.
export function hiddenAmounts({ fit, zoom }, box, layoutWidth, width, height) {
  let scale;
  if (fit === 'tile') {
    scale = (zoom * 2 * (box.width / layoutWidth)) / width;
  } else {
    const fitted = fit === 'contain' ? Math.min : Math.max;
    scale = (fitted(box.width / width, box.height / height) * zoom) / 100;
  }
  return { x: width * scale - box.width, y: height * scale - box.height };
}

export function dragged(start, distance, hidden) {
  if (Math.abs(hidden) < 1) return start;
  return clamp(Math.round(start - (distance / hidden) * 100), [0, 100]);
}

export const lookActions = {
  preset: ({ index }) => update(presets[Number(index)]),
  'reset-look': () => update(neutral),
  'set-look': ({ id, kind }) => {
    put(id, kind);
    if (id.endsWith('.fit') && kind === 'cover') put(id.replace(/fit$/, 'zoom'), 100);
    redraw();
  },
  'clear-accent': () => update({ accent: null }),
  'clear-title-color': () => {
    put('title.color', null);
    redraw();
  },
  'theme-image': ({ slot }) => setImage(api.pickThemeImage, slot),
  'clear-theme-image': ({ slot }) => setImage(api.clearThemeImage, slot),
};

export function pickColor(field) {
  const instance = current();
  if (!instance) return;
  const { slot } = field.dataset;
  const { value } = field;
  if (slot === 'title') {
    put('title.color', value);
  } else if (slot === 'accent') {
    change({ accent: value });
  } else if (Object.hasOwn(SLOTS, slot)) {
    const index = SLOTS[slot];
    const colors = colorsOf(instance.theme).slice(0, Math.max(2, instance.theme.colors.length, index + 1));
    colors[index] = value;
    change({ colors });
  }
  field.parentElement?.style.setProperty('--color', value);
  preview();
}

// No redraw while a slider moves, so dragging it stays smooth.
export function slide(slider) {
  put(slider.dataset.id, Number(slider.value));
  writeOutput(slider);
  preview();
}

export function setUppercase(box) {
  put('title.uppercase', box.checked);
  redraw();
}

export const lookInputs = { look: slide, color: pickColor };
export const lookChanges = { uppercase: setUppercase };

const movableHead = (target) =>
  target instanceof Element && !target.closest('button, input') ? target.closest('.instance-head.movable') : null;

// Pointer down on the preview's banner: the picture follows the pointer.
export function dragBanner(event) {
  if (event.button !== 0) return null;
  const head = movableHead(event.target);
  const instance = current();
  const element = head?.querySelector('.banner');
  const address = instance && themeUrl(instance, 'banner');
  if (!element || !address) return null;
  const frame = instance.theme.banner.frame;
  const box = element.getBoundingClientRect();
  const layoutWidth = element.offsetWidth;
  const shown = frameOf(frame);
  const start = { x: event.clientX, y: event.clientY, frameX: shown.x, frameY: shown.y };
  let hidden = null;
  const move = (moved) => {
    if (!hidden) return;
    frame.x = dragged(start.frameX, moved.clientX - start.x, hidden.x);
    frame.y = dragged(start.frameY, moved.clientY - start.y, hidden.y);
    showValues('banner.frame', { x: frame.x, y: frame.y });
    preview();
  };
  window.addEventListener('pointermove', move);
  window.addEventListener(
    'pointerup',
    () => {
      window.removeEventListener('pointermove', move);
      if (hidden) save(instance);
    },
    { once: true },
  );
  // A picture that does not decode leaves the drag without hidden amounts:
  // nothing moves and nothing is saved. Answers once the size is known.
  const picture = new Image();
  picture.src = address;
  return picture
    .decode()
    .then(() => {
      hidden = hiddenAmounts(frameOf(frame), box, layoutWidth, picture.naturalWidth, picture.naturalHeight);
    })
    .catch(() => {});
}

// The wheel on the preview's banner zooms the picture instead of scrolling.
export function zoomBanner(event) {
  if (!movableHead(event.target)) return;
  event.preventDefault();
  const instance = current();
  if (!instance) return;
  const zoom = wheelZoom(instance.theme.banner.frame, event.deltaY);
  put('banner.frame.zoom', zoom);
  showValues('banner.frame', { zoom });
  preview();
}
