// The page's modal surfaces and its two ways of telling the user what
// happened: toasts and error toasts.
//
// The general dialog shows one form at a time. Answering forms (method
// "dialog") close it with the pressed button's value and their opening
// function answers from it; handled forms carry data-form and are submitted
// to the form handlers, which close the dialog when their work succeeds.
import { api, captureUrl } from './api.js';
import { errorCode, errorText } from './errors.js';
import { html } from './html.js';
import { bytes, dateTime, day, isolate, sentence, t } from './i18n.js';
import { icon } from './icons.js';
import { markdown } from './markdown.js';
import { channelTag, loaders } from './parts.js';
import { capturesOf } from './state.js';
import { modList } from './views/content.js';

const MAX_TOASTS = 3;
const TOAST_MS = 4500;

// Codes whose text says everything: their toasts offer no technical detail.
const selfExplanatory = new Set([
  'noAccount', 'invalidName', 'busy', 'running', 'loginNotConfigured', 'loginTimeout', 'loginDeclined',
  'sessionExpired', 'noXboxProfile', 'xboxRegion', 'childAccount', 'noMinecraft', 'managed', 'curseForge',
  'imageTooLarge', 'unknownImage', 'invalidSkin', 'cloudNotConfigured',
]);

export const REASONS = ['malware', 'stolen', 'offensive', 'broken', 'other'];
const CHANNELS = ['release', 'beta', 'alpha'];

const general = () => document.getElementById('dialog');
const viewer = () => document.getElementById('viewer');

// The waiter of the answering form now shown: settled when the dialog closes,
// or with nothing when another form replaces it.
let waiter = null;

function wire(dialog) {
  if (dialog.wired) return;
  dialog.wired = true;
  // A press on the area around the content lands on the dialog element itself.
  dialog.addEventListener('mousedown', (event) => {
    if (event.target === dialog) dialog.close();
  });
  if (dialog === general()) {
    dialog.addEventListener('close', () => {
      const settle = waiter;
      waiter = null;
      settle?.(dialog.returnValue);
    });
  }
}

// Replaces what the dialog shows and opens it if it was closed; answers the form.
function show(markup) {
  const dialog = general();
  wire(dialog);
  const settle = waiter;
  waiter = null;
  settle?.('');
  dialog.returnValue = '';
  dialog.innerHTML = markup.text;
  if (!dialog.open) dialog.showModal();
  dialog.querySelector('[autofocus]')?.focus();
  return dialog.firstElementChild;
}

// Settles with the value of the button that closed the dialog, '' for Escape,
// the backdrop or a replacement.
const closed = () => new Promise((resolve) => (waiter = resolve));

const stillShown = (form) => general().open && general().firstElementChild === form;

export const closeDialog = () => general().close();

const footer = (...buttons) => html`<footer>${buttons}</footer>`;
const cancelButton = () => html`<button type="submit" class="button" value="cancel">${t('cancel')}</button>`;
const closeButton = () => html`<button type="button" class="button" data-action="close-dialog">${t('cancel')}</button>`;

export async function confirm({ title, text, action, option = '' }) {
  const form = show(html`<form method="dialog">
    <h2>${title}</h2>
    <p>${text}</p>
    ${option && html`<label class="check"><input type="checkbox" name="option">${option}</label>`}
    ${footer(cancelButton(), html`<button type="submit" class="button danger solid" value="accept">${action}</button>`)}
  </form>`);
  const value = await closed();
  if (value !== 'accept') return false;
  return { option: form.elements.option?.checked === true };
}

export async function openPreview(instance, contents) {
  show(html`<form method="dialog" class="wide">
    <div>
      <h2>${sentence('previewTitle', { name: instance.name })}</h2>
      <p>${sentence('previewBy', { name: instance.remote?.creator ?? '' })}</p>
    </div>
    <p>${bytes(contents?.size ?? 0)}</p>
    ${contents?.mods?.length > 0 && html`<div class="scroll">${modList(contents.mods)}</div>`}
    ${footer(
      html`<button type="submit" class="button" value="cancel">${t('later')}</button>`,
      html`<button type="submit" class="button primary" value="accept">${icon('download')}${t('install')}</button>`,
    )}
  </form>`);
  return (await closed()) === 'accept';
}

