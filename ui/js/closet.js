// The skins page's data and actions: the worn skin, the saved skins and the
// game's two default skins with their pictures prepared once, the account's
// capes, and the one 3D view that every redraw moves into the new markup.
import { api } from './api.js';
import { confirm, toast } from './dialogs.js';
import { t } from './i18n.js';
import { facesOf, Stage } from './model.js';
import { redraw } from './redraw.js';
import { state } from './state.js';

const SIZE = 64;
const GRID = 8;
const TEXTURE_HOST = 'https://textures.minecraft.net/texture/';

const CLASSICS = [
  { id: 'steve', name: 'Steve', model: 'classic', texture: '31f477eb1a7beee631c2ca64d06f8f68fa93a3386d04452ab27f43acdf1b60cb' },
  { id: 'alex', name: 'Alex', model: 'slim', texture: '46acd06e8483b176e8ea39fc12fe105eb3a2a4970f5100057e9d84d4b60bdfa7' },
];

// A 64×32 skin has no left arm and leg of its own: each is the right one
// mirrored. Rows: source x, y, shift, width, height; the copy lands at
// x + shift, y + 32.
const OLD_LIMBS = [
  [4, 16, 16, 4, 4], [8, 16, 16, 4, 4], [0, 20, 24, 4, 12], [4, 20, 16, 4, 12], [8, 20, 8, 4, 12], [12, 20, 16, 4, 12],
  [44, 16, -8, 4, 4], [48, 16, -8, 4, 4], [40, 20, 0, 4, 12], [44, 20, -8, 4, 12], [48, 20, -16, 4, 12], [52, 20, -8, 4, 12],
];

let stage = null;
// Keyed by model and address; never shrinks.
const pictures = new Map();

async function load(address) {
  const image = new Image();
  image.src = address;
  await image.decode();
  return image;
}

function canvasOf(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  context.imageSmoothingEnabled = false;
  return { canvas, context };
}

export async function unpack(address) {
  const image = await load(address);
  const { canvas, context } = canvasOf(SIZE, SIZE);
  context.drawImage(image, 0, 0);
  if (image.naturalHeight === SIZE) return canvas;
  for (const [x, y, shift, width, height] of OLD_LIMBS) {
    context.save();
    context.translate(x + shift + width, y + 32);
    context.scale(-1, 1);
    context.drawImage(image, x, y, width, height, 0, 0, width, height);
    context.restore();
  }
  return canvas;
}

// The front of the player on a 16 × 32 grid of skin pixels, eight times
// larger; overlay faces land on their base faces.
export function thumbnail(skin, model) {
  const { canvas, context } = canvasOf(16 * GRID, 32 * GRID);
  context.scale(GRID, GRID);
  for (const face of facesOf(model)) {
    if (face.normal[2] <= 0) continue;
    const x = Math.round(face.corner[0] + 8);
    const y = Math.round(32 - face.corner[1]);
    context.drawImage(skin, face.u, face.v, face.columns, face.rows, x, y, face.columns, face.rows);
  }
  return canvas.toDataURL('image/png');
}

async function picture(address, model) {
  const key = `${model} ${address}`;
  if (!pictures.has(key)) {
    const canvas = await unpack(address);
    pictures.set(key, { canvas, thumb: thumbnail(canvas, model) });
  }
  return pictures.get(key);
}

const withPicture = async (entry) => ({ ...entry, ...(await picture(entry.image, entry.model)) });

export const allSkins = (s = state) => [...(s.skins.current ? [s.skins.current] : []), ...s.skins.list, ...s.skins.classics];

export function chosenSkin(s = state) {
  return allSkins(s).find((skin) => skin.id === s.skins.selected) ?? s.skins.current ?? s.skins.classics[0] ?? null;
}

async function loadClassics() {
  if (state.skins.classics.length > 0) return;
  const images = await Promise.all(CLASSICS.map(({ texture }) => api.texture(TEXTURE_HOST + texture)));
  state.skins.classics = await Promise.all(
    CLASSICS.map(({ texture, ...classic }, i) => withPicture({ ...classic, image: images[i], fixed: true })),
  );
}

