// An instance's look as the page shows it: the window background behind the
// page, the accent, the banner and title of an instance, and the looks the
// editor offers as starting points.
import { themeUrl } from './api.js';
import { bytesOf, startEffect, stopEffect } from './effects.js';
import { cssUrl, html } from './html.js';
import { findInstance, state, visibleInstances } from './state.js';

const usual = { motion: { speed: 100, size: 100, strength: 100 }, angle: 150, shade: 35, blur: 0 };
const neutralFrame = { fit: 'cover', x: 50, y: 50, zoom: 100 };
const defaults = ['#3b4252', '#0e0f11', '#5b6a8a'];

const copy = (value) => structuredClone(value);

const preset = (background, effect, colors, accent) => ({
  ...copy(usual),
  background,
  ...(effect && { effect }),
  colors,
  accent,
});

export const presets = [
  preset('effect', 'mesh', ['#3d6bff', '#0b1026', '#8a4dff'], '#a9bdff'),
  preset('effect', 'aurora', ['#2fd6a0', '#0c1a38', '#4a6dff'], '#8ff0cf'),
  preset('effect', 'smoke', ['#b04a2a', '#140b0b', '#f0a04a'], '#ffc08a'),
  preset('effect', 'waves', ['#3aa0e0', '#07182b', '#1f4fa8'], '#9ad8ff'),
  preset('effect', 'grid', ['#ff4fa8', '#0d0820', '#7a3cff'], '#ff9bd0'),
  preset('effect', 'rain', ['#a8c4e0', '#0b1119', '#2c4562'], '#d3e4f7'),
  preset('effect', 'snow', ['#ffffff', '#17273d', '#5f86b0'], '#e6f1ff'),
  preset('effect', 'embers', ['#ffb04a', '#120807', '#d93a1a'], '#ffb877'),
  preset('effect', 'rays', ['#ffe2a0', '#101820', '#3f8f9a'], '#ffe6b0'),
  preset('effect', 'bokeh', ['#ff8fb0', '#1a0f22', '#8f7bff'], '#ffc2d4'),
  preset('effect', 'blocks', ['#5fae4a', '#0f1a12', '#8a6a3f'], '#b6e6a2'),
  preset('gradient', null, ['#252a33', '#0e0f11'], '#e8ebf0'),
];

// Resetting to this keeps the chosen effect and the pictures: it names neither.
export const neutral = {
  ...copy(usual),
  background: 'none',
  colors: [],
  accent: null,
  logo: 'plain',
  picture: copy(neutralFrame),
  banner: { frame: copy(neutralFrame), height: 220, shade: 60 },
  title: { font: 'display', align: 'left', color: null, size: 100, spacing: 10, uppercase: false },
};

// The range of each number of a look, as its control in the look tab offers
// it. A look read from instance.json was never checked: each number is drawn
// clamped to its range, and one that is no number at all as the neutral look's.
export const LARGEST_ZOOM = 400;
export const leastZoom = (fit) => (fit === 'cover' ? 100 : 25);

export const FITS = ['cover', 'contain', 'tile'];
const FRAME_RANGES = { x: [0, 100], y: [0, 100] };
const RANGES = {
  angle: [0, 360],
  blur: [0, 40],
  shade: [0, 90],
  'motion.speed': [0, 300],
  'motion.size': [25, 300],
  'motion.strength': [0, 200],
  'banner.height': [120, 420],
  'banner.shade': [0, 90],
  'title.size': [50, 200],
  'title.spacing': [5, 50],
};
const FRAMED = /^(picture|banner\.frame)\.(x|y|zoom)$/;

const valueAt = (theme, path) => path.split('.').reduce((node, key) => node?.[key], theme);

export function clamp(value, [least, most], otherwise = least) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return otherwise;
  return Math.min(most, Math.max(least, value));
}

const fitOf = (frame) => (FITS.includes(frame?.fit) ? frame.fit : 'cover');

const frameRange = (key, fit) => (key === 'zoom' ? [leastZoom(fit), LARGEST_ZOOM] : FRAME_RANGES[key]);

// A frame's zoom starts where its fit leaves no gap.
export function rangeOf(path, theme) {
  const framed = FRAMED.exec(path);
  return framed ? frameRange(framed[2], fitOf(valueAt(theme, framed[1]))) : RANGES[path];
}

export const lookNumber = (theme, path) => clamp(valueAt(theme, path), rangeOf(path, theme), valueAt(neutral, path));

// A frame as it is drawn: a fit the page knows and its numbers in range.
export function frameOf(frame) {
  const fit = fitOf(frame);
  const number = (key) => clamp(frame?.[key], frameRange(key, fit), neutralFrame[key]);
  return { fit, x: number('x'), y: number('y'), zoom: number('zoom') };
}

// A colour the page cannot draw counts as no colour, so it never reaches a style.
const COLOR = /^#[0-9a-fA-F]{6}$/;
export const colorOr = (text, otherwise = null) => (typeof text === 'string' && COLOR.test(text) ? text : otherwise);

export const colorsOf = (theme) => defaults.map((fallback, i) => colorOr(theme?.colors?.[i], fallback));

