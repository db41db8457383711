// The views as functions of the state: which tabs, rows and buttons they draw
// for which state, and that text from outside never becomes markup.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import './fake_host.mjs';
import { hostile, local } from './page_fixtures.mjs';
import { isCreatorKey, seconds } from '../../ui/js/actions.js';
import { setLanguage, t } from '../../ui/js/i18n.js';
import { state } from '../../ui/js/state.js';
import { accounts } from '../../ui/js/views/accounts.js';
import { captures } from '../../ui/js/views/captures.js';
import { contentTab, kindsOf, modList, remoteContentTab } from '../../ui/js/views/content.js';
import { home } from '../../ui/js/views/home.js';
import { instance, tabsOf } from '../../ui/js/views/instance.js';
import { library } from '../../ui/js/views/library.js';
import { settings } from '../../ui/js/views/settings.js';
import { welcome } from '../../ui/js/views/welcome.js';
import { neutral } from '../../ui/js/theme.js';

setLanguage('en');

const joined = (fields = {}) =>
  local({ id: 'j', remote: { account: 'acc', creator: 'Maker', visibility: 'public', status: 'available', ends: null }, ...fields });
const item = (fields = {}) => ({
  kind: 'mod', file: 'a.jar', enabled: true, size: 1, title: 'A', version: '1.0', channel: 'release', project: 'p1',
  icon: null, held: false, ...fields,
});
const hit = (fields = {}) => ({
  project: 'p9', title: 'Hit', description: 'd', author: 'au', icon: null, downloads: 1500, installed: false, ...fields,
});

function reset({ creator = true, instances = [local()] } = {}) {
  Object.assign(state, {
    loginConfigured: true,
    cloudConfigured: true,
    settings: { creator, creatorAccess: creator, welcomed: true, memoryMb: 4096 },
    memory: { min: 1024, max: 8192, total: 16384 },
    accounts: { active: 'acc', list: [{ id: 'acc', name: 'Steve', skin: null }] },
    instances,
    albums: [],
    signingIn: false,
    naming: null,
    jobs: new Map(),
    content: { id: 'a', kind: 'mod', items: [], updates: {}, search: null, busy: new Set() },
    remote: { id: null, contents: null },
  });
}

// Attribute values of the elements bearing `attribute`, in document order.
const marks = (markup, attribute) => [...markup.text.matchAll(new RegExp(`${attribute}="([^"]*)"`, 'g'))].map((m) => m[1]);
const disabledActions = (markup) =>
  [...markup.text.matchAll(/<button[^>]*data-action="([^"]+)"[^>]*>/g)].filter((m) => /\sdisabled[\s>]/.test(m[0])).map((m) => m[1]);

test('the tabs of an instance follow its kind, its visibility and creator mode', () => {
  const cases = [
    ['local, creator', local(), true, ['content', 'look', 'publish', 'captures', 'options']],
    ['local, player', local(), false, ['content', 'look', 'captures', 'options']],
    ['joined public', joined(), false, ['content', 'captures', 'options']],
    ['joined private', joined({ remote: { ...joined().remote, visibility: 'private' } }), false, ['captures', 'options']],
  ];
  for (const [name, shown, creator, tabs] of cases) {
    reset({ creator });
    assert.deepEqual(tabsOf(shown), tabs, name);
  }
  assert.deepEqual(kindsOf(local({ loader: { kind: 'vanilla', version: null } })), ['resourcepack']);
  assert.deepEqual(kindsOf(local({ loader: { kind: 'quilt', version: null } })), ['mod', 'resourcepack', 'shader']);
});

test('a tab that is missing or not offered shows the first offered one', () => {
  const priv = joined({ remote: { ...joined().remote, visibility: 'private' } });
  reset({ creator: false, instances: [priv] });
  const view = instance({ id: 'j', tab: 'content' });
  assert.deepEqual(marks(view, 'data-tab'), ['captures', 'options']);
  assert.match(view.text, /data-tab="captures" aria-current="page"/);
  assert.ok(view.text.includes('Press F2'), 'the captures tab body is drawn');
  // An instance that is not visible falls back to the library.
  reset({ creator: false, instances: [local()] });
  assert.ok(instance({ id: 'a', tab: 'content' }).text.includes('data-form="join"'));
});