const releaseFrame = (item, text) =>
  html`<form method="dialog" class="releases"><h2>${item.title}</h2><p>${text}</p>${footer(cancelButton())}</form>`;

function releaseEntry(release, index, start) {
  const mark = release.current ? 'installedRelease' : release.recommended ? 'recommended' : null;
  return html`<label class="entry" data-channel="${release.channel}">
    <input type="radio" name="release" value="${index}" ${index === start && html`checked`}>
    <strong>${release.number}</strong>
    <span class="inline">${channelTag(release.channel)}<small>${day(release.date)}</small>${mark && html`<span class="tag">${t(mark)}</span>`}</span>
  </label>`;
}

export async function chooseRelease(item, loading) {
  const frame = show(releaseFrame(item, t('loading')));
  let releases;
  try {
    releases = await loading;
  } catch (error) {
    if (stillShown(frame)) closeDialog();
    throw error;
  }
  if (!stillShown(frame)) return null;
  if (!releases || releases.length === 0) {
    show(releaseFrame(item, t('noReleases')));
    return null;
  }
  const current = releases.findIndex((r) => r.current);
  const start = current >= 0 ? current : 0;
  const present = CHANNELS.filter((c) => releases.some((r) => r.channel === c));
  const form = show(html`<form method="dialog" class="releases">
    <h2>${item.title}</h2>
    ${present.length > 1 && html`<div class="choice filter" role="group">${['all', ...present].map(
      (c) => html`<button type="button" data-filter="${c}" aria-pressed="${c === 'all' ? 'true' : 'false'}">${t(`channels.${c}`)}</button>`,
    )}</div>`}
    <div class="history">
      <div class="entries">${releases.map((r, i) => releaseEntry(r, i, start))}</div>
      <article tabindex="0"></article>
    </div>
    ${footer(cancelButton(), html`<button type="submit" class="button primary" name="install" value="accept">${t('installRelease')}</button>`)}
  </form>`);
  const chosen = () => releases[Number(form.querySelector('input[name=release]:checked')?.value ?? start)];
  const read = () => {
    const release = chosen();
    const article = form.querySelector('article');
    const changelog = String(release.changelog ?? '');
    article.innerHTML = html`<p class="inline">${channelTag(release.channel)}<small>${t(`channelHints.${release.channel}`)}</small></p>
      ${changelog.trim() ? markdown(changelog) : html`<p>${t('noChangelog')}</p>`}`.text;
    article.scrollTop = 0;
    form.elements.install.disabled = release.current === true;
  };
  form.addEventListener('change', read);
  for (const button of form.querySelectorAll('[data-filter]')) {
    button.addEventListener('click', () => {
      const channel = button.dataset.filter;
      for (const other of form.querySelectorAll('[data-filter]')) other.setAttribute('aria-pressed', String(other === button));
      for (const entry of form.querySelectorAll('.entry')) entry.hidden = channel !== 'all' && entry.dataset.channel !== channel;
      const selected = form.querySelector('input[name=release]:checked');
      if (selected?.closest('.entry').hidden) {
        const first = form.querySelector('.entry:not([hidden]) input');
        if (first) first.checked = true;
      }
      read();
    });
  }
  read();
  form.querySelector('input[name=release]:checked')?.closest('.entry').scrollIntoView({ block: 'nearest' });
  const value = await closed();
  return value === 'accept' ? chosen() : null;
}

export function openJoin() {
  show(html`<form data-form="join">
    <h2>${t('addCode')}</h2>
    <label>${t('code')}<input name="code" placeholder="XXXX-XXXX" required autocomplete="off" spellcheck="false" autofocus></label>
    ${footer(closeButton(), html`<button type="submit" class="button primary">${t('addInstance')}</button>`)}
  </form>`);
}

