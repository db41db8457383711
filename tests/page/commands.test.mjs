// The page's command wrappers against the shared list of commands and their
// argument keys (app/dispatch/commands.json), which a unit test checks against
// the dispatcher's table: a key renamed on either side fails one of the two.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

const list = JSON.parse(readFileSync(new URL('../../app/dispatch/commands.json', import.meta.url), 'utf8'));

const sent = [];
globalThis.window = {
  __VANTOREL__: {
    core: {
      invoke: (command, args) => {
        // What crosses the bridge is the JSON text: keys holding undefined are lost on the way.
        sent.push([command, args === undefined ? {} : JSON.parse(JSON.stringify(args))]);
        return Promise.resolve(null);
      },
      convertFileSrc: (path, scheme) => `${scheme}://localhost/${path}`,
    },
    event: { listen: async () => () => {} },
    window: { getCurrentWindow: () => ({}) },
  },
};
const { api } = await import('../../ui/js/api.js');

// A value for every parameter that also answers any field asked of it, so
// wrappers taking a record send each of its fields.
const placeholder = new Proxy({}, { get: (_, key) => (key === 'toJSON' ? undefined : 'value') });

function callsOf(name) {
  sent.length = 0;
  api[name](...Array(8).fill(placeholder));
  return [...sent];
}

test('the list holds the seventy commands', () => {
  assert.equal(Object.keys(list).length, 70);
});

test('every wrapper calls one listed command with exactly its keys', () => {
  const seen = new Map();
  for (const name of Object.keys(api)) {
    const calls = callsOf(name);
    assert.equal(calls.length, 1, `${name} calls ${calls.length} commands`);
    const [[command, args]] = calls;
    assert.ok(Object.hasOwn(list, command), `${name} calls ${command}, which is not in the list`);
    assert.deepEqual(Object.keys(args).sort(), [...list[command]].sort(), `${name} → ${command}`);
    assert.ok(!seen.has(command), `${command} has two wrappers: ${seen.get(command)} and ${name}`);
    seen.set(command, name);
  }
  assert.deepEqual([...seen.keys()].sort(), Object.keys(list).sort(), 'a listed command has no wrapper');
});

test('optional arguments are sent as null, never left out', () => {
  const cases = [
    ['openFolder', ['captures'], { folder: 'captures', id: null }],
    ['saveSkin', [{ name: 'n', model: 'slim', image: 'i' }], { id: null, name: 'n', model: 'slim', image: 'i' }],
  ];
  for (const [name, args, expected] of cases) {
    sent.length = 0;
    api[name](...args);
    assert.deepEqual(sent[0][1], expected, name);
  }
});
