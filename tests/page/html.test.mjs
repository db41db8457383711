import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Markup, cssUrl, html, raw, selectorValue } from '../../ui/js/html.js';

test('interpolated values print by their kind', () => {
  const cases = [
    ['text', 'a & b', 'a &amp; b'],
    ['all five characters', `<>&"'`, '&lt;&gt;&amp;&quot;&#39;'],
    ['a hostile instance name', '"><img src=x onerror=alert(1)>', '&quot;&gt;&lt;img src=x onerror=alert(1)&gt;'],
    ['number zero', 0, '0'],
    ['true', true, 'true'],
    ['false', false, ''],
    ['null', null, ''],
    ['absent', undefined, ''],
    ['a list, concatenated', ['<a>', 1, null, raw('<b>')], '&lt;a&gt;1<b>'],
    ['nested lists', [[['x'], 'y']], 'xy'],
    ['trusted markup unchanged', raw('<svg class="icon"></svg>'), '<svg class="icon"></svg>'],
    ['markup made by html', html`<i>${'<'}</i>`, '<i>&lt;</i>'],
  ];
  for (const [name, value, printed] of cases) {
    assert.equal(html`[${value}]`.text, `[${printed}]`, name);
  }
});

test('html answers markup and leaves its literal pieces alone', () => {
  const out = html`<p class="x">${'a'}</p>${'b'}`;
  assert.ok(out instanceof Markup);
  assert.equal(String(out), '<p class="x">a</p>b');
});

test('selector values quote every character that could end them', () => {
  const cases = [
    ['plain', 'My World', '"My World"'],
    ['double quote', 'a"]b', '"a\\"]b"'],
    ['backslash', 'a\\b', '"a\\\\b"'],
    ['line feed', 'a\nb', '"a\\a b"'],
    ['hash and brackets', '#[x]', '"#[x]"'],
  ];
  for (const [name, text, quoted] of cases) assert.equal(selectorValue(text), quoted, name);
});

test('a url() value cannot be closed early by the address', () => {
  const cases = [
    'capture://localhost/theme/x/a.png',
    "capture://localhost/theme/it's/a.png",
    'https://textures.minecraft.net/texture/a) ; background: red',
    'a\\b"c d\te',
  ];
  for (const address of cases) {
    const value = cssUrl(address);
    const inner = value.slice("url('".length, -"')".length);
    assert.ok(value.startsWith("url('") && value.endsWith("')"), value);
    assert.doesNotMatch(inner, /['"()\\\s]/, value);
  }
  assert.equal(cssUrl("a'b(c)"), "url('a%27b%28c%29')");
});
