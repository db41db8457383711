// The player's shape, the way the game unfolds a 64×64 skin onto it, and a
// small 3D view of a skin and cape that turns with a drag and comes nearer
// with the wheel. Units are skin pixels: the player stands on y = 0, faces +z,
// and its right side is at −x.

const CENTER = [0, 16, 0];
const FOCAL = 1 / Math.tan((15 * Math.PI) / 180);
const CLOSEST = 34;
const FARTHEST = 110;
const WHEEL_STEP = 5;
const TURN_PER_PIXEL = 0.01;
const STEEPEST = 1.5;
const TEXTURES = { skin: [64, 64], cape: [64, 32] };
const CAPE_TILT = (10 * Math.PI) / 180;
const SUN = [0.35, 0.8, 0.5];
const FLOATS_PER_VERTEX = 6;

const add = (a, b) => a.map((value, i) => value + b[i]);
const scale = (a, factor) => a.map((value) => value * factor);

// The six faces of a box whose lowest corner is `from`, inflated by `grow`;
// the texture rectangles keep the uninflated sizes.
function unfold(outer, from, [w, h, d], [u, v], grow) {
  const [x0, y0, z0] = from.map((value) => value - grow);
  const [x1, y1, z1] = from.map((value, i) => value + [w, h, d][i] + grow);
  const [width, height, depth] = [x1 - x0, y1 - y0, z1 - z0];
  const down = [0, -height, 0];
  const face = (normal, corner, across, below, fu, fv, columns, rows) => ({
    outer, normal, corner, across, below, u: fu, v: fv, columns, rows,
  });
  return [
    face([0, 0, 1], [x0, y1, z1], [width, 0, 0], down, u + d, v + d, w, h),
    face([0, 0, -1], [x1, y1, z0], [-width, 0, 0], down, u + d + w + d, v + d, w, h),
    face([-1, 0, 0], [x0, y1, z0], [0, 0, depth], down, u, v + d, d, h),
    face([1, 0, 0], [x1, y1, z1], [0, 0, -depth], down, u + d + w, v + d, d, h),
    face([0, 1, 0], [x0, y1, z0], [width, 0, 0], [0, 0, depth], u + d, v, w, d),
    face([0, -1, 0], [x0, y0, z0], [width, 0, 0], [0, 0, depth], u + d + w, v, w, d),
  ];
}

export function facesOf(model) {
  const arm = model === 'slim' ? 3 : 4;
  const parts = [
    [[-4, 24, -4], [8, 8, 8], [0, 0], [32, 0], 0.5],
    [[-4, 12, -2], [8, 12, 4], [16, 16], [16, 32], 0.28],
    [[-4 - arm, 12, -2], [arm, 12, 4], [40, 16], [40, 32], 0.28],
    [[4, 12, -2], [arm, 12, 4], [32, 48], [48, 48], 0.28],
    [[-4, 0, -2], [4, 12, 4], [0, 16], [0, 32], 0.28],
    [[0, 0, -2], [4, 12, 4], [16, 48], [0, 48], 0.28],
  ];
  return parts.flatMap(([from, size, inner, overlay, grow]) => [
    ...unfold(false, from, size, inner, 0),
    ...unfold(true, from, size, overlay, grow),
  ]);
}

// Half a turn about the vertical axis and a tilt: the cape hangs behind the
// back with its lower edge swinging away from the body.
const turnCape = ([x, y, z]) => [
  -x,
  Math.cos(CAPE_TILT) * y + Math.sin(CAPE_TILT) * z,
  Math.sin(CAPE_TILT) * y - Math.cos(CAPE_TILT) * z,
];

export const capeFaces = () =>
  unfold(false, [-5, -16, 0], [10, 16, 1], [0, 0], 0).map((face) => ({
    ...face,
    normal: turnCape(face.normal),
    corner: add(turnCape(face.corner), [0, 24, -2.3]),
    across: turnCape(face.across),
    below: turnCape(face.below),
  }));

// The light belongs to the model, not to the view.
export const lightOf = (normal) => 0.8 + 0.2 * (normal[0] * SUN[0] + normal[1] * SUN[1] + normal[2] * SUN[2]);

const VERTEX = `#version 300 es
in vec3 position;
in vec2 pixel;
in float light;
uniform vec4 turn;
uniform float away;
uniform float aspect;
out vec2 spot;
out float shade;
void main() {
  vec3 p = position - vec3(${CENTER.map((n) => n.toFixed(1)).join(', ')});
  p = vec3(turn.x * p.x + turn.y * p.z, p.y, turn.x * p.z - turn.y * p.x);
  p = vec3(p.x, turn.z * p.y - turn.w * p.z, turn.w * p.y + turn.z * p.z - away);
  gl_Position = vec4(p.x * ${FOCAL} / aspect, p.y * ${FOCAL}, (p.z * 301.0 + 600.0) / -299.0, -p.z);
  spot = pixel;
  shade = light;
}`;

const FRAGMENT = `#version 300 es
precision highp float;
in vec2 spot;
in float shade;
uniform sampler2D picture;
uniform vec2 size;
uniform bool solid;
out vec4 colour;
void main() {
  vec4 texel = texture(picture, spot / size);
  if (!solid && texel.a < 0.1) discard;
  colour = vec4(texel.rgb * shade, 1.0);
}`;