test('the content tab offers the Fabric API on Fabric mods only', () => {
  const cases = [
    ['fabric mods', 'fabric', 'mod', [], true],
    ['fabric packs', 'fabric', 'resourcepack', [], false],
    ['quilt mods', 'quilt', 'mod', [], false],
    ['already there as a pack', 'fabric', 'mod', [item({ kind: 'resourcepack', project: 'P7dR8mSH' })], false],
  ];
  for (const [name, loader, kind, items, offered] of cases) {
    reset();
    Object.assign(state.content, { kind, items });
    const markup = contentTab(local({ loader: { kind: loader, version: null } }));
    assert.equal(marks(markup, 'data-action').includes('add-fabric-api'), offered, name);
  }
});

test('kind labels count every kind, also the ones not shown', () => {
  reset();
  Object.assign(state.content, {
    kind: 'shader',
    items: [item(), item({ file: 'b.jar' }), item({ kind: 'resourcepack', file: 'r.zip' })],
  });
  const labels = [...contentTab(local()).text.matchAll(/data-action="content-kind"[^>]*>([^<]*)</g)].map((m) => m[1]);
  assert.deepEqual(labels, ['Mods 2', 'Resource packs 1', 'Shaders']);
});

test('an update in progress disables update and versions buttons, never switches or removals', () => {
  reset();
  Object.assign(state.content, {
    items: [item(), item({ file: 'b.jar', title: 'B', project: null, version: null })],
    updates: { 'a.jar': '2.0' },
  });
  const quilt = local({ loader: { kind: 'quilt', version: null } });
  const idle = contentTab(quilt);
  assert.deepEqual(disabledActions(idle), []);
  assert.deepEqual(marks(idle, 'data-action').filter((a) => a !== 'content-kind'),
    ['update-all', 'add-files', 'open-search', 'update-one', 'releases', 'remove-content', 'remove-content']);
  assert.ok(idle.text.includes('Update (1)'));
  assert.ok(idle.text.includes('title="2.0"'), 'the newer version is the tooltip');
  assert.ok(idle.text.includes('<small>b.jar</small>'), 'no version: the file name');
  state.content.busy.add('update');
  const busy = contentTab(quilt);
  assert.deepEqual(disabledActions(busy), ['update-all', 'update-one', 'releases']);
  assert.ok(!/data-change="toggle-content"[^>]*disabled/.test(busy.text));
});

