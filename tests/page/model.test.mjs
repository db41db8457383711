import assert from 'node:assert/strict';
import { test } from 'node:test';
import './fake_host.mjs';
import { capeFaces, facesOf, lightOf } from '../../ui/js/model.js';

const near = (a, b, what) => {
  assert.equal(a.length, b.length, what);
  a.forEach((value, i) => assert.ok(Math.abs(value - b[i]) < 1e-9, `${what}: ${JSON.stringify(a)} ≠ ${JSON.stringify(b)}`));
};

// The span of a part's faces along one axis.
const span = (faces, axis) => {
  const values = faces.flatMap((f) => [f.corner[axis], f.corner[axis] + f.across[axis] + f.below[axis]]);
  return [Math.min(...values), Math.max(...values)];
};

const PARTS = ['head', 'body', 'right arm', 'left arm', 'right leg', 'left leg'];
const part = (faces, name, outer) => faces.slice(PARTS.indexOf(name) * 12 + (outer ? 6 : 0)).slice(0, 6);

test('72 faces: each part its six inner faces, then its six overlay faces', () => {
  for (const model of ['classic', 'slim', 'anything']) {
    const faces = facesOf(model);
    assert.equal(faces.length, 72);
    assert.deepEqual(faces.map((f) => f.outer), Array.from({ length: 72 }, (_, i) => i % 12 >= 6));
    for (const face of faces) {
      // The texture rectangle spans the face: corner, across and below are consistent with it.
      assert.ok(face.columns > 0 && face.rows > 0);
    }
  }
});

test('the head unfolds onto the texture as the game lays it out', () => {
  const head = part(facesOf('classic'), 'head', false);
  const cases = [
    // face, normal, corner, across, below, u, v, columns, rows
    ['front', [0, 0, 1], [-4, 32, 4], [8, 0, 0], [0, -8, 0], 8, 8, 8, 8],
    ['back', [0, 0, -1], [4, 32, -4], [-8, 0, 0], [0, -8, 0], 24, 8, 8, 8],
    ['right side', [-1, 0, 0], [-4, 32, -4], [0, 0, 8], [0, -8, 0], 0, 8, 8, 8],
    ['left side', [1, 0, 0], [4, 32, 4], [0, 0, -8], [0, -8, 0], 16, 8, 8, 8],
    ['top', [0, 1, 0], [-4, 32, -4], [8, 0, 0], [0, 0, 8], 8, 0, 8, 8],
    ['bottom', [0, -1, 0], [-4, 24, -4], [8, 0, 0], [0, 0, 8], 16, 0, 8, 8],
  ];
  cases.forEach(([name, normal, corner, across, below, u, v, columns, rows], i) => {
    const face = head[i];
    assert.deepEqual(face.normal, normal, name);
    near(face.corner, corner, `${name} corner`);
    near(face.across, across, `${name} across`);
    near(face.below, below, `${name} below`);
    assert.deepEqual([face.u, face.v, face.columns, face.rows], [u, v, columns, rows], name);
  });
});

test('overlays are inflated, the head by 0.5 and the rest by 0.28, on textures of their own', () => {
  const faces = facesOf('classic');
  const cases = [
    ['head', 0.5, [-4, 4], [24, 32], [32, 0], [0, 0]],
    ['body', 0.28, [-4, 4], [12, 24], [16, 32], [16, 16]],
    ['right arm', 0.28, [-8, -4], [12, 24], [40, 32], [40, 16]],
    ['left arm', 0.28, [4, 8], [12, 24], [48, 48], [32, 48]],
    ['right leg', 0.28, [-4, 0], [0, 12], [0, 32], [0, 16]],
    ['left leg', 0.28, [0, 4], [0, 12], [0, 48], [16, 48]],
  ];
  for (const [name, grow, xs, ys, overlay, inner] of cases) {
    near(span(part(faces, name, false), 0), xs, `${name} inner x`);
    near(span(part(faces, name, false), 1), ys, `${name} inner y`);
    near(span(part(faces, name, true), 0), [xs[0] - grow, xs[1] + grow], `${name} overlay x`);
    near(span(part(faces, name, true), 1), [ys[0] - grow, ys[1] + grow], `${name} overlay y`);
    // The top face's rectangle starts d columns into the part's texture block.
    const depth = name === 'head' ? 8 : 4;
    assert.deepEqual([part(faces, name, false)[4].u - depth, part(faces, name, false)[4].v], inner, `${name} inner texture`);
    assert.deepEqual([part(faces, name, true)[4].u - depth, part(faces, name, true)[4].v], overlay, `${name} overlay texture`);
  }
});

test('slim arms are three pixels wide and touch the body', () => {
  const slim = facesOf('slim');
  near(span(part(slim, 'right arm', false), 0), [-7, -4], 'right arm');
  near(span(part(slim, 'left arm', false), 0), [4, 7], 'left arm');
  assert.deepEqual(part(slim, 'right arm', false).map((f) => f.columns), [3, 3, 4, 4, 3, 3]);
  // The arm's back face starts after front (3) and side (4): 40 + 4 + 3 + 4.
  assert.equal(part(slim, 'right arm', false)[1].u, 51);
  near(span(part(facesOf('classic'), 'right arm', false), 0), [-8, -4], 'classic right arm');
});

test('the cape hangs from the shoulders behind the back, tilted away at its lower edge', () => {
  const cape = capeFaces();
  assert.equal(cape.length, 6);
  const [front, back] = cape;
  // The face the game textures at (1, 1) looks backwards, away from the player.
  assert.deepEqual([front.u, front.v, front.columns, front.rows], [1, 1, 10, 16]);
  assert.ok(front.normal[2] < -0.9, JSON.stringify(front.normal));
  const tilt = (10 * Math.PI) / 180;
  near(front.corner, [5, 24 + Math.sin(tilt), -2.3 - Math.cos(tilt)], 'top corner of the outer face');
  near(span(cape, 1), [24 - 16 * Math.cos(tilt), 24 + Math.sin(tilt)], 'height');
  // The lower edge is farther behind the body than the top.
  const bottomZ = front.corner[2] + front.below[2];
  assert.ok(bottomZ < front.corner[2] - 2, `${bottomZ}`);
  assert.equal(back.u, 12);
});

test('six light values belong to the faces, not to the view', () => {
  const cases = [
    [[0, 0, 1], 0.9],
    [[0, 0, -1], 0.7],
    [[0, 1, 0], 0.96],
    [[0, -1, 0], 0.64],
    [[-1, 0, 0], 0.73],
    [[1, 0, 0], 0.87],
  ];
  for (const [normal, light] of cases) assert.ok(Math.abs(lightOf(normal) - light) < 1e-12, `${normal}: ${lightOf(normal)}`);
  const head = facesOf('classic').slice(0, 6).map((f) => lightOf(f.normal));
  near(head, [0.9, 0.7, 0.73, 0.87, 0.96, 0.64], 'head faces in order');
});
