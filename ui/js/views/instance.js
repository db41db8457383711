// The instance view: its head, its tabs and the options tab.
import { themeUrl } from '../api.js';
import { html } from '../html.js';
import { dateTime, gigabytes, isolate, sentence, t } from '../i18n.js';
import { icon } from '../icons.js';
import { loaderName, memorySlider, played, playButton, row, tile } from '../parts.js';
import { capturesOf, findInstance, isCreator, state } from '../state.js';
import { captureGrid } from './captures.js';
import { contentTab, remoteContentTab } from './content.js';
import { library } from './library.js';
import { lookStage, lookTab } from './look.js';
import { publishTab } from './publish.js';
import { themedBanner, themedStyle, themedTitle } from './themed.js';

// A joined instance shows its creator's content only when it is public.
export function tabsOf(instance) {
  if (instance.remote) {
    return instance.remote.visibility === 'public' ? ['content', 'captures', 'options'] : ['captures', 'options'];
  }
  return isCreator() ? ['content', 'look', 'publish', 'captures', 'options'] : ['content', 'look', 'captures', 'options'];
}

function heading(instance) {
  if (instance.remote) return html`<h1>${themedTitle(instance)}</h1>`;
  if (state.naming === instance.id) {
    const font = instance.theme?.title?.font ?? 'display';
    return html`<form data-form="rename" data-id="${instance.id}">
      <input class="name-input font-${font}" name="name" value="${instance.name}" maxlength="48" required autocomplete="off" spellcheck="false" aria-label="${t('name')}">
    </form>`;
  }
  return html`<h1><button type="button" class="edit-name" data-action="edit-name" title="${t('changeName')}">${themedTitle(instance)}${icon('creator')}</button></h1>`;
}

// Versions and names from outside are isolated from the page's words around them.
function details(instance) {
  const version = instance.loader?.version;
  const loader = version ? html`${loaderName(instance)} ${isolate(version)}` : loaderName(instance);
  const last = instance.remote ? sentence('by', { name: instance.remote.creator }) : played(instance);
  return html`Minecraft ${isolate(instance.minecraft)} · ${loader} · ${last}`;
}

// The look tab's preview shows this same head, its banner moved by the pointer.
function head(instance, { preview = false } = {}) {
  const banner = themeUrl(instance, 'banner');
  const align = instance.theme?.title?.align ?? 'left';
  const classes = ['instance-head', `align-${align}`, banner && 'with-banner', banner && preview && 'movable'];
  const icon92 = instance.remote
    ? tile(instance, 92)
    : html`<button type="button" class="edit-icon" data-action="theme-image" data-slot="icon" aria-label="${t('changeIcon')}" title="${t('changeIcon')}">${tile(instance, 92)}${icon('creator')}</button>`;
  const folderLabel = instance.remote ? t('openLogs') : t('openFolder');
  return html`<header class="${classes.filter(Boolean).join(' ')}" style="${themedStyle(instance)}">
    ${themedBanner(instance, banner)}
    ${icon92}
    <div class="title">${heading(instance)}<p class="details">${details(instance)}</p></div>
    <div class="play">
      ${playButton(instance, 'large')}
      <button type="button" class="button large round" data-action="open-folder" data-folder="instance" data-id="${instance.id}" aria-label="${folderLabel}" title="${folderLabel}">${icon('folder')}</button>
    </div>
  </header>`;
}

function optionsTab(instance) {
  const busy = state.jobs.has(instance.id);
  const disabled = busy && html`disabled`;
  const own = instance.memoryMb !== null && instance.memoryMb !== undefined;
  const memory = html`<div class="own-memory">
    <label class="check"><input type="checkbox" data-change="own-memory" data-id="${instance.id}" ${own && html`checked`}>${t('memoryOwn')}</label>
    ${own ? memorySlider(instance.memoryMb, { change: 'memory', id: instance.id }) : html`<small>${gigabytes(state.settings.memoryMb ?? 0)}</small>`}
  </div>`;
  const ends = instance.remote?.ends;
  return html`<div class="panel">
      ${!instance.remote && row(t('versionAndLoader'), html`<span class="inline"><span>${loaderName(instance)} ${isolate(instance.minecraft)}</span>
        <button type="button" class="button" data-action="change-version" data-id="${instance.id}" ${disabled}>${t('change')}</button></span>`)}
      ${row(t('memory'), memory)}
      ${ends && row(t('availableUntil'), html`<span>${dateTime(ends)}</span>`)}
    </div>
    <div class="panel">
      ${row(t('repair'), html`<button type="button" class="button" data-action="repair" data-id="${instance.id}" ${disabled}>${icon('repair')}${t('repair')}</button>`, t('repairHint'))}
      ${instance.remote
        ? row(t('reportInstance'), html`<button type="button" class="button" data-action="report" data-id="${instance.id}">${icon('flag')}${t('report')}</button>`)
        : row(t('export'), html`<button type="button" class="button" data-action="export" data-id="${instance.id}" ${disabled}>${icon('upload')}${t('exportFile')}</button>`, t('exportHint'))}
      ${instance.remote
        ? row(t('leave'), html`<button type="button" class="button danger" data-action="leave" data-id="${instance.id}" ${disabled}>${icon('trash')}${t('remove')}</button>`)
        : row(t('delete'), html`<button type="button" class="button danger" data-action="delete-instance" data-id="${instance.id}" ${disabled}>${icon('trash')}${t('delete')}</button>`)}
    </div>`;
}

function capturesTab(instance) {
  const list = capturesOf(instance.id);
  if (list.length === 0) return html`<p class="nothing">${t('noCapturesText')}</p>`;
  return html`<div class="toolbar"><span></span>
      <button type="button" class="button" data-action="open-folder" data-folder="captures" data-id="${instance.id}">${icon('folder')}${t('openFolder')}</button></div>
    ${captureGrid(instance.id, list)}`;
}

// A joined instance wears its creator's look: its look tab is an empty panel.
const pending = () => html`<div class="panel"></div>`;

const bodies = {
  content: (instance) => (instance.remote ? remoteContentTab(instance) : contentTab(instance)),
  look: (instance) => (instance.remote ? pending() : lookTab(instance)),
  publish: publishTab,
  captures: capturesTab,
  options: optionsTab,
};

export function instance({ id, tab }) {
  const shown = findInstance(id);
  if (!shown) return library();
  const tabs = tabsOf(shown);
  const current = tabs.includes(tab) ? tab : tabs[0];
  // The look tab shows the head inside the preview stage it restyles.
  const editing = current === 'look' && !shown.remote;
  return html`<div class="page">
    ${editing ? lookStage(shown, head(shown, { preview: true })) : head(shown)}
    <nav class="tabs">${tabs.map(
      (name) => html`<button type="button" data-action="tab" data-tab="${name}" ${name === current && html`aria-current="page"`}>${t(`tabs.${name}`)}</button>`,
    )}</nav>
    ${bodies[current](shown)}
  </div>`;
}
