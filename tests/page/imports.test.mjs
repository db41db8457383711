// The page's modules import downwards only: no module reaches itself through
// its imports, so none below the renderer imports the renderer back.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { test } from 'node:test';

const root = new URL('../../ui/js/', import.meta.url);

const sources = (dir) =>
  readdirSync(new URL(dir, root), { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? sources(`${dir}${entry.name}/`) : entry.name.endsWith('.js') ? [`${dir}${entry.name}`] : [],
  );

// Static imports and re-exports, and dynamic imports of a written path.
const IMPORT = /(?:^\s*(?:import|export)\s[^'"]*?from\s*|^\s*import\s*|\bimport\(\s*)['"](\.{1,2}\/[^'"]+)['"]/gm;

function importEdges() {
  const edges = new Map();
  for (const file of sources('')) {
    const base = new URL(file, root);
    const targets = [...readFileSync(base, 'utf8').matchAll(IMPORT)].map(
      ([, path]) => new URL(path, base).href.slice(root.href.length),
    );
    edges.set(file, targets);
  }
  return edges;
}

// Every cycle met by a depth-first walk, each as the path that closes it.
function cycles(edges) {
  const found = [];
  const done = new Set();
  const path = [];
  const visit = (file) => {
    path.push(file);
    for (const next of edges.get(file) ?? []) {
      const at = path.indexOf(next);
      if (at >= 0) found.push([...path.slice(at), next].join(' -> '));
      else if (!done.has(next)) visit(next);
    }
    path.pop();
    done.add(file);
  };
  for (const file of edges.keys()) if (!done.has(file)) visit(file);
  return found;
}

test('the walk finds a cycle when there is one', () => {
  const edges = new Map([
    ['a.js', ['b.js']],
    ['b.js', ['c.js']],
    ['c.js', ['a.js']],
    ['d.js', ['a.js']],
  ]);
  assert.deepEqual(cycles(edges), ['a.js -> b.js -> c.js -> a.js']);
});

test('the edges are read from the page modules', () => {
  const edges = importEdges();
  assert.ok(edges.get('render.js').includes('views/home.js'));
  assert.ok(edges.get('views/home.js').includes('parts.js'));
  for (const [file, targets] of edges) {
    for (const target of targets) assert.ok(edges.has(target), `${file} imports ${target}, which is no module`);
  }
});

test('no page module imports itself through others', () => {
  assert.deepEqual(cycles(importEdges()), []);
});
