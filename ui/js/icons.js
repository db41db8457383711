// The line icons, drawn on a 24 × 24 grid; the stroke rules live in the base
// styles, so every icon follows the colour of its text.
import { raw } from './html.js';

const p = (d) => `<path d="${d}"/>`;
const r = (x, y, w, h, rx) => `<rect x="${x}" y="${y}" width="${w}" height="${h}" rx="${rx}"/>`;
const c = (cx, cy, radius) => `<circle cx="${cx}" cy="${cy}" r="${radius}"/>`;

const shapes = {
  home: p('M4 11 12 4l8 7v8a1 1 0 0 1-1 1h-4v-6H9v6H5a1 1 0 0 1-1-1z'),
  library: r(4, 4, 7, 7, 1.5) + r(13, 4, 7, 7, 1.5) + r(4, 13, 7, 7, 1.5) + r(13, 13, 7, 7, 1.5),
  captures: r(3, 5, 18, 14, 2) + c(8.5, 10, 1.5) + p('m4 17 5-4 3 2.5 4-4.5 5 5'),
  settings: p('M4 7h9M19 7h1M4 17h1M11 17h9') + c(16, 7, 2.5) + c(8, 17, 2.5),
  user: c(12, 8, 4) + p('M4.5 20c1-4 4-5.5 7.5-5.5s6.5 1.5 7.5 5.5'),
  play: '<path d="M8 5.5v13l10.5-6.5z" fill="currentColor"/>',
  download: p('M12 4v11m0 0 4.5-4.5M12 15l-4.5-4.5M5 20h14'),
  plus: p('M12 5v14M5 12h14'),
  folder: p('M3 7a2 2 0 0 1 2-2h4l2 2.5h8a2 2 0 0 1 2 2V17a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z'),
  repair: p('M4.5 12a7.5 7.5 0 0 1 13-5.1L20 9.5M20 4.5v5h-5M19.5 12a7.5 7.5 0 0 1-13 5.1L4 14.5M4 19.5v-5h5'),
  trash: p('M4 7h16M9 7V4.5h6V7M6 7l1 13h10l1-13M10 11v5M14 11v5'),
  left: p('m14.5 5-7 7 7 7'),
  right: p('m9.5 5 7 7-7 7'),
  minimize: p('M6 12h12'),
  maximize: r(6.5, 6.5, 11, 11, 1.5),
  close: p('m6.5 6.5 11 11m0-11-11 11'),
  search: c(11, 11, 6.5) + p('m16 16 4.5 4.5'),
  key: c(8, 15, 4.5) + p('M11.5 11.5 20 3M16 7l3 3'),
  flag: p('M5 21V4h13l-3 4.5 3 4.5H5'),
  box: p('m12 3 8 4.5v9L12 21l-8-4.5v-9zM4 7.5l8 4.5 8-4.5M12 12v9'),
  upload: p('M12 15V4m0 0 4.5 4.5M12 4 7.5 8.5M5 20h14'),
  copy: r(8.5, 8.5, 11, 11, 2) + p('M15.5 8.5v-2a2 2 0 0 0-2-2h-7a2 2 0 0 0-2 2v7a2 2 0 0 0 2 2h2'),
  creator: p('m4 20 1-4.5L16 4.5a2.1 2.1 0 0 1 3 0 2.1 2.1 0 0 1 0 3L8.5 19zM14 6.5l3.5 3.5'),
  skins: p('M8.5 4 3 7l2 4.5 2-1V20h10v-9.5l2 1L21 7l-5.5-3a3.5 3.5 0 0 1-7 0z'),
  donate: p('M12 20S4 15 4 9.3A4.3 4.3 0 0 1 12 7a4.3 4.3 0 0 1 8 2.3C20 15 12 20 12 20z'),
  check: p('m5 12.5 4.5 4.5L19 7.5'),
};

export const iconNames = Object.keys(shapes);

export const icon = (name) =>
  raw(`<svg class="icon" viewBox="0 0 24 24" aria-hidden="true">${Object.hasOwn(shapes, name) ? shapes[name] : ''}</svg>`);
