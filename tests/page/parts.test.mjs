import assert from 'node:assert/strict';
import { test } from 'node:test';
import './fake_host.mjs';
import { setLanguage } from '../../ui/js/i18n.js';
import { face, jobBar, jobRatio, jobText, playButton, summary, tile } from '../../ui/js/parts.js';
import { state } from '../../ui/js/state.js';

const hostile = '"><img src=x onerror=alert(1)>';
const theme = (images = {}) => ({ images: { background: null, banner: null, logo: null, icon: null, ...images } });
const instance = (fields = {}) => ({
  id: 'a', name: 'World', minecraft: '1.21.1', loader: { kind: 'fabric', version: null }, installed: true,
  lastPlayed: null, theme: theme(), ...fields,
});

// Every tag of a fragment must be one the fragment wrote: an escaped name never opens one.
const tags = (markup) => (markup.text.match(/<\/?([a-z]+)/g) ?? []).map((m) => m.replace(/[</]/g, ''));

test('tiles show the first picture present, else the initial upper-cased', () => {
  const cases = [
    ['no picture', instance({ name: 'étoile' }), 'É'],
    ['lower-case ñ', instance({ name: 'ñandú' }), 'Ñ'],
    ['icon first', instance({ theme: theme({ icon: 'i.png', banner: 'b.png' }) }), 'capture://localhost/theme/a/i.png'],
    ['logo before banner', instance({ theme: theme({ logo: 'l.png', banner: 'b.png' }) }), 'capture://localhost/theme/a/l.png'],
    ['id encoded', instance({ id: 'My #1', theme: theme({ banner: 'b.png' }) }), 'capture://localhost/theme/My%20%231/b.png'],
  ];
  for (const [name, value, shown] of cases) assert.ok(tile(value).text.includes(shown), name);
});

test('a hostile name is printed as text in every fragment', () => {
  setLanguage('en');
  const named = instance({ name: hostile, remote: { creator: hostile, account: 'me' } });
  for (const markup of [tile(named), face({ name: hostile, skin: null })]) {
    assert.deepEqual(tags(markup).filter((t) => t === 'img'), [], markup.text);
  }
  // Escaped, and each outside text isolated from the page's words around it.
  assert.equal(
    summary(named).text,
    'Fabric <bdi>1.21.1</bdi> · by <bdi>&quot;&gt;&lt;img src=x onerror=alert(1)&gt;</bdi>',
  );
  assert.equal(summary({ ...named, remote: null }).text, 'Fabric <bdi>1.21.1</bdi>');
});

test('faces take skin pictures only from known places and quote them safely', () => {
  const cases = [
    [null, /face-empty.*<svg/],
    [{ name: 'steve', skin: null }, /face-empty[^>]*>S</],
    [{ name: 'alex', skin: 'https://evil.example/skin.png' }, /face-empty[^>]*>A</],
    [{ name: 'alex', skin: 'https://textures.minecraft.net/texture/ab' }, /--skin:url\(&#39;https:\/\/textures.minecraft.net\/texture\/ab&#39;\)/],
    [{ name: 'alex', skin: "https://textures.minecraft.net/texture/a');x:url('y" }, /texture\/a%27%29;x:url%28%27y&#39;\)/],
  ];
  for (const [account, pattern] of cases) assert.match(face(account).text, pattern, JSON.stringify(account));
  // A skin's face carries a hidden copy of its picture, whose failure turns it into the initial.
  assert.equal(
    face({ name: 'kai', skin: 'https://textures.minecraft.net/texture/ab cd' }, 30).text,
    '<span class="face" style="--size:30px;--skin:url(&#39;https://textures.minecraft.net/texture/ab%20cd&#39;)" data-initial="K">' +
      '<img class="face-picture" src="https://textures.minecraft.net/texture/ab%20cd" alt="" hidden></span>',
  );
});

test('job text and ratio by stage and total', () => {
  setLanguage('en');
  const cases = [
    [{ stage: 'queued', done: 0, total: 0 }, 'Queued…', null],
    [{ stage: 'downloading', done: 0, total: 0 }, 'Downloading', null],
    [{ stage: 'downloading', done: 1_500_000, total: 3_000_000 }, 'Downloading 2 MB / 3 MB', 0.5],
    [{ stage: 'uploading', done: 500, total: 1000 }, 'Uploading 1 KB / 1 KB', 0.5],
    [{ stage: 'checking', done: 5, total: 10 }, 'Checking files…', 0.5],
    [{ stage: 'starting', done: 0, total: 0 }, 'Opening Minecraft…', null],
  ];
  for (const [job, text, ratio] of cases) {
    assert.equal(jobText(job), text, job.stage);
    assert.equal(jobRatio(job), ratio, job.stage);
  }
});

test('the play area: a job bar, an opening date, play or install', () => {
  setLanguage('en');
  state.jobs = new Map([['busy', { stage: 'starting', done: 0, total: 0 }]]);
  const bar = playButton(instance({ id: 'busy' })).text;
  assert.match(bar, /data-job="busy"/);
  assert.match(bar, /data-action="cancel"[^>]*hidden/, 'no cancel while the game opens');
  assert.match(bar, /class="track waiting"/);
  assert.match(playButton(instance()).text, /data-action="play"/);
  assert.match(playButton(instance({ installed: false })).text, /data-action="install"/);
  const upcoming = playButton(instance({ remote: { status: 'upcoming', starts: 1_900_000_000 } })).text;
  assert.match(upcoming, /disabled>Opens /);
  state.jobs = new Map([['k"]', { stage: 'downloading', done: 1, total: 4 }]]);
  assert.match(jobBar('k"]').text, /data-job="k&quot;\]".*--ratio:0.25/s);
});