export function openKey() {
  show(html`<form data-form="redeem">
    <h2>${t('creatorCode')}</h2>
    <label>${t('creatorCodeHint')}<input name="code" placeholder="XXXX-XXXX-XXXX-XXXX" required autocomplete="off" spellcheck="false" autofocus></label>
    ${footer(
      html`<button type="button" class="button" data-action="request-code">${t('requestCode')}</button>`,
      html`<button type="submit" class="button primary">${t('haveCode')}</button>`,
    )}
  </form>`);
}

const pickButtons = () => [
  html`<button type="button" class="button" data-action="pick-pack" data-kind="file">${icon('box')}${t('importFile')}</button>`,
  html`<button type="button" class="button" data-action="pick-pack" data-kind="folder">${icon('folder')}${t('importFolder')}</button>`,
];

// A failed search of other launchers shows the dialog with nothing found, so
// the user can still pick a pack or a folder.
export async function openImport() {
  const form = show(html`<form data-form="import" class="wide">
    <h2>${t('importTitle')}</h2><p>${t('searchingLaunchers')}</p>${footer(pickButtons())}
  </form>`);
  let launchers = [];
  let failure = null;
  try {
    launchers = await api.findLaunchers();
  } catch (error) {
    failure = error;
  }
  if (stillShown(form)) openFound(launchers ?? []);
  if (failure) throw failure;
}

const foundRow = (instance) => html`<label class="check">
  <input type="checkbox" name="path" value="${instance.path}">
  <span class="text"><strong>${instance.name}</strong><small>${loaders[instance.loader] ?? loaders.vanilla} ${isolate(instance.minecraft)}</small></span>
</label>`;

export function openFound(launchers) {
  const any = launchers.length > 0;
  const form = show(html`<form data-form="import" class="wide">
    <h2>${t('importTitle')}</h2>
    ${any
      ? html`<div class="choice launchers" role="group">${launchers.map(
          (l, i) => html`<button type="button" data-launcher="${i}" aria-pressed="${i === 0 ? 'true' : 'false'}">${l.name}</button>`,
        )}</div>
        ${launchers.map((l, i) => html`<div class="list scroll" data-list="${i}" ${i > 0 && html`hidden`}>${l.instances.map(foundRow)}</div>`)}`
      : html`<p>${t('noLaunchers')}</p>`}
    ${footer(pickButtons(), any && html`<button type="submit" class="button primary" name="start" disabled>${t('import')}</button>`)}
  </form>`);
  if (!any) return;
  for (const button of form.querySelectorAll('[data-launcher]')) {
    button.addEventListener('click', () => {
      for (const other of form.querySelectorAll('[data-launcher]')) other.setAttribute('aria-pressed', String(other === button));
      for (const list of form.querySelectorAll('[data-list]')) list.hidden = list.dataset.list !== button.dataset.launcher;
    });
  }
  form.addEventListener('change', () => {
    const count = form.querySelectorAll('input[name=path]:checked').length;
    form.elements.start.disabled = count === 0;
    form.elements.start.textContent = count > 1 ? t('importCount', { count }) : t('import');
  });
}

export function openReport({ id, name }) {
  show(html`<form data-form="report" data-id="${id}">
    <h2>${t('report')} ${sentence('quoted', { name })}</h2>
    <label>${t('reason')}<select name="reason">${REASONS.map((r) => html`<option value="${r}">${t(`reasons.${r}`)}</option>`)}</select></label>
    <label>${t('detail')}<textarea name="detail" rows="4" maxlength="1000"></textarea></label>
    ${footer(closeButton(), html`<button type="submit" class="button primary">${t('send')}</button>`)}
  </form>`);
}

export async function showList(title, text, entries) {
  show(html`<form method="dialog">
    <h2>${title}</h2><p>${text}</p>
    <div class="names scroll">${entries.map((entry) => html`<div>${entry}</div>`)}</div>
    ${footer(html`<button type="submit" class="button primary" value="accept">${t('done')}</button>`)}
  </form>`);
  await closed();
}

export async function openMissing(missing) {
  show(html`<form method="dialog" class="wide">
    <h2>${t('missingTitle')}</h2><p>${t('missingText')}</p>
    <div class="list scroll">${missing.map(
      (file) => html`<div><span class="text"><strong>${file.name}</strong></span>
        <button type="button" class="button" data-action="open-page" data-address="${file.page}">${t('openPage')}</button></div>`,
    )}</div>
    ${footer(html`<button type="submit" class="button primary" value="accept">${t('done')}</button>`)}
  </form>`);
  await closed();
}

