// The publish tab and the creator studio as functions of the state, and the
// date fields' local time in time zones away from UTC.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import './fake_host.mjs';
import { hostile, local } from './page_fixtures.mjs';
import { dateField, seconds } from '../../ui/js/i18n.js';
import { setLanguage } from '../../ui/js/i18n.js';
import { state } from '../../ui/js/state.js';
import { creator, creatorGate, publicationState } from '../../ui/js/views/creator.js';
import { codeUses, publishTab } from '../../ui/js/views/publish.js';

setLanguage('en');

const record = (fields = {}) => ({
  id: 'r1', title: 'World', loader: 'fabric', minecraft: '1.21.1', members: 3, state: 'live', inReview: false,
  published: true, visibility: 'private', codes: [], allowed: [], starts: null, ends: null, ...fields,
});

function reset({ instances = [local()], records = null, shareable = [{ name: 'mods', size: 2_000_000, included: true }] } = {}) {
  Object.assign(state, {
    cloudConfigured: true,
    settings: { creator: true, creatorAccess: true, welcomed: true },
    accounts: { active: 'acc', list: [{ id: 'acc', name: 'Steve', skin: null }] },
    instances,
    jobs: new Map(),
    studio: {
      loaded: true,
      creator: records === null ? null : { team: 'Team', instances: records },
      shareable: { id: 'a', list: shareable },
    },
  });
}

test('the state of a publication: withdrawn, then review, then not published, then live, else hidden', () => {
  const cases = [
    [{ state: 'withdrawn', inReview: true, published: false }, 'Withdrawn by the team'],
    [{ state: 'live', inReview: true, published: false }, 'In review'],
    [{ state: 'draft', inReview: true, published: true }, 'In review'],
    [{ state: 'live', inReview: false, published: false }, 'Not published'],
    [{ state: 'live', inReview: false, published: true }, 'Visible'],
    [{ state: 'draft', inReview: false, published: true }, 'Hidden'],
  ];
  for (const [fields, text] of cases) assert.equal(publicationState(record(fields)), text, JSON.stringify(fields));
});

test('a code shows its uses against its limit, or the use count when it has none', () => {
  const cases = [
    [{ code: 'A', uses: 2, maxUses: 5 }, '2 / 5'],
    [{ code: 'A', uses: 1, maxUses: null }, '1 use'],
    [{ code: 'A', uses: 0, maxUses: null }, '0 uses'],
    [{ code: 'A', uses: 0, maxUses: 1 }, '0 / 1'],
  ];
  for (const [code, text] of cases) assert.equal(codeUses(code), text, JSON.stringify(code));
  reset({ instances: [local({ publication: { id: 'r1' } })], records: [record({ codes: [{ code: 'C0DE', uses: 2, maxUses: 5 }] })] });
  assert.match(publishTab(state.instances[0]).text, /<span class="code">C0DE<\/span><small>2 \/ 5<\/small>/);
});

// Each zone in a child process of its own: the zone of a running process is fixed.
const i18nModule = fileURLToPath(new URL('../../ui/js/i18n.js', import.meta.url));
function inZone(zone, stored) {
  const script = `import { dateField, seconds } from ${JSON.stringify(i18nModule)};
    const field = dateField(${stored});
    console.log(JSON.stringify({ field, back: seconds(field), offset: new Date(${stored} * 1000).getTimezoneOffset() }));`;
  const out = execFileSync(process.execPath, ['--input-type=module', '-e', script], { env: { ...process.env, TZ: zone } });
  return JSON.parse(String(out));
}

test('a stored date shows as local time in its field and reads back as the same moment', () => {
  const cases = [
    ['America/Sao_Paulo', Date.UTC(2030, 0, 2, 3, 4) / 1000, '2030-01-02T00:04', 180],
    ['Asia/Kolkata', Date.UTC(2030, 0, 2, 3, 4) / 1000, '2030-01-02T08:34', -330],
    // Summer time of the date itself, not of today.
    ['Europe/Berlin', Date.UTC(2030, 6, 1, 22, 30) / 1000, '2030-07-02T00:30', -120],
  ];
  for (const [zone, stored, field, offset] of cases) {
    assert.deepEqual(inZone(zone, stored), { field, back: stored, offset }, zone);
  }
  assert.equal(dateField(null), '');
  assert.equal(seconds(''), null);
});

test('the gate: cloud pending, then loading, then the creator key form', () => {
  reset();
  const cases = [
    [{ cloudConfigured: false }, ['The cloud is not enabled'], ['data-form="redeem"', 'Loading…']],
    [{ loaded: false }, ['Creator studio', 'Loading…'], ['data-form="redeem"']],
    [{}, ['data-form="redeem"', 'placeholder="XXXX-XXXX-XXXX-XXXX"', 'data-action="request-code"'], ['Loading…']],
  ];
  for (const [situation, present, absent] of cases) {
    reset();
    state.cloudConfigured = situation.cloudConfigured ?? true;
    state.studio.loaded = situation.loaded ?? true;
    for (const markup of [creatorGate(), publishTab(local()), creator()]) {
      for (const text of present) assert.ok(markup.text.includes(text), `${JSON.stringify(situation)}: ${text}`);
      for (const text of absent) assert.ok(!markup.text.includes(text), `${JSON.stringify(situation)}: no ${text}`);
      assert.ok(!markup.text.includes('data-form="publish"'));
    }
  }
});

