import assert from 'node:assert/strict';
import { test } from 'node:test';
import './fake_host.mjs';
import { effectNames } from '../../ui/js/effects.js';
import {
  banner, clamp, colorsOf, frameOf, frameStyle, gradientOf, logo, lookNumber, lookStyle, neutral, presets, rangeOf, textOn,
} from '../../ui/js/theme.js';

const look = (fields = {}) => ({
  ...structuredClone(neutral),
  effect: 'aurora',
  images: { background: null, banner: null, logo: null, icon: null },
  ...fields,
});
const instance = (theme, fields = {}) => ({ id: 'a', name: 'World', theme, ...fields });

test('gradients take two stops up to two stored colours and three from three on', () => {
  const cases = [
    [[], 150, 'linear-gradient(150deg, #3b4252, #0e0f11)'],
    [['#ff0000'], 150, 'linear-gradient(150deg, #ff0000, #0e0f11)'],
    [['#ff0000', '#00ff00'], 0, 'linear-gradient(0deg, #ff0000, #00ff00)'],
    [['#ff0000', '#00ff00', '#0000ff'], 360, 'linear-gradient(360deg, #ff0000, #00ff00, #0000ff)'],
    [['#111111', '#222222', '#333333', '#444444'], 90, 'linear-gradient(90deg, #111111, #222222, #333333)'],
    // A colour a hand-edited file got wrong is drawn with the default of its slot.
    [['red', '#00ff00'], 45, 'linear-gradient(45deg, #3b4252, #00ff00)'],
  ];
  for (const [colors, angle, expected] of cases) assert.equal(gradientOf(look({ colors, angle })), expected, expected);
  assert.deepEqual(colorsOf(look({ colors: ['#abcdef', '#ABCDEF', '#123456', '#654321'] })), ['#abcdef', '#ABCDEF', '#123456']);
});

test('frames write their declarations in order, zoom scaling a fitted picture about its anchor', () => {
  const address = 'capture://localhost/theme/a/b.png';
  const url = "url('capture://localhost/theme/a/b.png')";
  const cases = [
    [{ fit: 'tile', x: 0, y: 100, zoom: 100 }, `background-image:${url};background-position:0% 100%;background-size:200px auto`],
    [{ fit: 'tile', x: 50, y: 50, zoom: 25 }, `background-image:${url};background-position:50% 50%;background-size:50px auto`],
    [
      { fit: 'cover', x: 30, y: 70, zoom: 150 },
      `background-image:${url};background-position:30% 70%;background-size:cover;background-repeat:no-repeat;transform:scale(1.5);transform-origin:30% 70%`,
    ],
    [
      { fit: 'contain', x: 50, y: 50, zoom: 100 },
      `background-image:${url};background-position:50% 50%;background-size:contain;background-repeat:no-repeat;transform:scale(1);transform-origin:50% 50%`,
    ],
  ];
  for (const [frame, expected] of cases) assert.equal(frameStyle(frame, address), expected, frame.fit);
});