// The version dialog: the game versions follow the loader and the snapshots
// box, the loader versions follow the game version; late answers for a
// choice the user already changed are dropped.
export async function openVersions(loadVersions, instance = null) {
  const kind = instance?.loader?.kind ?? 'vanilla';
  const form = show(html`<form data-form="${instance ? 'change-version' : 'new-instance'}" ${instance && html`data-id="${instance.id}"`}>
    <h2>${instance ? t('changeVersion') : t('newInstance')}</h2>
    ${!instance && html`<label>${t('name')}<input name="name" maxlength="48" placeholder="${t('namePlaceholder')}" autocomplete="off" autofocus></label>`}
    <fieldset class="loaders"><legend>${t('type')}</legend>${Object.entries(loaders).map(
      ([value, label]) => html`<label><input type="radio" name="loader" value="${value}" ${value === kind && html`checked`}><span>${label}</span></label>`,
    )}</fieldset>
    <div class="pair">
      <label>${t('gameVersion')}<select name="version" disabled><option value="">${t('loadingVersions')}</option></select></label>
      <label><span class="loader-label" hidden>${t('loaderVersion')}</span><select name="loaderVersion" disabled></select></label>
    </div>
    <label class="check"><input type="checkbox" name="snapshots">${t('showSnapshots')}</label>
    ${footer(closeButton(), html`<button type="submit" class="button primary" name="create" disabled>${instance ? t('change') : t('create')}</button>`)}
  </form>`);
  const { elements } = form;
  let list = null;
  const loader = () => form.querySelector('input[name=loader]:checked')?.value ?? 'vanilla';

  const fillGame = (wanted = elements.version.value) => {
    if (list === null || !stillShown(form)) return;
    const chosen = loader();
    const snapshots = elements.snapshots.checked;
    const offered = list.filter(
      (v) => (v.release || snapshots || v.id === wanted) && (chosen === 'vanilla' || (v.loaders ?? []).includes(chosen)),
    );
    const newest = offered.find((v) => v.release)?.id ?? null;
    const selected = offered.some((v) => v.id === wanted) ? wanted : newest ?? '';
    elements.version.innerHTML = html`${offered.map(
      (v) => html`<option value="${v.id}" ${v.id === selected && html`selected`}>${v.id === newest ? `${v.id} (${t('latest')})` : v.id}</option>`,
    )}`.text;
    elements.version.disabled = offered.length === 0;
    elements.create.disabled = offered.length === 0;
  };

  const fillLoader = async (wanted = elements.loaderVersion.value) => {
    const chosen = loader();
    const minecraft = elements.version.value;
    form.querySelector('.loader-label').hidden = chosen === 'vanilla';
    elements.loaderVersion.innerHTML = '';
    elements.loaderVersion.disabled = true;
    if (chosen === 'vanilla' || !minecraft) return;
    let versions = [];
    try {
      versions = (await api.loaderVersions(chosen, minecraft)) ?? [];
    } catch {
      versions = [];
    }
    if (!stillShown(form) || loader() !== chosen || elements.version.value !== minecraft) return;
    const at = versions.indexOf(wanted);
    elements.loaderVersion.innerHTML = html`${versions.map(
      (v, i) => html`<option value="${i === 0 ? '' : v}" ${i === at && i > 0 && html`selected`}>${v}</option>`,
    )}`.text;
    elements.loaderVersion.disabled = versions.length === 0;
  };

  form.addEventListener('change', (event) => {
    const name = event.target.name;
    if (name === 'loader' || name === 'snapshots') fillGame();
    if (name === 'loader' || name === 'snapshots' || name === 'version') fillLoader();
  });

  try {
    list = await loadVersions();
  } catch (error) {
    if (stillShown(form)) closeDialog();
    throw error;
  }
  fillGame(instance?.minecraft ?? elements.version.value);
  await fillLoader(instance?.loader?.version ?? '');
}

