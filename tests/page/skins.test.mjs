import assert from 'node:assert/strict';
import { test } from 'node:test';
import './fake_host.mjs';
import { allSkins, chosenSkin } from '../../ui/js/closet.js';
import { setLanguage } from '../../ui/js/i18n.js';
import { state } from '../../ui/js/state.js';
import { skins } from '../../ui/js/views/skins.js';

const skin = (id, fields = {}) => ({ id, name: id, model: 'classic', image: `data:image/png;base64,${id}`, thumb: `thumb-${id}`, ...fields });
const steve = skin('steve', { name: 'Steve', fixed: true });
const alex = skin('alex', { name: 'Alex', model: 'slim', fixed: true });
const worn = skin('current', { name: 'Current skin', model: 'slim' });
const saved = [skin('s1'), skin('s2')];

function closet({ account = false, current = null, list = [], classics = [steve, alex], selected = 'current', capes = null, busy = false, login = true } = {}) {
  setLanguage('en');
  Object.assign(state, {
    loginConfigured: login,
    signingIn: false,
    accounts: account ? { active: 'me', list: [{ id: 'me', name: 'Me', skin: null }] } : { active: null, list: [] },
    wardrobe: { id: account ? 'me' : null, capes },
    skins: { list, classics, current, cape: null, selected, busy },
  });
}

// The markup of the page, read back as the facts the tests care about.
function drawn() {
  const text = skins().text;
  const buttons = (action) => [...text.matchAll(new RegExp(`<button[^>]*data-action="${action}"[^>]*>`, 'g'))].map((m) => m[0]);
  return {
    text,
    shelf: [...text.matchAll(/data-action="select-skin" data-id="([^"]+)" aria-pressed="(true|false)"/g)].map((m) => `${m[1]}${m[2] === 'true' ? '*' : ''}`),
    wear: buttons('wear-skin').map((b) => (b.includes('disabled') ? 'disabled' : 'enabled')),
    remove: buttons('delete-skin').length,
    model: buttons('skin-model').length,
    capes: buttons('cape').map((b) => `${/data-id="([^"]*)"/.exec(b)?.[1] ?? 'none'}${b.includes('aria-pressed="true"') ? '*' : ''}${b.includes('disabled') ? '!' : ''}`),
    signIn: buttons('sign-in').length,
    reload: buttons('reload-skin').map((b) => (b.includes('disabled') ? 'disabled' : 'enabled')),
  };
}

test('the shelf holds the worn skin, the saved ones and the defaults, and falls back to the worn, then Steve', () => {
  const cases = [
    ['nothing loaded', { classics: [] }, [], null],
    ['no account', { list: saved }, ['s1', 's2', 'steve', 'alex'], 'steve'],
    ['no worn skin', { account: true, list: saved }, ['s1', 's2', 'steve', 'alex'], 'steve'],
    ['worn skin', { account: true, current: worn, list: saved }, ['current', 's1', 's2', 'steve', 'alex'], 'current'],
    ['a saved one chosen', { current: worn, list: saved, selected: 's2' }, ['current', 's1', 's2', 'steve', 'alex'], 's2'],
    ['a deleted one chosen', { current: worn, list: saved, selected: 'gone' }, ['current', 's1', 's2', 'steve', 'alex'], 'current'],
    ['defaults not loaded yet', { list: saved, classics: [], selected: 'gone' }, ['s1', 's2'], null],
  ];
  for (const [name, setting, shelf, chosen] of cases) {
    closet(setting);
    assert.deepEqual(allSkins().map((s) => s.id), shelf, name);
    assert.equal(chosenSkin()?.id ?? null, chosen, name);
  }
});

test('what the side offers for each kind of chosen skin', () => {
  const cases = [
    // name, setting, wear, delete buttons, model buttons
    ['a default skin without an account', { selected: 'steve' }, ['disabled'], 0, 0],
    ['a default skin with an account', { account: true, selected: 'alex' }, ['enabled'], 0, 0],
    ['a saved skin', { account: true, list: saved, selected: 's1' }, ['enabled'], 1, 2],
    ['a saved skin while busy', { account: true, list: saved, selected: 's1', busy: true }, ['disabled'], 1, 2],
    ['the worn skin', { account: true, current: worn, list: saved }, [], 0, 2],
  ];
  for (const [name, setting, wear, remove, model] of cases) {
    closet(setting);
    const page = drawn();
    assert.deepEqual([page.wear, page.remove, page.model], [wear, remove, model], name);
  }
  closet({ account: true, current: worn });
  assert.match(drawn().text, /<strong>Current skin<\/strong>/);
  assert.deepEqual(drawn().shelf, ['current*', 'steve', 'alex']);
  closet({ classics: [] });
  assert.match(drawn().text, /class="nothing">Upload a PNG to see your skin here\./);
});

test('the capes block: sign-in, loading, none owned, and the owned capes with the active one pressed', () => {
  const capes = [
    { id: 'c1', name: 'Migrator', url: 'u1', active: false, image: 'data:image/png;base64,AAAA' },
    { id: 'c2', name: 'Vanilla', url: 'u2', active: true, image: 'data:image/png;base64,BBBB' },
  ];
  const cases = [
    ['no account', {}, { capes: [], signIn: 1, reload: [] }, /Sign in to use your skins and capes\./],
    // Without a sign-in service the skins page says so, as the accounts view does.
    ['no account, no sign-in', { login: false }, { capes: [], signIn: 0, reload: [] }, /Sign in to use your skins and capes\./],
    ['loading', { account: true }, { capes: [], signIn: 0, reload: ['enabled'] }, /Loading…/],
    ['no capes', { account: true, capes: [] }, { capes: [], signIn: 0, reload: ['enabled'] }, /Your account has no capes/],
    ['one active', { account: true, capes }, { capes: ['none', 'c1', 'c2*'], signIn: 0, reload: ['enabled'] }, /Migrator/],
    [
      'none active, busy',
      { account: true, capes: capes.map((c) => ({ ...c, active: false })), busy: true },
      { capes: ['none*!', 'c1!', 'c2!'], signIn: 0, reload: ['disabled'] },
      /background-image:url\(&#39;data:image\/png;base64,AAAA&#39;\)/,
    ],
  ];
  for (const [name, setting, expected, text] of cases) {
    closet(setting);
    const page = drawn();
    assert.deepEqual({ capes: page.capes, signIn: page.signIn, reload: page.reload }, expected, name);
    assert.match(page.text, text, name);
  }
});

test('skin and cape names are printed as text', () => {
  const hostile = '"><img src=x onerror=alert(1)>';
  closet({ account: true, list: [skin('s1', { name: hostile })], selected: 's1', capes: [{ id: 'c', name: hostile, active: false, image: 'data:,' }] });
  const { text } = drawn();
  assert.ok(!text.includes('<img src=x'), text);
  assert.ok(text.includes('&quot;&gt;&lt;img src=x onerror=alert(1)&gt;'));
});