test('disabled items are faded with their switch off; tags for channels and held versions', () => {
  reset();
  state.content.items = [item({ enabled: false, channel: 'beta', held: true }), item({ file: 'c.jar', channel: 'release' })];
  const markup = contentTab(local()).text;
  assert.match(markup, /class="item off"/);
  assert.equal((markup.match(/class="channel /g) ?? []).length, 1, 'stable releases carry no tag');
  assert.ok(markup.includes('Chosen by you'));
  assert.deepEqual((markup.match(/data-change="toggle-content"[^>]*>/g) ?? []).map((m) => m.includes('checked')), [false, true]);
});

test('search states: more, no results only after loading, added tags, no update-all', () => {
  const cases = [
    ['loading nothing yet', { hits: [], total: 0, loading: true }, { more: false, none: false }],
    ['nothing found', { hits: [], total: 0, loading: false }, { more: false, none: true }],
    ['a first page', { hits: [hit()], total: 30, loading: false }, { more: true, none: false }],
    ['all shown', { hits: [hit()], total: 1, loading: false }, { more: false, none: false }],
  ];
  for (const [name, search, expected] of cases) {
    reset();
    Object.assign(state.content, { items: [item()], updates: { 'a.jar': '2' }, search: { query: '', page: 0, ...search } });
    const markup = contentTab(local());
    const actions = marks(markup, 'data-action');
    assert.equal(actions.includes('more-results'), expected.more, name);
    assert.equal(markup.text.includes('Nothing was found.'), expected.none, name);
    assert.ok(!actions.includes('update-all'), name);
    assert.ok(actions.includes('close-search') && !actions.includes('open-search'), name);
  }
  reset();
  state.content.search = { query: 'x', hits: [hit({ installed: true }), hit({ project: 'p2' })], total: 2, page: 0, loading: true };
  state.content.busy.add('p2');
  const markup = contentTab(local());
  assert.ok(markup.text.includes('Added'));
  assert.match(markup.text, /data-action="add-content" data-id="p2" disabled>Adding…/);
  assert.ok(markup.text.includes('1.5K'), 'compact download counts');
});

test('the look tab previews the instance view\'s own head, the name shown with a look not yet whole', () => {
  const partial = local();
  const whole = local({ id: 'w', name: 'Whole', theme: { ...structuredClone(neutral), images: { background: null, banner: 'b.png', logo: null, icon: null } } });
  reset({ instances: [partial, whole] });
  const head = (markup) => markup.text.slice(markup.text.indexOf('<header'), markup.text.indexOf('</header>') + 9);
  for (const shown of [partial, whole]) {
    const viewed = head(instance({ id: shown.id, tab: 'content' }));
    const previewed = instance({ id: shown.id, tab: 'look' }).text;
    assert.ok(previewed.includes('class="stage-window"'), shown.id);
    const inStage = head({ text: previewed });
    // The same head, less the preview's mark that its banner moves.
    assert.equal(inStage.replace(' movable"', '"'), viewed, shown.id);
    for (const part of ['class="details"', 'class="play"', 'data-action="edit-name"', `>${shown.name}</span>`]) {
      assert.ok(inStage.includes(part), `${shown.id} ${part}`);
    }
  }
  assert.ok(head({ text: instance({ id: 'w', tab: 'look' }).text }).includes('instance-head align-left with-banner movable'));
});

test('a joined instance shows loading until its own contents arrive', () => {
  reset({ creator: false, instances: [joined()] });
  state.remote = { id: 'other', contents: { size: 5, mods: [] } };
  assert.ok(remoteContentTab(joined()).text.includes('Loading…'));
  state.remote = { id: 'j', contents: { size: 2_000_000, mods: [{ title: 'M', version: '1', icon: null, own: true }] } };
  const markup = remoteContentTab(joined()).text;
  assert.ok(markup.includes('2 MB') && markup.includes('Own file'));
});

test('the options tab disables change, repair, export and removal while a job runs; report stays', () => {
  const cases = [
    ['local idle', local(), true, false, []],
    ['local busy', local(), true, true, ['change-version', 'repair', 'export', 'delete-instance']],
    ['joined busy', joined(), false, true, ['repair', 'leave']],
  ];
  for (const [name, shown, creator, busy, disabled] of cases) {
    reset({ creator, instances: [shown] });
    if (busy) state.jobs.set(shown.id, { stage: 'preparing', done: 0, total: 0 });
    const markup = instance({ id: shown.id, tab: 'options' });
    assert.deepEqual(disabledActions(markup).filter((a) => a !== 'play'), disabled, name);
  }
  reset({ creator: false, instances: [joined()] });
  const markup = instance({ id: 'j', tab: 'options' }).text;
  assert.ok(markup.includes('data-action="report"') && !markup.includes('change-version') && !markup.includes('"export"'));
  assert.ok(markup.includes('aria-label="Open logs"'));
  // Without an own value the global one shows in GB; with one, its slider.
  assert.ok(markup.includes('<small>4 GB</small>'));
  state.instances = [joined({ memoryMb: 2048 })];
  assert.ok(instance({ id: 'j', tab: 'options' }).text.includes('data-change="memory"'));
});

test('home: a player sees only the join item beside the hero, a creator three recent items', () => {
  reset({ creator: false, instances: [joined()] });
  assert.deepEqual(marks(home(), 'class').filter((c) => c === 'recent' || c === 'recent add'), ['recent add']);
  const five = ['a', 'b', 'c', 'd', 'e'].map((id) => local({ id, name: id }));
  reset({ creator: true, instances: five });
  const markup = home();
  assert.deepEqual(marks(markup, 'class').filter((c) => c === 'recent' || c === 'recent add'), ['recent', 'recent', 'recent', 'recent add']);
  assert.ok(!markup.text.includes('with-banner'));
  state.albums = [{ id: 'a', name: 'a', deleted: false, captures: [{ file: 'new.png', taken: 2 }, { file: 'old.png', taken: 1 }] }];
  const pictured = home().text;
  assert.ok(pictured.includes('with-banner') && pictured.includes('full/a/new.png'), 'the newest screenshot backs the hero');
});

test('library and code page follow instances, creator mode and a running sign-in', () => {
  reset({ creator: false, instances: [] });
  assert.ok(library().text.includes('Enter your code'));
  assert.ok(library().text.includes('we will ask you to sign in') === false, 'an account is active');
  state.accounts = { active: null, list: [] };
  assert.ok(library().text.includes('we will ask you to sign in'));
  state.signingIn = true;
  const waiting = library().text;
  assert.match(waiting, /<button type="submit" class="button primary large" disabled>/);
  assert.ok(waiting.includes('data-id="sign-in"'));
  reset({ creator: true, instances: [] });
  assert.deepEqual(marks(library(), 'data-action'), ['open-join', 'open-import', 'new-instance']);
});

test('without sign-in the code page promises no sign-in, and says what the welcome says', () => {
  reset({ creator: false, instances: [] });
  Object.assign(state, { loginConfigured: false, accounts: { active: null, list: [] } });
  for (const language of ['en', 'es']) {
    setLanguage(language);
    const page = library().text;
    const pending = welcome('account').text.match(/<p class="notice">[^<]*<\/p>/)?.[0];
    assert.ok(pending, language);
    assert.ok(page.includes(pending), `${language}: ${page}`);
    assert.ok(!page.includes(t('enterCodeSignIn')), language);
  }
  setLanguage('en');
  state.loginConfigured = true;
  assert.ok(library().text.includes('Next, we will ask you to sign in'));
  assert.ok(!library().text.includes('Sign-in is not enabled'));
});

test('welcome, accounts and settings without sign-in or cloud configured', () => {
  reset();
  Object.assign(state, { loginConfigured: false, cloudConfigured: false, accounts: { active: null, list: [] } });
  state.settings.creatorAccess = false;
  const account = welcome('account').text;
  assert.ok(account.includes('Sign-in is not enabled'));
  assert.match(account, /class="button primary large" data-action="welcome-done"/);
  assert.ok(accounts().text.includes('data-action="open-store"') && accounts().text.includes('Sign-in is not enabled'));
  const drawn = settings().text;
  assert.ok(!drawn.includes('creator-mode') && !drawn.includes('open-key'));
  state.cloudConfigured = true;
  assert.ok(settings().text.includes('open-key'));
  state.settings.creatorAccess = true;
  assert.ok(settings().text.includes('data-change="creator-mode"'));
  state.loginConfigured = true;
  state.signingIn = true;
  assert.ok(welcome('account').text.includes('sign-in-wait') && accounts().text.includes('sign-in-wait'));
});

test('the active account has no use button but keeps remove', () => {
  reset();
  state.accounts = { active: 'a1', list: [{ id: 'a1', name: 'One', skin: null }, { id: 'a2', name: 'Two', skin: null }] };
  assert.deepEqual(marks(accounts(), 'data-action').slice(1), ['remove-account', 'activate-account', 'remove-account']);
});

test('text from outside is printed as text in every view', () => {
  const evil = local({ id: hostile, name: hostile, minecraft: hostile, loader: { kind: 'fabric', version: hostile } });
  const evilJoined = joined({ id: `${hostile}j`, name: hostile, remote: { ...joined().remote, creator: hostile } });
  reset({ creator: true, instances: [evil] });
  state.accounts = { active: 'acc', list: [{ id: 'acc', name: hostile, skin: hostile }] };
  state.albums = [{ id: hostile, name: hostile, deleted: true, captures: [{ file: hostile, taken: 1 }] }];
  Object.assign(state.content, {
    id: hostile,
    items: [item({ title: hostile, file: hostile, version: hostile, icon: hostile, project: hostile })],
    updates: { [hostile]: hostile },
  });
  const drawn = [
    home(), library(), captures(), accounts(), settings(),
    ...['content', 'captures', 'options'].map((tab) => instance({ id: hostile, tab })),
    modList([{ title: hostile, version: hostile, icon: hostile, own: false }]),
  ];
  state.content.search = { query: hostile, hits: [hit({ title: hostile, description: hostile, author: hostile, project: hostile, icon: hostile })], total: 1, page: 0, loading: false };
  drawn.push(contentTab(evil));
  state.instances = [evilJoined];
  state.settings.creator = false;
  drawn.push(home(), instance({ id: evilJoined.id, tab: 'options' }));
  for (const markup of drawn) {
    assert.ok(!markup.text.includes('<img src=x'), markup.text.slice(0, 200));
    assert.ok(!markup.text.includes('alert(1)>'), markup.text.slice(0, 200));
  }
  assert.ok(drawn.some((m) => m.text.includes('&quot;&gt;&lt;img src=x onerror=alert(1)&gt;')));
});

test('join codes: sixteen letters and digits in any grouping are a creator key', () => {
  const cases = [
    ['ABCD-EFGH-IJKL-MNOP', true],
    ['ab cd ef gh ij kl mn op', true],
    ['ABCD-EFGH', false],
    ['ABCDEFGHIJKLMNO', false],
    ['ABCDEFGHIJKLMNOPQ', false],
    ['ÁBCD-EFGH-IJKL-MNOP', false],
  ];
  for (const [code, key] of cases) assert.equal(isCreatorKey(code), key, code);
});

test('date fields read as local time in whole seconds; empty is null', () => {
  assert.equal(seconds(''), null);
  assert.equal(seconds('2030-01-02T03:04'), Math.floor(new Date(2030, 0, 2, 3, 4).getTime() / 1000));
});