test('the publish form: first access without a record, folder columns, the submit text and the running job', () => {
  const two = [{ name: 'mods', size: 2_000_000, included: true }, { name: 'config', size: 1500, included: false }];
  const cases = [
    ['first publication', null, two, false, { access: true, single: false, text: 'Publish', disabled: false }],
    ['one folder', null, two.slice(0, 1), false, { access: true, single: true, text: 'Publish', disabled: false }],
    ['never sent', record({ published: false }), two, false, { access: false, single: false, text: 'Publish', disabled: false }],
    ['published, uploading', record(), two, true, { access: false, single: false, text: 'Publish changes', disabled: true }],
  ];
  for (const [name, published, shareable, running, expected] of cases) {
    reset({ instances: [local({ publication: published && { id: 'r1' } })], records: published ? [published] : [], shareable });
    if (running) state.jobs.set('a', { stage: 'uploading', done: 0, total: 0 });
    const markup = publishTab(state.instances[0]).text;
    const form = markup.slice(markup.indexOf('data-form="publish"'));
    assert.equal(form.includes('data-action="new-visibility"'), expected.access, name);
    assert.equal(form.includes('class="folders single"'), expected.single, name);
    assert.ok(form.includes(`${expected.text}</button>`), name);
    assert.equal(/<button type="submit" class="button primary" disabled>/.test(form), expected.disabled, name);
    assert.equal(markup.includes('data-action="remove-publication"'), published !== null, name);
  }
  reset({ records: [] });
  const boxes = [...publishTab(local()).text.matchAll(/<input type="checkbox" name="folder" value="([^"]+)"( checked)?>/g)];
  assert.deepEqual(boxes.map((m) => [m[1], Boolean(m[2])]), [['mods', true]]);
  assert.ok(publishTab(local()).text.includes('2 MB'));
  // The private access is pressed until another is chosen.
  assert.match(publishTab(local()).text, /data-kind="private" data-id="" aria-pressed="true"/);
  state.studio.visibility = 'public';
  assert.match(publishTab(local()).text, /data-kind="public" data-id="" aria-pressed="true"/);
  // Another instance's folders are not offered.
  state.studio.shareable.id = 'other';
  assert.ok(!publishTab(local()).text.includes('name="folder"'));
});

test('the studio lists local instances with their state and the publications linked from nowhere', () => {
  const published = local({ id: 'p', name: 'Shown', publication: { id: 'r1' } });
  const unpublished = local({ id: 'u', name: 'Draft world' });
  reset({ instances: [published, unpublished], records: [record(), record({ id: 'r2', title: 'Gone', loader: 'quilt', state: 'draft' })] });
  const markup = creator().text;
  const buttons = [...markup.matchAll(/data-action="go" data-view="instance" data-id="(\w+)" data-tab="publish">([^<]+)</g)];
  assert.deepEqual(buttons.map((m) => [m[1], m[2]]), [['p', 'Manage'], ['u', 'Publish']]);
  assert.ok(markup.includes('3 players') && markup.includes('Visible') && markup.includes('Only on this PC'));
  assert.ok(markup.includes('<h1>Team</h1>') && markup.includes('data-action="new-instance"'));
  const after = markup.slice(markup.indexOf('Published from elsewhere'));
  assert.ok(after.includes('Gone') && after.includes('Quilt <bdi>1.21.1</bdi>') && after.includes('data-id="r2" data-name="Gone"'));
  assert.ok(!after.includes('data-id="r1"'), 'a linked publication is not listed again');
  reset({ instances: [], records: [] });
  assert.ok(creator().text.includes('<p class="nothing">No instances yet</p>'));
  assert.ok(!creator().text.includes('Published from elsewhere'));
});

test('names and titles from outside print as text in the tab and the studio', () => {
  const evil = record({
    id: hostile, title: hostile, loader: hostile, minecraft: hostile, visibility: 'private',
    codes: [{ code: hostile, uses: 1, maxUses: null }], allowed: [{ uuid: hostile, name: hostile }],
  });
  reset({
    instances: [local({ id: hostile, name: hostile, minecraft: hostile, publication: { id: hostile } })],
    records: [evil, { ...evil, id: `${hostile}2` }],
    shareable: [{ name: hostile, size: 1, included: true }],
  });
  state.studio.shareable.id = hostile;
  state.studio.creator.team = hostile;
  const drawn = [publishTab(state.instances[0]), creator()];
  for (const markup of drawn) {
    assert.ok(!markup.text.includes('<img src=x'), markup.text.slice(0, 200));
    assert.ok(markup.text.includes('&quot;&gt;&lt;img src=x onerror=alert(1)&gt;'));
  }
});
