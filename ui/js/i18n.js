// The current language, text lookup with placeholders and plurals, and the
// formats of times, dates, sizes and counts in that language.
import { en } from './texts/en.js';
import { es } from './texts/es.js';

export const languages = { es: 'Español', en: 'English' };

const tables = { es, en };
let current = 'es';

export function setLanguage(code) {
  current = Object.hasOwn(tables, code) ? code : 'en';
  globalThis.document?.documentElement.setAttribute('lang', current);
}

export const language = () => current;

export const systemLanguage = () => (String(globalThis.navigator?.language ?? '').startsWith('es') ? 'es' : 'en');

// Formatters are costly to build and a redraw formats many values.
const cache = new Map();
function formatter(kind, options) {
  const key = `${current} ${kind} ${JSON.stringify(options)}`;
  let made = cache.get(key);
  if (!made) {
    made = new Intl[kind](current, options);
    cache.set(key, made);
  }
  return made;
}

export function t(path, values = {}) {
  let entry = tables[current];
  for (const step of path.split('.')) entry = entry !== null && typeof entry === 'object' ? entry[step] : undefined;
  if (entry && typeof entry === 'object' && 'other' in entry && values.count !== undefined && values.count !== null) {
    entry = entry[formatter('PluralRules', {}).select(values.count)] ?? entry.other;
  }
  if (typeof entry !== 'string') return path;
  return entry.replace(/\{(\w+)\}/g, (whole, name) =>
    values[name] === undefined || values[name] === null ? whole : String(values[name]),
  );
}

const spans = [
  ['year', 31_536_000],
  ['month', 2_592_000],
  ['week', 604_800],
  ['day', 86_400],
  ['hour', 3_600],
  ['minute', 60],
];

// Whole units elapsed, counted toward zero: ten days back is "last week".
export function ago(seconds, now = Date.now() / 1000) {
  const elapsed = now - seconds;
  const span = spans.find(([, size]) => size <= elapsed);
  if (!span) return t('justNow');
  const [unit, size] = span;
  return formatter('RelativeTimeFormat', { numeric: 'auto' }).format(-Math.trunc(elapsed / size), unit);
}

export const dateTime = (seconds) => formatter('DateTimeFormat', { dateStyle: 'long', timeStyle: 'short' }).format(seconds * 1000);

export const day = (value) => formatter('DateTimeFormat', { dateStyle: 'medium' }).format(new Date(value));

export const gigabytes = (megabytes) => `${formatter('NumberFormat', { maximumFractionDigits: 1 }).format(megabytes / 1024)} GB`;

const sizes = [
  ['GB', 1e9, 2],
  ['MB', 1e6, 0],
  ['KB', 1e3, 0],
];

export function bytes(count) {
  const [unit, size, digits] = sizes.find(([, s]) => s <= count) ?? sizes[2];
  return `${formatter('NumberFormat', { maximumFractionDigits: digits }).format(count / size)} ${unit}`;
}

export const compact = (count) => formatter('NumberFormat', { notation: 'compact' }).format(count);

// Date-and-time fields hold local wall-clock time with minutes, as
// "YYYY-MM-DDTHH:MM"; stored dates are Unix seconds. These two turn one into
// the other without ever passing through UTC wall time.

// The field text of a stored date: the local time's ISO form cut after the
// minutes; no date leaves the field empty.
export function dateField(seconds) {
  if (seconds === null || seconds === undefined) return '';
  const at = new Date(seconds * 1000);
  return new Date(at.getTime() - at.getTimezoneOffset() * 60_000).toISOString().slice(0, 16);
}

// A field's text read as local time, in whole Unix seconds (rounded down);
// an empty field gives null.
export function seconds(text) {
  if (!text) return null;
  return Math.floor(new Date(text).getTime() / 1000);
}