export function openViewer(album, file) {
  const dialog = viewer();
  wire(dialog);
  const list = capturesOf(album);
  const at = list.findIndex((c) => c.file === file);
  if (at < 0) {
    closeViewer();
    return;
  }
  const capture = list[at];
  const neighbour = (other, shape, label) =>
    html`<button type="button" class="button quiet round" data-action="view-capture" data-id="${album}" data-file="${other?.file ?? ''}" aria-label="${t(label)}" ${!other && html`disabled`}>${icon(shape)}</button>`;
  dialog.innerHTML = html`
    ${neighbour(list[at - 1], 'left', 'previous')}
    <img src="${captureUrl('full', album, capture.file)}" alt="${dateTime(capture.taken)}">
    ${neighbour(list[at + 1], 'right', 'next')}
    <footer>
      <span class="when">${dateTime(capture.taken)}</span>
      <button type="button" class="button" data-action="open-folder" data-folder="captures" data-id="${album}">${icon('folder')}${t('openFolder')}</button>
      <button type="button" class="button danger" data-action="delete-capture" data-id="${album}" data-file="${capture.file}">${icon('trash')}${t('delete')}</button>
      <button type="button" class="button" data-action="close-viewer">${t('close')}</button>
    </footer>`.text;
  if (!dialog.open) dialog.showModal();
  if (!dialog.keyed) {
    dialog.keyed = true;
    dialog.addEventListener('keydown', (event) => {
      const side = { ArrowLeft: 0, ArrowRight: 1 }[event.key];
      if (side === undefined) return;
      const button = dialog.querySelectorAll('[data-action="view-capture"]')[side];
      if (button && !button.disabled) button.click();
    });
  }
}

export const closeViewer = () => viewer().close();

// A message already on screen is not shown twice: a failure met on every
// visit of a page would otherwise fill the stack with one text. An ordinary
// one shown again stays its full time from now.
export function toast(text, { detail = '', error = false } = {}) {
  const stack = document.getElementById('toasts');
  const item = document.createElement('div');
  item.className = error ? 'toast error' : 'toast';
  item.innerHTML = html`<div class="toast-body">
      <p>${text}</p>
      ${detail && html`<details><summary>${t('technical')}</summary><pre>${detail}</pre></details>`}
    </div>
    <button type="button" class="button quiet round" aria-label="${t('dismiss')}">${icon('close')}</button>`.text;
  // A long message is cut after a few lines; the whole of it is the tooltip.
  const message = item.querySelector('p');
  message.title = message.textContent;
  const shown = [...stack.children].find((other) => other.className === item.className && other.innerHTML === item.innerHTML);
  if (shown) {
    if (!error) expireLater(shown);
    return;
  }
  // Dismissal is wired here, not through the action tables: a toast outlives
  // every redraw and the button belongs to this one toast only.
  item.querySelector('button').addEventListener('click', () => item.remove());
  stack.append(item);
  while (stack.children.length > MAX_TOASTS) stack.firstElementChild.remove();
  // Showing the popover anew lifts the stack above dialogs opened since.
  if (stack.matches(':popover-open')) stack.hidePopover();
  stack.showPopover();
  if (!error) expireLater(item);
}

const expiries = new WeakMap();

function expireLater(item) {
  clearTimeout(expiries.get(item));
  expiries.set(item, setTimeout(() => item.remove(), TOAST_MS));
}

export { errorCode } from './errors.js';

// The text and detail an error toast shows for a thrown value.
export function errorMessage(error) {
  const code = errorCode(error);
  const text = errorText(error);
  let detail = '';
  if (!(code !== null && (selfExplanatory.has(code) || code.startsWith('cloud.')))) {
    if (error?.detail) detail = String(error.detail);
    else if (error instanceof Error) detail = error.message;
    else detail = error !== null && typeof error === 'object' ? JSON.stringify(error) : String(error);
  }
  return { text, detail };
}

export function showError(error) {
  if (errorCode(error) === 'cancelled') return;
  console.error(error);
  const { text, detail } = errorMessage(error);
  toast(text, { detail, error: true });
}
