// The current language, text lookup with placeholders and plurals, and the
// formats of times, dates, sizes and counts in that language.
import { escapeHtml, Markup } from './html.js';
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

// The text at `path` with its placeholders filled: the table's own words
// written by `word`, each given value by `value`.
function fill(path, values, word, value) {
  let entry = tables[current];
  for (const step of path.split('.')) entry = entry !== null && typeof entry === 'object' ? entry[step] : undefined;
  if (entry && typeof entry === 'object' && 'other' in entry && values.count !== undefined && values.count !== null) {
    entry = entry[formatter('PluralRules', {}).select(values.count)] ?? entry.other;
  }
  if (typeof entry !== 'string') return word(path);
  return entry
    .split(/\{(\w+)\}/)
    .map((piece, index) => {
      if (index % 2 === 0) return word(piece);
      const given = values[piece];
      return given === undefined || given === null ? word(`{${piece}}`) : value(given);
    })
    .join('');
}

export const t = (path, values = {}) => fill(path, values, String, String);

const ISOLATES = new Set(['\u2066', '\u2067', '\u2068']);
const POP_ISOLATE = '\u2069';

// An isolate opened inside a value and never closed would run on past the
// value's own element to the end of the line (WebKit ends overrides and
// embeddings there, not isolates): each is closed where the value ends.
function closeIsolates(text) {
  let open = 0;
  for (const character of text) {
    if (ISOLATES.has(character)) open += 1;
    else if (character === POP_ISOLATE && open > 0) open -= 1;
  }
  return text + POP_ISOLATE.repeat(open);
}

// A value from outside set apart from the page's words around it: a name
// holding a direction override (U+202E, say) or an isolate it never closes
// turns itself around, never the words before or after it.
export const isolate = (value) => new Markup(`<bdi>${escapeHtml(closeIsolates(String(value)))}</bdi>`);

// The text as markup with each value isolated.
export const sentence = (path, values = {}) => new Markup(fill(path, values, escapeHtml, (given) => isolate(given).text));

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

// Dates come from outside the page; one that is no date (or out of the range
// a date can hold) is written as no date, where formatting it would throw.
const milliseconds = (seconds) => (typeof seconds === 'number' ? new Date(seconds * 1000).getTime() : NaN);

const dateText = (time, options) => (Number.isFinite(time) ? formatter('DateTimeFormat', options).format(time) : '');

export const dateTime = (seconds) => dateText(milliseconds(seconds), { dateStyle: 'long', timeStyle: 'short' });

// A day given as a date text or as milliseconds.
export const day = (value) =>
  dateText(typeof value === 'string' || typeof value === 'number' ? new Date(value).getTime() : NaN, { dateStyle: 'medium' });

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
  const time = milliseconds(seconds);
  if (!Number.isFinite(time)) return '';
  const at = new Date(time);
  return new Date(at.getTime() - at.getTimezoneOffset() * 60_000).toISOString().slice(0, 16);
}

// A field's text read as local time, in whole Unix seconds (rounded down);
// an empty field gives null.
export function seconds(text) {
  if (!text) return null;
  return Math.floor(new Date(text).getTime() / 1000);
}
