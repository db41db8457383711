// The animated backgrounds: one full-screen fragment program per effect, one
// canvas and WebGL 1 context per place. A running effect outlives redraws; a
// redraw only hands it new colours and motion, so it never starts over.

const FRAME = 1000 / 60;
const FRAME_BEHIND = 1000 / 24;
// Drawn smaller than shown and stretched by the page: the patterns are soft,
// and a software renderer keeps up.
const SCALE = 0.7;
const START_CLOCK = 40;
// A pause (a hidden window, a busy page) never makes the animation jump.
const LONGEST_STEP = 100;

export const effectNames = ['aurora', 'waves', 'smoke', 'grid', 'rain', 'mesh', 'rays', 'snow', 'embers', 'bokeh', 'blocks'];

const VERTEX = `
attribute vec2 point;
void main() { gl_Position = vec4(point, 0.0, 1.0); }`;

// GLSL's own smoothstep may not be redefined and is undefined for a falling
// edge (e0 > e1), which several programs rely on: ease is the same curve,
// defined both ways.
const COMMON = `
precision highp float;
uniform vec2 size;
uniform float time;
uniform float zoom;
uniform float power;
uniform vec3 first;
uniform vec3 second;
uniform vec3 third;

float ease(float a, float b, float x) {
  float t = clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
vec2 ease(vec2 a, vec2 b, vec2 x) {
  vec2 t = clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
float hash(vec2 p) {
  p = fract(p * vec2(123.34, 456.21));
  p += dot(p, p + 45.32);
  return fract(p.x * p.y);
}
float noise(vec2 p) {
  vec2 cell = floor(p);
  vec2 f = fract(p);
  f = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
  return mix(mix(hash(cell), hash(cell + vec2(1.0, 0.0)), f.x),
             mix(hash(cell + vec2(0.0, 1.0)), hash(cell + vec2(1.0, 1.0)), f.x), f.y);
}
float layers(vec2 p) {
  float sum = 0.0;
  float part = 0.5;
  for (int i = 0; i < 5; i++) {
    sum += noise(p) * part;
    p = vec2(1.6 * p.x - 1.2 * p.y + 3.1, 1.2 * p.x + 1.6 * p.y + 3.1);
    part *= 0.5;
  }
  return sum;
}
vec2 spot(vec2 cell) { return vec2(hash(cell), hash(cell + 17.3)); }
`;

const MAIN = `
void main() {
  vec2 uv = gl_FragCoord.xy / size;
  vec2 at = (uv - 0.5) * vec2(size.x / size.y, 1.0) * 2.0 / zoom;
  vec3 colour = paint(uv, at);
  colour += (hash(gl_FragCoord.xy) - 0.5) / 128.0;
  gl_FragColor = vec4(colour, 1.0);
}`;

