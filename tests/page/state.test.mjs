import assert from 'node:assert/strict';
import { test } from 'node:test';
import './fake_host.mjs';
import {
  activeAccount, capturesOf, findInstance, isCreator, mainInstance, publicationOf, state, visibleInstances,
} from '../../ui/js/state.js';
import { kindsOf } from '../../ui/js/views/content.js';
import { tabsOf } from '../../ui/js/views/instance.js';

const local = { id: 'local', loader: { kind: 'fabric' } };
const mine = { id: 'mine', loader: { kind: 'vanilla' }, remote: { account: 'me', visibility: 'public' } };
const theirs = { id: 'theirs', loader: { kind: 'forge' }, remote: { account: 'other', visibility: 'private' } };

const settle = ({ creator = false, access = false, active = 'me' } = {}) => {
  state.settings = { creator, creatorAccess: access };
  state.accounts = { active, list: [{ id: 'me', name: 'Me' }, { id: 'other', name: 'Other' }] };
  state.instances = [local, mine, theirs];
};

test('creator mode needs both the switch and the access', () => {
  const cases = [
    [false, false, false],
    [true, false, false],
    [false, true, false],
    [true, true, true],
  ];
  for (const [creator, access, expected] of cases) {
    settle({ creator, access });
    assert.equal(isCreator(), expected, `${creator} ${access}`);
  }
});

test('visible instances: local ones in creator mode, joined ones of the active account', () => {
  const cases = [
    [{ creator: true, access: true }, ['local', 'mine']],
    [{}, ['mine']],
    [{ active: 'other' }, ['theirs']],
    [{ active: null }, []],
    [{ active: null, creator: true, access: true }, ['local']],
  ];
  for (const [setting, ids] of cases) {
    settle(setting);
    assert.deepEqual(visibleInstances().map((i) => i.id), ids, JSON.stringify(setting));
  }
  settle();
  assert.equal(findInstance('theirs'), null, 'an instance of another account is never found');
  assert.equal(findInstance('local'), null, 'a local instance outside creator mode is never found');
  assert.equal(findInstance('mine'), mine);
  assert.equal(mainInstance(), mine);
  settle({ active: null });
  assert.equal(mainInstance(), null);
});

test('the active account is the listed one with the active id', () => {
  settle();
  assert.equal(activeAccount().name, 'Me');
  settle({ active: 'gone' });
  assert.equal(activeAccount(), null);
  settle({ active: null });
  assert.equal(activeAccount(), null);
});

test('captures and publication records are found by id', () => {
  state.albums = [{ id: 'A', captures: [{ file: 'x.png' }] }];
  assert.deepEqual(capturesOf('A'), [{ file: 'x.png' }]);
  assert.deepEqual(capturesOf('B'), []);
  const published = { id: 'p', publication: { id: 'cloud-1' } };
  state.studio = { loaded: false, creator: { instances: [{ id: 'cloud-1' }] } };
  assert.equal(publicationOf(published), null, 'not loaded');
  state.studio = { loaded: true, creator: null };
  assert.equal(publicationOf(published), null, 'no creator');
  state.studio = { loaded: true, creator: { instances: [{ id: 'cloud-1', state: 'live' }] } };
  assert.deepEqual(publicationOf(published), { id: 'cloud-1', state: 'live' });
  assert.equal(publicationOf({ id: 'q' }), null, 'no publication');
});

test('tabs and content kinds of an instance', () => {
  settle({ creator: true, access: true });
  assert.deepEqual(tabsOf(local), ['content', 'look', 'publish', 'captures', 'options']);
  assert.deepEqual(tabsOf(mine), ['content', 'captures', 'options']);
  assert.deepEqual(tabsOf(theirs), ['captures', 'options']);
  settle();
  assert.deepEqual(tabsOf(local), ['content', 'look', 'captures', 'options']);
  assert.deepEqual(kindsOf(mine), ['resourcepack']);
  assert.deepEqual(kindsOf(local), ['mod', 'resourcepack', 'shader']);
});
