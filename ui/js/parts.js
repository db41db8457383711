// Fragments several views share. Each is a function of its arguments and of
// the state that answers escaped markup; none has effects.
import { themeUrl } from './api.js';
import { cssUrl, html } from './html.js';
import { ago, bytes, dateTime, gigabytes, isolate, sentence, t } from './i18n.js';
import { icon } from './icons.js';
import { state } from './state.js';
import { frameOf } from './theme.js';

export const loaders = { vanilla: 'Vanilla', fabric: 'Fabric', forge: 'Forge', neoforge: 'NeoForge', quilt: 'Quilt' };

const MEMORY_STEP = 512;

export const loaderName = (instance) => loaders[instance.loader?.kind] ?? loaders.vanilla;

const initial = (name) => String(name ?? '').charAt(0).toUpperCase();

const firstPicture = (instance, slots) => {
  for (const slot of slots) {
    const address = themeUrl(instance, slot);
    if (address) return address;
  }
  return null;
};

export function tile(instance, size = 54) {
  const picture = firstPicture(instance, ['icon', 'logo', 'banner']);
  return html`<span class="tile" style="--size:${size}px" aria-hidden="true">${
    picture ? html`<img src="${picture}" alt="" loading="lazy" decoding="async">` : initial(instance.name)
  }</span>`;
}

export function art(instance) {
  const banner = themeUrl(instance, 'banner');
  if (banner) {
    const { x, y } = frameOf(instance.theme.banner?.frame);
    return html`<div class="card-art" style="--at:${x}% ${y}%"><img src="${banner}" alt="" loading="lazy" decoding="async"></div>`;
  }
  if (themeUrl(instance, 'icon')) return html`<div class="card-art">${tile(instance, 84)}</div>`;
  return html`<div class="card-art"><span class="initial">${initial(instance.name)}</span></div>`;
}

export const played = (instance) =>
  instance.lastPlayed ? t('played', { when: ago(instance.lastPlayed) }) : t('neverPlayed');

// Versions and names from outside are isolated from the page's words around them.
export const summary = (instance) =>
  html`${loaderName(instance)} ${isolate(instance.minecraft)}${instance.remote && html` · ${sentence('by', { name: instance.remote.creator })}`}`;

// Skin pictures come from the game's texture host or are pictures the
// program made itself; any other address is never put into a style.
const skinAddress = (address) =>
  typeof address === 'string' &&
  (address.startsWith('https://textures.minecraft.net/') || address.startsWith('data:image/png;base64,'));

// Skin pictures that did not load, offline or from an address that fails.
const unloaded = new Set();

// The head of the account's skin, cut from the picture by the face's
// background; a hidden copy of the picture tells, by failing, that the head
// cannot be drawn, and the face then shows the initial as for no skin.
export function face(account, size = 40) {
  if (!account) return html`<span class="face face-empty" style="--size:${size}px">${icon('user')}</span>`;
  const address = skinAddress(account.skin) ? encodeURI(account.skin) : null;
  if (!address || unloaded.has(address)) {
    return html`<span class="face face-empty" style="--size:${size}px">${initial(account.name)}</span>`;
  }
  return html`<span class="face" style="--size:${size}px;--skin:${cssUrl(address)}" data-initial="${initial(account.name)}"><img class="face-picture" src="${address}" alt="" hidden></span>`;
}

// The page's listener for pictures that fail (the page's policy allows no
// handler in the markup): a face's picture turns the face, and every face
// drawn with that picture from now on, into the initial.
export function pictureFailed(event) {
  const picture = event.target;
  if (!(picture instanceof HTMLImageElement) || !picture.classList.contains('face-picture')) return;
  unloaded.add(picture.getAttribute('src'));
  const box = picture.parentElement;
  box.classList.add('face-empty');
  box.style.removeProperty('--skin');
  box.textContent = box.dataset.initial ?? '';
}

export const jobRatio = (job) => (job.total > 0 ? job.done / job.total : null);

