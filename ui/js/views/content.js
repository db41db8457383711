// The content tab of the instance view: the installed mods, resource packs
// and shader packs with their updates and switches, the repository search,
// and the read-only list of a joined instance.
import { errorText } from '../errors.js';
import { html } from '../html.js';
import { bytes, compact, t } from '../i18n.js';
import { icon } from '../icons.js';
import { channelTag, segmented, switcher } from '../parts.js';
import { state, switchedOn } from '../state.js';

export const FABRIC_API = 'P7dR8mSH';

// A vanilla game takes resource packs only.
export const kindsOf = (instance) =>
  instance.loader?.kind === 'vanilla' || !instance.loader ? ['resourcepack'] : ['mod', 'resourcepack', 'shader'];

const picture = (address) =>
  address
    ? html`<img src="${address}" alt="" width="40" height="40" loading="lazy" decoding="async">`
    : html`<span class="no-picture">${icon('box')}</span>`;

function kindChoice(instance) {
  const { items, kind } = state.content;
  const options = kindsOf(instance).map((k) => {
    const count = items.filter((item) => item.kind === k).length;
    return [k, count > 0 ? `${t(`kinds.${k}`)} ${count}` : t(`kinds.${k}`)];
  });
  return segmented(options, kind, 'content-kind');
}

function toolbar(instance, outdated) {
  const { search, busy } = state.content;
  return html`<div class="toolbar">
    ${kindChoice(instance)}
    <div class="inline">
      ${outdated.length > 0 && !search && html`<button type="button" class="button" data-action="update-all" ${busy.has('update') && html`disabled`}>${icon('repair')}${t('updateAll', { count: outdated.length })}</button>`}
      <button type="button" class="button" data-action="add-files">${icon('folder')}${t('addFiles')}</button>
      ${search
        ? html`<button type="button" class="button" data-action="close-search">${t('done')}</button>`
        : html`<button type="button" class="button primary" data-action="open-search">${icon('search')}${t('search')}</button>`}
    </div>
  </div>`;
}

function itemRow(item) {
  const { updates, busy } = state.content;
  const updating = busy.has('update');
  const newer = Object.hasOwn(updates, item.file) ? updates[item.file] : null;
  const channel = item.channel === 'beta' || item.channel === 'alpha' ? channelTag(item.channel) : null;
  return html`<div class="${item.enabled ? 'item' : 'item off'}">
    ${picture(item.icon)}
    <span class="text"><strong>${item.title}</strong><small>${item.version ?? item.file}</small></span>
    ${channel}
    ${item.held && html`<span class="tag">${t('held')}</span>`}
    ${newer !== null && html`<button type="button" class="button" data-action="update-one" data-file="${item.file}" title="${newer}" ${updating && html`disabled`}>${t('update')}</button>`}
    ${item.project && html`<button type="button" class="button quiet" data-action="releases" data-file="${item.file}" ${updating && html`disabled`}>${t('releases')}</button>`}
    ${switcher({ on: switchedOn(item), change: 'toggle-content', label: item.title, file: item.file })}
    <button type="button" class="button quiet round" data-action="remove-content" data-file="${item.file}" aria-label="${t('remove')} ${item.title}">${icon('trash')}</button>
  </div>`;
}

function installed(instance, shown) {
  const { kind, items, busy } = state.content;
  const offerFabricApi =
    kind === 'mod' && instance.loader?.kind === 'fabric' && !items.some((item) => item.project === FABRIC_API);
  return html`
    ${offerFabricApi && html`<div class="panel"><div class="row"><strong>Fabric API</strong>
      <button type="button" class="button" data-action="add-fabric-api" ${busy.has(FABRIC_API) && html`disabled`}>${icon('plus')}${t('add')}</button></div></div>`}
    ${shown.length > 0 ? html`<div class="list">${shown.map(itemRow)}</div>` : html`<p class="nothing">${t('dropHere')}</p>`}`;
}

function hitRow(hit) {
  const adding = state.content.busy.has(hit.project);
  return html`<div class="hit">
    ${picture(hit.icon)}
    <span class="text"><span><strong>${hit.title}</strong> <span class="author">${hit.author}</span></span><small>${hit.description}</small></span>
    <span class="downloads">${icon('download')}${compact(hit.downloads)}</span>
    ${hit.installed
      ? html`<span class="tag">${icon('check')}${t('added')}</span>`
      : html`<button type="button" class="button" data-action="add-content" data-id="${hit.project}" ${adding && html`disabled`}>${adding ? t('adding') : t('add')}</button>`}
  </div>`;
}

function results(search) {
  return html`<form class="search" data-form="search-content">
      ${icon('search')}
      <input name="query" data-input="search-content" placeholder="${t('searchOn')}" value="${search.query}" autocomplete="off" spellcheck="false" aria-label="${t('search')}">
    </form>
    ${search.hits.length > 0 && html`<div class="list">${search.hits.map(hitRow)}</div>`}
    ${!search.loading && search.hits.length === 0 && html`<p class="nothing">${t('noResults')}</p>`}
    ${search.hits.length < search.total && html`<div class="more"><button type="button" class="button" data-action="more-results" ${search.loading && html`disabled`}>${t('more')}</button></div>`}`;
}

export function contentTab(instance) {
  const { items, kind, updates, search } = state.content;
  const shown = items.filter((item) => item.kind === kind);
  const outdated = shown.filter((item) => Object.hasOwn(updates, item.file));
  return html`<section class="content-tab">
    ${toolbar(instance, outdated)}
    ${search ? results(search) : installed(instance, shown)}
  </section>`;
}

export const modList = (mods) =>
  html`<div class="list">${mods.map(
    (mod) => html`<div>${picture(mod.icon)}<span class="text"><strong>${mod.title}</strong><small>${mod.version}</small></span>
      ${mod.own && html`<span class="tag">${t('ownFile')}</span>`}</div>`,
  )}</div>`;

export function remoteContentTab(instance) {
  const { id, contents, failure } = state.remote;
  if (id === instance.id && failure) return html`<p class="nothing failed">${errorText(failure)}</p>`;
  if (id !== instance.id || !contents) return html`<p class="nothing">${t('loading')}</p>`;
  return html`<section class="content-tab"><p>${bytes(contents.size)}</p>${modList(contents.mods ?? [])}</section>`;
}
