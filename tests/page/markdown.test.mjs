import assert from 'node:assert/strict';
import { test } from 'node:test';
import { markdown } from '../../ui/js/markdown.js';

const draw = (text) => markdown(text).text;

test('changelog blocks and inline marks', () => {
  const cases = [
    ['a link keeps only its text', 'See [the wiki](https://x.org/a) now', '<p>See the wiki now</p>'],
    ['a picture disappears with its text', 'A ![shot](https://x/y.png) B', '<p>A  B</p>'],
    ['a bold tag is removed, the word stays', '<b>bold</b> word', '<p>bold word</p>'],
    ['two and six # give the same heading', '## Fixes\n###### Fixes ######', '<h3>Fixes</h3><h3>Fixes</h3>'],
    ['numbered with ) and bullets', '1) one\n• two\n+ three', '<ul><li>one</li><li>two</li><li>three</li></ul>'],
    ['an item indented by two blanks is inner', '- a\n  - b\n - c', '<ul><li>a</li><li class="inner">b</li><li>c</li></ul>'],
    ['three dashes with blanks are an item of two dashes', '- - -', '<ul><li>- -</li></ul>'],
    ['a rule only ends the block', 'a\n---\nb\n***\nc\n===\nd', '<p>a</p><p>b</p><p>c</p><p>d</p>'],
    ['a paragraph then a list', 'text\n- item', '<p>text</p><ul><li>item</li></ul>'],
    ['a list then a paragraph', '- item\ntext', '<ul><li>item</li></ul><p>text</p>'],
    ['paragraph lines join with breaks', 'one\ntwo\r\nthree', '<p>one<br>two<br>three</p>'],
    ['a blank line splits paragraphs', 'one\n\ntwo', '<p>one</p><p>two</p>'],
    ['a quote mark is dropped', '> quoted', '<p>quoted</p>'],
    ['code fences keep lines escaped', '```js\nif (a < b) x();\n```', '<pre>if (a &lt; b) x();</pre>'],
    ['an unterminated fence keeps the rest', 'x\n~~~\n<b>y</b>\n# z', '<p>x</p><pre>&lt;b&gt;y&lt;/b&gt;\n# z</pre>'],
    ['a star between digits stays', '2*3*4', '<p>2*3*4</p>'],
    ['underscores after a blank emphasise', 'a _word_ here', '<p>a <em>word</em> here</p>'],
    ['stars emphasise before punctuation', '(*yes*), *no*.', '<p>(<em>yes</em>), <em>no</em>.</p>'],
    ['snake_case words stay', 'use some_long_name', '<p>use some_long_name</p>'],
    ['bold with stars and underscores', '**a b** and __c__', '<p><strong>a b</strong> and <strong>c</strong></p>'],
    ['inline code', 'run `a<b`', '<p>run <code>a&lt;b</code></p>'],
    ['a line holding only a tag closes blocks', 'a\n<br>\nb', '<p>a</p><p>b</p>'],
    ['a one-line comment is removed', 'a <!-- hidden --> b', '<p>a  b</p>'],
    ['empty text', '', ''],
    ['no text at all', null, ''],
  ];
  for (const [name, text, markup] of cases) assert.equal(draw(text), markup, name);
});

// Tags the renderer itself writes; nothing else may appear as markup.
const allowed = /^<\/?(h3|ul|li|p|br|pre|code|strong|em)>$|^<li class="inner">$/;

test('a hostile changelog yields no executable markup', () => {
  const corpus = [
    '<script>alert(1)</script>',
    '<SCRIPT SRC=//x.js></SCRIPT>',
    '<img src=x onerror=alert(1)>',
    '<a href="javascript:alert(1)">click</a>',
    '[click](javascript:alert(1))',
    '![x](javascript:alert(1))',
    '<<script>script>alert(1)<</script>/script>',
    '<div><p onclick="x()">nested <b onmouseover=y>tags</b></p></div>',
    '<svg/onload=alert(1)>',
    '<iframe srcdoc="<script>x</script>">',
    '"><img src=x onerror=alert(1)>',
    '**<img src=x onerror=alert(1)>**',
    '`<script>`',
    '# <script>alert(1)</script>',
    '- <a href=javascript:x>item</a>',
    '<!--\n<script>x</script>\n-->',
    '<style>body{display:none}</style>',
    '<math><mi xlink:href="javascript:x">m</mi></math>',
    '<scr<script>ipt>alert(1)</script>',
    '_<i onclick=x>em</i>_',
    '[a](b)](javascript:alert(1))',
  ];
  for (const text of corpus) {
    const out = draw(text);
    for (const tag of out.match(/<[^>]*>/g) ?? []) assert.match(tag, allowed, `${text} → ${out}`);
    assert.doesNotMatch(out, /<[a-z]+[^>]*\son\w+=/i, text);
    assert.doesNotMatch(out, /href|src=/i, text);
  }
});