export function gradientOf(theme) {
  const stops = colorsOf(theme).slice(0, Math.max(2, theme?.colors?.length ?? 0));
  return `linear-gradient(${lookNumber(theme, 'angle')}deg, ${stops.join(', ')})`;
}

export function frameStyle(shown, address) {
  const { fit, x, y, zoom } = frameOf(shown);
  const place = `${x}% ${y}%`;
  const declarations = [['background-image', cssUrl(address)], ['background-position', place]];
  if (fit === 'tile') {
    declarations.push(['background-size', `${zoom * 2}px auto`]);
  } else {
    declarations.push(
      ['background-size', fit],
      ['background-repeat', 'no-repeat'],
      ['transform', `scale(${zoom / 100})`],
      ['transform-origin', place],
    );
  }
  return declarations.map(([property, value]) => `${property}:${value}`).join(';');
}

export function textOn(color) {
  const [red, green, blue] = bytesOf(color);
  return 0.299 * red + 0.587 * green + 0.114 * blue > 140 ? '#0e0f11' : '#ffffff';
}

export function lookStyle(theme) {
  const { title } = theme;
  const accent = colorOr(theme.accent);
  const properties = [
    ['--banner-height', `${lookNumber(theme, 'banner.height')}px`],
    ['--banner-shade', `${lookNumber(theme, 'banner.shade')}%`],
    ['--title-size', `${lookNumber(theme, 'title.size') / 100}`],
    ['--title-spacing', `${(lookNumber(theme, 'title.spacing') - 10) / 100}em`],
    ['--title-color', colorOr(title.color, 'inherit')],
  ];
  if (accent) properties.push(['--accent', accent], ['--on-accent', textOn(accent)]);
  return properties.map(([name, value]) => `${name}:${value}`).join(';');
}

export function banner(instance) {
  const address = themeUrl(instance, 'banner');
  if (!address) return null;
  return html`<div class="banner" aria-hidden="true"><i style="${frameStyle(instance.theme.banner.frame, address)}"></i></div>`;
}

export function logo(instance) {
  const { theme, name } = instance;
  const picture = theme.logo === 'image' ? themeUrl(instance, 'logo') : null;
  if (picture) return html`<img class="logo-image" src="${picture}" alt="${name}">`;
  const style = theme.logo === 'image' ? 'plain' : theme.logo;
  const classes = ['logo', `logo-${style}`, `font-${theme.title.font}`, theme.title.uppercase && 'uppercase'];
  return html`<span class="${classes.filter(Boolean).join(' ')}" title="${name}">${name}</span>`;
}

// On the instance view its own instance; elsewhere the only one the user has,
// so a player with one instance sees its look everywhere.
function owner() {
  const { view, id } = state.route;
  if (view === 'instance') return findInstance(id);
  const visible = visibleInstances();
  return visible.length === 1 ? visible[0] : null;
}

function setProperty(style, name, value) {
  if (value) style.setProperty(name, value);
  else style.removeProperty(name);
}

function paint(place, theme, image) {
  const element = document.getElementById(place);
  if (!element) {
    stopEffect(place);
    return;
  }
  const kind = theme?.background ?? 'none';
  let plain = '';
  if (kind === 'color') plain = colorsOf(theme)[0];
  else if (kind === 'gradient') plain = gradientOf(theme);
  if (plain !== (element.dataset.plain ?? '')) {
    element.dataset.plain = plain;
    element.style.background = plain;
  }
  // An unchanged picture is never touched, so an animated one does not start over.
  const style = image ? frameStyle(theme.picture, image) : null;
  let picture = element.querySelector(':scope > i');
  if (!style) {
    picture?.remove();
  } else {
    if (!picture) picture = element.appendChild(document.createElement('i'));
    if (picture.dataset.look !== style) {
      picture.dataset.look = style;
      picture.style.cssText = style;
    }
  }
  if (kind === 'effect') {
    startEffect(place, element, theme.effect, {
      colors: colorsOf(theme),
      motion: {
        speed: lookNumber(theme, 'motion.speed'),
        size: lookNumber(theme, 'motion.size'),
        strength: lookNumber(theme, 'motion.strength'),
      },
      still: state.settings.motion === false,
    });
  } else {
    stopEffect(place);
  }
}

export function applyTheme() {
  const instance = owner();
  const theme = instance?.theme ?? null;
  const root = document.documentElement.style;
  const accent = colorOr(theme?.accent);
  setProperty(root, '--accent', accent);
  setProperty(root, '--on-accent', accent && textOn(accent));
  const blur = theme && lookNumber(theme, 'blur');
  setProperty(root, '--shade', theme && `${lookNumber(theme, 'shade')}%`);
  setProperty(root, '--blur', blur && `${blur}px`);
  const kind = theme?.background ?? 'none';
  const image = kind === 'image' ? themeUrl(instance, 'background') : null;
  document.body.classList.toggle('themed', kind !== 'none' && (kind !== 'image' || Boolean(image)));
  paint('backdrop', theme, image);
  paint('stage', theme, image);
}