export function jobText(job) {
  const text = t(`stages.${job.stage}`);
  const sized = (job.stage === 'downloading' || job.stage === 'uploading') && job.total > 0;
  return sized ? `${text} ${bytes(job.done)} / ${bytes(job.total)}` : text;
}

export function jobBar(id) {
  const job = state.jobs.get(id);
  const ratio = jobRatio(job);
  return html`<div class="job" data-job="${id}">
    <div class="job-line">
      <span class="job-text">${jobText(job)}</span>
      <button type="button" class="link" data-action="cancel" data-id="${id}" ${job.stage === 'starting' && html`hidden`}>${t('cancel')}</button>
    </div>
    <div class="${ratio === null ? 'track waiting' : 'track'}"><i style="--ratio:${ratio ?? 0}"></i></div>
  </div>`;
}

export function playButton(instance, size = '') {
  if (state.jobs.has(instance.id)) return jobBar(instance.id);
  if (instance.remote?.status === 'upcoming') {
    return html`<button type="button" class="button ${size}" disabled>${t('opens', { when: dateTime(instance.remote.starts) })}</button>`;
  }
  const [action, shape, text] = instance.installed ? ['play', 'play', 'play'] : ['install', 'download', 'install'];
  return html`<button type="button" class="button primary ${size}" data-action="${action}" data-id="${instance.id}">${icon(shape)}${t(text)}</button>`;
}

export function memorySlider(value, { change, id = '' }) {
  const { min, max, total } = state.memory;
  return html`<label class="memory">
    <input type="range" min="${min}" max="${max}" step="${MEMORY_STEP}" value="${value}" data-input="memory" data-change="${change}" data-id="${id}" aria-label="${t('memory')}">
    <output><strong>${gigabytes(value)}</strong> ${t('memoryOf', { total: Math.round(total / 1024) })}</output>
  </label>`;
}

// A panel row: the label, with a hint under it when given, and its control.
export const row = (label, control, hint = '', kind = '') =>
  html`<div class="${kind ? `row ${kind}` : 'row'}"><div><strong>${label}</strong>${hint && html`<small>${hint}</small>`}</div>${control}</div>`;

// A round icon button whose label is also its tooltip; `marks` are its data attributes.
export const roundButton = (shape, label, marks) =>
  html`<button type="button" class="button quiet round" ${marks} aria-label="${label}" title="${label}">${icon(shape)}</button>`;

export const segmented = (options, current, action, id = '') =>
  html`<div class="choice" role="group">${options.map(
    ([value, label]) =>
      html`<button type="button" data-action="${action}" data-kind="${value}" data-id="${id}" aria-pressed="${value === current ? 'true' : 'false'}">${label}</button>`,
  )}</div>`;

export const switcher = ({ on, change, label, id = '', file = '', disabled = false }) =>
  html`<label class="switch"><input type="checkbox" role="switch" data-change="${change}" data-id="${id}" data-file="${file}" aria-label="${label}" ${on && html`checked`} ${disabled && html`disabled`}><i></i></label>`;

export const studio = (height) =>
  html`<img class="studio" src="mirobel-projects.svg" alt="Mirobel Projects" style="height:${height}px">`;

export const channelTag = (channel) => html`<span class="channel ${channel}">${t(`channels.${channel}`)}</span>`;

export const empty = (title, text, action = '') =>
  html`<div class="empty"><h2>${title}</h2>${text && html`<p>${text}</p>`}${action}</div>`;

// The instance's name as a title in its chosen font, and its banner picture;
// the look rendering draws the styled forms (logo pictures, look variables).
export const titleText = (instance) => {
  const title = instance.theme?.title ?? {};
  return html`<span class="logo logo-plain font-${title.font ?? 'display'} ${title.uppercase && 'uppercase'}" title="${instance.name}">${instance.name}</span>`;
};

export function bannerBox(address, frame) {
  if (!address) return null;
  const { x, y } = frameOf(frame);
  return html`<div class="banner" aria-hidden="true"><i style="background-image:${cssUrl(address)};background-position:${x}% ${y}%"></i></div>`;
}