test('no quote, bracket or blank in a picture address can end its url()', () => {
  const style = frameStyle({ fit: 'tile', x: 1, y: 2, zoom: 3 }, `capture://localhost/theme/a/x");color:red;x:url('(y z)\\`);
  const [value] = style.split(';background-position');
  assert.match(value, /^background-image:url\('[^'"()\\\s]*'\)$/, value);
});

test('text on a colour is dark above a weighted sum of 140 and white from 140 down', () => {
  const cases = [
    ['#ffffff', '#0e0f11'],
    ['#000000', '#ffffff'],
    ['#1f4fa8', '#ffffff'],
    // 0.299 × 140 + 0.587 × 140 + 0.114 × 140 is 140 exactly (up to rounding).
    ['#8c8c8c', '#ffffff'],
    ['#8d8d8d', '#0e0f11'],
    ['#8b8b8b', '#ffffff'],
    ['#00ff00', '#0e0f11'],
    ['#FF0000', '#ffffff'],
  ];
  for (const [color, expected] of cases) assert.equal(textOn(color), expected, color);
});

test('look styles carry the banner and title figures, and the accent only when there is one', () => {
  const cases = [
    [look(), '--banner-height:220px;--banner-shade:60%;--title-size:1;--title-spacing:0em;--title-color:inherit'],
    [
      look({
        accent: '#ffffff',
        banner: { frame: neutral.banner.frame, height: 420, shade: 0 },
        title: { ...neutral.title, color: '#123456', size: 150, spacing: 5 },
      }),
      '--banner-height:420px;--banner-shade:0%;--title-size:1.5;--title-spacing:-0.05em;--title-color:#123456;--accent:#ffffff;--on-accent:#0e0f11',
    ],
    [
      look({ accent: '#1f4fa8', title: { ...neutral.title, spacing: 50 } }),
      '--banner-height:220px;--banner-shade:60%;--title-size:1;--title-spacing:0.4em;--title-color:inherit;--accent:#1f4fa8;--on-accent:#ffffff',
    ],
    // Colours that are not colour texts never reach the style.
    [
      look({ accent: 'red;x:y', title: { ...neutral.title, color: '#12345' } }),
      '--banner-height:220px;--banner-shade:60%;--title-size:1;--title-spacing:0em;--title-color:inherit',
    ],
  ];
  for (const [theme, expected] of cases) assert.equal(lookStyle(theme), expected);
});

test('twelve presets in order, each a partial look that leaves title, logo, banner and pictures alone', () => {
  assert.equal(presets.length, 12);
  assert.deepEqual(presets.slice(0, 11).map((p) => p.effect), ['mesh', 'aurora', 'smoke', 'waves', 'grid', 'rain', 'snow', 'embers', 'rays', 'bokeh', 'blocks']);
  for (const preset of presets.slice(0, 11)) assert.ok(effectNames.includes(preset.effect));
  const gradient = presets[11];
  assert.deepEqual(gradient, {
    motion: { speed: 100, size: 100, strength: 100 }, angle: 150, shade: 35, blur: 0,
    background: 'gradient', colors: ['#252a33', '#0e0f11'], accent: '#e8ebf0',
  });
  for (const preset of presets) {
    assert.deepEqual(Object.keys(preset).sort(), ['accent', 'angle', 'background', 'blur', 'colors', ...(preset.effect ? ['effect'] : []), 'motion', 'shade']);
  }
  // Presets are templates: each holds objects of its own.
  assert.notEqual(presets[0].motion, presets[1].motion);
  assert.ok(!('effect' in neutral) && !('images' in neutral), 'resetting keeps the effect and the pictures');
});

test('banners and titles of an instance', () => {
  assert.equal(banner(instance(look())), null);
  const framed = look({ images: { background: null, banner: 'b 1.png', logo: null, icon: null } });
  framed.banner.frame = { fit: 'tile', x: 10, y: 20, zoom: 50 };
  assert.equal(
    banner(instance(framed)).text,
    '<div class="banner" aria-hidden="true"><i style="background-image:url(&#39;capture://localhost/theme/a/b%201.png&#39;);background-position:10% 20%;background-size:100px auto"></i></div>',
  );
  const cases = [
    ['plain', null, false, '<span class="logo logo-plain font-display" title="World">World</span>'],
    ['glow', null, true, '<span class="logo logo-glow font-display uppercase" title="World">World</span>'],
    ['image', null, false, '<span class="logo logo-plain font-display" title="World">World</span>'],
    ['image', 'l.png', false, '<img class="logo-image" src="capture://localhost/theme/a/l.png" alt="World">'],
    ['pixel', 'l.png', false, '<span class="logo logo-pixel font-display" title="World">World</span>'],
  ];
  for (const [style, picture, uppercase, expected] of cases) {
    const theme = look({ logo: style, images: { background: null, banner: null, logo: picture, icon: null } });
    theme.title.uppercase = uppercase;
    assert.equal(logo(instance(theme)).text, expected, `${style} ${picture}`);
  }
  const named = logo(instance(look({ title: { ...neutral.title, font: 'mono' } }), { name: '<b>"x"</b>' }));
  assert.equal(named.text, '<span class="logo logo-plain font-mono" title="&lt;b&gt;&quot;x&quot;&lt;/b&gt;">&lt;b&gt;&quot;x&quot;&lt;/b&gt;</span>');
});

test('every number of a look is drawn inside the range its control offers', () => {
  const ranges = [
    ['angle', [0, 360]], ['blur', [0, 40]], ['shade', [0, 90]],
    ['motion.speed', [0, 300]], ['motion.size', [25, 300]], ['motion.strength', [0, 200]],
    ['picture.x', [0, 100]], ['picture.y', [0, 100]], ['picture.zoom', [100, 400]],
    ['banner.frame.x', [0, 100]], ['banner.frame.y', [0, 100]], ['banner.frame.zoom', [100, 400]],
    ['banner.height', [120, 420]], ['banner.shade', [0, 90]], ['title.size', [50, 200]], ['title.spacing', [5, 50]],
  ];
  const huge = look();
  const tiny = look();
  const unreadable = look();
  for (const [path] of ranges) {
    const keys = path.split('.');
    const last = keys.pop();
    for (const [theme, value] of [[huge, 65535], [tiny, -65535], [unreadable, '12']]) {
      keys.reduce((node, key) => node[key], theme)[last] = value;
    }
  }
  for (const [path, range] of ranges) {
    assert.deepEqual(rangeOf(path, neutral), range, path);
    assert.equal(lookNumber(huge, path), range[1], `${path} high`);
    assert.equal(lookNumber(tiny, path), range[0], `${path} low`);
    // No number at all: the neutral look's.
    const neutralValue = path.split('.').reduce((node, key) => node[key], neutral);
    assert.equal(lookNumber(unreadable, path), neutralValue, `${path} unreadable`);
  }
  // A frame's zoom starts lower where its fit leaves gaps.
  assert.deepEqual(rangeOf('picture.zoom', look({ picture: { fit: 'tile', x: 0, y: 0, zoom: 1 } })), [25, 400]);
  assert.equal(lookNumber(look({ picture: { fit: 'contain', x: 0, y: 0, zoom: 1 } }), 'picture.zoom'), 25);
  assert.deepEqual(frameOf({ fit: 'stretch;color:red', x: NaN, y: Infinity, zoom: 65535 }), { fit: 'cover', x: 50, y: 50, zoom: 400 });
  assert.deepEqual(frameOf(undefined), { fit: 'cover', x: 50, y: 50, zoom: 100 });
  assert.deepEqual([clamp(5, [0, 3]), clamp(-1, [0, 3]), clamp(2.5, [0, 3]), clamp('2', [0, 3], 1), clamp(null, [0, 3])], [3, 0, 2.5, 1, 0]);
  // Where they are drawn.
  assert.equal(lookStyle(huge), '--banner-height:420px;--banner-shade:90%;--title-size:2;--title-spacing:0.4em;--title-color:inherit');
  assert.equal(lookStyle(tiny), '--banner-height:120px;--banner-shade:0%;--title-size:0.5;--title-spacing:-0.05em;--title-color:inherit');
  assert.equal(gradientOf(huge), 'linear-gradient(360deg, #3b4252, #0e0f11)');
  assert.equal(
    frameStyle(huge.banner.frame, 'capture://localhost/theme/a/b.png'),
    "background-image:url('capture://localhost/theme/a/b.png');background-position:100% 100%;background-size:cover;background-repeat:no-repeat;transform:scale(4);transform-origin:100% 100%",
  );
});

test('the look tab\'s sliders take their ranges from the same table and show the drawn number', async () => {
  const { lookTab } = await import('../../ui/js/views/look.js');
  const theme = look({ background: 'effect', images: { background: null, banner: 'b.png', logo: null, icon: null } });
  theme.title.size = 65535;
  theme.banner.height = -3;
  theme.motion.speed = 'fast';
  const sliders = [...lookTab(instance(theme)).text.matchAll(/<input type="range" min="([^"]*)" max="([^"]*)" value="([^"]*)" data-input="look" data-id="([^"]*)"/g)];
  assert.ok(sliders.length >= 12, String(sliders.length));
  for (const [, min, max, value, path] of sliders) {
    assert.deepEqual([Number(min), Number(max)], rangeOf(path, theme), path);
    assert.equal(Number(value), lookNumber(theme, path), path);
  }
  const shown = Object.fromEntries(sliders.map(([, , , value, path]) => [path, Number(value)]));
  assert.deepEqual([shown['title.size'], shown['banner.height'], shown['motion.speed']], [200, 120, 100]);
});
