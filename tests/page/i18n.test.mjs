import assert from 'node:assert/strict';
import { test } from 'node:test';
import { ago, bytes, compact, dateField, dateTime, day, gigabytes, isolate, language, sentence, setLanguage, t } from '../../ui/js/i18n.js';

const inLanguage = (code, work) => {
  setLanguage(code);
  return work();
};

test('setLanguage keeps the two table languages and falls back to English', () => {
  const cases = [
    ['es', 'es'],
    ['en', 'en'],
    ['fr', 'en'],
    [null, 'en'],
    [undefined, 'en'],
    ['ES', 'en'],
    ['__proto__', 'en'],
  ];
  for (const [given, chosen] of cases) {
    setLanguage(given);
    assert.equal(language(), chosen, String(given));
  }
});

test('t looks texts up by path and fills placeholders', () => {
  const cases = [
    ['en', 'home', {}, 'Home'],
    ['es', 'home', {}, 'Inicio'],
    ['en', 'version', { version: '0.1.6' }, 'Version 0.1.6'],
    ['es', 'leaveTitle', { name: 'Mundo' }, '¿Quitar «Mundo»?'],
    ['en', 'leaveTitle', { name: 'World' }, 'Remove “World”?'],
    ['en', 'releaseChanged', { name: 'Sodium' }, 'Sodium changed to {version}.'],
    ['en', 'version', { version: null }, 'Version {version}'],
    ['en', 'version', { version: 0 }, 'Version 0'],
    ['en', 'errors.cloud.badCode', {}, 'That code does not exist or no longer works.'],
    ['en', 'errors.cloud.noSuchCode', {}, 'errors.cloud.noSuchCode'],
    ['en', 'errors.cloud', {}, 'errors.cloud'],
    ['en', 'missing.key', {}, 'missing.key'],
    ['en', 'home.deeper', {}, 'home.deeper'],
    ['en', 'errors.constructor', {}, 'errors.constructor'],
    ['en', 'playerCount', {}, 'playerCount'],
    ['en', 'name', { name: '{count}', count: 1 }, 'Name'],
  ];
  for (const [code, path, values, text] of cases) {
    assert.equal(inLanguage(code, () => t(path, values)), text, `${code} ${path}`);
  }
});

test('plural entries follow the count in each language', () => {
  const cases = [
    ['en', 'playerCount', 0, '0 players'],
    ['en', 'playerCount', 1, '1 player'],
    ['en', 'playerCount', 2, '2 players'],
    ['es', 'playerCount', 0, '0 jugadores'],
    ['es', 'playerCount', 1, '1 jugador'],
    ['es', 'playerCount', 2, '2 jugadores'],
    ['en', 'useCount', 1, '1 use'],
    ['es', 'captureCount', 1, '1 captura'],
    ['es', 'captureCount', 7, '7 capturas'],
  ];
  for (const [code, path, count, text] of cases) {
    assert.equal(inLanguage(code, () => t(path, { count })), text, `${code} ${path} ${count}`);
  }
});

test('ago counts whole units toward zero', () => {
  const now = 1_700_000_000;
  const hour = 3600;
  const dayS = 86_400;
  const cases = [
    ['en', 30, 'just now'],
    ['en', 59.9, 'just now'],
    ['en', -600, 'just now'],
    ['en', 60, '1 minute ago'],
    ['en', 2 * hour, '2 hours ago'],
    ['en', 36 * hour, 'yesterday'],
    ['es', 36 * hour, 'ayer'],
    ['en', 3 * dayS, '3 days ago'],
    ['en', 10 * dayS, 'last week'],
    ['es', 10 * dayS, 'la semana pasada'],
    ['en', 13 * dayS, 'last week'],
    ['en', 14 * dayS, '2 weeks ago'],
    ['en', 45 * dayS, 'last month'],
    ['en', 400 * dayS, 'last year'],
    ['es', 30, 'hace un momento'],
  ];
  for (const [code, elapsed, text] of cases) {
    assert.equal(inLanguage(code, () => ago(now - elapsed, now)), text, `${code} ${elapsed}`);
  }
});