async function loadSaved() {
  state.skins.list = await Promise.all((await api.savedSkins()).map(withPicture));
}

// An answer for an account that is no longer the active one is dropped, so
// another account's capes are never shown.
async function loadWardrobe(work) {
  const account = state.accounts.active;
  const value = await work();
  const capes = await Promise.all(value.capes.map(async (cape) => ({ ...cape, image: await api.texture(cape.url) })));
  const worn = capes.find((cape) => cape.active);
  const capeImage = worn ? await load(worn.image) : null;
  let current = null;
  if (value.skin) {
    const image = await api.texture(value.skin.url);
    current = await withPicture({ id: 'current', name: t('currentSkin'), image, model: value.skin.model });
  }
  if (state.accounts.active !== account) return;
  state.wardrobe = { id: account, capes, failure: null };
  Object.assign(state.skins, { cape: capeImage, current });
}

// A wardrobe that cannot be read shows why in place of the capes (the
// failure is also passed on to be shown as a toast); the next load asks again.
export async function loadCloset() {
  if (state.wardrobe.id !== state.accounts.active || state.wardrobe.failure) {
    state.wardrobe = { id: null, capes: null, failure: null };
    Object.assign(state.skins, { current: null, cape: null });
  }
  await loadSaved();
  redraw();
  const classics = loadClassics().then(redraw);
  // The default skins may fail on their own; the wardrobe still loads first.
  classics.catch(() => {});
  const account = state.accounts.active;
  if (account) {
    try {
      await loadWardrobe(api.wardrobe);
    } catch (error) {
      if (state.accounts.active === account) state.wardrobe = { id: account, capes: null, failure: error };
      throw error;
    } finally {
      redraw();
    }
  }
  await classics;
}

async function wear(work) {
  state.skins.busy = true;
  redraw();
  try {
    await loadWardrobe(work);
    toast(t('skinSaved'));
  } finally {
    state.skins.busy = false;
    redraw();
  }
}

export function mountSkin() {
  const place = document.getElementById('skin-stage');
  if (!place) return;
  stage ??= new Stage();
  const skin = chosenSkin();
  if (!stage.gl) {
    // No WebGL2 here: the shelf's still picture stands in for the 3D view.
    place.replaceChildren();
    if (skin) place.append(Object.assign(new Image(), { src: skin.thumb, alt: '', className: 'still' }));
    return;
  }
  if (place.firstChild !== stage.canvas || place.childNodes.length !== 1) place.replaceChildren(stage.canvas);
  stage.show({ model: skin?.model ?? 'classic', skin: skin?.canvas ?? null, cape: state.skins.cape });
}

// The one 3D view, for the page's own tests and measurements.
export const closetStage = () => stage;

export const closetActions = {
  'select-skin': ({ id }) => {
    state.skins.selected = id;
    redraw();
  },
  'upload-skin': async () => {
    const picked = await api.pickSkin();
    if (!picked) return;
    state.skins.selected = await api.saveSkin({ id: null, name: picked.name, model: picked.model, image: picked.image });
    await loadSaved();
    redraw();
  },
  'wear-skin': async () => {
    const { model, image } = chosenSkin();
    state.skins.selected = 'current';
    await wear(() => api.wearSkin(model, image));
  },
  'delete-skin': async () => {
    const skin = chosenSkin();
    const answer = await confirm({ title: t('deleteSkin'), text: t('deleteSkinText'), action: t('delete') });
    if (!answer) return;
    await api.deleteSkin(skin.id);
    state.skins.selected = 'current';
    await loadSaved();
    redraw();
  },
  'skin-model': async ({ kind }) => {
    const skin = chosenSkin();
    if (skin.id === 'current') {
      await wear(() => api.changeSkinModel(kind));
      return;
    }
    await api.saveSkin({ id: skin.id, name: skin.name, model: kind, image: skin.image });
    await loadSaved();
    redraw();
  },
  'reload-skin': () => loadCloset(),
  cape: ({ id }) => wear(() => api.chooseCape(id ? id : null)),
};