// Each body computes the colour of one fragment from uv (0 to 1, y upwards)
// and at (centred, aspect-corrected, scaled by the size of the pattern).
const bodies = {
  aurora: `
    vec3 colour = mix(second * 0.55, second * 0.2, uv.y);
    for (int i = 0; i < 3; i++) {
      float n = float(i);
      float curve = layers(vec2(at.x * 0.9 + n * 5.7 + time * 0.05, time * 0.07 + n * 2.0));
      float height = uv.y - 0.02 - 0.16 * n - curve * 0.42;
      float curtain = ease(0.0, 0.05, height) * exp(-height * (4.6 - 0.7 * n));
      float rays = 0.45 + 0.55 * noise(vec2(at.x * 8.0 + curve * 9.0, time * 0.25 + 4.0 * n));
      colour += mix(first, third, clamp(height * 2.2 + 0.25 * n, 0.0, 1.0)) * curtain * rays * power;
    }
    return colour;`,
  waves: `
    vec3 colour = mix(second, second * 0.6, uv.y);
    for (int i = 0; i < 5; i++) {
      float n = float(i);
      float crest = 0.8 - 0.16 * n + 0.05 * sin(at.x * (1.7 + 0.4 * n) + time * (0.3 + 0.07 * n) + 1.9 * n)
                  + 0.035 * sin(at.x * (3.9 - 0.3 * n) - 0.22 * time + 4.1 * n);
      float depth = crest - uv.y;
      vec3 tint = mix(mix(first, third, n / 4.0), second, 0.5 - 0.06 * n) + first * 0.35 * exp(-max(depth, 0.0) * 26.0);
      colour = mix(colour, tint, ease(0.0, 0.004, depth) * min(power, 1.0) * 0.75);
    }
    return colour * (0.6 + 0.4 * power);`,
  smoke: `
    vec2 p = at * 1.7;
    vec2 drift = vec2(layers(p + time * 0.05), layers(p + vec2(5.2, 1.3) - time * 0.04));
    float cloud = layers(p + drift * 2.4 + vec2(-time * 0.03, time * 0.02));
    vec3 colour = mix(second * 0.7, first, ease(0.25, 0.8, cloud) * power);
    return mix(colour, third, ease(0.35, 0.85, drift.x * cloud * 1.6) * 0.7 * power);`,
  grid: `
    float depth = 0.56 - uv.y;
    vec3 colour = mix(second, third * 0.5, exp(-abs(depth) * 7.0) * power) + first * 0.5 * exp(-abs(depth) * 26.0) * power;
    if (depth > 0.0) {
      vec2 p = vec2(at.x * 0.55 / depth, 0.34 / (depth * zoom) + time * 0.5);
      vec2 edge = abs(fract(p) - 0.5);
      vec2 width = vec2(0.012, 0.02) / depth * 0.22 + 0.008;
      vec2 line = ease(0.5 - width * 1.8, vec2(0.5), edge);
      colour += first * max(line.x, line.y) * ease(0.0, 0.16, depth) * power;
    }
    return colour;`,
  rain: `
    vec3 colour = mix(second * 0.5, mix(second, third, 0.35), uv.y) + first * 0.08 * layers(at * 1.5 + vec2(time * 0.05, 0.0));
    for (int i = 1; i <= 4; i++) {
      float n = float(i);
      vec2 p = vec2((at.x + at.y * 0.12) * 22.0 * n, at.y * 0.9 + time * (1.5 - 0.18 * n));
      float column = floor(p.x);
      p.y = p.y * (0.8 + 0.5 * hash(vec2(column, n))) + hash(vec2(column, 7.0 * n)) * 20.0;
      float seed = hash(vec2(column, floor(p.y) + 31.0 * n));
      float tail = ease(0.55, 0.0, fract(p.y)) * ease(0.0, 0.03, fract(p.y));
      float lane = ease(0.16, 0.0, abs(fract(p.x) - 0.5));
      colour += first * lane * tail * step(0.55, seed) * 0.75 / n * power;
    }
    return colour;`,
  mesh: `
    float flow = time * 0.18;
    vec2 p = at + 0.35 * vec2(sin(at.y * 2.1 + flow * 1.3), cos(at.x * 1.7 - flow));
    vec2 a = p - vec2(sin(flow) * 0.8, cos(flow * 0.8) * 0.4);
    vec2 b = p - vec2(cos(flow * 0.7 + 2.0) * 0.9, sin(flow * 1.1) * 0.5);
    vec2 c = p - vec2(sin(flow * 0.6 + 4.0), sin(flow * 0.9 + 1.0) * 0.6);
    float amount = min(power, 1.0);
    vec3 colour = mix(second, first, exp(-2.2 * dot(a, a)) * amount);
    colour = mix(colour, third, exp(-2.0 * dot(b, b)) * amount);
    colour = mix(colour, mix(first, third, 0.5) * 1.15, exp(-2.6 * dot(c, c)) * 0.7 * amount);
    return colour * (0.75 + 0.25 * power);`,
  rays: `
    vec2 p = at - vec2(-0.5, 1.4 / zoom);
    float angle = atan(p.x, -p.y) / zoom;
    float beam = layers(vec2(angle * 5.0, time * 0.12)) * layers(vec2(angle * 11.0 - time * 0.07, 4.0));
    float fall = exp(-length(p) * 0.6);
    return mix(second * 0.6, second, uv.y)
         + mix(first, third, clamp(length(p) * 0.5, 0.0, 1.0)) * ease(0.08, 0.5, beam) * fall * 2.2 * power
         + first * 0.25 * fall * fall * power;`,
  snow: `
    vec3 colour = mix(second * 0.7, mix(second, third, 0.45), uv.y);
    for (int i = 1; i <= 6; i++) {
      float n = float(i);
      float count = 3.0 + 2.2 * n;
      vec2 p = at * count + vec2(sin(time * 0.35 + n) * 0.5, time * (0.75 + 0.1 * n));
      vec2 seed = spot(floor(p) + 13.0 * n);
      vec2 flake = fract(p) - 0.5 - (seed - 0.5) * 0.6;
      float radius = 0.05 + 0.09 * seed.x;
      colour += first * ease(radius, radius * 0.25, length(flake)) * (0.35 + 0.65 * seed.y) * 1.3 / sqrt(n) * power;
    }
    return colour;`,
  embers: `
    float heat = layers(vec2(at.x * 1.8, at.y * 1.4 - time * 0.22));
    vec3 colour = mix(second, third, clamp(pow(1.0 - uv.y, 2.5) * heat * 1.5 * power, 0.0, 1.0));
    for (int i = 1; i <= 5; i++) {
      float n = float(i);
      vec2 p = at * (2.6 + 1.5 * n);
      p = p + vec2(0.35 * sin(p.y * 1.3 + time * 0.5 + n), -time * (0.35 + 0.12 * n));
      vec2 seed = spot(floor(p) + 9.0 * n);
      vec2 point = fract(p) - 0.5 - (seed - 0.5) * 0.7;
      float glow = 0.004 / (dot(point, point) + 0.002) * step(0.5, seed.x) * ease(0.5, 0.1, length(point));
      float flicker = 0.6 + 0.4 * sin(time * (2.0 + 4.0 * seed.y) + 40.0 * seed.x);
      colour += mix(first, third, 0.6 * seed.y) * glow * flicker * (1.1 - 0.8 * uv.y) / sqrt(n) * power;
    }
    return colour;`,
  bokeh: `
    vec3 colour = mix(second * 0.75, second, uv.y);
    for (int i = 1; i <= 4; i++) {
      float n = float(i);
      vec2 p = at * (0.9 + 0.75 * n) + vec2(time * 0.03 * (3.0 - n), time * 0.035 * n);
      vec2 seed = spot(floor(p) + 21.0 * n);
      vec2 point = fract(p) - 0.5 - (seed - 0.5) * 0.35;
      float radius = 0.13 + 0.17 * seed.x;
      float away = length(point);
      float disc = ease(radius, radius * 0.82, away) * (0.55 + 0.45 * ease(radius * 0.5, radius, away));
      float breathe = 0.5 + 0.5 * sin(time * 0.5 + 20.0 * seed.y);
      colour += mix(first, third, seed.y) * disc * (0.12 + 0.2 * breathe) * power;
    }
    return colour;`,
  blocks: `
    vec2 p = at * 9.0;
    vec2 cell = floor(p);
    vec2 inside = fract(p);
    float field = layers(cell * 0.16 + vec2(time * 0.07, -time * 0.05));
    float twinkle = 0.5 + 0.5 * sin(time * 0.8 + hash(cell) * 40.0);
    float level = ease(0.3, 0.75, field) * power + (hash(cell) - 0.5) * 0.14 + twinkle * 0.07 * power;
    vec3 colour = mix(second, mix(first, third, hash(cell + 5.0) * 0.8), clamp(level, 0.0, 1.0) * 0.8);
    float light = step(0.94, inside.y) + step(inside.x, 0.06);
    float dark = step(inside.y, 0.06) + step(0.94, inside.x);
    return colour * (1.0 + 0.16 * min(light, 1.0) - 0.2 * min(dark, 1.0));`,
};