// Two triangles a face: (0, 0), (1, 0), (0, 1) and (0, 1), (1, 0), (1, 1).
const CORNERS = [[0, 0], [1, 0], [0, 1], [0, 1], [1, 0], [1, 1]];

function vertices(faces) {
  const data = new Float32Array(faces.length * CORNERS.length * FLOATS_PER_VERTEX);
  let at = 0;
  for (const face of faces) {
    const light = lightOf(face.normal);
    for (const [a, b] of CORNERS) {
      const point = add(add(face.corner, scale(face.across, a)), scale(face.below, b));
      data.set([...point, face.u + a * face.columns, face.v + b * face.rows, light], at);
      at += FLOATS_PER_VERTEX;
    }
  }
  return data;
}

export class Stage {
  canvas = document.createElement('canvas');
  look = { model: 'classic', skin: null, cape: null };
  #yaw = -0.5;
  #pitch = 0.12;
  #distance = 74;
  #requested = false;

  constructor() {
    // Without WebGL2 the stage has no context; its owner shows a still picture.
    this.gl = this.canvas.getContext('webgl2', { antialias: true });
    if (!this.gl) return;
    const { gl } = this;
    this.program = gl.createProgram();
    for (const [type, source] of [[gl.VERTEX_SHADER, VERTEX], [gl.FRAGMENT_SHADER, FRAGMENT]]) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      gl.attachShader(this.program, shader);
    }
    gl.linkProgram(this.program);
    gl.useProgram(this.program);
    gl.enable(gl.DEPTH_TEST);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    const stride = FLOATS_PER_VERTEX * 4;
    for (const [name, count, offset] of [['position', 3, 0], ['pixel', 2, 12], ['light', 1, 20]]) {
      const where = gl.getAttribLocation(this.program, name);
      gl.enableVertexAttribArray(where);
      gl.vertexAttribPointer(where, count, gl.FLOAT, false, stride, offset);
    }
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    const where = (name) => gl.getUniformLocation(this.program, name);
    this.uniforms = Object.fromEntries(['turn', 'away', 'aspect', 'size', 'solid'].map((name) => [name, where(name)]));

    new ResizeObserver(() => this.draw()).observe(this.canvas);
    this.canvas.addEventListener('wheel', (event) => this.#zoom(event), { passive: false });
    this.canvas.addEventListener('pointerdown', (event) => this.#follow(event));
  }

  show({ model, skin, cape }) {
    this.look = { model, skin, cape };
    this.draw();
  }

  draw() {
    if (this.#requested || !this.gl) return;
    this.#requested = true;
    requestAnimationFrame(() => {
      this.#requested = false;
      if (this.canvas.isConnected) this.#paint();
    });
  }

  #zoom(event) {
    event.preventDefault();
    this.#distance = Math.min(FARTHEST, Math.max(CLOSEST, this.#distance + Math.sign(event.deltaY) * WHEEL_STEP));
    this.draw();
  }

  #follow(pressed) {
    let last = [pressed.clientX, pressed.clientY];
    const move = (event) => {
      this.#yaw += TURN_PER_PIXEL * (event.clientX - last[0]);
      this.#pitch = Math.min(STEEPEST, Math.max(-STEEPEST, this.#pitch + TURN_PER_PIXEL * (event.clientY - last[1])));
      last = [event.clientX, event.clientY];
      this.draw();
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', () => window.removeEventListener('pointermove', move), { once: true });
  }

  // The view's figures, for tests and measurements.
  get view() {
    return { yaw: this.#yaw, pitch: this.#pitch, distance: this.#distance };
  }

  #paint() {
    const { canvas, gl, uniforms, look } = this;
    const width = Math.round(canvas.clientWidth * devicePixelRatio);
    const height = Math.round(canvas.clientHeight * devicePixelRatio);
    if (width === 0 || height === 0) return;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    gl.viewport(0, 0, width, height);
    gl.clearColor(0, 0, 0, 0);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    if (!look.skin) return;
    const yaw = this.#yaw;
    const pitch = this.#pitch;
    gl.uniform4f(uniforms.turn, Math.cos(yaw), Math.sin(yaw), Math.cos(pitch), Math.sin(pitch));
    gl.uniform1f(uniforms.away, this.#distance);
    gl.uniform1f(uniforms.aspect, width / height);
    const faces = facesOf(look.model);
    this.#faces(faces.filter((face) => !face.outer), look.skin, TEXTURES.skin, true);
    this.#faces(faces.filter((face) => face.outer), look.skin, TEXTURES.skin, false);
    if (look.cape) this.#faces(capeFaces(), look.cape, TEXTURES.cape, false);
  }

  #faces(faces, picture, [columns, rows], solid) {
    const { gl, uniforms } = this;
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, picture);
    gl.bufferData(gl.ARRAY_BUFFER, vertices(faces), gl.STREAM_DRAW);
    gl.uniform2f(uniforms.size, columns, rows);
    gl.uniform1i(uniforms.solid, solid ? 1 : 0);
    gl.drawArrays(gl.TRIANGLES, 0, faces.length * CORNERS.length);
  }
}