test('sizes use decimal units and the language\'s number format', () => {
  const cases = [
    ['en', 0, '0 KB'],
    ['en', 999, '1 KB'],
    ['en', 1_499, '1 KB'],
    ['en', 1_500_000, '2 MB'],
    ['en', 999_999_999, '1,000 MB'],
    ['en', 2_345_678_901, '2.35 GB'],
    ['es', 2_345_678_901, '2,35 GB'],
    ['en', 1_000_000_000, '1 GB'],
  ];
  for (const [code, count, text] of cases) assert.equal(inLanguage(code, () => bytes(count)), text, `${code} ${count}`);
});

test('gigabytes divide megabytes by 1024 with one fraction digit at most', () => {
  const cases = [
    ['en', 3072, '3 GB'],
    ['en', 3584, '3.5 GB'],
    ['es', 3584, '3,5 GB'],
    ['en', 1000, '1 GB'],
    ['en', 1536, '1.5 GB'],
  ];
  for (const [code, mb, text] of cases) assert.equal(inLanguage(code, () => gigabytes(mb)), text, `${code} ${mb}`);
});

test('dates and counts are written in the current language', () => {
  const march = Date.UTC(2024, 2, 5, 12) / 1000;
  assert.match(inLanguage('en', () => dateTime(march)), /March 5, 2024/);
  assert.match(inLanguage('es', () => dateTime(march)), /5 de marzo de 2024/);
  assert.match(inLanguage('en', () => day('2024-03-05T12:00:00Z')), /Mar 5, 2024/);
  assert.match(inLanguage('es', () => day('2024-03-05T12:00:00Z')), /5 mar 2024/);
  assert.equal(inLanguage('en', () => compact(1_234_567)), '1.2M');
  assert.equal(inLanguage('en', () => compact(950)), '950');
});

test('a value that is no date is written as no date, never thrown', () => {
  setLanguage('en');
  const unreadable = [null, undefined, 'soon', '', '2024-13-45', NaN, Infinity, 1e20, {}, [], true];
  for (const value of unreadable) {
    assert.equal(day(value), '', `day ${String(value)}`);
    assert.equal(dateTime(value), '', `dateTime ${String(value)}`);
    assert.equal(dateField(value), '', `dateField ${String(value)}`);
  }
  // Readable ones still are, at either end of the range.
  assert.match(day(0), /Jan 1, 1970/);
  assert.match(day('2024-03-05'), /Mar [45], 2024/);
  assert.match(dateTime(0), /19(69|70)/);
  assert.match(dateField(0), /^19(69|70)-\d\d-\d\dT\d\d:\d\d$/);
});

test('sentences isolate each value from the page\'s words, escaped, and otherwise read as t does', () => {
  setLanguage('en');
  const cases = [
    ['imported', { name: '\u202Eevil' }, '“<bdi>\u202Eevil</bdi>” was imported.'],
    ['imported', { name: '<b>x</b>' }, '“<bdi>&lt;b&gt;x&lt;/b&gt;</bdi>” was imported.'],
    ['releaseChanged', { name: 'Sodium', version: '0.6' }, '<bdi>Sodium</bdi> changed to <bdi>0.6</bdi>.'],
    ['imported', {}, '“{name}” was imported.'],
    ['no.such.text', { name: 'x' }, 'no.such.text'],
  ];
  for (const [path, values, expected] of cases) {
    assert.equal(sentence(path, values).text, expected, path);
    // The same words as plain text.
    assert.equal(sentence(path, values).text.replace(/<\/?bdi>/g, ''), t(path, values).replace(/</g, '&lt;').replace(/>/g, '&gt;'));
  }
  setLanguage('es');
  assert.equal(sentence('imported', { name: 'Mundo' }).text, t('imported', { name: '<bdi>Mundo</bdi>' }));
});

test('an isolate a value opens and never closes is closed where the value ends', () => {
  setLanguage('en');
  const cases = [
    ['\u2066evil', '\u2066evil\u2069'],
    ['\u2066\u202Eevil', '\u2066\u202Eevil\u2069'],
    ['\u2067\u2068ab\u2069c', '\u2067\u2068ab\u2069c\u2069'],
    ['\u2067ab\u2069', '\u2067ab\u2069'],
    ['a\u2069\u2066b', 'a\u2069\u2066b\u2069'],
    ['\u202Eevil', '\u202Eevil'],
  ];
  for (const [name, closed] of cases) {
    assert.equal(isolate(name).text, `<bdi>${closed}</bdi>`, JSON.stringify(name));
    assert.equal(sentence('deleted', { name }).text, `“<bdi>${closed}</bdi>” was deleted.`, JSON.stringify(name));
  }
});