export const fragmentSource = (name) => `${COMMON}\nvec3 paint(vec2 uv, vec2 at) {${bodies[name]}\n}\n${MAIN}`;

const running = new Map();

// The running effect of a place, for the page's own measurements and tests.
export const runningEffect = (place) => running.get(place) ?? null;

// The red, green and blue bytes of a colour text "#rrggbb".
export const bytesOf = (color) => [1, 3, 5].map((at) => parseInt(color.slice(at, at + 2), 16));

const rgb = (color) => bytesOf(color).map((byte) => byte / 255);

function shader(gl, type, source) {
  const made = gl.createShader(type);
  gl.shaderSource(made, source);
  gl.compileShader(made);
  return made;
}

// Compiling and linking are not checked: a program that fails draws nothing.
function build(gl, name) {
  const program = gl.createProgram();
  gl.attachShader(program, shader(gl, gl.VERTEX_SHADER, VERTEX));
  gl.attachShader(program, shader(gl, gl.FRAGMENT_SHADER, fragmentSource(name)));
  gl.linkProgram(program);
  gl.useProgram(program);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
  const point = gl.getAttribLocation(program, 'point');
  gl.enableVertexAttribArray(point);
  gl.vertexAttribPointer(point, 2, gl.FLOAT, false, 0, 0);
  const where = (uniform) => gl.getUniformLocation(program, uniform);
  const uniforms = Object.fromEntries(
    ['size', 'time', 'zoom', 'power', 'first', 'second', 'third'].map((uniform) => [uniform, where(uniform)]),
  );
  return { program, uniforms };
}

