// Markup is built only from text: every interpolated value is escaped unless
// it is already trusted markup, so data from outside can never become tags.

export class Markup {
  constructor(text) {
    this.text = text;
  }
  toString() {
    return this.text;
  }
}

const entities = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export const escapeHtml = (text) => String(text).replace(/[&<>"']/g, (c) => entities[c]);

function print(value) {
  if (value instanceof Markup) return value.text;
  if (Array.isArray(value)) return value.map(print).join('');
  if (value === null || value === undefined || value === false) return '';
  return escapeHtml(value);
}

export function html(pieces, ...values) {
  let out = pieces[0];
  for (let i = 0; i < values.length; i += 1) out += print(values[i]) + pieces[i + 1];
  return new Markup(out);
}

// Only for fixed strings of the page itself (the icon pictures), never for data.
export const raw = (text) => new Markup(String(text));

// The value of an attribute selector, written as a quoted CSS string so that
// any character of an id or a file name matches only itself.
export const selectorValue = (text) =>
  `"${String(text).replace(/[\\"]/g, (c) => `\\${c}`).replace(/[\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `)}"`;

// A url() value for a style attribute. The address is one the page built
// itself; percent-encoding its quotes, parentheses, backslashes and blanks
// leaves nothing that could end the value early.
export const cssUrl = (address) =>
  `url('${String(address).replace(/['"()\\\s]/g, (c) => `%${c.charCodeAt(0).toString(16).padStart(2, '0').toUpperCase()}`)}')`;