function draw(effect) {
  const { canvas, gl, uniforms } = effect;
  const width = Math.ceil(canvas.clientWidth * SCALE);
  const height = Math.ceil(canvas.clientHeight * SCALE);
  if (width === 0 || height === 0) return;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    gl.viewport(0, 0, width, height);
  }
  gl.uniform2f(uniforms.size, width, height);
  gl.uniform1f(uniforms.time, effect.clock);
  gl.uniform1f(uniforms.zoom, effect.zoom);
  gl.uniform1f(uniforms.power, effect.power);
  gl.uniform3fv(uniforms.first, effect.colors[0]);
  gl.uniform3fv(uniforms.second, effect.colors[1]);
  gl.uniform3fv(uniforms.third, effect.colors[2]);
  gl.drawArrays(gl.TRIANGLES, 0, 3);
}

function tick(effect, stamp) {
  effect.frame = requestAnimationFrame((next) => tick(effect, next));
  const elapsed = stamp - effect.last;
  const wait = document.hasFocus() ? FRAME : FRAME_BEHIND;
  if (!effect.dirty && (effect.speed === 0 || elapsed < wait - 2)) return;
  effect.clock += (Math.min(elapsed, LONGEST_STEP) / 1000) * effect.speed;
  effect.last = stamp;
  effect.dirty = false;
  draw(effect);
}

function create(name) {
  const canvas = document.createElement('canvas');
  const gl = canvas.getContext('webgl', { antialias: false, powerPreference: 'low-power' });
  if (!gl) return null;
  const effect = { name, canvas, gl, ...build(gl, name), clock: START_CLOCK, last: 0, frame: 0, dirty: true };
  effect.frame = requestAnimationFrame((stamp) => tick(effect, stamp));
  return effect;
}

export function startEffect(place, parent, name, { colors, motion, still }) {
  let effect = running.get(place);
  if (effect?.name !== name) {
    stopEffect(place);
    effect = create(name);
    if (!effect) return;
    running.set(place, effect);
  }
  // A redrawn place gets the same canvas, so the animation goes on.
  if (effect.canvas.parentNode !== parent) parent.append(effect.canvas);
  effect.colors = colors.map(rgb);
  effect.speed = still ? 0 : motion.speed / 100;
  effect.zoom = motion.size / 100;
  effect.power = motion.strength / 100;
  effect.dirty = true;
}

export function stopEffect(place) {
  const effect = running.get(place);
  if (!effect) return;
  cancelAnimationFrame(effect.frame);
  effect.canvas.remove();
  effect.gl.getExtension('WEBGL_lose_context')?.loseContext();
  running.delete(place);
}

window.addEventListener('resize', () => {
  for (const effect of running.values()) effect.dirty = true;
});
